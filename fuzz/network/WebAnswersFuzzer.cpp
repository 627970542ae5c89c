// Bytes as the body of a web-service answer, read by the typed answer of every call the
// way the engine reads them: parsed as JSON, a dictionary handed to each answer's reader, and
// the leaderboard pages through their parser.
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardResponseParser.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSyncSessions.h"
#include "frameworks/me-area/libs/network/responses/ZVNAppsMeSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNCheckUserCredentialsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNFacebookPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNGooglePlusPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardLandingPageSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoadSessionSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoadUserSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoginSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNMyFitnessPalConnectResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNRegisterSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNSettingsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNSyncHeartRateMeasurementsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNSyncSessionSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNTwitterPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadHeartRateMeasurementsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadSessionSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadUserAvatarImageSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUsersMeSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNetworkGamificationDataSuccessResponse.h"
#include "support/FuzzSupport.h"

#include "core/Json.h"

#include <memory>
#include <optional>

// The fuzzer engine runs this once, before the first input. The log sink and data root it sets
// stay for the whole process, so no input has to set them again.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietSetUp();
    return 0;
}

// The bytes narrow in three steps: text that is not JSON ends at once, JSON of some other kind
// reaches just the three leaderboard parsers, and a dictionary goes on to the typed answers. For
// example `[1]` stops after the parsers, while `{}` runs to the end with no keys to find. Results
// are thrown away, so a finding here is a crash, a hang or a sanitizer report, not a wrong value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // The string is made with an explicit size, because the fuzzer's buffer has no terminating
    // zero. Zero bytes inside the input are kept and reach the JSON parser as well.
    std::optional<core::Value> parsed = core::Json::parse(std::string(fuzzsupport::text(bytes, size)));
    // Refused text is an ordinary outcome. Returning 0 still lets the engine keep the input in its
    // corpus if it reached new code.
    if (!parsed) return 0;
    (void)ZVNLeaderboardResponseParser::parseLeaderboardExcerpt(*parsed);
    (void)ZVNLeaderboardResponseParser::parseLeaderboardLandingPage(*parsed);
    (void)ZVNLeaderboardResponseParser::parseLeaderboardSlot(*parsed);
    // A bare pointer that is null when the top-level value is not a dictionary, so it has to be
    // tested before it is dereferenced below.
    const core::Dictionary* found = parsed->asDictionary();
    if (!found) return 0;
    // One const copy, wrapped in the optional that the answers take, serves every constructor
    // below. Being const, it gives each of them the same content whatever the earlier ones did. It
    // holds a value here even when the dictionary is empty.
    const std::optional<core::Dictionary> dictionary = *found;
    (void)std::make_shared<ZVNAppsMeSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNCheckUserCredentialsSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNFacebookPostContentSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNGooglePlusPostContentSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNLeaderboardLandingPageSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNLeaderboardSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNLoadSessionSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNLoadUserSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNLoginSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNMyFitnessPalConnectResponse>(200, dictionary);
    (void)std::make_shared<ZVNRegisterSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNSettingsSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNSyncHeartRateMeasurementsSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNTwitterPostContentSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNUploadHeartRateMeasurementsSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNUploadSessionSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNUploadUserAvatarImageSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNUsersMeSuccessResponse>(200, dictionary);
    (void)std::make_shared<ZVNetworkGamificationDataSuccessResponse>(200, dictionary);
    // This answer is obtained from its request's own factory method instead of being constructed
    // directly, so the request has to exist first. Its arguments are constants, which keeps a run
    // dependent on the input bytes alone.
    auto sync = std::make_shared<ZVServerRequestSyncSessions>(0, 0x7e, 1, 20);
    (void)sync->successResponseForHTTPStatusCodeResponseDictionary(200, dictionary);
    (void)ZVNSuccessResponse(200, dictionary).description();
    return 0;
}
