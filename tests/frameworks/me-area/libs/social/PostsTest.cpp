// Posts to the three communities against their loopback peers: graph posts to the feed and
// the photos (the fake reads the multipart body), the one renewal after an expired token,
// signed status updates, the post handler, and the compose sheets.
#include "SocialPeersFixture.h"

#include "frameworks/me-area/libs/social/ZVSTwitterPost.h"

#include "sdk/ComposeViewController.h"
#include "ui/Button.h"
#include "ui/Image.h"

#include <vector>

namespace {

using social_test::PostOutcome;

// One colour fills the whole 8 by 8 picture, so the pixel at (4, 4) that colourOf reads is enough
// to tell which picture was sent.
std::shared_ptr<ui::Image> solid(const ui::Color& color) {
    return ui::Image::fromColor(color, {8, 8});
}

// The colour in the middle of a picture sent as PNG or JPEG bytes.
ui::Color colourOf(const std::string& bytes) {
    // Bytes that do not decode give the clear colour, so a broken upload fails the colour
    // comparison instead of dereferencing null.
    auto image = ui::Image::fromData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return image ? image->pixelAt(4, 4) : ui::Color::clearColor();
}

// The publish helper suits posts that open no login page, since it just waits. Where a page is
// expected, a test starts the publish itself and calls answerLoginPage before waiting.
class PostsTest : public social_test::SocialPeersTest {
protected:
    // Publishes in the background and waits for the answer.
    PostOutcome publish(const std::shared_ptr<ZVSPost>& post) {
        // The handler records into this local, so the wait must come before the return. A timeout
        // is an EXPECT failure, because gtest's ASSERT macros cannot be used in a function that
        // returns a value; the caller then gets an outcome with calls still 0.
        PostOutcome outcome;
        post->publishInBackgroundWithCompletionHandler(recordPost<ZVSPostBackgroundStatus>(outcome));
        EXPECT_TRUE(waitFor([&] { return outcome.calls > 0; }));
        return outcome;
    }
};

} // namespace

TEST_F(PostsTest, aSocialNetworkPostGoesToTheFeedWithItsLinkAndTheServicesParameters) {
    // This read login comes first, so publishing needs one further page. Starting without a usable
    // session takes two, as the expired token test shows.
    logInToTheSocialNetwork();
    auto post = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    post->setMessage("My level 3 is done");
    post->addURL("https://example.com/first");
    post->addURL("https://example.com/last");
    post->setRequestParameters(
        core::Dictionary{{"caption", "Rizare"}, {"message", "from the service"}, {"level", 3}});
    PostOutcome outcome;
    post->publishInBackgroundWithCompletionHandler(recordPost<ZVSPostBackgroundStatus>(outcome));
    post.reset(); // the publish keeps the post alive
    // Publishing widens the read login to the post's permissions and audience: one more page.
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.status, static_cast<int>(ZVSPostBackgroundStatus::Published));
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(network.authorizations().back().defaultAudience, "friends");

    const auto posts = network.posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/me/feed");
    // The service's parameters win over the post's own fields: "from the service" replaces "My
    // level 3 is done".
    EXPECT_EQ(*fakesocial::find(posts[0].fields, "message"), "from the service");
    // The feed entry carries one link, so of the two added URLs the last one is sent.
    EXPECT_EQ(*fakesocial::find(posts[0].fields, "link"), "https://example.com/last");
    EXPECT_EQ(*fakesocial::find(posts[0].fields, "caption"), "Rizare");
    // Parameters travel as form text, so the integer 3 arrives as "3".
    EXPECT_EQ(*fakesocial::find(posts[0].fields, "level"), "3");
    EXPECT_TRUE(posts[0].files.empty());
}

