/*
 * Fills the system compose sheet from a post, presents it, and translates its result into a post
 * status. The sheet is returned before it is presented, as presenting is queued on the main run
 * loop. The caller hears the outcome later through `finished`, except when no sheet can be made.
 */
#include "frameworks/me-area/libs/social/common/ZVSComposeSheet.h"

#include "core/RunLoop.h"
#include "frameworks/me-area/libs/social/ZVSPost.h"
#include "frameworks/me-area/libs/social/common/ZVSPresentation.h"
#include "sdk/ComposeViewController.h"
#include "ui/Window.h"

std::shared_ptr<sdk::ComposeViewController>
ZVSPublishWithSystemComposeSheet(const std::shared_ptr<ZVSPost>& post, sdk::SocialServiceType service,
                                 std::function<void(ZVSPostStatus)> finished) {
    auto sheet = sdk::ComposeViewController::composeViewControllerForServiceType(service);
    if (!sheet) {
        finished(ZVSPostStatus::NoComposeSheet);
        return nullptr;
    }
    sheet->setInitialText(post->message().value_or(std::string()));
    for (const auto& url : post->urlStrings())
        sheet->addURL(url);
    for (const auto& image : post->images())
        sheet->addImage(image);
    // The sheet keeps its completion handler, so a strong reference in there would make the sheet
    // hold itself alive.
    std::weak_ptr<sdk::ComposeViewController> weakSheet = sheet;
    sheet->setCompletionHandler([weakSheet, finished](sdk::ComposeViewControllerResult result) {
        const ZVSPostStatus status = result == sdk::ComposeViewControllerResult::Done ? ZVSPostStatus::Sent
                                     : result == sdk::ComposeViewControllerResult::Cancelled
                                         ? ZVSPostStatus::Cancelled
                                         : ZVSPostStatus::ComposeEndedOtherwise;
        auto shown = weakSheet.lock();
        if (!shown) {
            finished(status);
            return;
        }
        // `finished` waits for the dismissal to end, so the caller can present something new from
        // it.
        shown->dismissViewControllerAnimated(true, [finished, status] { finished(status); });
    });
    auto presenter = post->viewControllerForPresentation();
    if (!presenter) {
        auto window = ui::Window::keyWindow();
        presenter = window ? window->rootViewController() : nullptr;
    }
    // The queued block holds the sheet until it has been presented. If neither screen can present
    // it, `finished` hears NoComposeSheet although the caller was given a sheet.
    core::RunLoop::main().async([presenter, sheet, finished] {
        if (!ZVSPresentSheet(presenter, sheet)) finished(ZVSPostStatus::NoComposeSheet);
    });
    return sheet;
}
