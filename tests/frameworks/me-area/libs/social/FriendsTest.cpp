// Inviting friends of the social network: the friend records and their order, the dialog's
// address, and the picker against the loopback network (list, ticks, the limit of 25, the
// request dialog's outcomes, an expired token, skipping).
#include "SocialPeersFixture.h"

#include "frameworks/me-area/libs/social/ZVSFacebookFriend.h"
#include "frameworks/me-area/libs/social/ZVSInviteDialogViewController.h"
#include "frameworks/me-area/libs/social/ZVSInviteFriendsPickerCell.h"
#include "frameworks/me-area/libs/social/ZVSInviteFriendsPickerViewController.h"
#include "frameworks/me-area/libs/social/ZVSInviteUtility.h"
#include "frameworks/me-area/libs/social/common/ZVSActivity.h"
#include "frameworks/me-area/libs/social/common/ZVSStrings.h"

#include "common/ZVLocalization.h"
#include "core/Json.h"
#include "core/Locale.h"
#include "host/WindowInput.h"
#include "support/WindowClicks.h"
#include "support/net/ManualRequestLimits.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

namespace {

using fakesocial::find;

// Builds one entry of the friend list in the network's JSON form. Without a devices argument the
// key is left out altogether, whereas an empty array stays in as an empty array; the parser is
// tested with both. An empty picture address marks the picture as a silhouette.
nlohmann::json person(const std::string& id, const std::string& first, const std::string& last,
                      nlohmann::json devices = nullptr, const std::string& pictureUrl = {}) {
    nlohmann::json f = {
        {"id", id},
        {"name", first + " " + last},
        {"first_name", first},
        {"last_name", last},
        {"picture", {{"data", {{"is_silhouette", pictureUrl.empty()}, {"url", pictureUrl}}}}}};
    if (!devices.is_null()) f["devices"] = devices;
    return f;
}

// Makes friends whose order is known in advance. The number in the last name is padded to two
// digits, so sorting by name and by number agree for up to 100 friends: Friend09 comes before
// Friend10, and row 24 holds Friend24.
nlohmann::json manyFriends(int count) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        char last[16];
        std::snprintf(last, sizeof last, "Friend%02d", i);
        list.push_back(person(std::to_string(1000 + i), "F", last));
    }
    return list;
}

// Goes through text and the application's own JSON parser, so that the friend is built from the
// same kind of value as a real answer. Text that does not parse becomes an empty value.
std::shared_ptr<ZVSFacebookFriend> parsed(const nlohmann::json& json) {
    return ZVSFacebookFriend::facebookFriendOfDictionary(
        core::Json::parse(json.dump()).value_or(core::Value()));
}

// Helpers for presenting the picker and working its rows. A test normally gets a token, presents
// the picker, waits for the friends and then taps rows, because tapRow needs the rows to be there.
class FriendsTest : public social_test::SocialPeersTest {
protected:
    // The activity box, the preferred languages and the string lookup are static state that would
    // carry over into the next test, so they are put back before the base tears down the rest.
    void TearDown() override {
        ZVSActivity::hide();
        core::Locale::setPreferredLanguages(std::nullopt);
        ZVSStrings::setLookup(nullptr);
        SocialPeersTest::TearDown();
    }

    // Returns after a second for the presentation, not once the list has loaded. Callers that need
    // rows have to call waitForFriends() as well, and those that expect a login page answer it
    // first.
    std::shared_ptr<ZVSInviteFriendsPickerViewController> presentPicker(const std::string& token) {
        auto account = std::make_shared<ZVSAccount>();
        account->setCommunityType(ZVSSocialCommunityTypeFacebook);
        account->setOauthToken(token);
        auto picker = ZVSInviteFriendsPickerViewController::
            initWithTitleMessageHintSkipDialogTitleSkipDialogMessageAndSocialAccount(
                "Invite Friends", "Get the app and start your training!",
                "Tell your friends and see if they can beat your records!", "Are you sure?",
                "Your friends might not know about the app.", account);
        root->presentViewController(picker, true);
        runFor(1);
        return picker;
    }
    ::testing::AssertionResult
    waitForFriends(const std::shared_ptr<ZVSInviteFriendsPickerViewController>& picker, size_t count) {
        // Waits for at least the given number of friends, so exact sizes need a check of their
        // own.
        return waitFor([&] { return picker->friends().size() >= count; }, "the friends list");
    }
    // Toggles the tick of one row with a real tap. The assertions in here leave only this helper
    // and not the test that called it, so callers check the recipients or the button title
    // afterwards.
    void tapRow(const std::shared_ptr<ZVSInviteFriendsPickerViewController>& picker, int row) {
        picker->tableView()->scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::Middle, false);
        // Each row comes to the same spot: a click of its own, not the next of a burst there.
        runFor(ui::Window::kBurstInterval + 0.05);
        // The cell is looked up after the scroll and the pause, so the tap goes to the cell that
        // shows the row at that moment.
        auto cell = picker->tableView()->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver->tap(cell));
    }
    // Gives null both when nothing is presented and when something other than the invite dialog
    // is, so tests can use it to check that the dialog is closed.
    std::shared_ptr<ZVSInviteDialogViewController>
    dialogOf(const std::shared_ptr<ZVSInviteFriendsPickerViewController>& picker) {
        return std::dynamic_pointer_cast<ZVSInviteDialogViewController>(picker->presentedViewController());
    }
    // Logs in and answers with the session's token.
    std::string token() {
        logInToTheSocialNetwork();
        return sdk::SocialNetworkSession::activeSession()->accessToken();
    }
};

} // namespace

