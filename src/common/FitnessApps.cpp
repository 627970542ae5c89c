/*
 * Answers which application of the family this build is and makes what depends on it: family word,
 * sport type, edition names, links and sample leaderboard entries. The constants at the top fix
 * the member and the edition; the family table turns a member number into its word and sport type.
 * Every link starts from a configured base, which is looked up first and, when unset, ends the
 * call with an empty text; one shared function writes the campaign query. The sample boards are
 * the only state kept here.
 */
#include "common/FitnessApps.h"

#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"

#include "core/Bundle.h"
#include "core/Config.h"
#include "core/Format.h"
#include "core/Locale.h"
#include "core/TextCase.h"

namespace {

// An index into kFamily: 2 is the row "situps" with sport type 64. kBadgeCategory is a separate
// constant and does not follow when this changes.
constexpr int kCurrentMember = 2;
constexpr char kBadgeCategory[] = "situps";
constexpr bool kThisBuildIsPro = true;
constexpr char kLinksOff[] = "Download, rating and shop links are off";

struct FamilyMember {
    const char* family;
    int sportType;
};

// The position is the member number, so the order must stay. A fifth row would also need the 0 to
// 3 checks in sportTypeForMember and familyForMember widened.
constexpr FamilyMember kFamily[] = {
    {"pullups", 65},
    {"rizares", 63},
    {"situps", 64},
    {"squats", 66},
};
// The sport type answered for a member number outside the table.
constexpr int kOtherSportType = 5;

const char* editionWord(bool pro) {
    return pro ? "pro" : "lite";
}

// A base of the configuration; none (logged once) when it is not set.
std::optional<std::string> base(const char* key) {
    return core::Config::shared().required(key, kLinksOff);
}

// The length of this array sets the number of rows on the board. Keep the scores falling from
// first to last: the rank comes from the position alone, not from comparing scores.
constexpr int kRepetitionSampleScores[] = {36045, 34054, 30123, 28654, 25987, 22753,
                                           20456, 19897, 19012, 18998, 17856, 17652};
constexpr int kRecordSampleScores[] = {456, 450, 439, 438, 430, 425, 420, 413, 410, 404, 400, 399};

// One sample board: entry i (from 1) gets the i-th name and score, rank, user id and entry
// number i (the entry number too, so that the rows do not all read as entry 0).
template <size_t N>
std::vector<std::shared_ptr<ZVNLeaderboardSlot>> sampleSlots(const char* namesKey, const int (&scores)[N]) {
    const auto bundle = core::Bundle::main();
    const core::Value& names = bundle->objectForInfoDictionaryKey("ZVLeaderboardSampleNames")[namesKey];
    std::vector<std::shared_ptr<ZVNLeaderboardSlot>> slots;
    for (size_t i = 0; i < N; ++i) {
        const int number = static_cast<int>(i) + 1;
        // Row i = 0 gets number 1: rank 1, user id 1, entry number 1 and, for the repetitions,
        // score 36045. A name that cannot be read as text becomes an empty one.
        auto slot = FitnessApps::leaderboardSlotWithNameRankScoreGlobalUserId(names[i].stringOr(""), number,
                                                                              scores[i], number);
        slot->setEntryNumber(number);
        slots.push_back(std::move(slot));
    }
    return slots;
}

bool endsWithPro(const std::string& name) {
    // The fixed locale keeps the test the same in every device language. The space is part of the
    // ending, so a name such as "Macropro" does not match.
    return core::TextCase::lower(name, "en_US").ends_with(" pro");
}

} // namespace

int FitnessApps::currentMember() {
    return kCurrentMember;
}

int FitnessApps::sportTypeForMember(int member) {
    if (member < 0 || member > 3) return kOtherSportType;
    return kFamily[member].sportType;
}

int FitnessApps::currentMemberSportType() {
    return sportTypeForMember(currentMember());
}

std::string FitnessApps::currentMemberBadgeCategory() {
    return kBadgeCategory;
}

std::string FitnessApps::currentMemberFamily() {
    return familyForMember(currentMember()).value_or("");
}

std::optional<std::string> FitnessApps::familyForMember(int member) {
    if (member < 0 || member > 3) return std::nullopt;
    return std::string(kFamily[member].family);
}

std::string FitnessApps::displayName() {
    return core::Bundle::main()->infoString("CFBundleDisplayName").value_or("");
}

