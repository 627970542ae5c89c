#pragma once
// A loopback fake of the social network for the tests of its kit and of the social library:
// the OAuth 2 login page and token endpoint (authorization code with PKCE: the verifier is
// checked against the challenge, codes are used once), the graph API ("/me", "/me/friends",
// "/me/feed", "/me/photos" with form or multipart bodies, bearer or query tokens), the
// request dialog page and the install report. Tokens can be expired to make the graph answer
// with the network's error 190. The login page's answer can come as a link to the
// application's address or, as networks usually send it, as a 302 to that address; and it can
// carry another state than the one sent, or none. Any page can answer with error statuses for
// a while, as a network that fails.
#include "fakes/social/FormData.h"
#include "support/net/FakeHttpServer.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fakesocial {

struct Authorization {
    std::string clientId;
    std::string redirectURI;
    std::string scope;
    std::string state;
    std::string challenge;
    std::string defaultAudience;
};

struct Post {
    std::string path; // "/me/feed" or "/me/photos"
    Pairs fields;
    std::vector<FormPart> files;
    std::string token;
};

class FakeSocialNetwork {
public:
    // `port` 0: an ephemeral one.
    explicit FakeSocialNetwork(std::string appId = "123456789012345", std::string suffix = "pro",
                               int port = 0);

    // Hears every request the network answered, with the answer (on the server's threads):
    // the fake started by hand prints them.
    using Listener =
        std::function<void(const fakehttp::RecordedRequest& request, const fakehttp::Reply& reply)>;
    void setListener(Listener listener);

    // How "Allow" and "Cancel" of the login page reach the application: links straight to its
    // address, or links to the network's consent step, which answers with a 302 to it.
    enum class Consent { Link, Redirect };
    void setConsent(Consent consent);
    // The state the login page's answers carry: the one sent, another one, or none.
    enum class CallbackState { AsSent, Other, Missing };
    void setCallbackState(CallbackState state);

    std::string baseURL() const { return _server.baseUrl(); }
    const std::string& appId() const { return _appId; }
    std::string redirectURI() const { return "fb" + _appId + _suffix + "://authorize"; }

    // The friends "/me/friends" answers (elements of "data").
    void setFriends(nlohmann::json friends);
    // Permissions the user does not grant at the login page.
    void declinePermission(const std::string& permission);
    // Every token given out so far is no longer valid (graph error 190).
    void expireTokens();
    // The next graph POSTs answer with this error object (code, message; once each).
    void failNextPosts(int code, int times = 1);
    // The next requests for the path (any method) answer with these statuses in turn, as a
    // network that fails ({"error":"not found"} for 404, {"error":"internal"} for any other),
    // before the path answers as usual again: "/dialog/apprequests" for the request dialog,
    // "/dialog/oauth" for the login page.
    void failNext(const std::string& path, std::vector<int> statuses);

    // The browser's part: fetches the login page of an authorization URL and answers with the
    // application's address that its "Allow" (or "Cancel") link leads to, through the consent
    // step's redirect in that mode. None when the page refused.
    std::optional<std::string> approve(const std::string& authorizationURL, bool allow = true);
    // The address that "Allow" (or "Cancel") of a fresh login page for the authorization URL
    // links to: what a tap in a web view loads.
    std::optional<std::string> loginPageLink(const std::string& authorizationURL, bool allow = true);

    std::vector<Authorization> authorizations() const;
    std::vector<std::string> issuedTokens() const;
    std::vector<Post> posts() const;
    std::vector<Pairs> friendRequests() const;
    std::vector<Pairs> dialogRequests() const;
    size_t installReports() const;
    size_t tokenRequests() const;
    fakehttp::FakeHttpServer& server() { return _server; }

    // The request dialog's two links.
    static constexpr char kDialogSentRedirect[] = "fbconnect://success?request=1234567890&to%5B0%5D=";
    static constexpr char kDialogCancelRedirect[] =
        "fbconnect://success?error_code=4201&error_message=User+canceled+the+Dialog+flow";

private:
    // Routes the path to the handler, telling the listener of each answer.
    void serve(const std::string& method, const std::string& path,
               std::function<fakehttp::Reply(const fakehttp::RecordedRequest&)> handler);
    fakehttp::Reply authorize(const fakehttp::RecordedRequest& request);
    fakehttp::Reply token(const fakehttp::RecordedRequest& request);
    fakehttp::Reply graph(const fakehttp::RecordedRequest& request);
    fakehttp::Reply dialog(const fakehttp::RecordedRequest& request);
    fakehttp::Reply consent(const fakehttp::RecordedRequest& request);
    // The address a login page's link leads to: the callback itself, or its consent step.
    std::string linkTo(const std::string& callback);
    std::optional<std::string> tokenOf(const fakehttp::RecordedRequest& request, const Pairs& query) const;
    static fakehttp::Reply graphError(int status, int code, const std::string& message);

    std::string _appId;
    std::string _suffix;
    mutable std::mutex _mutex;
    nlohmann::json _friends = nlohmann::json::array();
    std::set<std::string> _declined;
    std::map<std::string, Authorization> _codes;
    std::map<std::string, std::string> _tokens; // token -> granted scopes
    std::vector<std::string> _issued;
    std::vector<Authorization> _authorizations;
    std::vector<Post> _posts;
    std::vector<Pairs> _friendRequests;
    std::vector<Pairs> _dialogRequests;
    size_t _installs = 0;
    size_t _tokenRequests = 0;
    Consent _consent = Consent::Link;
    CallbackState _callbackState = CallbackState::AsSent;
    std::map<std::string, std::string> _consents; // consent id -> callback
    int _failCode = 0;
    int _failTimes = 0;
    std::map<std::string, std::vector<int>> _failingPaths; // path -> statuses still to answer
    int _next = 1;
    Listener _listener;
    fakehttp::FakeHttpServer _server;
};

} // namespace fakesocial
