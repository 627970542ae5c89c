#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace net {

// Which redirects a transfer follows.
enum class Redirects : int {
    // Any http or https target, but never from https down to plain http. To another origin the
    // request goes on bare (see requestFollowingRedirect in net/SecureURL.h): for pictures,
    // pages and files that carry nothing of the user.
    Follow = 0,
    // Only to the same scheme, host and port (the default): a request that carries
    // credentials is never sent again to wherever the answer points.
    SameOrigin = 1,
    // None: the redirect answer is the result.
    None = 2,
};

// The most decoded body bytes an answer held whole in memory may have (sendSynchronousRequest):
// the JSON answers of the services and pages, and pictures. A larger answer fails
// (kErrorDataLengthExceedsMaximum) instead of filling the memory; gzip and deflate are counted
// as they unpack, so a small answer that inflates to gigabytes stops at the limit.
inline constexpr int64_t kMaximumDocumentBytes = 4 * 1024 * 1024;
inline constexpr int64_t kMaximumImageBytes = 10 * 1024 * 1024;

// Besides its idle time-out, every request is bounded in length, so that a server sending a
// byte now and then holds no request (nor the queue behind it) for ever. An answer held whole
// in memory (sendSynchronousRequest) must be complete within this many time-out intervals of
// the request's start (60 s for a request that may stay idle for 20 s), redirects included. A
// download streamed piece by piece (DownloadTask) is long by nature and has no such deadline:
// it must instead bring at least kMinimumDownloadBytesPerSecond on average over each stretch
// of this many time-out intervals (180 KiB in 3 minutes for the default 60 s), so a slow link
// still finishes and a dripping server fails. Either fails with kErrorTimedOut, its
// description naming the bound.
inline constexpr double kRequestLengthInTimeoutIntervals = 3;
inline constexpr int64_t kMinimumDownloadBytesPerSecond = 1024;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive header lookup; the first match wins.
const std::string* findHeader(const HeaderList& headers, const std::string& name);

struct Request {
    Request() = default;
    explicit Request(std::string u)
        : url(std::move(u)) {}

    std::string method = "GET";
    std::string url;
    HeaderList headers;
    std::string body;
    // Idle time-out in seconds of real time: the request fails when nothing moves for this long.
    // The whole transfer is bounded by a multiple of it (kRequestLengthInTimeoutIntervals).
    // RIZARE_REQUEST_TIMEOUT may shorten it (net/RequestLimits.h).
    double timeoutInterval = 60.0;
    // A redirect that is not followed comes back as the answer (its status and Location).
    // 303, and 301/302 after a POST, go on as a GET without the body; 307 and 308 repeat the
    // request as it was within its origin.
    Redirects redirects = Redirects::SameOrigin;
    // The most decoded body bytes of the answer (sendSynchronousRequest; a DownloadTask hands
    // the body on in pieces and leaves its size to its delegate).
    int64_t maximumBodyBytes = kMaximumDocumentBytes;

    // Replaces a header of the same name (any case), or adds it.
    void setHeader(const std::string& name, std::string value);
    const std::string* header(const std::string& name) const { return findHeader(headers, name); }
};

struct Response {
    int statusCode = 0;
    HeaderList headers;
    // Decoded body (gzip and deflate content codings are undone).
    std::string body;
    // Where the answer came from after redirects.
    std::string url;
    // The announced length of the body, -1 when the server announced none.
    int64_t expectedContentLength = -1;

    const std::string* header(const std::string& name) const { return findHeader(headers, name); }
};

} // namespace net