// Adding a picture moves the post from the feed to the photos. An empty message does not stop it
// and is still sent as an empty field.
TEST_F(PostsTest, aPictureGoesToThePhotosAndOnlyTheLastOfSeveral) {
    logInToTheSocialNetwork();
    auto post = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    post->setMessage(std::string());
    post->addImage(solid(ui::Color::redColor()));
    post->addImage(solid(ui::Color::blueColor()));
    PostOutcome outcome;
    post->publishInBackgroundWithCompletionHandler(recordPost<ZVSPostBackgroundStatus>(outcome));
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.status, static_cast<int>(ZVSPostBackgroundStatus::Published));
    const auto posts = network.posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/me/photos");
    EXPECT_EQ(*fakesocial::find(posts[0].fields, "message"), "");
    ASSERT_EQ(posts[0].files.size(), 1u);
    EXPECT_EQ(posts[0].files[0].name, "picture");
    EXPECT_EQ(posts[0].files[0].contentType, "image/png");
    // Red was added first and blue last, so a blue middle pixel proves which of the two was
    // uploaded.
    EXPECT_TRUE(ui_test::near(colourOf(posts[0].files[0].data), 0, 0, 1));
}

// The communities judge emptiness differently. For the social network an empty message with no
// link or picture is an empty post. For the microblog a message set to "" counts as content, and
// the post fails only when no message was set at all.
TEST_F(PostsTest, emptyPostsFailForTheSocialNetworkButAnEmptyTextIsATweet) {
    logInToTheSocialNetwork();
    auto facebook = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    facebook->setMessage(std::string());
    PostOutcome outcome;
    facebook->publishInBackgroundWithCompletionHandler(recordPost<ZVSPostBackgroundStatus>(outcome));
    // The login page appears even for an empty post, so it has to be answered before the failure
    // can be reported.
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.status, static_cast<int>(ZVSPostBackgroundStatus::Failed));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, ZVSErrorCodeEmptyPost);
    EXPECT_EQ(outcome.error->message, "The post doesn't contain any content.");

    auto emptyText = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeTwitter);
    emptyText->setMessage(std::string());
    EXPECT_EQ(publish(emptyText).status, static_cast<int>(ZVSPostBackgroundStatus::Published));
    auto nothing = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeTwitter);
    const PostOutcome none = publish(nothing);
    EXPECT_EQ(none.status, static_cast<int>(ZVSPostBackgroundStatus::Failed));
    EXPECT_EQ(none.error->code, ZVSErrorCodeEmptyPost);
    // Neither failed post reached a server: the network has none, and the microblog has just the
    // one with the empty text.
    EXPECT_EQ(network.posts().size(), 0u);
    EXPECT_EQ(twitter.updates().size(), 1u);
}

// This follows one session through three publishes: a normal one, one whose token has expired, and
// one that is refused even after the renewal.
TEST_F(PostsTest, anExpiredTokenLeadsToOneNewLoginAndThenToTheError) {
    logInToTheSocialNetwork();
    auto post = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    post->setMessage("35 sit-ups");
    PostOutcome first;
    post->publishInBackgroundWithCompletionHandler(recordPost<ZVSPostBackgroundStatus>(first));
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return first.calls > 0; }));
    ASSERT_EQ(first.status, static_cast<int>(ZVSPostBackgroundStatus::Published));

    // The token runs out: the post logs in again once (two pages: read, then publish) and sends.
    network.expireTokens();
    PostOutcome renewed;
    post->publishInBackgroundWithCompletionHandler(recordPost<ZVSPostBackgroundStatus>(renewed));
    // Both pages must be answered in turn, because the post is sent again only after the second
    // login has ended.
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return renewed.calls > 0; }));
    EXPECT_EQ(renewed.status, static_cast<int>(ZVSPostBackgroundStatus::Published));
    // The attempt refused for its expired token is not counted: the first post and the renewed one
    // make two.
    EXPECT_EQ(network.posts().size(), 2u);
    // The repeated post must carry the newest token, not the expired one that it started with.
    EXPECT_EQ(network.posts().back().token, network.issuedTokens().back());

    // Refused again after the new login: the error is reported, no third login.
    network.failNextPosts(190, 2);
    auto another = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    another->setMessage("again");
    PostOutcome failed;
    another->publishInBackgroundWithCompletionHandler(recordPost<ZVSPostBackgroundStatus>(failed));
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return failed.calls > 0; }));
    EXPECT_EQ(failed.status, static_cast<int>(ZVSPostBackgroundStatus::Failed));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, 190);
    // The extra time would let a third login page or a second report appear; the two checks below
    // expect neither.
    runFor(1);
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());
    EXPECT_EQ(failed.calls, 1);
}

