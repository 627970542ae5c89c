// The badge screen: which badges of a group it shows and where it opens, swiping through them,
// the share button and panel by device, sharing by mail (the badge title escaped in the
// mail's HTML), on Facebook and on Twitter through the social side, and the new-badge mode
// with its award sound and animation on the manual clock. A share button pressed again while the
// web service writes the post asks nothing more (clicks as the window sends them).
#include "MeScreensFixture.h"

#include "frameworks/me-area/gamification/ZVMGamificationDataGroup.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/BadgeShareView.h"
#include "frameworks/me-area/me/BadgeSocialSharing.h"

#include "core/FileSystem.h"
#include "device/AudioOutput.h"
#include "host/WindowInput.h"
#include "sdk/MailComposeViewController.h"
#include "sdk/MailTransport.h"
#include "support/Wait.h"
#include "support/WindowClicks.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Label.h"

namespace {

// The social side as the tests need it: posts that record what they were given and finish
// with the status the test chose; a mail composer that is a plain screen.
struct FakePost : BadgeSocialPost {
    // Set by FakeSharing before preparePost runs, so that callback can choose by network.
    int type = 0;
    std::string typed;                    // what the user types in the compose sheet
    std::optional<int> interactiveStatus; // how the compose sheet ends (none: the handler)
    // Background publishing succeeds unless a test says otherwise.
    int backgroundStatus = kBackgroundStatusPublished;
    std::string messageText;
    core::Dictionary parameters;
    // Counts the pictures now attached; it falls back to 0 when they are removed.
    int images = 0;
    PostHandler handler;
    std::vector<std::string> events;

    std::string message() const override { return messageText; }
    void setMessage(const std::string& m) override { messageText = m; }
    void setRequestParameters(const core::Dictionary& p) override { parameters = p; }
    // A null image is not counted, so the number shows that a real picture arrived.
    void addImage(const std::shared_ptr<ui::Image>& image) override { images += image ? 1 : 0; }
    void removeAllImages() override { images = 0; }
    void setPostHandler(PostHandler h) override { handler = std::move(h); }
    void publishWithViewControllerAndCompletionHandler(const std::shared_ptr<ui::ViewController>&,
                                                       Completion completion) override {
        // The sheet ends inside this call, in one of two ways. With a chosen status it reports
        // that status and the handler does not run. Without one it acts as a user who typed and
        // sent: the text is stored, the handler runs, and the completion gets status 4.
        events.push_back("sheet");
        if (interactiveStatus) {
            completion(*interactiveStatus, std::nullopt);
            return;
        }
        // Must come before the handler, which gets the post itself and finds the user's text in
        // it.
        messageText = typed;
        // The handler is optional; a post without one goes straight on to its completion.
        if (handler) handler(*this);
        completion(4, std::nullopt);
    }
    void publishInBackgroundWithCompletionHandler(Completion completion) override {
        // Recorded before the completion runs, so whatever the completion leads to already sees
        // this event.
        events.push_back("background");
        completion(backgroundStatus, std::nullopt);
    }
};

// Hands out FakePosts in place of the social library and keeps them, so a test can look at a post
// after the screen is done with it. Mail goes no further than the captured body and callback.
struct FakeSharing : BadgeSocialSharing {
    std::vector<std::shared_ptr<FakePost>> posts;
    std::function<void(FakePost&)> preparePost;
    std::string mailBody;
    MailFinished finished;
    std::shared_ptr<BadgeSocialPost> postForSocialCommunityWithType(int type) override {
        auto post = std::make_shared<FakePost>();
        post->type = type;
        // Runs before the post is handed out, so the test's choices are in place by the time the
        // screen publishes it. The type is already set at this point.
        if (preparePost) preparePost(*post);
        posts.push_back(post);
        return post;
    }
    bool showSendMailDialogWithRecipientSubjectBody(const std::optional<std::string>&, const std::string&,
                                                    const std::string& body,
                                                    const std::shared_ptr<ui::ViewController>& presenter,
                                                    MailFinished done) override {
        mailBody = body;
        // Kept instead of called: the test decides when the mail ends and with which result. A
        // further mail replaces the callback of the one before.
        finished = std::move(done);
        // A plain screen takes the composer's place, so a test can see that the callback leads to
        // its dismissal.
        presenter->presentViewController(ui::ViewController::create(), true);
        return true;
    }
};

class BadgeDetailTest : public MeScreensTest {
protected:
    void SetUp() override {
        MeScreensTest::SetUp();
        // The shared sharing object is global. It is swapped before any badge screen is made, and
        // TearDown puts the default back.
        BadgeSocialSharing::setShared(sharing);
        window = ui::Window::create();
        window->setRootViewController(ui::ViewController::create());
        window->makeKeyAndVisible();
        driver = std::make_unique<ui::AutomationDriver>(window);
        // The default engine is shared by the process as well; it is pointed at the fake server
        // with the key and secret that this server was started with.
        auto shared = ZVNetworkEngine::defaultEngine();
        shared->setServerDomain(fake.serverDomain());
        shared->setAppKey(fake.options().appKey);
        shared->setAppSecret(fake.options().appSecret);
        shared->setAppVersion("1.0");
        // The services behind the share buttons are set up; the fake side answers for them.
        for (const auto& [key, value] : servicesSetUp())
            core::Config::shared().setValue(key, value);
        // The list of played clips outlives a test, and an old award sound would satisfy the check
        // in the new-badge test.
        device::AudioOutput::clearPlayedClips();
    }