TEST(FacebookFriendTest, devicesPicturesAndIdentifiersAreReadFromTheList) {
    auto iPad = parsed(person("1", "Ann", "Zed", {{{"os", "iOS"}, {"hardware", "iPad"}}, {{"os", "Android"}}},
                              "https://pictures.example/ann.png"));
    ASSERT_TRUE(iPad->devices());
    // The device types in these tests are 1, 2, 4 and 8. This friend has an iPad and an Android
    // device, yet the type is 4 and not 5: the two are not added together, and the friend counts
    // as an iOS user only.
    EXPECT_EQ(iPad->devices()->type(), 4);
    EXPECT_TRUE(iPad->devices()->isIOSUser());
    EXPECT_FALSE(iPad->devices()->isAndroidUser());
    EXPECT_FALSE(iPad->picture()->isSilhouette());
    EXPECT_EQ(iPad->picture()->profileUrl(), "https://pictures.example/ann.png");
    EXPECT_EQ(iPad->identifier(), core::Value("1"));

    // Expected types by system and hardware. An unknown system gives 0, which is still a devices
    // object and differs from having no devices at all.
    const std::pair<nlohmann::json, int> devices[] = {
        {{{"os", "Android"}}, 1},
        {{{"os", "iOS"}, {"hardware", "iPhone"}}, 2},
        {{{"os", "iOS"}, {"hardware", "iPod"}}, 8},
        {{{"os", "Windows"}}, 0},
    };
    for (const auto& [device, type] : devices) {
        auto f = parsed(person("2", "A", "B", nlohmann::json::array({device})));
        EXPECT_EQ(f->devices()->type(), type) << device.dump();
        EXPECT_EQ(f->devices()->isAndroidUser(), type == 1);
    }
    auto none = parsed(person("3", "A", "B"));
    EXPECT_FALSE(none->devices());
    // An empty device list is treated like a missing one, so callers have a single case to check
    // before they use devices().
    auto empty = parsed(person("4", "A", "B", nlohmann::json::array()));
    EXPECT_FALSE(empty->devices());
    EXPECT_TRUE(none->picture()->isSilhouette());
    // Identifiers may come as numbers too. This one needs more than 32 bits and must turn into
    // plain digits, with no exponent and nothing cut off.
    auto numbered = parsed({{"id", 1234567890123}, {"name", "N"}});
    EXPECT_EQ(numbered->identifierText(), "1234567890123");
}

