#include "net/SecureURL.h"

#include "core/Config.h"
#include "core/Log.h"

#include <gtest/gtest.h>

namespace {

TEST(SecureURLTest, httpsAnywhereAndPlainHttpOnlyToThisMachineAsLibcurlReadsTheHost) {
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        // The good ones.
        {"https://api.example.com/webapps", true},
        {"HTTPS://api.example.com", true},
        {"https://api.example.com:8443/x?y=1#z", true},
        {"http://127.0.0.1", true},
        {"http://127.0.0.1:8080/collect", true},
        {"http://127.255.3.4/", true},
        {"http://localhost/", true},
        {"http://LOCALHOST:3000/", true},
        {"HTTP://LocalHost/", true},
        {"http://[::1]/terms", true},
        {"http://[::1]:8080/", true},
        {"http://[0:0:0:0:0:0:0:1]/", true},
        // Numeric forms libcurl turns into 127.0.0.1 before it connects.
        {"http://127.1/", true},
        {"http://2130706433/", true},
        {"http://0x7f.1/", true},
        {"http://0177.0.0.1/", true},
        // IPv4-mapped IPv6: the address decides.
        {"http://[::ffff:127.0.0.1]/", true},
        {"http://[::ffff:7f00:1]/", true},
        {"http://[::ffff:10.0.0.1]/", false},
        // Percent escapes in the host are undone before connecting: the address decides.
        {"http://%6coca%6chost/", true},
        {"http://127.0.0.%31/", true},
        {"http://%61ttacker.example/", false},
        // User info: libcurl connects to the host after the "@", whatever comes before it.
        {"http://127.0.0.1:80@attacker.example/", false},
        {"http://localhost:x@attacker.example/", false},
        {"http://[::1]:@attacker.example/", false},
        {"http://127.0.0.1@example.com/", false},
        {"http://127.0.0.1;x@attacker.example/", false},
        {"http://127.0.0.1\\@attacker.example/", false},
        {"https://user:secret@api.example.com/", false},
        {"http://user@localhost/", false},
        // Other machines whose text starts like this one.
        {"http://localhost./", false},
        {"http://localhost.example.com/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://127.evil.example/", false},
        {"http://[::1]x/", false},
        {"http://[::2]/", false},
        {"http://[::1%25lo]/", false},
        {"http://api.example.com/webapps", false},
        // Not a URL libcurl takes, or another scheme.
        {"https://", false},
        {"https://exa mple.com/", false},
        {"http://localhost:99999/", false},
        {"localhost/x", false},
        {"ftp://127.0.0.1/", false},
        {"file:///tmp/page.html", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::isSecureOrLocal(c.url), c.accepted) << c.url;
    }
}

TEST(SecureURLTest, redirectsFollowThePolicyAndNeverGoFromHttpsToHttp) {
    using net::Redirects;
    const struct {
        const char* from;
        const char* to;
        Redirects policy;
        bool followed;
    } cases[] = {
        {"https://a.example/x", "https://b.example/y", Redirects::Follow, true},
        {"http://a.example/x", "https://a.example/x", Redirects::Follow, true},
        {"https://a.example/x", "http://a.example/x", Redirects::Follow, false},
        {"https://a.example/x", "ftp://a.example/x", Redirects::Follow, false},
        {"https://a.example/x", "https://a.example/y?z", Redirects::SameOrigin, true},
        {"https://a.example/x", "https://A.EXAMPLE:443/y", Redirects::SameOrigin, true},
        {"https://a.example/x", "https://a.example:8443/y", Redirects::SameOrigin, false},
        {"https://a.example/x", "https://b.example/y", Redirects::SameOrigin, false},
        {"https://a.example/x", "http://a.example/y", Redirects::SameOrigin, false},
        {"http://127.0.0.1:81/x", "http://127.0.0.1:82/x", Redirects::SameOrigin, false},
        {"https://a.example/x", "https://a.example/y", Redirects::None, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::followsRedirect(c.from, c.to, c.policy), c.followed)
            << c.from << " -> " << c.to << " policy " << static_cast<int>(c.policy);
    }
}

TEST(SecureURLTest, aRefusedConfiguredAddressIsNamedByItsKeyOnceAndNeverShown) {
    core::LogCapture log;
    core::Config::shared().setValues({{"collector.url", "http://me:pa55word@collector.example/in?key=k3y"}});
    EXPECT_FALSE(net::configuredSecureURL("collector.url", "Posting is off"));
    EXPECT_FALSE(net::configuredSecureURL("collector.url", "Posting is off"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("Posting is off: \"collector.url\" must be an https address"),
              std::string::npos)
        << log.lines()[0];
    for (const char* secret : {"pa55word", "k3y", "collector.example", "me:"})
        EXPECT_EQ(log.lines()[0].find(secret), std::string::npos) << log.lines()[0];

    core::Config::shared().setValues({{"collector.url", "https://collector.example/in"}});
    EXPECT_EQ(net::configuredSecureURL("collector.url", "Posting is off"), "https://collector.example/in");
    core::Config::shared().setValues({});
}

} // namespace
