// Publishing a shared result: the web service turns the fitness event into the post's content,
// the social library publishes it.
#include "app/social/RizareSocial.h"

#include "app/database/PeriodStatistics.h"
#include "app/history/ChartUtils.h"
#include "app/training/LevelProgress.h"
#include "app/training/RizareWorkout.h"
#include "common/ConfiguredServices.h"
#include "common/RequestOnItsWay.h"
#include "core/Config.h"
#include "core/DispatchQueue.h"
#include "core/Log.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkFitnessStatistic.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkLevelInfo.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkRecordSet.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSessionCompleted.h"
#include "frameworks/me-area/libs/network/responses/ZVNFacebookPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNTwitterPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/social/ZVSConstants.h"
#include "frameworks/me-area/libs/social/ZVSPost.h"
#include "ui/Image.h"

namespace {

constexpr char kLog[] = "Social";
constexpr char kApplicationIconImage[] = "app_icon_76";

// Runs the callback on the main queue, when there is one.
void onMain(RizareSocial::Callback callback) {
    // An empty callback is dropped here, so callers may pass none. A real one is queued, never run
    // inside the caller's own call.
    if (!callback) return;
    core::DispatchQueue::main()->async(std::move(callback));
}

// Picks the most telling text there is: the error's own description first, else the status, so a
// 503 without an error object reads "HTTP 503".
std::string errorText(const std::shared_ptr<ZVNErrorResponse>& response) {
    if (!response) return "(none)";
    if (response->error()) return response->error()->description();
    return "HTTP " + std::to_string(response->httpStatusCode());
}

// The posting options of a shared result (not the launch defaults): everyone sees it.
core::Dictionary facebookPostOptions() {
    // The key is present even when no app id is configured, because value_or then supplies a
    // string. The share method checks the configuration before it asks for these options.
    return {{ZVSPostOptionFacebookAppIdKey, core::Config::shared()
                                                .required(ConfiguredServices::kFacebookAppIdConfigKey,
                                                          "Posting to the social network is off")
                                                .value_or("")},
            {ZVSPostOptionFacebookPermissionsKey, core::Array{"publish_stream"}},
            {ZVSPostOptionFacebookAudienceKey, ZVSPostOptionFacebookAudienceEveryone}};
}

// The post's content that the web service writes, on its way, per network: a share button
// pressed again meanwhile (from any screen: the sheet comes with the answer) sends nothing, or
// the person would get a second sheet and the network a second post.
RequestOnItsWay& contentOnItsWay(int32_t community) {
    // Function statics, so every caller shares the same two marks for the life of the process. As
    // each network has its own, a pending Facebook request does not hold up a Twitter one. Any
    // community type other than Twitter falls to the Facebook mark, so a third network would need
    // its own here.
    static RequestOnItsWay facebook;
    static RequestOnItsWay twitter;
    return community == ZVSSocialCommunityTypeTwitter ? twitter : facebook;
}

// Only reads the mark: send() sets it where the request goes out, and answered() ends it in both
// the success and the failure callback.
bool contentStillOnItsWay(int32_t community) {
    if (!contentOnItsWay(community).isOnItsWay()) return false;
    core::logInfo(kLog, "the post's content asked for before is still on its way: nothing more is sent");
    return true;
}

} // namespace

