#pragma once
// A loopback fake of a microblog service. As Twitter it checks every request's OAuth 1.0a
// HMAC-SHA1 signature (recomputed here on its own from the request line, the query, a form
// body and the protocol parameters; nonces are used once) and takes status updates with and
// without media; as Sina Weibo it checks bearer tokens. Both answer credential checks.
#include "fakes/social/FormData.h"
#include "support/net/FakeHttpServer.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace fakesocial {

struct StatusUpdate {
    std::string path;
    Pairs fields;
    std::vector<FormPart> media;
    std::string token;
};

class FakeMicroblog {
public:
    enum class Kind { Twitter, SinaWeibo };
    FakeMicroblog(Kind kind, std::string consumerKey = "ck-rizare",
                  std::string consumerSecret = "cs-rizare-secret");

    std::string baseURL() const { return _server.baseUrl(); }
    // An account the service knows: its token and (Twitter) token secret.
    void addCredential(const std::string& token, const std::string& tokenSecret = {});
    void revokeCredentials();
    // The status of the next status update (e.g. 201, 403); 200 otherwise.
    void answerNextUpdateWith(int status);

    std::vector<StatusUpdate> updates() const;
    // Requests refused for a bad signature or token, with the reason.
    std::vector<std::string> refusals() const;
    size_t credentialChecks() const;
    // The signature base string the fake computed for the last signed request.
    std::string lastBaseString() const;
    fakehttp::FakeHttpServer& server() { return _server; }

    // Independent of the client's code: the RFC 5849 signature of a request as the fake
    // computes it (base64 of HMAC-SHA1).
    static std::string signature(const std::string& method, const std::string& baseURI,
                                 const Pairs& parameters, const std::string& consumerSecret,
                                 const std::string& tokenSecret, std::string* baseString = nullptr);

private:
    fakehttp::Reply handle(const fakehttp::RecordedRequest& request);
    // The token when the request is properly authorised, else the reason it is not.
    bool authorise(const fakehttp::RecordedRequest& request, const Pairs& form, std::string& token,
                   std::string& reason);

    Kind _kind;
    std::string _consumerKey;
    std::string _consumerSecret;
    mutable std::mutex _mutex;
    std::map<std::string, std::string> _credentials;
    std::set<std::string> _nonces;
    std::vector<StatusUpdate> _updates;
    std::vector<std::string> _refusals;
    std::string _lastBase;
    size_t _checks = 0;
    int _nextStatus = 0;
    fakehttp::FakeHttpServer _server;
};

} // namespace fakesocial
