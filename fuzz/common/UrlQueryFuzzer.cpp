// Bytes as the query of a URL that another program opens the application with, or that a
// social network's login page redirects to.
#include "common/ZVAdXHandler.h"
#include "sdk/SocialRequest.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string query(fuzzsupport::text(bytes, size));
    (void)ZVAdXHandler::parseQueryString(query);
    (void)sdk::OAuth1::parseQuery(query);
    (void)sdk::OAuth1::parseQuery(query, false);
    return 0;
}