// With a handler set, publishing still logs in but then gives the post to the handler instead of
// sending it. The receiver can add parameters, remove the handler and publish the same object
// again.
TEST_F(PostsTest, aPostHandlerTakesThePostAndPublishesItAgainWithTheServicesContent) {
    logInToTheSocialNetwork();
    auto post = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    post->setMessage("my words");
    PostOutcome handed, sent;
    std::shared_ptr<ZVSPost> taken;
    post->setPostHandler([&](std::shared_ptr<ZVSPost> p) { taken = p; });
    post->publishInBackgroundWithCompletionHandler(recordPost<ZVSPostBackgroundStatus>(handed));
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return handed.calls > 0; }));
    EXPECT_EQ(handed.status, static_cast<int>(ZVSPostBackgroundStatus::HandedToPostHandler));
    // The handler receives the very post that was published, not a copy, so changes made through
    // taken apply to it.
    EXPECT_EQ(taken, post);
    EXPECT_TRUE(network.posts().empty());

    taken->setRequestParameters(
        core::Dictionary{{"name", "Level 3"}, {"message", "my words, by the service"}});
    // With the handler still in place, the next publish would hand the post over again instead of
    // sending it.
    taken->setPostHandler(nullptr);
    taken->publishInBackgroundWithCompletionHandler(recordPost<ZVSPostBackgroundStatus>(sent));
    // No login page is answered here: the session already gained the publishing permissions in the
    // first publish.
    ASSERT_TRUE(waitFor([&] { return sent.calls > 0; }));
    EXPECT_EQ(sent.status, static_cast<int>(ZVSPostBackgroundStatus::Published));
    ASSERT_EQ(network.posts().size(), 1u);
    EXPECT_EQ(*fakesocial::find(network.posts()[0].fields, "message"), "my words, by the service");
}

TEST_F(PostsTest, aTweetSendsTheTextAndItsLinksSignedAndTheStatusDecides) {
    // The cast is needed for statusText, which is called through the microblog's own post type.
    auto post = std::static_pointer_cast<ZVSTwitterPost>(ZVSPost::postForSocialCommunityWithType(1));
    post->setMessage("35 sit-ups");
    post->addURL("https://example.com/a");
    post->addURL("https://example.com/b");
    // The text and all links are joined with single spaces in the order they were added, unlike
    // the social network's post, which keeps just the last link.
    EXPECT_EQ(post->statusText(), "35 sit-ups https://example.com/a https://example.com/b");
    twitter.answerNextUpdateWith(201);
    EXPECT_EQ(publish(post).status, static_cast<int>(ZVSPostBackgroundStatus::Published));
    // The refusal is specific to this one request: the same post object is published again below
    // and succeeds.
    twitter.answerNextUpdateWith(403);
    const PostOutcome refused = publish(post);
    EXPECT_EQ(refused.status, static_cast<int>(ZVSPostBackgroundStatus::Failed));
    ASSERT_TRUE(refused.error) << "a refusal is reported with an error";
    EXPECT_EQ(refused.error->userInfo.at("statusCode"), core::Value(403));

    // Pictures switch the request to the upload path, and both are sent, numbered from 1 as
    // image1.jpg and image2.jpg.
    post->addImage(solid(ui::Color::redColor()));
    post->addImage(solid(ui::Color::greenColor()));
    // The status parameter replaces the whole joined text, links included, so the third update
    // holds only the service's words.
    post->setRequestParameters(core::Dictionary{{"status", "the service's text"}, {"lat", 48.1}});
    EXPECT_EQ(publish(post).status, static_cast<int>(ZVSPostBackgroundStatus::Published));

    const auto updates = twitter.updates();
    // The update answered with 403 is recorded too, at index 1, so the one with pictures is at
    // index 2.
    ASSERT_EQ(updates.size(), 3u);
    // The message after << is evaluated only when the check fails, and then the list is not empty,
    // so front() is valid there.
    EXPECT_TRUE(twitter.refusals().empty()) << twitter.refusals().front();
    EXPECT_EQ(updates[0].path, "/1.1/statuses/update.json");
    EXPECT_EQ(*fakesocial::find(updates[0].fields, "status"),
              "35 sit-ups https://example.com/a https://example.com/b");
    EXPECT_EQ(updates[0].token, "tw-token-1");
    EXPECT_EQ(updates[2].path, "/1.1/statuses/update_with_media.json");
    EXPECT_EQ(*fakesocial::find(updates[2].fields, "status"), "the service's text");
    EXPECT_EQ(*fakesocial::find(updates[2].fields, "lat"), "48.1");
    ASSERT_EQ(updates[2].media.size(), 2u);
    EXPECT_EQ(updates[2].media[0].fileName, "image1.jpg");
    EXPECT_EQ(updates[2].media[1].fileName, "image2.jpg");
    EXPECT_EQ(updates[2].media[1].contentType, "image/jpeg");
    // JPEG is lossy, so the decoded green is compared with an explicit tolerance of 0.05.
    EXPECT_TRUE(ui_test::near(colourOf(updates[2].media[1].data), 0, 1, 0, 1, 0.05));
}