TEST(FacebookFriendTest, iOSUsersComeFirstAndEachGroupIsInLastNameOrder) {
    auto ann = parsed(person("1", "Ann", "Zed", {{{"os", "Android"}}}));
    auto bob = parsed(person("2", "Bob", "Abe"));
    auto cid = parsed(person("3", "Cid", "Moe", {{{"os", "iOS"}, {"hardware", "iPhone"}}}));
    auto dan = parsed(person("4", "Dan", "Bay", {{{"os", "iOS"}, {"hardware", "iPad"}}}));
    // The input is deliberately in neither order. The iOS users come first by last name, Bay then
    // Moe, followed by the rest, Abe then Zed. Ann's Android device gives her no advantage over
    // Bob, who has no devices.
    const auto ordered = ZVSFacebookFriend::orderFacebookFriends({ann, bob, cid, dan});
    std::vector<std::string> names;
    for (const auto& f : ordered)
        names.push_back(f->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Dan Bay", "Cid Moe", "Bob Abe", "Ann Zed"}));
}

TEST(InviteUtilityTest, everyReservedCharacterAndBothQuotationMarksAreEscaped) {
    // The three bytes E2 80 99 are the UTF-8 form of the curly apostrophe. Escaping works byte by
    // byte, so that one character becomes %E2%80%99.
    const std::string special = ":!*();@/&?#[]+$,='%\xE2\x80\x99\"";
    const std::string encoded = ZVSInviteUtility::stringByURLEncodingString(special);
    EXPECT_EQ(encoded, "%3A%21%2A%28%29%3B%40%2F%26%3F%23%5B%5D%2B%24%2C%3D%27%25%E2%80%99%22");
    // A space becomes %20 and not a plus sign, while letters and the characters - . _ ~ pass
    // through unchanged.
    EXPECT_EQ(ZVSInviteUtility::stringByURLEncodingString("Hallo Welt-._~"), "Hallo%20Welt-._~");
}

TEST_F(FriendsTest, theDialogAddressCarriesTheParametersAndTheRecipientsJoined) {
    // Only three parameters are passed in; the display mode, the two frictionless flags and the
    // redirect address are added by the method. The recipients mix text and a number to show that
    // both can be joined.
    const net::Request request = ZVSInviteDialogViewController::inviteUrlWithParams(
        {{"app_id", network.appId()}, {"message", "Come & train!"}, {"to", core::Array{"11", 22}}});
    const std::string prefix = network.baseURL() + "/dialog/apprequests?";
    // rfind with position 0 tests whether the address starts with the prefix. It is an assertion
    // because the substr below throws if the address is shorter than the prefix.
    ASSERT_EQ(request.url.rfind(prefix, 0), 0u);
    // The parameters come out in alphabetical order. Each value is escaped after joining, so
    // "11,22" becomes 11%2C22, and the & in the message becomes %26; left as it is, it would start
    // a new parameter.
    EXPECT_EQ(request.url.substr(prefix.size()),
              "app_id=" + network.appId() +
                  "&display=touch&frictionless=0&get_frictionless_recipients=0&message=Come%20%26%20train%21"
                  "&redirect_uri=fbconnect%3A%2F%2Fsuccess&to=11%2C22");
}

TEST_F(FriendsTest, thePickerListsTheFriendsAndTicksThemForTheInvitation) {
    // Serves a real PNG, drawn on the spot, for the one friend who has a picture address.
    network.server().route("GET", "/pictures/cid.png", [](const fakehttp::RecordedRequest&) {
        const auto png = ui::Image::fromColor(ui::Color::rgb255(0, 200, 0), {40, 40})->pngData();
        return fakehttp::Reply::text(200, std::string(png.begin(), png.end()), "image/png");
    });
    // The fourth friend is written out by hand because person() always joins first and last name,
    // and this full name has to contain the first name twice.
    network.setFriends(
        {person("1", "Ann", "Zed", {{{"os", "Android"}}}),
         person("2", "Bob", "Abe"),
         person("3", "Cid", "Moe", {{{"os", "iOS"}, {"hardware", "iPhone"}}},
                network.baseURL() + "/pictures/cid.png"),
         {{"id", "4"}, {"name", "Marie-Ann Ann Lee"}, {"first_name", "Ann"}, {"last_name", "Lee"}}});
    const std::string accessToken = token();
    auto picker = presentPicker(accessToken);
    ASSERT_TRUE(waitForFriends(picker, 4));
    EXPECT_FALSE(ZVSActivity::isVisible());
    EXPECT_EQ(picker->appId(), network.appId());

    const auto requests = network.friendRequests();
    // A single request must fetch everything the rows need, which is why the fields below include
    // the picture and the devices.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(*find(requests[0], "access_token"), accessToken);
    EXPECT_EQ(*find(requests[0], "fields"), "id,name,first_name,last_name,picture,devices");

    ASSERT_EQ(picker->tableView()->numberOfRowsInSection(0), 4);
    std::vector<std::string> names;
    for (const auto& f : picker->friends())
        names.push_back(f->name());
    // Cid is the only iOS user and leads; the others follow by last name: Abe, Lee, Zed. The row
    // numbers used below rest on this order.
    EXPECT_EQ(names, (std::vector<std::string>{"Cid Moe", "Bob Abe", "Marie-Ann Ann Lee", "Ann Zed"}));
    auto leeCell = picker->tableView()->cellForRowAtIndexPath({0, 2});
    ASSERT_TRUE(leeCell && leeCell->textLabel()->attributedText());
    const auto& runs = leeCell->textLabel()->attributedText()->runs();
    ASSERT_FALSE(runs.empty());
    // In "Marie-Ann Ann Lee" the first "Ann" starts after the six characters of "Marie-", so the
    // run begins at 6 and is 3 long. The search for the first name is by text and not by whole
    // word.
    EXPECT_EQ(runs.back().start, 6u) << "the first occurrence of the first name is regular";
    EXPECT_EQ(runs.back().length, 3u);
    EXPECT_FALSE(runs.back().font->isBold());
    // Bob has no picture address, and his row still shows an image.
    EXPECT_TRUE(picker->tableView()->cellForRowAtIndexPath({0, 1})->imageView()->image());
    // The picture arrives after its placeholder.
    ASSERT_TRUE(waitFor([&] {
        // An image with a name is taken to be the placeholder. The downloaded picture has none, so
        // an empty name means that it has replaced the placeholder.
        auto image = picker->tableView()->cellForRowAtIndexPath({0, 0})->imageView()->image();
        return image && image->name().empty();
    }));

    EXPECT_FALSE(picker->inviteButton()->isEnabled());
    tapRow(picker, 0);
    tapRow(picker, 3);
    EXPECT_EQ(picker->recipients().size(), 2u);
    // Recipients are kept in the order of ticking: Cid's row was tapped first.
    EXPECT_EQ(picker->recipients()[0]->name(), "Cid Moe");
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVSInviteFriendsPickerCell>(
                    picker->tableView()->cellForRowAtIndexPath({0, 3}))
                    ->isChecked());
    EXPECT_EQ(picker->inviteButton()->titleForState(ui::ControlState::Normal), "Invite (2)");
    EXPECT_TRUE(picker->inviteButton()->isEnabled());
    // The tick belongs to the picker and not to the table's selection, which is cleared again
    // after each tap. Otherwise the row would stay highlighted next to its tick.
    EXPECT_FALSE(picker->tableView()->indexPathForSelectedRow());
    // A second tap, outside the burst interval, takes the tick away. Only Ann Zed stays, which is
    // why the dialog later goes to "1".
    tapRow(picker, 0);
    EXPECT_EQ(picker->recipients().size(), 1u);
    EXPECT_EQ(picker->inviteButton()->titleForState(ui::ControlState::Normal), "Invite (1)");
    runFor(1);
    driver->screenshot((outputDir() / "friend-picker-phone.png").string());

    // Invite: the request dialog with the chosen friends; "Send" closes dialog and picker.
    ASSERT_TRUE(driver->tap(picker->inviteButton()));
    runFor(1);
    auto dialog = dialogOf(picker);
    ASSERT_TRUE(dialog);
    // Waits for two things, since the request may be recorded at the network while the web view is
    // still loading the page.
    ASSERT_TRUE(
        waitFor([&] { return !network.dialogRequests().empty() && !dialog->webView()->isLoading(); }));
    driver->screenshot((outputDir() / "invite-dialog-phone.png").string());
    const auto sent = network.dialogRequests().at(0);
    EXPECT_EQ(*find(sent, "to"), "1");
    EXPECT_EQ(*find(sent, "app_id"), network.appId());
    EXPECT_EQ(*find(sent, "message"), "Get the app and start your training!");
    EXPECT_EQ(*find(sent, "title"), "Invite Friends");
    EXPECT_EQ(*find(sent, "access_token"), accessToken);
    EXPECT_EQ(*find(sent, "redirect_uri"), "fbconnect://success");
    EXPECT_EQ(*find(sent, "display"), "touch");
    // Plays the page's answer by activating the redirect link in the web view, so the test does
    // not depend on the page's own layout.
    dialog->webView()->linkActivated(std::string(fakesocial::FakeSocialNetwork::kDialogSentRedirect) + "1");
    runFor(2);
    EXPECT_EQ(root->presentedViewController(), nullptr) << "dialog and picker closed";
}