    // Values that make mail, Facebook and Twitter count as configured. The service addresses are
    // on the local machine, so a call that slipped past the fakes would not leave it.
    static core::Dictionary servicesSetUp() {
        return {
            {"mail.from", "Anna Berg <anna@example.com>"},
            {"facebook.appId", "123456789012345"},
            {"facebook.graphURL", "http://127.0.0.1:9"},
            {"facebook.dialogURL", "http://127.0.0.1:9"},
            {"twitter.apiURL", "http://127.0.0.1:9"},
            {"accounts", core::Dictionary{{"twitter", core::Array{core::Dictionary{{"identifier", "tw-1"},
                                                                                   {"username", "anna"}}}}}}};
    }
    void TearDown() override {
        BadgeSocialSharing::setShared(nullptr);
        // The engine lives on after the test, so its open requests are cancelled and the fake's
        // domain is taken out before the next fixture uses it.
        ZVNetworkEngine::defaultEngine()->cancelAllRequests();
        ZVNetworkEngine::defaultEngine()->setServerDomain("");
        MeScreensTest::TearDown();
    }

    // A stored badge of the catalogue's kind.
    std::shared_ptr<ZVDatabaseGamificationData> item(int64_t id, int16_t state, const std::string& title) {
        auto badge = ZVDatabaseGamificationData::createEntity();
        badge->setResourceId(id);
        badge->setResourceType(ZVDatabaseGamificationData::kResourceTypeBadge);
        badge->setCategoryName(std::string("situps"));
        badge->setCurrentState(state);
        // Follows from the state, as it does in the catalogue, so the two cannot contradict each
        // other.
        badge->setFulfilled(state == ZVDatabaseGamificationData::kStateAwarded);
        badge->setTitle(title);
        badge->setDescriptionFulfilled("Earned: " + title);
        badge->setDescriptionNonFulfilled("Open: " + title);
        badge->setContentName("badge_" + std::to_string(id));
        // The pictures are borrowed from four catalogue badges, one for each state. A test may
        // therefore use any id, such as 1 or 9, whether or not the catalogue has it.
        badge->setImageBaseUrlAwarded(fake.fileURL("/badges/1001/awarded"));
        badge->setImageBaseUrlVisible(fake.fileURL("/badges/1003/visible"));
        badge->setImageBaseUrlSecret(fake.fileURL("/badges/1302/secret"));
        badge->setImageBaseUrlHidden(fake.fileURL("/badges/1303/hidden"));
        // In seconds here, unlike the catalogue's milliseconds. It is set for open badges too, so
        // a hidden date label is the screen's own decision and not a lack of data.
        badge->setStateReachedAwarded(core::Date(1354000000));
        return badge;
    }
    static std::shared_ptr<ZVMGamificationDataGroup>
    group(int type, std::vector<std::shared_ptr<ZVDatabaseGamificationData>> items) {
        auto g = std::make_shared<ZVMGamificationDataGroup>();
        g->setGroupType(type);
        // Type 0 is a single badge, which the group also carries as its value. The list must not
        // be empty, and the value has to be read before the items are moved away on the next line.
        if (type == 0) g->setValue(items.front());
        g->setDataItems(std::move(items));
        return g;
    }
    // The screen shown over the window's root, as the Me screen presents it on phones.
    std::shared_ptr<BadgeDetailViewController> browse(const std::shared_ptr<ZVMGamificationDataGroup>& g) {
        auto detail = BadgeDetailViewController::loadFromNib();
        // The data goes in before the screen is presented, since the carousel and its starting
        // badge are built from it.
        detail->setDataGroup(g);
        window->rootViewController()->presentViewController(detail, false);
        // A second of manual time lets the screen settle before a test looks at it or taps it.
        loop().runFor(1);
        return detail;
    }
    // The titles in carousel order; a badge without a title shows up as an empty string and is not
    // skipped.
    std::vector<std::string> carouselTitles(const BadgeDetailViewController& detail) const {
        std::vector<std::string> titles;
        for (const auto& badge : detail.carouselData())
            titles.push_back(badge->title().value_or(""));
        return titles;
    }
    static constexpr int16_t kAwarded = ZVDatabaseGamificationData::kStateAwarded;
    static constexpr int16_t kVisible = ZVDatabaseGamificationData::kStateVisible;
    static constexpr int16_t kSecret = ZVDatabaseGamificationData::kStateSecret;
    static constexpr int16_t kHidden = ZVDatabaseGamificationData::kStateHidden;