std::string FitnessApps::displayName(bool pro) {
    std::string name = displayName();
    if (pro) return endsWithPro(name) ? name : core::format("%@ PRO", name);
    // The ending " pro" is four ASCII characters whatever the case, so four bytes go.
    return endsWithPro(name) ? name.substr(0, name.size() - 4) : name;
}

std::string FitnessApps::utmQueryStringForCampaignContent(const std::optional<std::string>& campaign,
                                                          const std::optional<std::string>& content) {
    // Content without a campaign is dropped too: the result is a whole query or nothing, so
    // callers append it without a test.
    if (!campaign) return "";
    std::string source = core::format("%@_%@", currentMemberFamily(), editionWord(kThisBuildIsPro));
    std::string query = core::format("?utm_source=%@&utm_medium=iphone&utm_campaign=%@", source, *campaign);
    if (content) query += core::format("&utm_content=%@", *content);
    return query;
}

std::string FitnessApps::utmQueryStringForCampaign(const std::optional<std::string>& campaign) {
    return utmQueryStringForCampaignContent(campaign, std::nullopt);
}

std::string FitnessApps::downloadUrlForMemberProCampaign(int member, bool pro,
                                                         const std::optional<std::string>& campaign) {
    auto portal = base(kWebPortalBaseUrlKey);
    if (!portal) return "";
    auto family = familyForMember(member);
    return *portal + core::format("/apps/%@/%@%@", family ? family->c_str() : nullptr, editionWord(pro),
                                  utmQueryStringForCampaign(campaign));
}

std::string FitnessApps::downloadUrlCampaign(bool pro, const std::optional<std::string>& campaign) {
    return downloadUrlForMemberProCampaign(currentMember(), pro, campaign);
}

std::string FitnessApps::downloadUrlForZelvorCampaign(bool pro, const std::optional<std::string>& campaign) {
    auto portal = base(kWebPortalBaseUrlKey);
    if (!portal) return "";
    return *portal + core::format("/apps/zelvor/%@%@", editionWord(pro), utmQueryStringForCampaign(campaign));
}

std::string FitnessApps::rateUrl() {
    auto portal = base(kWebPortalBaseUrlKey);
    if (!portal) return "";
    // For this build the ending is
    // /apps/rate/iphone/situps/pro?utm_source=situps_pro&utm_medium=iphone&utm_campaign=rate.
    return *portal + core::format("/apps/rate/iphone/%@/%@%@", currentMemberFamily(),
                                  editionWord(kThisBuildIsPro),
                                  utmQueryStringForCampaign(std::string("rate")));
}

std::string FitnessApps::shopUrlForCampaignContent(const std::optional<std::string>& campaign,
                                                   const std::optional<std::string>& content) {
    auto shop = base(kWebShopBaseUrlKey);
    if (!shop) return "";
    // Without a campaign this is the bare shop base.
    return *shop + utmQueryStringForCampaignContent(campaign, content);
}

std::string FitnessApps::shopUrlForCampaign(const std::optional<std::string>& campaign) {
    return shopUrlForCampaignContent(campaign, std::nullopt);
}

const std::vector<std::shared_ptr<ZVNLeaderboardSlot>>& FitnessApps::repetitionLeaderboardDummySlots() {
    // Made on the first call and shared by all later ones. The slots are held by pointer, so a
    // change to one shows wherever the board is used.
    static const auto slots = sampleSlots("repetitions", kRepetitionSampleScores);
    return slots;
}

const std::vector<std::shared_ptr<ZVNLeaderboardSlot>>& FitnessApps::recordLeaderboardDummySlots() {
    static const auto slots = sampleSlots("records", kRecordSampleScores);
    return slots;
}

std::shared_ptr<ZVNLeaderboardSlot>
FitnessApps::leaderboardSlotWithNameRankScoreGlobalUserId(const std::string& name, int rank, int score,
                                                          int64_t globalUserId) {
    auto slot = std::make_shared<ZVNLeaderboardSlot>();
    slot->setName(name);
    slot->setRank(rank);
    // A float holds whole numbers exactly up to 16777216, far above the sample scores.
    slot->setScore(static_cast<float>(score));
    slot->setGlobalUserId(static_cast<uint64_t>(globalUserId));
    return slot;
}

bool FitnessApps::isSessionMAvailable() {
    // Both sides are lower case, so "en_US" matches however its letters are written; "en_GB" or a
    // longer identifier does not.
    return core::TextCase::lower(core::Locale::current().identifier(), "en_US") == "en_us";
}