// A double click on a row, as the window sends it, ticks it once: the second click does not take
// the tick away again.
TEST_F(FriendsTest, aDoubleClickOnARowTicksItOnce) {
    network.setFriends({person("1", "Ann", "Zed"), person("2", "Bob", "Abe")});
    auto picker = presentPicker(token());
    ASSERT_TRUE(waitForFriends(picker, 2));
    runFor(1);
    // Tries a quick and a slow double click on the same row. The first round starts with no tick
    // and the second with the tick left by the first.
    for (const double gap : {0.03, 0.4}) {
        SCOPED_TRACE(gap);
        // The check compares with this number and not with a fixed one, because the rounds go in
        // opposite directions: 0 to 1, then 1 to 0. If both clicks counted, the number would be
        // back at its old value in either round.
        const size_t before = picker->recipients().size();
        auto cell = picker->tableView()->cellForRowAtIndexPath({0, 0});
        ASSERT_TRUE(cell);
        // The point is worked out once, so both clicks land on the same spot.
        const ui::Point at = driver->centerOf(*cell);
        testsupport::clickAt(at);
        runFor(gap);
        testsupport::clickAt(at);
        runFor(1);
        EXPECT_NE(picker->recipients().size(), before) << "the second click took the tick back";
    }
}

TEST_F(FriendsTest, aCancelledOrEmptyDialogRedirectClosesOnlyTheDialog) {
    // A list of one is spelled out with array(), because a single JSON value in braces can be
    // taken for that value itself and not for a list around it.
    network.setFriends(nlohmann::json::array({person("1", "Ann", "Zed")}));
    auto picker = presentPicker(token());
    ASSERT_TRUE(waitForFriends(picker, 1));
    tapRow(picker, 0);
    // The second redirect is the success address without any parameters. It must count like a
    // cancel, since nothing in it says that an invitation was sent.
    for (const std::string& redirect : {std::string(fakesocial::FakeSocialNetwork::kDialogCancelRedirect),
                                        std::string("fbconnect://success")}) {
        SCOPED_TRACE(redirect);
        // No new tap is needed in the second round: the first closes only the dialog, and the
        // picker keeps its ticked row.
        picker->invite();
        runFor(1);
        auto dialog = dialogOf(picker);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(waitFor([&] { return !dialog->webView()->isLoading(); }));
        dialog->webView()->linkActivated(redirect);
        runFor(1);
        EXPECT_EQ(picker->presentedViewController(), nullptr);
        // The picker is still presented, unlike after "Send", where both close.
        EXPECT_EQ(root->presentedViewController(), picker);
    }
}