    // Created with each fixture, so posts and captured mails do not carry over from one test to
    // the next.
    std::shared_ptr<FakeSharing> sharing = std::make_shared<FakeSharing>();
};

// The earned run is counted from the start and ends at the first badge not earned. Here it is One
// and Two: Three breaks it, so Four is not the opening badge although it is earned. Five is hidden
// and missing from the carousel.
TEST_F(BadgeDetailTest, aGroupOpensOnItsLastBadgeOfTheEarnedRunAndLeavesHiddenOnesOut) {
    auto detail =
        browse(group(1, {item(1, kAwarded, "One"), item(2, kAwarded, "Two"), item(3, kVisible, "Three"),
                         item(4, kAwarded, "Four"), item(5, kHidden, "Five")}));
    EXPECT_EQ(carouselTitles(*detail), (std::vector<std::string>{"One", "Two", "Three", "Four"}));
    // Indexes count from 0, so this is Two.
    EXPECT_EQ(detail->badgeCarousel()->currentItemIndex(), 1);
    EXPECT_EQ(detail->currentData()->title(), "Two");
    EXPECT_EQ(detail->headlineLabel()->text(), "Two");
    EXPECT_EQ(detail->descriptionLabel()->text(), "Earned: Two");
    EXPECT_FALSE(detail->dateLabel()->isHidden());
    EXPECT_EQ(detail->dateLabel()->text(), "Nov 27, 2012");
    EXPECT_EQ(detail->unlockedAtLabel()->text(), "unlocked on");

    // Swipes move one badge on or back; an open badge shows its open description, no date.
    ASSERT_TRUE(driver->swipe(detail->badgeCarousel(), ui::SwipeDirection::Left));
    loop().runFor(1);
    EXPECT_EQ(detail->currentData()->title(), "Three");
    EXPECT_EQ(detail->descriptionLabel()->text(), "Open: Three");
    EXPECT_TRUE(detail->dateLabel()->isHidden());
    EXPECT_TRUE(detail->unlockedAtLabel()->isHidden());
    // Two swipes back from Three: the first reaches Two, the second One. Each gets its second of
    // time so the carousel comes to rest before the next.
    ASSERT_TRUE(driver->swipe(detail->badgeCarousel(), ui::SwipeDirection::Right));
    loop().runFor(1);
    ASSERT_TRUE(driver->swipe(detail->badgeCarousel(), ui::SwipeDirection::Right));
    loop().runFor(1);
    EXPECT_EQ(detail->badgeCarousel()->currentItemIndex(), 0);
}

// With an open badge in first place the earned run is empty, so the screen starts at index 0 even
// though the second badge is earned.
TEST_F(BadgeDetailTest, aGroupStartingOpenShowsItsFirstBadgeAtOnceAndASingleBadgeShowsWhateverItsState) {
    auto detail = browse(group(2, {item(1, kSecret, "Secret"), item(2, kAwarded, "Two")}));
    EXPECT_EQ(detail->badgeCarousel()->scrollOffset(), 0);
    EXPECT_EQ(detail->currentData()->title(), "Secret");
    EXPECT_EQ(detail->descriptionLabel()->text(), "Open: Secret");
    EXPECT_FALSE(detail->descriptionLabel()->isHidden());

    // The root must be free again before the next screen can be presented over it.
    window->rootViewController()->dismissViewControllerAnimated(false);
    // Type 0 differs from a group: a hidden badge is shown here, while a group leaves it out.
    auto single = browse(group(0, {item(9, kHidden, "Hidden one")}));
    EXPECT_EQ(carouselTitles(*single), std::vector<std::string>{"Hidden one"});
}

// The fixture's usual device is the small phone. The panel's place is read from its bottom
// constraint: 0 means fully in view, kSharePanelHidden means moved out.
TEST_F(BadgeDetailTest, aSmallPhoneShowsTheShareButtonALargerOneThePanel) {
    auto detail = browse(group(1, {item(1, kAwarded, "One"), item(2, kAwarded, "Two")}));
    EXPECT_FALSE(detail->shareButton()->isHidden());
    EXPECT_EQ(detail->badgeShareViewBottomConstraint(), BadgeDetailViewController::kSharePanelHidden);
    ASSERT_TRUE(driver->tap(detail->shareButton()));
    loop().runFor(1);
    EXPECT_EQ(detail->badgeShareViewBottomConstraint(), 0);
    EXPECT_TRUE(driver->findByAccessibilityLabel("share by mail"));
    // Starting to scroll takes the panel away.
    ASSERT_TRUE(driver->swipe(detail->badgeCarousel(), ui::SwipeDirection::Right));
    loop().runFor(1);
    EXPECT_EQ(detail->badgeShareViewBottomConstraint(), BadgeDetailViewController::kSharePanelHidden);
    window->rootViewController()->dismissViewControllerAnimated(false);

    // The profile changes first, because the window's new frame is read from the screen bounds on
    // the next line. The tall screen is then loaded afresh, as the choice between button and panel
    // depends on the device.
    useDevice(device::DeviceProfile::tallPhone());
    window->setFrame(ui::Screen::bounds());
    auto tall = browse(group(1, {item(1, kAwarded, "One"), item(2, kAwarded, "Two")}));
    EXPECT_TRUE(tall->shareButton()->isHidden());
    EXPECT_EQ(tall->badgeShareViewBottomConstraint(), 0);
}

// Share, double-clicked through the window at 30 and at 400 ms: the first click slides the panel up
// under the pointer, and the second presses none of its buttons.
TEST_F(BadgeDetailTest, aDoubleClickOnShareSlidesThePanelUpAndPressesNothingInIt) {
    // The Twitter and Facebook test gets its requests with the same login, so the empty request
    // lists at the end are not just the result of a missing user.
    storeLoggedInUser();
    for (const double gap : {0.03, 0.4}) {
        SCOPED_TRACE(gap);
        auto detail = browse(group(1, {item(1, kAwarded, "One")}));
        ASSERT_FALSE(detail->shareButton()->isHidden());
        // Taken before the first click, while the button is still in place; the second click must
        // hit the same spot of the window whatever lies there by then.
        const ui::Point at = driver->centerOf(*detail->shareButton());
        testsupport::clickAt(at);
        loop().runFor(gap);
        testsupport::clickAt(at);
        loop().runFor(1);
        EXPECT_EQ(detail->badgeShareViewBottomConstraint(), 0);
        auto panel = detail->badgeShareView();
        // Guards the test's own premise: if the panel did not cover this point, the second click
        // could not have pressed anything in it.
        ASSERT_TRUE(panel->convertRectToView(panel->bounds(), nullptr).contains(at)) << "under the pointer";
        EXPECT_TRUE(sharing->posts.empty()) << "the second click pressed a share button";
        // Nothing is presented on top of the badge screen, which rules out the mail composer as
        // well.
        EXPECT_FALSE(window->rootViewController()->presentedViewController()->presentedViewController());
        // The next gap needs a fresh screen with its panel down.
        window->rootViewController()->dismissViewControllerAnimated(false);
        loop().runFor(1);
    }
    EXPECT_TRUE(fake.requestsTo("/socialMedia/v2/sportSession/facebook").empty());
    EXPECT_TRUE(fake.requestsTo("/socialMedia/v2/sportSession/twitter").empty());
}

TEST_F(BadgeDetailTest, sharingByMailEscapesTheTitleAndMarksTheButtonOnlyWhenSent) {
    auto detail = browse(group(0, {item(1, kAwarded, "Abs <b>&</b> \"Co\"")}));
    auto mail = detail->badgeShareView()->mailButton();
    // Calls the button's action directly, with no sender, to bring the panel up without a tap.
    detail->shareButtonClicked(nullptr);
    loop().runFor(1);
    ASSERT_TRUE(driver->tap(mail));
    // Each special character is escaped exactly once. If the ampersand were replaced after the
    // angle brackets, the entities already written for those would be escaped a second time.
    EXPECT_EQ(sharing->mailBody,
              "I was awarded the Abs &lt;b&gt;&amp;&lt;/b&gt; &quot;Co&quot; badge in Rizare app!\n\n"
              "<a href='https://portal.example/apps/rizare/lite'>Get the free Rizare app</a> for Android and "
              "iOS and "
              "earn badges!");
    ASSERT_TRUE(detail->presentedViewController()) << "the composer";
    sharing->finished(0); // cancelled
    loop().runFor(1);
    EXPECT_FALSE(detail->presentedViewController());
    EXPECT_FALSE(mail->isSelected());

    // The second mail brings its own callback, so the sent result below belongs to this tap and
    // not to the cancelled one.
    ASSERT_TRUE(driver->tap(mail));
    sharing->finished(BadgeSocialSharing::kMailResultSent);
    loop().runFor(1);
    // The contrast with the cancelled mail: the composer closes both times, but the mark depends
    // on the result.
    EXPECT_TRUE(mail->isSelected());
}

// Runs the path that FakeSharing cuts short in the other tests, down to the composer and its
// transport.
TEST_F(BadgeDetailTest, theMailGoesThroughTheMailComposer) {
    // The social library's side, with a mail account whose mails go to the outbox folder.
    BadgeSocialSharing::setShared(nullptr);
    // No mail server is among these values, and that is what makes the later send end in the
    // outbox folder.
    core::Config::shared().setValues(
        {{"webPortalBaseUrl", "https://portal.example"}, {"mail.from", "Anna Berg <anna@example.com>"}});
    auto detail = browse(group(0, {item(1, kAwarded, "First Workout")}));
    detail->shareButtonClicked(nullptr);
    loop().runFor(1);
    ASSERT_TRUE(driver->tap(detail->badgeShareView()->mailButton()));
    loop().runFor(1);
    // The cast tells the library's composer from any other screen that might have been presented.
    auto composer =
        std::dynamic_pointer_cast<sdk::MailComposeViewController>(detail->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->isBodyHTML());
    EXPECT_NE(composer->messageBody().find("I was awarded the First Workout badge in Rizare app!"),
              std::string::npos);
    EXPECT_EQ(composer->subject(), "");
    composer->send();
    // Without a server the mail is saved, not sent: the user is told, and the button is not
    // marked as shared.
    ASSERT_TRUE(loop().runUntil([&] { return ui::AlertView::visibleAlert() != nullptr; }, 10));
    auto alert = ui::AlertView::visibleAlert();
    EXPECT_EQ(alert->title(), "Mail Not Sent");
    alert->dismissWithClickedButtonIndex(0, false);
    loop().runFor(1);
    EXPECT_FALSE(detail->presentedViewController()) << "the composer went";
    EXPECT_FALSE(detail->badgeShareView()->mailButton()->isSelected());
    EXPECT_TRUE(core::FileSystem::isDirectory(sdk::MailTransport::outboxDirectory()));
}

TEST_F(BadgeDetailTest, theComposersMailBreaksItsLinesAndLinksOnlyToThePortal) {
    BadgeSocialSharing::setShared(nullptr);
    // Each case pairs a portal address with the ending that the mail must then have; the opening
    // sentence is the same for both.
    const std::pair<const char*, const char*> cases[] = {
        {"https://portal.example",
         "<br><br><a href='https://portal.example/apps/rizare/lite'>Get the free Rizare app</a> for Android "
         "and iOS and earn badges!"},
        // Without the portal there is no address: the words stay, the link goes.
        {"", "<br><br>Get the free Rizare app for Android and iOS and earn badges!"},
    };
    auto detail = browse(group(0, {item(1, kAwarded, "First Workout")}));
    detail->shareButtonClicked(nullptr);
    loop().runFor(1);
    for (const auto& [portal, ending] : cases) {
        SCOPED_TRACE(portal);
        // The configuration changes while the same badge screen stays open, so the test also
        // requires the text to be put together anew at each tap.
        core::Config::shared().setValues(
            {{"webPortalBaseUrl", std::string(portal)}, {"mail.from", "Anna Berg <anna@example.com>"}});
        ASSERT_TRUE(driver->tap(detail->badgeShareView()->mailButton()));
        loop().runFor(1);
        auto composer =
            std::dynamic_pointer_cast<sdk::MailComposeViewController>(detail->presentedViewController());
        ASSERT_TRUE(composer);
        // The whole body is compared. The two line breaks after the first sentence are HTML breaks
        // here, whereas the body handed to the fake in the test above has plain newlines.
        EXPECT_EQ(composer->messageBody(),
                  std::string("I was awarded the First Workout badge in Rizare app!") + ending);
        // The composer has to be gone before the next case can present its own.
        composer->cancel();
        loop().runFor(1);
        ASSERT_FALSE(detail->presentedViewController());
    }
}

// The three parts share one screen and one request log, so their order matters: the Facebook list
// must still be empty after the cancelled sheet, and it holds exactly one request after the sent
// one.
TEST_F(BadgeDetailTest, sharingOnTwitterAndFacebookTakesThePostFromTheServiceAndMarksWhatWentOut) {
    storeLoggedInUser();
    auto detail = browse(group(0, {item(1, kAwarded, "First Workout")}));
    detail->shareButtonClicked(nullptr);
    loop().runFor(1);

    // Twitter: the service writes the text; the sheet sends it.
    sharing->preparePost = [](FakePost& post) {
        // With a status chosen, the fake sheet reports it at once and does not run the handler.
        post.interactiveStatus = BadgeSocialPost::kInteractiveStatusSent;
    };
    ASSERT_TRUE(driver->tap(detail->badgeShareView()->twitterButton()));
    loop().runFor(1);
    ASSERT_EQ(fake.requestsTo("/socialMedia/v2/sportSession/twitter").size(), 1u);
    ASSERT_EQ(sharing->posts.size(), 1u);
    EXPECT_EQ(sharing->posts[0]->type, BadgeSocialSharing::kCommunityTwitter);
    // The test typed nothing here, so a text in the post can only have come from the screen's
    // side.
    EXPECT_FALSE(sharing->posts[0]->messageText.empty());
    EXPECT_TRUE(detail->badgeShareView()->twitterButton()->isSelected());

    // Facebook cancelled in the sheet: nothing asked of the service, nothing marked.
    sharing->preparePost = [](FakePost& post) {
        // This also keeps the handler from running, and with it the request that would follow the
        // user's text.
        post.interactiveStatus = BadgeSocialPost::kInteractiveStatusCancelled;
    };
    ASSERT_TRUE(driver->tap(detail->badgeShareView()->facebookButton()));
    loop().runFor(1);
    EXPECT_TRUE(fake.requestsTo("/socialMedia/v2/sportSession/facebook").empty());
    EXPECT_FALSE(detail->badgeShareView()->facebookButton()->isSelected());

    // Facebook sent: the badge picture goes into the sheet, the user's text to the service,
    // the service's parameters into the post, which is then published without the picture.
    sharing->preparePost = [](FakePost& post) { post.typed = "Look at this!"; };
    ASSERT_TRUE(driver->tap(detail->badgeShareView()->facebookButton()));
    loop().runFor(1);
    // The third post by now, after the Twitter one and the cancelled Facebook one.
    auto post = sharing->posts.back();
    ASSERT_EQ(fake.requestsTo("/socialMedia/v2/sportSession/facebook").size(), 1u);
    // The order counts: the sheet collects the user's text first, then the post goes out in the
    // background without a second sheet.
    EXPECT_EQ(post->events, (std::vector<std::string>{"sheet", "background"}));
    EXPECT_EQ(post->images, 0);
    // The text typed in the sheet is back among the parameters set for the background post.
    EXPECT_EQ(post->parameters["message"].stringOr(""), "Look at this!");
    // The handler is cleared once it has done its work.
    EXPECT_FALSE(post->handler);
    // No status was chosen for the background step, so it ended with the fake's default,
    // published.
    EXPECT_TRUE(detail->badgeShareView()->facebookButton()->isSelected());
}

// A share button pressed again while the service writes the post's content (the screen closed
// and opened again meanwhile): nothing more is asked, no second sheet comes, and the one answer
// goes on to the post.
TEST_F(BadgeDetailTest, aShareButtonPressedAgainWhileThePostsContentIsOnItsWayAsksNothingMore) {
    storeLoggedInUser();
    // A second, moved by hand: turning the loop would wait for the worker that waits on the held
    // answer.
    const auto settle = [&] { testsupport::advanceByHand(*clock, 1); };
    // Clicks where the view lies now, then lets a second pass. An assertion that fails in here
    // leaves the lambda but not the test, so the checks further down still run.
    const auto click = [&](const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        testsupport::clickAt(driver->centerOf(*view));
        settle();
    };
    const struct {
        const char* network;
        const char* call;
        int community;
        // A pointer to the panel's accessor, so one loop body can press the right button on two
        // different screens.
        const std::shared_ptr<ui::Button>& (BadgeShareView::*button)() const;
    } cases[] = {
        {"Twitter", "/socialMedia/v2/sportSession/twitter", BadgeSocialSharing::kCommunityTwitter,
         &BadgeShareView::twitterButton},
        {"Facebook", "/socialMedia/v2/sportSession/facebook", BadgeSocialSharing::kCommunityFacebook,
         &BadgeShareView::facebookButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.network);
        // Both cases use the same fake, and the count below expects the single post of this case.
        sharing->posts.clear();
        sharing->preparePost = [](FakePost& post) {
            // Twitter ends in its sheet with the status sent. Facebook gets no status, so its
            // sheet runs the handler, which needs a text.
            post.typed = "Look at this!";
            if (post.type == BadgeSocialSharing::kCommunityTwitter)
                post.interactiveStatus = BadgeSocialPost::kInteractiveStatusSent;
        };
        auto detail = browse(group(0, {item(1, kAwarded, "First Workout")}));
        click(detail->shareButton());
        // The hold must be in place before the click that sends the request, or the answer could
        // arrive before the second press.
        fake.addFault(fakews::Fault::hold(c.call));
        click(((*detail->badgeShareView()).*c.button)());
        // Waits until the server really holds an answer. Pressed any earlier, the button would be
        // tried before the request was on its way, which is another case than the one meant here.
        ASSERT_TRUE(testsupport::waitUntil([&] { return fake.heldAnswerCount() >= 1; }, c.call));
        click(((*detail->badgeShareView()).*c.button)());

        // Closed and opened again: the new screen's button asks nothing more either.
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
        // Built by hand instead of with browse, because browse turns the loop and would wait on
        // the held answer.
        auto again = BadgeDetailViewController::loadFromNib();
        again->setDataGroup(group(0, {item(1, kAwarded, "First Workout")}));
        window->rootViewController()->presentViewController(again, false);
        settle();
        click(again->shareButton());
        click(((*again->badgeShareView()).*c.button)());

        // From here on the loop may turn again, since no worker is kept waiting.
        fake.releaseHeldAnswers();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                // Runs what is due without moving the clock, so each check of the condition sees
                // the newest events. The last event differs: Twitter is done with the sheet,
                // Facebook goes on to the background step.
                loop().runPending();
                return !sharing->posts.empty() && !sharing->posts.back()->events.empty() &&
                       sharing->posts.back()->events.back() ==
                           (c.community == BadgeSocialSharing::kCommunityTwitter ? "sheet" : "background");
            },
            "the post"));
        // Workers must be finished before the counts are taken, or a second request still under
        // way would be missed.
        ASSERT_TRUE(testsupport::waitForWorkers());
        loop().runFor(1);
        // One request and one post after three presses on two screens.
        EXPECT_EQ(fake.requestsTo(c.call).size(), 1u);
        EXPECT_EQ(sharing->posts.size(), 1u);
        window->rootViewController()->dismissViewControllerAnimated(false);
        loop().runFor(1);
    }
}

