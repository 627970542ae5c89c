// The account calls: login (e-mail and social network), registration, the account-exists
// check, password reset, logout and the user's profile.
#include "fakes/webservice/FakeWebService.h"

namespace fakews {

namespace {

// A body that is no object, a missing key and a value that is no string all come back as the empty
// text, so the calls below test for empty only.
std::string text(const Json& body, const char* key) {
    if (!body.is_object()) return {};
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The registration sends numbers as texts; the profile answers them as numbers.
Json numberFromText(const std::string& value) {
    // No text becomes a JSON null, not 0.
    if (value.empty()) return nullptr;
    try {
        size_t used = 0;
        double number = std::stod(value, &used);
        // std::stod stops at the first character it cannot use: "180cm" gives 180 with used = 3 of
        // 5 characters, so the text is kept as it came instead of losing its unit.
        if (used != value.size()) return value;
        // Without a point or an exponent the answer is a JSON integer: "180" gives 180, while
        // "72.5" stays the floating-point 72.5.
        if (value.find_first_of(".eE") == std::string::npos) return static_cast<int64_t>(number);
        return number;
    } catch (const std::exception&) {
        // std::stod throws when the text starts with no number or the number does not fit a
        // double; the profile then carries the text itself.
        return value;
    }
}

Json profileFromRegistration(const Json& userData) {
    Json profile = Json::object();
    for (const char* key : {"firstName", "lastName", "gender", "countryCode", "locale"}) {
        // An empty field is left out, so the profile lacks the key instead of answering an empty
        // text.
        if (std::string value = text(userData, key); !value.empty()) profile[key] = value;
    }
    for (const char* key : {"height", "weight", "birthday", "unit"}) {
        if (std::string value = text(userData, key); !value.empty()) profile[key] = numberFromText(value);
    }
    return profile;
}

} // namespace

// Only the profile call asks for a login. The others must be reachable without a session, since a
// client uses them to get one or to end it.
void addAccountCalls(FakeWebService& service) {
    service.addCall("POST", "/auth/login", false, [](FakeWebService& s, const ReceivedRequest& r) {
        auto account = s.accountWithEmail(text(r.json, "email"));
        // An account registered with a token alone has an empty password. Without the check for
        // it, a login that sends no password would match such an account.
        if (!account || account->password.empty() || account->password != text(r.json, "password"))
            return Answer::json(402, Json{{"error", "wrong e-mail or password"}});
        s.logIn(account->globalId);
        return Answer::json(200, Json{{"userId", account->globalId}});
    });

    service.addCall("POST", "/auth/loginFb", false, [](FakeWebService& s, const ReceivedRequest& r) {
        if (text(r.json, "tokenType") != "OAuth2.0") return Answer::json(400, Json{{"error", "token type"}});
        auto account = s.accountWithFacebookAccessToken(text(r.json, "accessToken"));
        if (!account) return Answer::json(402, Json{{"error", "token not accepted"}});
        s.logIn(account->globalId);
        return Answer::json(200, Json{{"userId", account->globalId}});
    });

    service.addCall("POST", "/auth/register", false, [](FakeWebService& s, const ReceivedRequest& r) {
        std::string email = text(r.json, "email");
        std::string token = text(r.json, "accessToken");
        if (!token.empty() && text(r.json, "tokenType") != "OAuth2.0")
            return Answer::json(400, Json{{"error", "token type"}});
        // The e-mail and the user data are required in either case; a password and a token can
        // stand in for each other.
        if (email.empty() || (text(r.json, "password").empty() && token.empty()) ||
            !r.json.contains("userData") || !r.json["userData"].is_object()) {
            return Answer::json(400, Json{{"error", "incomplete registration"}});
        }
        // The lookup ignores case, so an address that differs from a known one only in capitals is
        // a duplicate too.
        if (s.accountWithEmail(email)) return Answer::json(460, Json{{"error", "user exists"}});
        Account account;
        // The id is drawn here because addAccount() takes its own copy: an id it assigned would
        // not reach the answer below.
        account.globalId = s.nextGlobalId();
        account.email = email;
        account.password = text(r.json, "password");
        account.facebookAccessToken = token;
        account.userData = profileFromRegistration(r.json["userData"]);
        // Registration starts no session; the client still has to log in before it can ask for the
        // profile.
        s.addAccount(account);
        return Answer::json(200, Json{{"userId", account.globalId}});
    });

    service.addCall("POST", "/auth/checkUserExist", false, [](FakeWebService& s, const ReceivedRequest& r) {
        bool exists;
        // When a body has both keys, the e-mail decides.
        if (r.json.is_object() && r.json.contains("email")) {
            exists = s.accountWithEmail(text(r.json, "email")).has_value();
        } else if (r.json.is_object() && r.json.contains("fbUserId")) {
            exists = s.accountWithFacebookUserId(text(r.json, "fbUserId")).has_value();
        } else {
            return Answer::json(400, Json{{"error", "neither email nor fbUserId"}});
        }
        // The answer is the text "true" or "false", not a JSON boolean.
        return Answer::json(200, Json{{"exists", exists ? "true" : "false"}});
    });

    service.addCall("POST", "/auth/resetPassword", false, [](FakeWebService& s, const ReceivedRequest& r) {
        if (!s.accountWithEmail(text(r.json, "email")))
            return Answer::json(402, Json{{"error", "unknown e-mail"}});
        return Answer::json(200, Json::object());
    });

    service.addCall("POST", "/auth/logout", false, [](FakeWebService& s, const ReceivedRequest&) {
        s.expireSession();
        return Answer::json(200, Json::object());
    });

    service.addCall("GET", "/users/*", true, [](FakeWebService& s, const ReceivedRequest& r) {
        const std::string& id = r.pathParameters.at(0);
        // std::stoull would read "12a" as 12 and throw on "abc"; anything but digits is answered
        // as an unknown user first. The path match has already ruled out an empty id.
        if (id.find_first_not_of("0123456789") != std::string::npos) return Answer::json(404, Json::object());
        auto account = s.accountWithGlobalId(std::stoull(id));
        if (!account) return Answer::json(404, Json{{"error", "no such user"}});
        return Answer::json(200, Json{{"userData", account->userData}, {"dataChanged", false}});
    });
}

} // namespace fakews