TEST_F(FriendsTest, moreThanTwentyFiveTickedAreCutToTheFirstTwentyFiveWithAnAlert) {
    network.setFriends(manyFriends(26));
    auto picker = presentPicker(token());
    ASSERT_TRUE(waitForFriends(picker, 26));
    // Exactly 25 is the largest selection that goes through without an alert, so the limit is
    // tested from both sides.
    for (int row = 0; row < 25; ++row)
        tapRow(picker, row);
    picker->invite();
    runFor(1);
    ASSERT_TRUE(dialogOf(picker)) << "25 open the dialog at once";
    dialogOf(picker)->dismissViewControllerAnimated(false);
    runFor(1);

    tapRow(picker, 25);
    // Ticking a 26th friend is allowed. The limit is applied only when the invitation starts.
    ASSERT_EQ(picker->recipients().size(), 26u);
    picker->invite();
    runFor(1);
    EXPECT_FALSE(dialogOf(picker));
    ASSERT_EQ(picker->recipients().size(), 25u);
    // Rows were ticked from 0 upwards, so the 25th recipient is Friend24 and the one cut off is
    // Friend25.
    EXPECT_EQ(picker->recipients().back()->lastName(), "Friend24") << "the first 25 ticked stay";
    EXPECT_EQ(picker->inviteButton()->titleForState(ui::ControlState::Normal), "Invite (25)");
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Invitation Limit");
    EXPECT_EQ(
        alert->message(),
        "A maximum of 25 friends can be invited at a time. Your selection was shortened to 25 friends.");
    // The button at index 1 goes on with the shortened selection; no second press on the picker's
    // own button is needed.
    ASSERT_TRUE(driver->tap(alert->buttonAtIndex(1)));
    runFor(1);
    EXPECT_TRUE(dialogOf(picker)) << "\"Invite\" opens the dialog";
}

TEST_F(FriendsTest, aDialogThatDoesNotLoadIsReportedAndThePickerStays) {
    network.setFriends(nlohmann::json::array({person("1", "Ann", "Zed")}));
    auto picker = presentPicker(token());
    ASSERT_TRUE(waitForFriends(picker, 1));
    tapRow(picker, 0);
    // Points only the dialog at a port where a connection is expected to fail. This comes after
    // the friends have loaded and before invite(), so the list works and the dialog does not.
    configure("facebook.dialogURL", "http://127.0.0.1:1");
    picker->invite();
    runFor(1);
    ASSERT_TRUE(waitFor([&] { return ui::AlertView::visibleAlert() != nullptr; }));
    runFor(1);
    EXPECT_EQ(ui::AlertView::visibleAlert()->title(), "Facebook Invite");
    EXPECT_EQ(ui::AlertView::visibleAlert()->message(),
              "Loading Facebook invite failed. Check your internet connection or try again later.");
    EXPECT_EQ(ui::AlertView::visibleAlert()->buttonTitleAtIndex(0), "Okay");
    // The dialog has closed itself behind the alert, which leaves the user on the picker to try
    // again.
    EXPECT_FALSE(dialogOf(picker));
    EXPECT_EQ(root->presentedViewController(), picker);
}

