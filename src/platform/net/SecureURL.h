#pragma once
#include "net/Request.h"

#include <optional>
#include <string>
#include <string_view>

namespace net {

// A URL as libcurl's own parser reads it: the scheme, host and port a transfer of that URL
// connects with (host names lower-cased by nobody: compare without case; numeric IPv4 forms
// such as "127.1" normalised to dotted quads; IPv6 hosts in brackets; percent escapes in the
// host undone). None when libcurl does not take the URL.
struct ParsedURL {
    std::string scheme; // lower case
    std::string host;
    int port = 0; // the scheme's default port when none is written
    bool hasUserInfo = false;
    bool hasZone = false; // an IPv6 zone ("%25eth0")
};
std::optional<ParsedURL> parseURL(std::string_view url);

// True when the host names this machine: "localhost", an IPv4 address in 127.0.0.0/8 (also in
// its IPv4-mapped IPv6 form) or the IPv6 address ::1. Decided on the parsed address, never on
// the text's prefix: "127.0.0.1.example.com" and "localhost." are other machines.
bool isLoopbackHost(const ParsedURL& url);

// HTTPS to any host; plain HTTP only to this machine, where a local stand-in of a service runs.
// Refused: a user name or password in the URL (libcurl would connect to the host after the
// "@"), an empty or unreadable host, a zone, any other scheme. Everything that carries a
// password, a token, a key, a login page or a user's records asks this before it sends, so
// nothing of that crosses a network in clear.
bool isSecureOrLocal(std::string_view url);

// The address configured under `key` for a feature that sends secrets there. None when it is
// missing (logged once by the configuration) or fails isSecureOrLocal: then one log line
// names the key and what is off, never the value. The feature is off either way.
std::optional<std::string> configuredSecureURL(const std::string& key, const std::string& consequence);

// A redirect's Location (absolute, or relative to `base`) as an absolute URL, resolved by
// libcurl's parser; none when it cannot be read.
std::optional<std::string> resolveLocation(std::string_view base, std::string_view location);

// Whether a redirect from `from` to the absolute URL `to` is followed under the policy.
bool followsRedirect(std::string_view from, std::string_view to, Redirects policy);

// True when both URLs have the same scheme, host (without case) and port.
bool isSameOrigin(std::string_view a, std::string_view b);

// The request that follows a redirect (status 301, 302, 303, 307 or 308) to `target`: a 303,
// and a 301 or 302 after a POST, go on as a GET without the body (as browsers do); 307 and 308
// repeat the request. To another origin it goes on bare: a GET (a HEAD stays one) with only
// the headers the transport sets itself and no body, whatever the status, so that no token,
// key, cookie or form reaches a place the request was not meant for.
Request requestFollowingRedirect(const Request& request, const std::string& target, int status);

} // namespace net