// The same post fails without a handler and is handed over with one, so the handler is consulted
// before the missing background support matters. In neither case does an update reach the peer.
TEST_F(PostsTest, sinaWeiboPublishesInTheBackgroundOnlyThroughAPostHandler) {
    auto post = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeSinaWeibo);
    post->setMessage("hi");
    const PostOutcome plain = publish(post);
    EXPECT_EQ(plain.status, static_cast<int>(ZVSPostBackgroundStatus::Failed));
    ASSERT_TRUE(plain.error);
    EXPECT_EQ(plain.error->code, ZVSErrorCodeNotImplemented);
    EXPECT_EQ(plain.error->message, "Background posting to Sina Weibo is not implemented yet.");
    int handled = 0;
    post->setPostHandler([&handled](std::shared_ptr<ZVSPost>) { ++handled; });
    EXPECT_EQ(publish(post).status, static_cast<int>(ZVSPostBackgroundStatus::HandedToPostHandler));
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(weibo.updates().empty());

    // With the accounts removed the error becomes the missing account instead of the missing
    // implementation, so the account is checked first.
    configure("accounts", core::Dictionary{});
    const PostOutcome noAccount =
        publish(ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeSinaWeibo));
    EXPECT_EQ(noAccount.error->code, ZVSErrorCodeNoAccount);
}

