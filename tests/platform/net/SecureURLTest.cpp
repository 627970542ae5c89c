#include "net/SecureURL.h"

#include <gtest/gtest.h>

namespace {

TEST(SecureURLTest, httpsAnywhereAndPlainHttpOnlyToThisMachine) {
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://api.example.com/webapps", true},
        {"HTTPS://api.example.com", true},
        {"https://", false},
        {"http://127.0.0.1", true},
        {"http://127.0.0.1:8080/collect", true},
        {"http://LOCALHOST:3000/", true},
        {"http://[::1]:9000/terms", true},
        {"http://api.example.com/webapps", false},
        {"http://localhost.example.com/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://127.0.0.1@example.com/", false},
        {"http://127.evil.example/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///tmp/page.html", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::isSecureOrLocal(c.url), c.accepted) << c.url;
    }
}

} // namespace