TEST_F(BadgeDetailTest, newBadgesArriveWithTheAwardSoundAndAnimation) {
    auto detail = BadgeDetailViewController::loadFromNib();
    // The mode and the badges are set before presenting, because the sound and animation start as
    // the screen appears.
    detail->setNewBadgeAchieved(true);
    detail->setGamificationDataItems({item(1, kAwarded, "One"), item(2, kAwarded, "Two")});
    window->rootViewController()->presentViewController(detail, false);
    // Early in the growing phase of 0.5 s, when the congratulation stands alone.
    loop().runFor(0.05);
    auto congratulation = detail->congratulationLabel();
    EXPECT_EQ(congratulation->text(), "CONGRATULATIONS");
    EXPECT_FALSE(congratulation->isHidden());
    EXPECT_TRUE(detail->headlineLabel()->isHidden());
    EXPECT_TRUE(detail->badgeCarousel()->isHidden());
    EXPECT_TRUE(detail->shareButton()->isHidden());
    EXPECT_FALSE(detail->congratulationLabelAlreadyFlipped());
    auto clips = device::AudioOutput::playedClips();
    // Checked before the last clip is read, as back() on an empty list is undefined.
    ASSERT_FALSE(clips.empty());
    EXPECT_NE(clips.back().path.find("award.mp3"), std::string::npos);

    // 0.5 s growing, 0.1 s settling, then the carousel comes in 0.4 s.
    loop().runFor(0.6);
    EXPECT_EQ(congratulation->transform(), ui::Transform::identity());
    EXPECT_FALSE(detail->badgeCarousel()->isHidden());
    // Now at 1.10 s, just past 0.5 + 0.1 + 0.4 = 1.0 s, when the carousel has reached full size
    // and opacity.
    loop().runFor(0.45);
    EXPECT_EQ(detail->badgeCarousel()->alpha(), 1);
    EXPECT_EQ(detail->badgeCarousel()->transform(), ui::Transform::identity());
    // The long wait changes nothing visible, so this toolkit ends it at once: 0.8 s later the
    // headline flips to the badge's title and the panel comes.
    EXPECT_TRUE(detail->congratulationLabelAlreadyFlipped());
    // The flag is set ahead of the visible flip, so it can already be true while the headline is
    // still hidden.
    EXPECT_TRUE(detail->headlineLabel()->isHidden());
    // At 1.70 s, still short of the flip, which is due 0.8 s after the carousel's arrival at about
    // 1.0 s.
    loop().runFor(0.6);
    EXPECT_TRUE(detail->headlineLabel()->isHidden());
    // At 2.50 s the flip is over: headline and congratulation have changed places.
    loop().runFor(0.8);
    EXPECT_FALSE(detail->headlineLabel()->isHidden());
    EXPECT_TRUE(congratulation->isHidden());
    EXPECT_EQ(detail->badgeShareViewBottomConstraint(), 0);
    EXPECT_TRUE(detail->shareButton()->isHidden()) << "the panel, not the button, in new-badge mode";
}