// Covers three ends of a compose sheet: sent, cancelled, and no sheet at all because there is no
// account.
TEST_F(PostsTest, theMicroblogsComposeSheetsPostAndReportHowTheyEnded) {
    auto post = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeTwitter);
    post->setMessage("35 sit-ups");
    post->addURL("https://example.com/a");
    PostOutcome sent;
    post->publishWithViewControllerAndCompletionHandler(root, recordPost<ZVSPostStatus>(sent));
    runFor(1);
    auto sheet = std::dynamic_pointer_cast<sdk::ComposeViewController>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    // The sheet receives the text and the links separately; they are not joined beforehand as in
    // statusText.
    EXPECT_EQ(sheet->text(), "35 sit-ups");
    EXPECT_EQ(sheet->urls(), std::vector<std::string>{"https://example.com/a"});
    ASSERT_TRUE(driver->tap(sheet->postButton()));
    ASSERT_TRUE(waitFor([&] { return sent.calls > 0; }));
    EXPECT_EQ(sent.status, static_cast<int>(ZVSPostStatus::Sent));
    EXPECT_FALSE(sent.error);
    // No time is run between the handler's call and this check, so a sheet dismissed any later
    // would still be found here.
    EXPECT_EQ(root->presentedViewController(), nullptr) << "dismissed before the handler ran";
    ASSERT_EQ(twitter.updates().size(), 1u);

    PostOutcome cancelled;
    // Sina Weibo cannot publish in the background by itself, yet its compose sheet opens like the
    // other microblog's.
    ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeSinaWeibo)
        ->publishWithViewControllerAndCompletionHandler(root, recordPost<ZVSPostStatus>(cancelled));
    runFor(1);
    sheet = std::dynamic_pointer_cast<sdk::ComposeViewController>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(driver->tap(sheet->cancelButton()));
    ASSERT_TRUE(waitFor([&] { return cancelled.calls > 0; }));
    EXPECT_EQ(cancelled.status, static_cast<int>(ZVSPostStatus::Cancelled));

    configure("accounts", core::Dictionary{});
    PostOutcome none;
    ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeTwitter)
        ->publishWithViewControllerAndCompletionHandler(root, recordPost<ZVSPostStatus>(none));
    // The status is checked without any wait, so without an account the handler must run before
    // the publish call returns.
    EXPECT_EQ(none.status, static_cast<int>(ZVSPostStatus::NoComposeSheet));
    runFor(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PostsTest, theSocialNetworksSheetPublishesTheUsersTextOrHandsItOn) {
    logInToTheSocialNetwork();
    auto post = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    post->setMessage("proposed text");
    post->addImage(solid(ui::Color::redColor()));
    PostOutcome outcome;
    post->publishWithViewControllerAndCompletionHandler(root, recordPost<ZVSPostStatus>(outcome));
    runFor(1);
    auto sheet = std::dynamic_pointer_cast<sdk::ComposeViewController>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->text(), "proposed text");
    // The tap puts the focus in the text field, so that the typed words are added after the
    // proposed text.
    ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel("Post text")));
    ASSERT_TRUE(driver->type(" and mine"));
    ASSERT_TRUE(driver->tap(sheet->postButton()));
    // The login page is answered after the Post tap, because opening the sheet does not log in for
    // publishing.
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.status, static_cast<int>(ZVSPostStatus::Sent));
    ASSERT_EQ(network.posts().size(), 1u);
    EXPECT_EQ(*fakesocial::find(network.posts()[0].fields, "message"), "proposed text and mine");
    // The edited text is written back to the post, so a caller who reads the message later sees
    // what was really sent.
    EXPECT_EQ(post->message(), "proposed text and mine");

    // With a post handler the sheet closes as handed over (4); the handler sends later.
    auto handed = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    handed->setMessage("x");
    handed->setPostHandler([](std::shared_ptr<ZVSPost>) {});
    PostOutcome handedOutcome;
    handed->publishWithViewControllerAndCompletionHandler(root, recordPost<ZVSPostStatus>(handedOutcome));
    runFor(1);
    sheet = std::dynamic_pointer_cast<sdk::ComposeViewController>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    // The sheet is posted without a login page, as the first part of this test already logged in
    // for publishing.
    sheet->post();
    ASSERT_TRUE(waitFor([&] { return handedOutcome.calls > 0; }));
    EXPECT_EQ(handedOutcome.status, static_cast<int>(ZVSPostStatus::HandedToPostHandler));

    // A failed publish keeps the sheet open with a message until the user cancels.
    network.failNextPosts(1, 1);
    auto failing = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    failing->setMessage("x");
    PostOutcome failingOutcome;
    failing->publishWithViewControllerAndCompletionHandler(root, recordPost<ZVSPostStatus>(failingOutcome));
    runFor(1);
    sheet = std::dynamic_pointer_cast<sdk::ComposeViewController>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    sheet->post();
    // The wait is on the sheet, not on the outcome: a failed publish does not call the completion
    // handler, so waiting for calls would time out.
    ASSERT_TRUE(waitFor([&] { return !sheet->isPosting(); }));
    EXPECT_FALSE(sheet->errorText().empty());
    EXPECT_EQ(failingOutcome.calls, 0);
    // The earlier failure is not what gets reported. The handler runs once the user gives up, with
    // the status Cancelled.
    sheet->cancel();
    ASSERT_TRUE(waitFor([&] { return failingOutcome.calls > 0; }));
    EXPECT_EQ(failingOutcome.status, static_cast<int>(ZVSPostStatus::Cancelled));
}