// Opens the compose sheet first and asks the web service for the content only when the sheet's
// post handler runs, because the request carries the message typed there. The answer's parameters
// are then put on the same post, which is published in the background. If the handler never runs,
// neither completion nor error is called.
void RizareSocial::shareEventOnFacebookImagesFromViewControllerCompletionError(
    const std::shared_ptr<const ZVNetworkFitnessEvent>& event,
    const std::optional<std::vector<std::shared_ptr<ui::Image>>>& images,
    const std::shared_ptr<ui::ViewController>& viewController, Callback completion, Callback error) {
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::FacebookPost)) {
        onMain(std::move(error));
        return;
    }
    // Returns without calling completion or error, so a caller must not wait for one of them to
    // leave a busy state. It comes after the configuration check, so a missing setup is still
    // reported while a request is pending.
    if (contentStillOnItsWay(ZVSSocialCommunityTypeFacebook)) return;
    auto post =
        ZVSPost::postForSocialCommunityWithTypeOptions(ZVSSocialCommunityTypeFacebook, facebookPostOptions());
    if (!post) {
        onMain(std::move(error));
        return;
    }
    post->setViewControllerForPresentation(viewController);
    // Without pictures of its own the compose sheet shows the application's icon, which is
    // taken out again before the post goes out.
    bool addedIcon = false;
    // A list that is present is used as it stands, even when it is empty; only nullopt leads to
    // the icon.
    if (images) {
        for (const auto& image : *images)
            post->addImage(image);
    } else if (auto icon = ui::Image::named(kApplicationIconImage)) {
        // The flag is set only when the icon was found and added, since it later decides whether
        // the post's images are removed.
        post->addImage(icon);
        addedIcon = true;
    }
    // The handler receives the post as its argument instead of capturing it; a captured pointer
    // would make the post own itself through its handler. The callbacks are copied, not moved,
    // because the success and the failure path each need them.
    post->setPostHandler([event, addedIcon, completion, error](std::shared_ptr<ZVSPost> composed) {
        if (!composed) return;
        // The mark starts here and not when the sheet opens, so a sheet left open does not block
        // another share. Both callbacks below carry the ticket, so that the answer is matched to
        // this request.
        const uint64_t ticket = contentOnItsWay(ZVSSocialCommunityTypeFacebook).send();
        // The success callback holds the composed post, which keeps it alive until the answer
        // arrives, even if the sheet has let go of it.
        ZVNetworkEngine::defaultEngine()->facebookPostContentForFitnessEventUserMessageSuccessError(
            event, composed->message(),
            [composed, addedIcon, completion, error,
             ticket](std::shared_ptr<ZVNFacebookPostContentSuccessResponse> content) {
                // Ended before the publishing starts: the mark covers the content request alone,
                // so a new share may begin while this post is still going out.
                contentOnItsWay(ZVSSocialCommunityTypeFacebook).answered(ticket);
                // An answer without content clears the parameters, and the post is published all
                // the same.
                composed->setRequestParameters(content ? content->parametersDictionary() : std::nullopt);
                // Removing all images is right only because the icon is then the sole one: it is
                // added just when the caller gave no list.
                if (addedIcon) composed->removeAllImages();
                // Without this the background run could enter the handler again and ask for the
                // content a second time. The callback running now has its own copies of what it
                // needs, so dropping the handler takes nothing from it.
                composed->setPostHandler(nullptr);
                composed->publishInBackgroundWithCompletionHandler(
                    [completion, error](ZVSPostBackgroundStatus status, std::optional<core::Error>) {
                        // Every status but Published counts as a failure. The library's error
                        // object is not passed on, since Callback takes no arguments.
                        onMain(status == ZVSPostBackgroundStatus::Published ? completion : error);
                    });
            },
            [error, ticket](std::shared_ptr<ZVNErrorResponse> response) {
                contentOnItsWay(ZVSSocialCommunityTypeFacebook).answered(ticket);
                // The text is made before queueing, so the queued block need not hold the
                // response. Logging and the callback share one block, which puts the log line
                // ahead of whatever the callback does.
                const std::string text = errorText(response);
                core::DispatchQueue::main()->async([text, error] {
                    core::logInfo(kLog, "error posting to facebook: %@", text);
                    if (error) error();
                });
            });
    });
    // The sheet's own outcome is not reported: the callbacks follow the background run above.
    post->publishWithCompletionHandler([](ZVSPostStatus, std::optional<core::Error>) {});
}

// Works in the opposite order to the Facebook method: the content is fetched first and the sheet
// opens with the answer, already filled in. The person therefore sees nothing between the button
// and the answer.
void RizareSocial::shareEventOnTwitterFromViewControllerCompletionError(
    const std::shared_ptr<const ZVNetworkFitnessEvent>& event,
    const std::shared_ptr<ui::ViewController>& viewController, Callback completion, Callback error) {
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::TwitterPost)) {
        onMain(std::move(error));
        return;
    }
    if (contentStillOnItsWay(ZVSSocialCommunityTypeTwitter)) return;
    // Held weakly so that a pending request does not keep a closed screen alive. If the screen has
    // gone by then, lock() yields null and the post gets no presenting controller.
    std::weak_ptr<ui::ViewController> presenter = viewController;
    // Marked at the press of the button, before any sheet exists; a second press in that gap is
    // turned away by the check above.
    const uint64_t ticket = contentOnItsWay(ZVSSocialCommunityTypeTwitter).send();
    ZVNetworkEngine::defaultEngine()->twitterPostContentForFitnessEventSuccessError(
        event,
        [presenter, completion, error,
         ticket](std::shared_ptr<ZVNTwitterPostContentSuccessResponse> content) {
            contentOnItsWay(ZVSSocialCommunityTypeTwitter).answered(ticket);
            auto post =
                ZVSPost::postForSocialCommunityWithTypeOptions(ZVSSocialCommunityTypeTwitter, std::nullopt);
            if (!post) {
                // Captured values are const in this lambda, so the callback is copied here instead
                // of moved.
                onMain(error);
                return;
            }
            // An answer without content still opens the sheet, with no message set.
            post->setMessage(content ? content->message() : std::nullopt);
            post->setViewControllerForPresentation(presenter.lock());
            post->publishWithCompletionHandler(
                [completion, error](ZVSPostStatus status, std::optional<core::Error>) {
                    // The sheet's own outcome decides here, unlike on Facebook: Sent leads to
                    // completion, any other status to error.
                    onMain(status == ZVSPostStatus::Sent ? completion : error);
                });
        },
        [error, ticket](std::shared_ptr<ZVNErrorResponse> response) {
            contentOnItsWay(ZVSSocialCommunityTypeTwitter).answered(ticket);
            // Logged directly where the answer arrives; only the callback goes to the main queue.
            core::logInfo(kLog, "error posting to twitter: %@", errorText(response));
            onMain(error);
        });
}