TEST_F(FriendsTest, anExpiredTokenIsRenewedOnceAndTheListLoadedAgain) {
    network.setFriends(nlohmann::json::array({person("1", "Ann", "Zed")}));
    auto picker = presentPicker("an-expired-token");
    // The list answers "token expired": the renewal logs in on the network's page, then the
    // list comes with the new token.
    ASSERT_TRUE(answerLoginPage());
    ASSERT_TRUE(waitForFriends(picker, 1));
    const auto requests = network.friendRequests();
    // Only the request with the renewed token is in this list; the refused one before it is not.
    // The second half therefore counts the server's raw requests.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(*find(requests[0], "access_token"), network.issuedTokens().back());

    // When the network refuses the renewed token as well, the picker stays empty and says so:
    // one renewal (one page), one more request, no further login.
    network.server().route("GET", "/me/friends", [](const fakehttp::RecordedRequest&) {
        return fakehttp::Reply::json(
            400,
            R"({"error": {"message": "Error validating access token", "type": "OAuthException", "code": 190}})");
    });
    // Counts every call to the path, refused ones included. Adding the comparison works because
    // true counts as 1.
    auto friendCalls = [&] {
        size_t n = 0;
        for (const auto& r : network.server().requests())
            n += r.path == "/me/friends";
        return n;
    };
    // Taken before the second picker appears, so that the calls of the first one do not count
    // towards its two.
    const size_t before = friendCalls();
    // This picker gets no account at all, so there is no token from the caller to start with.
    auto second = ZVSInviteFriendsPickerViewController::
        initWithTitleMessageHintSkipDialogTitleSkipDialogMessageAndSocialAccount("t", "m", "h", "s", "m",
                                                                                 nullptr);
    picker->dismissViewControllerAnimated(false);
    runFor(1);
    root->presentViewController(second, false);
    ASSERT_TRUE(answerLoginPage()) << "no login page";
    // The wait accepts two calls or more; the exact comparison comes after two further seconds, so
    // that a third call has time to show up and fail the test.
    ASSERT_TRUE(waitFor([&] { return friendCalls() >= before + 2 && !ZVSActivity::isVisible(); }));
    runFor(2);
    EXPECT_EQ(friendCalls(), before + 2);
    EXPECT_TRUE(second->friends().empty());
    // The empty list comes with a visible message, so the user can tell a failure from having no
    // friends there.
    EXPECT_FALSE(second->failureLabel()->isHidden());
    EXPECT_TRUE(device::Application::shared().openedURLs().empty()) << "no further login";
}

// The network takes back the token that the session holds (and keeps for the next start): the
// list's "token expired" does not end in a login that hands out that token again, but in the
// network's page, and the list comes with the new token, which the session keeps instead.
TEST_F(FriendsTest, aRefusedTokenOfTheSessionIsForgottenAndThePageGivesANewOne) {
    network.setFriends(nlohmann::json::array({person("1", "Ann", "Zed")}));
    const std::string refused = token();
    // Expires the tokens at the network only. The session still holds the refused one, which is
    // the state that this test needs.
    network.expireTokens();
    auto picker = presentPicker(refused);
    ASSERT_TRUE(answerLoginPage()) << "no login page";
    ASSERT_TRUE(waitForFriends(picker, 1));
    // One token came from the login at the start and one from the renewal, so the page was
    // answered exactly once more.
    ASSERT_EQ(network.issuedTokens().size(), 2u);
    const std::string renewed = network.issuedTokens().back();
    std::vector<std::string> sent;
    // The raw requests are read because the refused call has to be seen too. A request without a
    // token is noted as an empty string, so it would show up in the comparison and not be skipped.
    for (const auto& r : network.server().requests()) {
        if (r.path != "/me/friends") continue;
        const auto query = fakesocial::parseForm(r.query);
        sent.push_back(find(query, "access_token") ? *find(query, "access_token") : std::string());
    }
    EXPECT_EQ(sent, (std::vector<std::string>{refused, renewed}));
    EXPECT_EQ(sdk::SocialNetworkSession::activeSession()->accessToken(), renewed);
    // Looks into the secret store itself, not only at the session in memory. The next start reads
    // from there, so the old token must be gone from the text and the new one present.
    const auto kept = core::SecretStore::shared().get(sdk::SocialNetworkKit::kSessionSecretKey);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->find(refused), std::string::npos);
    EXPECT_NE(kept->find(renewed), std::string::npos);
    EXPECT_TRUE(picker->failureLabel()->isHidden());

    // The invitation goes out with the new token too.
    tapRow(picker, 0);
    ASSERT_TRUE(driver->tap(picker->inviteButton()));
    ASSERT_TRUE(waitFor([&] { return !network.dialogRequests().empty(); }));
    // The picker was created with the refused token, so this shows that it took over the renewed
    // one and does not keep using its account's first value.
    EXPECT_EQ(*find(network.dialogRequests().back(), "access_token"), renewed);
}