// The sheet's Cancel and Escape end it even while its post waits on a login: the login may
// still end, but nothing is handed on or sent after that. A post that the network answers
// with a redirect elsewhere (not followed) was not published.
TEST_F(PostsTest, theSheetEndsWhileItsPostWaitsAndARedirectIsNoPublication) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        // The first pass ends with an open session, because its login page is answered after the
        // cancel. Closing it makes the second pass start without a login again and wait on the
        // first page as well.
        if (auto session = sdk::SocialNetworkSession::activeSession())
            session->closeAndClearTokenInformation();
        runFor(1);
        auto post = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
        post->setMessage("x");
        int handed = 0;
        // The handler counts instead of sending, so a post that wrongly goes on after the cancel
        // is seen even though it would not reach the network.
        post->setPostHandler([&handed](std::shared_ptr<ZVSPost>) { ++handed; });
        PostOutcome outcome;
        post->publishWithViewControllerAndCompletionHandler(root, recordPost<ZVSPostStatus>(outcome));
        runFor(1);
        auto sheet = std::dynamic_pointer_cast<sdk::ComposeViewController>(root->presentedViewController());
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(driver->tap(sheet->postButton()));
        // The first login waits on its page.
        ASSERT_TRUE(waitFor([] { return !device::Application::shared().openedURLs().empty(); }));
        EXPECT_TRUE(sheet->isPosting());
        if (escape)
            EXPECT_TRUE(driver->pressEscape());
        else
            ASSERT_TRUE(driver->tap(sheet->cancelButton()));
        // The outcome must arrive while the login page is still unanswered, which shows that the
        // cancel does not wait for the login.
        ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
        EXPECT_EQ(outcome.status, static_cast<int>(ZVSPostStatus::Cancelled));
        // The login ends; the publishing one is not asked for.
        ASSERT_TRUE(answerLoginPage());
        // Time for the ended login to go on wrongly: a second page, a handover or a second report
        // would appear here.
        runFor(1);
        EXPECT_TRUE(device::Application::shared().openedURLs().empty());
        EXPECT_EQ(handed, 0);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
    EXPECT_TRUE(network.posts().empty());

    // Logged in for publishing, then a redirect instead of an answer.
    auto ready = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    ready->setMessage("ready");
    PostOutcome readyOutcome;
    ready->publishInBackgroundWithCompletionHandler(recordPost<ZVSPostBackgroundStatus>(readyOutcome));
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return readyOutcome.calls > 0; }));
    ASSERT_EQ(readyOutcome.status, static_cast<int>(ZVSPostBackgroundStatus::Published));
    // The new route replaces the feed's normal answer. The redirect names another loopback host on
    // the same port, so following it would mean leaving the host the post was sent to.
    network.server().route("POST", "/me/feed", [&](const fakehttp::RecordedRequest&) {
        fakehttp::Reply moved = fakehttp::Reply::text(302, "");
        moved.headers.emplace_back("Location", "http://127.0.0.2:" + std::to_string(network.server().port()) +
                                                   "/me/feed");
        return moved;
    });
    auto redirected = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    redirected->setMessage("y");
    const PostOutcome outcome = publish(redirected);
    EXPECT_EQ(outcome.status, static_cast<int>(ZVSPostBackgroundStatus::Failed));
    ASSERT_TRUE(outcome.error);
    // The redirect's status becomes the error code, and the one recorded post is the earlier
    // "ready".
    EXPECT_EQ(outcome.error->code, 302);
    EXPECT_EQ(network.posts().size(), 1u);
}

