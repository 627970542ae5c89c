/*
 * Decides which URLs may carry secrets and how a request goes on after a redirect. Addresses are
 * read by libcurl's URL parser, and the checks compare the parsed scheme, host and port instead of
 * the text. For a redirect, the transfer first makes the Location absolute with resolveLocation(),
 * then asks followsRedirect(), and at last builds the next request with
 * requestFollowingRedirect(). A URL that cannot be parsed fails the checks, so the answer is then
 * no.
 */
#include "net/SecureURL.h"

#include "core/Config.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace net {

namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// One part of a parsed URL; none when the URL has no such part.
std::optional<std::string> partOf(CURLU* handle, CURLUPart part, unsigned flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(handle, part, &raw, flags) != CURLUE_OK || !raw) return std::nullopt;
    // libcurl allocated this text, so curl_free() has to release it, also when the copy below
    // throws.
    std::unique_ptr<char, CurlTextDeleter> text(raw);
    return std::string(text.get());
}

bool isLoopbackIPv4(const in_addr& address) {
    return (ntohl(address.s_addr) >> 24) == 127;
}

} // namespace

std::optional<ParsedURL> parseURL(std::string_view url) {
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    if (!handle) return std::nullopt;
    // The transfer reads its URL with this same parser: what it connects to is what we see.
    if (curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    ParsedURL parsed;
    auto scheme = partOf(handle.get(), CURLUPART_SCHEME);
    auto host = partOf(handle.get(), CURLUPART_HOST);
    // The flag fills in the scheme's port, so an https URL without one yields 443.
    auto port = partOf(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || host->empty()) return std::nullopt;
    parsed.scheme = *scheme;
    parsed.host = *host;
    parsed.port = port ? std::atoi(port->c_str()) : 0;
    parsed.hasUserInfo = partOf(handle.get(), CURLUPART_USER).has_value() ||
                         partOf(handle.get(), CURLUPART_PASSWORD).has_value() ||
                         partOf(handle.get(), CURLUPART_OPTIONS).has_value();
    parsed.hasZone = partOf(handle.get(), CURLUPART_ZONEID).has_value();
    return parsed;
}

bool isLoopbackHost(const ParsedURL& url) {
    if (url.hasZone) return false;
    const std::string& host = url.host;
    if (strcasecmp(host.c_str(), "localhost") == 0) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return isLoopbackIPv4(v4);
    // The parser leaves IPv6 hosts in brackets, which inet_pton() does not take: "[::1]" has 5
    // characters, and the 3 from index 1 give "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr v6{};
        if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) != 1) return false;
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            in_addr mapped{};
            std::memcpy(&mapped, &v6.s6_addr[12], sizeof mapped);
            return isLoopbackIPv4(mapped);
        }
    }
    return false;
}

bool isSecureOrLocal(std::string_view url) {
    const auto parsed = parseURL(url);
    if (!parsed || parsed->hasUserInfo) return false;
    // The zone is tested here for https only, because isLoopbackHost() refuses one itself on the
    // http path.
    if (parsed->scheme == "https") return !parsed->hasZone;
    return parsed->scheme == "http" && isLoopbackHost(*parsed);
}

std::optional<std::string> configuredSecureURL(const std::string& key, const std::string& consequence) {
    const core::Config& config = core::Config::shared();
    auto url = config.required(key, consequence);
    if (!url) return std::nullopt;
    if (isSecureOrLocal(*url)) return url;
    config.reportRefused(key, consequence,
                         "must be an https address (or http to this machine) without a user name or "
                         "password");
    return std::nullopt;
}

std::optional<std::string> resolveLocation(std::string_view base, std::string_view location) {
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(base).c_str(), 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_URL, std::string(location).c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    return partOf(handle.get(), CURLUPART_URL);
}

bool followsRedirect(std::string_view from, std::string_view to, Redirects policy) {
    if (policy == Redirects::None) return false;
    const auto source = parseURL(from);
    const auto target = parseURL(to);
    if (!source || !target) return false;
    if (target->scheme != "http" && target->scheme != "https") return false;
    // This stands before the Follow case so that no policy allows a step down from https. The step
    // up from http to https passes under Follow, but not under SameOrigin, where the schemes
    // differ.
    if (source->scheme == "https" && target->scheme != "https") return false;
    if (policy == Redirects::Follow) return true;
    return isSameOrigin(from, to);
}

bool isSameOrigin(std::string_view a, std::string_view b) {
    const auto first = parseURL(a);
    const auto second = parseURL(b);
    return first && second && first->scheme == second->scheme &&
           strcasecmp(first->host.c_str(), second->host.c_str()) == 0 && first->port == second->port;
}

Request requestFollowingRedirect(const Request& request, const std::string& target, int status) {
    // The copy carries over the time-out, redirect policy and body limit, which hold for the next
    // exchange too.
    Request next = request;
    next.url = target;
    const bool head = request.method == "HEAD";
    // The origin is judged before the status, so even a 307 or 308 loses its method, headers and
    // body when it leads elsewhere.
    if (!isSameOrigin(request.url, target)) {
        next.method = head ? "HEAD" : "GET";
        next.headers.clear();
        next.body.clear();
        return next;
    }
    // A POST answered with 302 becomes a GET, while a PUT answered with 302 is repeated as it was.
    // A HEAD stays a HEAD after a 303.
    const bool toGet =
        (status == 303 && !head) || ((status == 301 || status == 302) && request.method == "POST");
    if (toGet) {
        next.method = "GET";
        next.body.clear();
        // These headers describe the body just dropped and would be untrue of a GET without one;
        // the others stay, as the origin is the same.
        std::erase_if(next.headers, [](const auto& header) {
            for (const char* name : {"Content-Type", "Content-Encoding", "Content-Length"})
                if (strcasecmp(header.first.c_str(), name) == 0) return true;
            return false;
        });
    }
    return next;
}

} // namespace net