TEST_F(FriendsTest, aFailedListShowsTheErrorAndSkippingAsksFirst) {
    // A list answered by a redirect elsewhere (not followed), whatever its body holds, and one
    // that cannot be reached: the error, no friends.
    network.server().route("GET", "/me/friends", [](const fakehttp::RecordedRequest&) {
        // The redirect's body holds a well-formed friend. The picker must stay empty all the same,
        // because only the status decides whether the body counts as a list.
        fakehttp::Reply moved = fakehttp::Reply::json(302, R"({"data": [{"id": "1", "name": "Mallory"}]})");
        moved.headers.emplace_back("Location", "http://127.0.0.2:1/me/friends");
        return moved;
    });
    // Declared outside the loop because the picker of the last round is still needed for the skip
    // checks below.
    std::shared_ptr<ZVSInviteFriendsPickerViewController> picker;
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "redirected" : "unreachable");
        // Stopping the server is final for this test, so the unreachable case has to be the second
        // one.
        if (!reachable) network.server().stop();
        picker = ZVSInviteFriendsPickerViewController::
            initWithTitleMessageHintSkipDialogTitleSkipDialogMessageAndSocialAccount(
                "t", "m", "hint", "Are you sure?", "Your friends might not know.", nullptr);
        root->presentViewController(picker, true);
        runFor(1);
        ASSERT_TRUE(waitFor([] { return ZVSActivity::isShowingError(); }));
        EXPECT_EQ(ZVSActivity::text(), "Loading Friends Failed");
        EXPECT_TRUE(picker->friends().empty());
        // Ten seconds are enough for the error box to run out; the check is that no tap is needed
        // to get rid of it.
        runFor(10);
        EXPECT_FALSE(ZVSActivity::isVisible()) << "the error goes away by itself";
        // Only the first picker is dismissed. The second stays up, since skipping has to work
        // after a failed list as well.
        if (reachable) {
            root->dismissViewControllerAnimated(false);
            runFor(1);
        }
    }

    ASSERT_TRUE(driver->tap(picker->skipButton()));
    runFor(1);
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Are you sure?");
    // Skip is the alert's cancel button, so the button that leaves the picker is the one found
    // through cancelButtonIndex().
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Skip");
    ASSERT_TRUE(driver->tap(alert->buttonAtIndex(1))); // Continue
    runFor(1);
    EXPECT_EQ(root->presentedViewController(), picker);
    ASSERT_TRUE(driver->tap(picker->skipButton()));
    runFor(1);
    ASSERT_TRUE(driver->tap(ui::AlertView::visibleAlert()->buttonAtIndex(0))); // Skip
    runFor(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A friend list that never comes: "Loading Friends..." holds the picker (Skip, Escape) for the
// request's minute; then the picker says in the list's place, in the application's language,
// that the friends could not be loaded, and Skip leaves it. Clicks and keys go as the window
// sends them.
TEST_F(FriendsTest, aListThatNeverComesIsToldInItsPlaceAndSkipLeaves) {
    // Sends the social strings through the application's localization, so the messages follow the
    // preferred language set in the loop. The fixture's TearDown removes this lookup again.
    ZVSStrings::setLookup([](const std::string& key, const std::string& comment, const std::string& table,
                             const std::string& bundle) {
        return ZVLocalization::sharedLocalization()->localizedStringWithKeyCommentTableBundle(key, comment,
                                                                                              table, bundle);
    });
    // Ties the request limits to the test's clock, so that a minute can pass without waiting for
    // it.
    testsupport::ManualRequestLimits limits(clock);
    // The list's answer never leaves the network.
    auto never = std::make_shared<fakehttp::Gate>();
    // The gate is never opened, so the reply stays held back. The lambda keeps its own shared
    // pointer, which keeps the gate alive as long as the route exists.
    network.server().route("GET", "/me/friends", [never](const fakehttp::RecordedRequest&) {
        auto reply = fakehttp::Reply::json(200, R"({"data": []})");
        reply.gate = never;
        return reply;
    });
    // The clock moves by hand: turning the loop would wait for the worker that waits on the list.
    auto advance = [&](double seconds) {
        // Moves in small steps so that timers and animations run in between. Ten times 0.1 adds up
        // to slightly less than 1 in floating point, so advance(1) takes eleven steps; the amounts
        // are lower bounds and not exact times.
        for (double passed = 0; passed < seconds; passed += 0.1) {
            clock->advance(0.1);
            runPending();
        }
    };
    // Clicks at the view's place on the window and not on the view itself, so whatever lies on top
    // gets the click. That is what lets the test see that the box covers Skip.
    auto click = [&](const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        testsupport::clickAt(driver->centerOf(*view));
        advance(0.5);
    };
    const struct {
        const char* language;
        const char* message;
    } languages[] = {
        {"en", "Your friends could not be loaded. Check your internet connection and try again later."},
        {"de", "Deine Freunde konnten nicht geladen werden. Prüfe deine Internetverbindung und versuche es "
               "später noch einmal."},
        {"es", "No se han podido cargar tus amigos. Comprueba tu conexión a Internet y vuelve a intentarlo "
               "más tarde."},
        {"it",
         "Non è stato possibile caricare i tuoi amici. Controlla la connessione a Internet e riprova più "
         "tardi."},
        {"fr", "Tes amis n'ont pas pu être chargés. Vérifie ta connexion Internet et réessaie plus tard."},
    };
    // Counts across all languages, because the server's number of requests keeps growing: the
    // first picker waits for 1, the fifth for 5.
    size_t asked = 0;
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        core::Locale::setPreferredLanguages(std::vector<std::string>{l.language});
        auto account = std::make_shared<ZVSAccount>();
        account->setOauthToken("a-token");
        auto picker = ZVSInviteFriendsPickerViewController::
            initWithTitleMessageHintSkipDialogTitleSkipDialogMessageAndSocialAccount(
                "Invite Friends", "m", "hint", "Are you sure?", "Your friends might not know.", account);
        root->presentViewController(picker, true);
        advance(1);
        // The request has to be at the server before the clock jumps; otherwise the minute could
        // pass before there is a request to time out.
        ASSERT_TRUE(network.server().waitForRequests(++asked));
        EXPECT_TRUE(ZVSActivity::isVisible());
        EXPECT_EQ(ZVSActivity::text(), ZVSStrings::localized("Loading Friends..."));
        EXPECT_TRUE(picker->failureLabel()->isHidden());
        click(picker->skipButton());
        // The click landed on the box, so no alert came up.
        EXPECT_FALSE(ui::AlertView::visibleAlert()) << "Skip under the box";
        EXPECT_FALSE(host::pressEscape());

        // The request's minute passes.
        clock->advance(61);
        // The clock has already moved, but the failure still has to come back from the worker, so
        // this waits for the label and does not check it at once.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !picker->failureLabel()->isHidden(); },
                                           "the list's failure"));
        EXPECT_EQ(picker->failureLabel()->text(), l.message);
        EXPECT_TRUE(ZVSActivity::isShowingError());
        // Six seconds take the error box away while the label stays. The user is left with an
        // explanation in the empty list and can reach Skip again.
        advance(6);
        EXPECT_FALSE(ZVSActivity::isVisible());
        EXPECT_FALSE(picker->failureLabel()->isHidden()) << "the message stays";
        EXPECT_TRUE(picker->friends().empty());

        click(picker->skipButton());
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        click(alert->buttonAtIndex(alert->cancelButtonIndex())); // Skip
        advance(1);
        // The picker has to be gone before the next language presents its own on the same root.
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(FriendsTest, thePickerInGermanAndOnATablet) {
    network.setFriends({person("1", "Ann", "Zed", {{{"os", "Android"}}}), person("2", "Bob", "Abe"),
                        person("3", "Cid", "Moe", {{{"os", "iOS"}, {"hardware", "iPhone"}}})});
    // Language and lookup are set before any picker exists, so its texts are German from the
    // start.
    core::Locale::setPreferredLanguages(std::vector<std::string>{"de"});
    ZVSStrings::setLookup([](const std::string& key, const std::string& comment, const std::string& table,
                             const std::string& bundle) {
        return ZVLocalization::sharedLocalization()->localizedStringWithKeyCommentTableBundle(key, comment,
                                                                                              table, bundle);
    });
    // One login serves both devices; each round gives the same token to a new picker.
    const std::string accessToken = token();
    for (auto [profile, name] : {std::pair{device::DeviceProfile::phone(), "de-phone"},
                                 std::pair{device::DeviceProfile::tablet(), "de-tablet"}}) {
        device::Device::current().setProfile(profile);
        // The window does not follow the new profile by itself here, so it is given the new
        // screen's bounds before the picker is laid out in it.
        window->setFrame(ui::Screen::bounds());
        auto picker = presentPicker(accessToken);
        ASSERT_TRUE(waitForFriends(picker, 3));
        tapRow(picker, 0);
        runFor(1);
        // The count is 1 on both devices, because each picker starts without ticks and takes
        // nothing over from the one before.
        EXPECT_EQ(picker->inviteButton()->titleForState(ui::ControlState::Normal), "Einladen (1)");
        driver->screenshot((outputDir() / (std::string("friend-picker-") + name + ".png")).string());
        picker->dismissViewControllerAnimated(false);
        runFor(1);
    }
    // The current device is shared, so the phone profile is put back for whatever runs next; the
    // TearDown above resets the language and the lookup but not the profile.
    device::Device::current().setProfile(device::DeviceProfile::phone());
}