// A caller's handler may hold the post it was given to; once the publish has ended the post,
// its logins and its sheet are freed all the same.
TEST_F(PostsTest, anEndedPublishLetsGoOfThePostItsLoginsAndItsSheet) {
    logInToTheSocialNetwork();
    auto post = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    post->setMessage("x");
    PostOutcome outcome;
    auto record = recordPost<ZVSPostStatus>(outcome);
    // The handler captures the post while the publish keeps the handler, so the two could hold
    // each other for good. The publish has to drop the handler when it ends, or weakPost would not
    // expire.
    post->publishWithViewControllerAndCompletionHandler(
        root,
        [post, record](ZVSPostStatus status, std::optional<core::Error> error) { record(status, error); });
    // The weak pointer is taken before the test gives up its own reference; from then on only the
    // publish and its handler can keep the post alive.
    std::weak_ptr<ZVSPost> weakPost = post;
    post.reset();
    runFor(1);
    // Only a weak pointer to the sheet is stored. The lock() calls below make temporaries that end
    // with their statements, so the test itself does not keep the sheet alive.
    std::weak_ptr<ui::ViewController> weakSheet = root->presentedViewController();
    ASSERT_TRUE(weakSheet.lock());
    std::static_pointer_cast<sdk::ComposeViewController>(weakSheet.lock())->post();
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.status, static_cast<int>(ZVSPostStatus::Sent));
    // Gives the dismissal and any remaining callbacks time to let go of their references before
    // the pointers are checked.
    runFor(1);
    EXPECT_TRUE(weakPost.expired()) << "still held " << weakPost.use_count() << " times";
    EXPECT_TRUE(weakSheet.expired());

    // The microblog's login and sheet the same, after a post and after a cancel.
    for (const bool cancel : {false, true}) {
        auto tweet = ZVSPost::postForSocialCommunityWithType(ZVSSocialCommunityTypeTwitter);
        tweet->setMessage("y");
        PostOutcome background;
        auto recordBackground = recordPost<ZVSPostBackgroundStatus>(background);
        tweet->publishInBackgroundWithCompletionHandler(
            [tweet, recordBackground](ZVSPostBackgroundStatus status, std::optional<core::Error> error) {
                recordBackground(status, error);
            });
        ASSERT_TRUE(waitFor([&] { return background.calls > 0; }));
        EXPECT_EQ(background.status, static_cast<int>(ZVSPostBackgroundStatus::Published));
        PostOutcome shown;
        auto recordShown = recordPost<ZVSPostStatus>(shown);
        tweet->publishWithViewControllerAndCompletionHandler(
            root, [tweet, recordShown](ZVSPostStatus status, std::optional<core::Error> error) {
                recordShown(status, error);
            });
        std::weak_ptr<ZVSPost> weakTweet = tweet;
        // This reference is kept until the second publish has started, since both publishes are
        // called through it.
        tweet.reset();
        runFor(1);
        auto sheet = std::dynamic_pointer_cast<sdk::ComposeViewController>(root->presentedViewController());
        ASSERT_TRUE(sheet);
        std::weak_ptr<sdk::ComposeViewController> weakTweetSheet = sheet;
        if (cancel)
            sheet->cancel();
        else
            sheet->post();
        // This strong reference was needed to end the sheet; if it were kept, weakTweetSheet could
        // not expire whatever the publish released.
        sheet.reset();
        ASSERT_TRUE(waitFor([&] { return shown.calls > 0; }));
        EXPECT_EQ(shown.status, static_cast<int>(cancel ? ZVSPostStatus::Cancelled : ZVSPostStatus::Sent));
        runFor(1);
        EXPECT_TRUE(weakTweet.expired()) << (cancel ? "cancelled" : "sent");
        EXPECT_TRUE(weakTweetSheet.expired()) << (cancel ? "cancelled" : "sent");
    }
}