// The swipe moves from One to Two as well, so the headline has to show the title of the badge now
// in front and not the one the screen opened with.
TEST_F(BadgeDetailTest, aSwipeDuringTheAwardAnimationFlipsTheHeadlineAtOnce) {
    auto detail = BadgeDetailViewController::loadFromNib();
    detail->setNewBadgeAchieved(true);
    detail->setGamificationDataItems({item(1, kAwarded, "One"), item(2, kAwarded, "Two")});
    window->rootViewController()->presentViewController(detail, false);
    loop().runFor(2);
    ASSERT_TRUE(driver->swipe(detail->badgeCarousel(), ui::SwipeDirection::Left));
    // Checked without turning the loop after the swipe; the second that follows is for the flip to
    // be seen.
    EXPECT_TRUE(detail->congratulationLabelAlreadyFlipped());
    loop().runFor(1);
    EXPECT_FALSE(detail->headlineLabel()->isHidden());
    EXPECT_EQ(detail->headlineLabel()->text(), "Two");
    EXPECT_EQ(detail->badgeShareViewBottomConstraint(), 0);
    // Lets any timed steps of the award animation run out on the manual clock while the screen
    // still exists.
    loop().runFor(15);
}

TEST_F(BadgeDetailTest, badgesAddedToAShownScreenJoinTheCarousel) {
    auto detail = BadgeDetailViewController::loadFromNib();
    detail->setNewBadgeAchieved(true);
    detail->setGamificationDataItems({item(1, kAwarded, "One")});
    window->rootViewController()->presentViewController(detail, false);
    // Long enough for the award animation to be over, so the badges are added to a screen at rest.
    loop().runFor(16);

    // One: inserted, scrolled to and made current; a hidden one is left out.
    detail->addGamificationDataItems({item(2, kAwarded, "Two")});
    // Checked before the loop turns: the current badge changes within the call, while the carousel
    // gets a second to scroll to it.
    EXPECT_EQ(detail->currentData()->title(), "Two");
    loop().runFor(1);
    EXPECT_EQ(detail->badgeCarousel()->currentItemIndex(), 1);
    EXPECT_EQ(detail->badgeCarousel()->numberOfItems(), 2);
    // Two at once: the carousel reloads with all.
    detail->addGamificationDataItems(
        {item(3, kAwarded, "Three"), item(4, kHidden, "Hidden"), item(5, kAwarded, "Five")});
    // Two from before plus Three and Five; the hidden badge in the middle is dropped without
    // disturbing the order of the others.
    EXPECT_EQ(detail->badgeCarousel()->numberOfItems(), 4);
    EXPECT_EQ(carouselTitles(*detail), (std::vector<std::string>{"One", "Two", "Three", "Five"}));
}

} // namespace
