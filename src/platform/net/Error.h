#pragma once
#include <string>

namespace net {

inline constexpr char kURLErrorDomain[] = "URLErrorDomain";

// Transport error codes. The numbers are the phone platform's own, because callers compare
// against them (-1009 offline, -1001 timed out, -1012 authentication challenge cancelled).
enum ErrorCode : int {
    kErrorUnknown = -1,
    kErrorCancelled = -999,
    kErrorBadURL = -1000,
    kErrorTimedOut = -1001,
    kErrorUnsupportedURL = -1002,
    kErrorCannotFindHost = -1003,
    kErrorCannotConnectToHost = -1004,
    kErrorNetworkConnectionLost = -1005,
    kErrorHTTPTooManyRedirects = -1007,
    kErrorNotConnectedToInternet = -1009,
    kErrorBadServerResponse = -1011,
    kErrorUserCancelledAuthentication = -1012,
    kErrorCannotDecodeContentData = -1016,
    // A load that would leave https for plain http.
    kErrorRequiresSecureConnection = -1022,
    // An answer larger than the request allows (Request::maximumBodyBytes).
    kErrorDataLengthExceedsMaximum = -1103,
    kErrorSecureConnectionFailed = -1200,
    kErrorServerCertificateUntrusted = -1202,
};

// A transport failure: no HTTP answer came back (or it could not be used).
struct Error {
    std::string domain = kURLErrorDomain;
    int code = kErrorUnknown;
    std::string description;
    // The failure came after the request went out (the connection stood): the server may have
    // received it and acted on it although no answer came back. False when nothing was sent
    // (no connection, no name, the handshake failed, cancelled before).
    bool afterSending = false;
};

Error makeError(int code);

} // namespace net
