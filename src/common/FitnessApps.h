#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZVNLeaderboardSlot;

// Which member of the body-weight exercise family this build is (sit-ups, the pro edition),
// its names and the links to the family's download, rating and shop pages. Class operations
// only.
//
// Links are built on two configuration values (docs/fitness-apps.md): "webPortalBaseUrl"
// and "webShopBaseUrl", each an http(s) base without a trailing "/". Without them the links
// are empty texts.
class FitnessApps {
public:
    static constexpr char kWebPortalBaseUrlKey[] = "webPortalBaseUrl";
    static constexpr char kWebShopBaseUrlKey[] = "webShopBaseUrl";

    // 0 pull-ups, 1 push-ups, 2 sit-ups, 3 squats.
    static int currentMember();
    // The web service's sport type of the current member (64).
    static int currentMemberSportType();
    static std::string currentMemberBadgeCategory();
    static std::string currentMemberFamily();
    // The family word of a member ("situps"); none outside 0 to 3.
    static std::optional<std::string> familyForMember(int member);

    // The information-file value "CFBundleDisplayName".
    static std::string displayName();
    // The display name in the pro (true) or free edition: " PRO" added unless it ends with
    // " pro" already, or that ending taken off (compared without case).
    static std::string displayName(bool pro);

    // "?utm_source=situps_pro&utm_medium=iphone&utm_campaign=<campaign>[&utm_content=<content>]";
    // empty without a campaign.
    static std::string utmQueryStringForCampaignContent(const std::optional<std::string>& campaign,
                                                        const std::optional<std::string>& content);
    static std::string utmQueryStringForCampaign(const std::optional<std::string>& campaign);

    // "<portal>/apps/<family word>/<pro|lite><query>".
    static std::string downloadUrlForMemberProCampaign(int member, bool pro,
                                                       const std::optional<std::string>& campaign);
    static std::string downloadUrlCampaign(bool pro, const std::optional<std::string>& campaign);
    // "<portal>/apps/zelvor/<pro|lite><query>": the maker's flagship application.
    static std::string downloadUrlForZelvorCampaign(bool pro, const std::optional<std::string>& campaign);
    // "<portal>/apps/rate/iphone/<family word>/pro<query of the campaign "rate">".
    static std::string rateUrl();
    // "<shop><query>".
    static std::string shopUrlForCampaignContent(const std::optional<std::string>& campaign,
                                                 const std::optional<std::string>& content);
    static std::string shopUrlForCampaign(const std::optional<std::string>& campaign);

    // The sample entries the leaderboards show to a user who is not logged in: 12 per board,
    // entry i with entry number, rank and user id i, made once and kept. Names come from the
    // information value "ZVLeaderboardSampleNames" ("repetitions", "records").
    static const std::vector<std::shared_ptr<ZVNLeaderboardSlot>>& repetitionLeaderboardDummySlots();
    static const std::vector<std::shared_ptr<ZVNLeaderboardSlot>>& recordLeaderboardDummySlots();
    static std::shared_ptr<ZVNLeaderboardSlot>
    leaderboardSlotWithNameRankScoreGlobalUserId(const std::string& name, int rank, int score,
                                                 int64_t globalUserId);

    // The rewards service is offered only with the American English locale.
    static bool isSessionMAvailable();

private:
    static int sportTypeForMember(int member);
};
