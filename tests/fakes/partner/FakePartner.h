#pragma once
// A loopback fake of the fitness-diary partner's OAuth 2 authorization page (authorization
// code form): GET /oauth2/authorize checks the client, response type, scope, redirect and
// state, and answers a page whose "Allow" link leads back to the redirect with a code and
// the state, and whose "Deny" link with the error "access_denied". Codes are handed out from
// a list the test sets.
#include "support/net/FakeHttpServer.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fakepartner {

struct Authorization {
    std::string clientId;
    std::string responseType;
    std::string scope;
    std::string redirectURI;
    std::string state;
};

class FakePartner {
public:
    FakePartner(std::string clientId, std::string redirectURI);

    // The page to configure as the partner's authorization address.
    std::string authorizationURL() const { return _server.url("/oauth2/authorize"); }
    // The code the next "Allow" gives.
    void setCode(std::string code);

    // The browser's part: fetches the page of the authorization URL and answers with the
    // address its "Allow" (or "Deny") link leads to. None when the page refused.
    std::optional<std::string> approve(const std::string& authorizationURL, bool allow = true);

    std::vector<Authorization> authorizations() const;
    fakehttp::FakeHttpServer& server() { return _server; }

private:
    fakehttp::Reply authorize(const fakehttp::RecordedRequest& request);

    std::string _clientId;
    std::string _redirectURI;
    mutable std::mutex _mutex;
    std::string _code = "partner-code";
    std::vector<Authorization> _authorizations;
    fakehttp::FakeHttpServer _server;
};

} // namespace fakepartner