// ---- the results ----

void RizareSocial::shareWorkoutOnFacebookFromViewControllerCompletionError(
    const std::shared_ptr<RizareWorkout>& workout, const std::shared_ptr<ui::ViewController>& viewController,
    Callback completion, Callback error) {
    // Without a workout nothing happens at all: no alert, and neither callback runs. The other
    // methods that take a pointer do the same.
    if (!workout) return;
    shareEventOnFacebookImagesFromViewControllerCompletionError(sessionCompletedEvent(*workout), std::nullopt,
                                                                viewController, std::move(completion),
                                                                std::move(error));
}

void RizareSocial::sharePersonalRecordOnFacebookFromViewControllerCompletionError(
    const std::shared_ptr<RizareWorkout>& workout, const std::shared_ptr<ui::ViewController>& viewController,
    Callback completion, Callback error) {
    if (!workout) return;
    shareEventOnFacebookImagesFromViewControllerCompletionError(
        recordEvent(*workout), std::nullopt, viewController, std::move(completion), std::move(error));
}

void RizareSocial::shareLevelProgressOnFacebookFromViewControllerCompletionError(
    const LevelProgress& progress, const std::shared_ptr<ui::ViewController>& viewController,
    Callback completion, Callback error) {
    // The event copies the figures out of the progress, so the caller's object need not outlive
    // this call although the request does.
    shareEventOnFacebookImagesFromViewControllerCompletionError(
        currentLevelInfo(progress), std::nullopt, viewController, std::move(completion), std::move(error));
}

void RizareSocial::sharePeriodStatsOnFacebookFromViewControllerCompletionError(
    const std::shared_ptr<PeriodStatistics>& stats, const std::shared_ptr<ui::ViewController>& viewController,
    Callback completion, Callback error) {
    if (!stats) return;
    std::vector<std::shared_ptr<ui::Image>> images;
    // When no chart can be made, the list stays empty but is still passed as a list, so the post
    // goes out with neither a chart nor the application's icon.
    if (auto chart = ChartUtils::chartImageForSize(stats, {400, 300})) images.push_back(chart);
    shareEventOnFacebookImagesFromViewControllerCompletionError(fitnessStats(*stats), images, viewController,
                                                                std::move(completion), std::move(error));
}

void RizareSocial::shareWorkoutOnTwitterFromViewControllerCompletionError(
    const std::shared_ptr<RizareWorkout>& workout, const std::shared_ptr<ui::ViewController>& viewController,
    Callback completion, Callback error) {
    if (!workout) return;
    shareEventOnTwitterFromViewControllerCompletionError(sessionCompletedEvent(*workout), viewController,
                                                         std::move(completion), std::move(error));
}

void RizareSocial::sharePersonalRecordOnTwitterFromViewControllerCompletionError(
    const std::shared_ptr<RizareWorkout>& workout, const std::shared_ptr<ui::ViewController>& viewController,
    Callback completion, Callback error) {
    if (!workout) return;
    shareEventOnTwitterFromViewControllerCompletionError(recordEvent(*workout), viewController,
                                                         std::move(completion), std::move(error));
}

void RizareSocial::shareLevelProgressOnTwitterFromViewControllerCompletionError(
    const LevelProgress& progress, const std::shared_ptr<ui::ViewController>& viewController,
    Callback completion, Callback error) {
    shareEventOnTwitterFromViewControllerCompletionError(currentLevelInfo(progress), viewController,
                                                         std::move(completion), std::move(error));
}

void RizareSocial::sharePeriodStatsOnTwitterFromViewControllerCompletionError(
    const std::shared_ptr<PeriodStatistics>& stats, const std::shared_ptr<ui::ViewController>& viewController,
    Callback completion, Callback error) {
    if (!stats) return;
    // Only the figures travel: the Twitter method takes no images, so no chart is drawn.
    shareEventOnTwitterFromViewControllerCompletionError(fitnessStats(*stats), viewController,
                                                         std::move(completion), std::move(error));
}
