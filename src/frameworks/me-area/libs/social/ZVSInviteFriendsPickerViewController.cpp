/*
 * Lets the user tick friends from the network's list and invites them through the web dialog.
 * Loading the view sends the list request; its answer moves to the main run loop, waits until the
 * picker is in front, and then either fills _friends or shows the failure note. A refused token
 * leads to one new login and a second request. Row taps change _recipients, which feeds the ticks,
 * the invite button's count and the dialog's recipients. The dialog reports back through the
 * delegate methods, and a finished invitation closes the picker as well.
 */
#include "frameworks/me-area/libs/social/ZVSInviteFriendsPickerViewController.h"

#include "core/DispatchQueue.h"
#include "core/Format.h"
#include "core/Json.h"
#include "core/RunLoop.h"
#include "frameworks/me-area/libs/social/ZVSAccount.h"
#include "frameworks/me-area/libs/social/ZVSFacebookConstants.h"
#include "frameworks/me-area/libs/social/ZVSFacebookFriend.h"
#include "frameworks/me-area/libs/social/ZVSInviteFriendsPickerCell.h"
#include "frameworks/me-area/libs/social/ZVSLogin.h"
#include "frameworks/me-area/libs/social/common/ZVSActivity.h"
#include "frameworks/me-area/libs/social/common/ZVSLog.h"
#include "frameworks/me-area/libs/social/common/ZVSStrings.h"
#include "net/URLConnection.h"
#include "sdk/SocialRequest.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"
#include "ui/Text.h"
#include "ui/WhenInFront.h"

#include <algorithm>

UI_DEFINE_CLASS(ZVSInviteFriendsPickerViewController, "ZVSInviteFriendsPickerViewController")

namespace {

constexpr char kPlaceholder[] = "socialResources.bundle/profile-placeholder.png";
constexpr char kGreenButton[] = "socialResources.bundle/navbar_btn_green.png";
constexpr char kBlackButton[] = "socialResources.bundle/navbar_btn_black.png";
constexpr char kFriendFields[] = "id,name,first_name,last_name,picture,devices";
constexpr double kStatusBar = 20;
constexpr double kBar = 44;
constexpr double kHintHeight = 60;

// The outer 10 points on each side keep their size while the middle stretches, so one image serves
// buttons of different widths. A missing image gives null.
std::shared_ptr<ui::Image> stretched(const char* name) {
    auto image = ui::Image::named(name);
    return image ? image->resizableWithCapInsets({10, 10, 10, 10}) : nullptr;
}

// A note in the picker's dark grey, centred, on as many lines as it takes.
std::shared_ptr<ui::Label> centredNote(double fontSize) {
    auto label = ui::Label::create();
    label->setNumberOfLines(0);
    label->setFont(ui::Font::systemFont(fontSize));
    label->setTextColor(ui::Color::rgb255(60, 60, 64));
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

} // namespace

void ZVSInviteFriendsPickerViewController::registerMembers(
    ui::ClassBuilder<ZVSInviteFriendsPickerViewController>& c) {
    using P = ZVSInviteFriendsPickerViewController;
    c.outlet("tableView", &P::_tableView)
        .outlet("statusBarBackgroundView", &P::_statusBarBackgroundView)
        .outlet("navBar", &P::_navBar)
        .outlet("inviteButton", &P::_inviteButton)
        .outlet("invitationHintLabel", &P::_invitationHintLabel)
        .outlet("skipButton", &P::_skipButton);
}

std::shared_ptr<ZVSInviteFriendsPickerViewController> ZVSInviteFriendsPickerViewController::
    initWithTitleMessageHintSkipDialogTitleSkipDialogMessageAndSocialAccount(
        const std::string& title, const std::string& message, const std::string& hint,
        const std::string& skipDialogTitle, const std::string& skipDialogMessage,
        const std::shared_ptr<ZVSAccount>& account) {
    auto picker = std::make_shared<ZVSInviteFriendsPickerViewController>();
    // This title is handed to the dialog in showDialog. The picker's own bar shows the localized
    // text set in localizeUI.
    picker->setTitle(title);
    picker->_message = message;
    picker->_hint = hint;
    picker->_skipDialogTitle = skipDialogTitle;
    picker->_skipDialogMessage = skipDialogMessage;
    // The token is copied here, so a later change to the account does not reach the picker.
    // Without an account it is empty, and the list request still goes out with it.
    picker->_accessToken = account ? account->oauthToken() : std::string();
    return picker;
}

ZVSInviteFriendsPickerViewController::ZVSInviteFriendsPickerViewController() {
    // Room for a usual selection up front; the list may still grow past it until invite() shortens
    // it.
    _recipients.reserve(20);
}

ZVSInviteFriendsPickerViewController::~ZVSInviteFriendsPickerViewController() = default;

void ZVSInviteFriendsPickerViewController::loadView() {
    // The views are made here mostly without frames. viewDidLayoutSubviews gives them their
    // places, so a new view needs a frame there too.
    auto root = ui::View::create(ui::Screen::bounds());
    setView(root);
    _statusBarBackgroundView = ui::View::create();
    _statusBarBackgroundView->setBackgroundColor(ui::Color::rgb255(37, 37, 41));
    root->addSubview(_statusBarBackgroundView);

    _navBar = ui::NavigationBar::create();
    _navBar->setBarStyle(ui::BarStyle::Black);
    _navBar->setBarTintColor(ui::Color::rgb255(37, 37, 41));
    _titleNavigationItem = ui::NavigationItem::create();
    // The button widths given here are only a start: viewDidLayoutSubviews replaces them with
    // widths measured from the titles.
    _skipButton = ui::Button::create(ui::ButtonType::Custom, {0, 0, 58, 30});
    _skipButton->setBackgroundImage(stretched(kBlackButton), ui::ControlState::Normal);
    _skipButton->titleLabel()->setFont(ui::Font::boldSystemFont(13));
    _inviteButton = ui::Button::create(ui::ButtonType::Custom, {0, 0, 86, 30});
    _inviteButton->titleLabel()->setFont(ui::Font::boldSystemFont(13));
    _inviteButton->setTitleColor(ui::Color::white(1, 0.5), ui::ControlState::Disabled);
    _navigationTitleLabel = ui::Label::create({0, 0, 150, kBar});
    _navigationTitleLabel->setFont(ui::Font::boldSystemFont(17));
    _navigationTitleLabel->setTextColor(ui::Color::whiteColor());
    _navigationTitleLabel->setTextAlignment(ui::TextAlignment::Left);
    // Long translations shrink rather than lose their end.
    _navigationTitleLabel->setAdjustsFontSizeToFitWidth(true);
    _navigationTitleLabel->setMinimumScaleFactor(0.6);
    // An empty title view keeps the bar from drawing the item's title itself, which would double
    // the text of _navigationTitleLabel.
    _titleNavigationItem->setTitleView(ui::View::create());
    _titleNavigationItem->setRightBarButtonItem(ui::BarButtonItem::createWithCustomView(_inviteButton));
    _navBar->setItems({_titleNavigationItem});
    // Added before the title label, so that the label lies above the bar and not behind it.
    root->addSubview(_navBar);
    // The title takes the whole bar left of the invite button (translations run long); Skip
    // waits in a bar of its own at the bottom.
    root->addSubview(_navigationTitleLabel);
    _bottomBar = ui::View::create();
    _bottomBar->setBackgroundColor(ui::Color::rgb255(37, 37, 41));
    _bottomBar->addSubview(_skipButton);
    root->addSubview(_bottomBar);

    _invitationHintLabel = centredNote(14);
    root->addSubview(_invitationHintLabel);

    _tableView = ui::TableView::create();
    root->addSubview(_tableView);

    // Added last, so the note lies over the table, whose area it shares.
    _failureLabel = centredNote(16);
    _failureLabel->setHidden(true);
    root->addSubview(_failureLabel);
}

void ZVSInviteFriendsPickerViewController::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::rgb(0.863, 0.878, 0.902, 1));
    _tableView->setBackgroundColor(ui::Color::clearColor());
    _tableView->registerCellClass<ZVSInviteFriendsPickerCell>(ZVSInviteFriendsPickerCell::identifier());
    _tableView->setRowHeight(kRowHeight);
    _tableView->setDataSource(weakAs<ui::TableViewDataSource>());
    _tableView->setDelegate(weakAs<ui::TableViewDelegate>());
    // The buttons belong to the picker and keep these actions, so a strong reference in them would
    // keep the picker alive for good.
    auto weak = weakAs<ZVSInviteFriendsPickerViewController>();
    _inviteButton->addAction(
        [weak](ui::Control&) {
            if (auto self = weak.lock()) self->invite();
        },
        ui::ControlEvent::TouchUpInside);
    _skipButton->addAction(
        [weak](ui::Control&) {
            if (auto self = weak.lock()) self->skip();
        },
        ui::ControlEvent::TouchUpInside);
    localizeUI();
    _recipients.clear();
    const auto defaults = ZVSLogin::defaultOptionsForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    // Without the options or without the key, _appId keeps the value it had.
    if (defaults) {
        auto it = defaults->find(ZVSLoginOptionFacebookAppIdKey);
        if (it != defaults->end()) _appId = it->second.stringOr(std::string());
    }
    // With nothing selected yet, this gives a disabled "Invite (0)" on the black background.
    updateInviteButton();
    // The handler runs only when a list has arrived. Failures go through friendsFailed instead,
    // and a token renewal passes this same handler on to the second request.
    requestFacebookFriends([weak](std::vector<std::shared_ptr<ZVSFacebookFriend>> friends) {
        auto self = weak.lock();
        if (!self) return;
        self->_friends = std::move(friends);
        self->_tableView->reloadData();
    });
}

void ZVSInviteFriendsPickerViewController::localizeUI() {
    _titleNavigationItem->setTitle(ZVSStrings::localized("Facebook Invite"));
    // The label takes its text from the item, so the two stay the same.
    _navigationTitleLabel->setText(_titleNavigationItem->title());
    _invitationHintLabel->setText(_hint);
    _skipButton->setTitle(ZVSStrings::localized("Skip"), ui::ControlState::Normal);
    _failureLabel->setText(ZVSStrings::localized(
        "Your friends could not be loaded. Check your internet connection and try again later."));
}

void ZVSInviteFriendsPickerViewController::viewDidLayoutSubviews() {
    const ui::Rect bounds = view()->bounds();
    // The buttons as wide as their titles.
    for (const auto& button : {_skipButton, _inviteButton}) {
        // The title's width plus 24, but at least 64 and at most half the view. In a view 320
        // wide, a title of 30 gives 64, one of 90 gives 114, and one of 150 is held at 160.
        const double width =
            std::clamp(button->titleLabel()->sizeThatFits({1000, kBar}).width + 24, 64.0, bounds.width() / 2);
        button->setFrame({0, 0, width, 30});
    }
    _statusBarBackgroundView->setFrame({0, 0, bounds.width(), kStatusBar});
    _navBar->setFrame({0, kStatusBar, bounds.width(), kBar});
    // The bar is laid out at once, so that it places the invite button by the width just set.
    _navBar->setNeedsLayout();
    _navBar->layoutIfNeeded();
    // The title ends 8 points before the button, which is taken to have a margin of 16. In a view
    // 320 wide with a button of 100, titleRight is 204 and the label is 184 wide.
    const double titleRight = bounds.width() - _inviteButton->frame().width() - 16;
    _navigationTitleLabel->setFrame({12, kStatusBar, titleRight - 12 - 8, kBar});
    _bottomBar->setFrame({0, bounds.height() - kBar, bounds.width(), kBar});
    // The 7 centres a button 30 high in the bar of 44.
    _skipButton->setFrame(
        {(bounds.width() - _skipButton->frame().width()) / 2, 7, _skipButton->frame().width(), 30});
    _invitationHintLabel->setFrame({12, kStatusBar + kBar, bounds.width() - 24, kHintHeight});
    // Status bar, navigation bar and hint add up to 20 + 44 + 60 = 124. In a view 568 high the
    // table gets 568 - 124 - 44 = 400, which ends it where the bottom bar begins.
    const double top = kStatusBar + kBar + kHintHeight;
    _tableView->setFrame({0, top, bounds.width(), bounds.height() - top - kBar});
    // The height is measured for the same width the label gets, so the wrapped text fits in any
    // language.
    _failureLabel->setFrame(
        {24, top + 24, bounds.width() - 48, _failureLabel->sizeThatFits({bounds.width() - 48, 1000}).height});
}

void ZVSInviteFriendsPickerViewController::viewWillDisappear(bool) {
    // Closed, the picker takes its box along; a screen that only comes over it leaves the box
    // waiting behind it.
    if (isBeingDismissed() || presence() == ui::ScreenPresence::Left) ZVSActivity::hide();
}

void ZVSInviteFriendsPickerViewController::updateInviteButton() {
    // Call this after every change to _recipients: the count, the enabled state and the background
    // are worked out here and nowhere else.
    const int count = static_cast<int>(_recipients.size());
    _inviteButton->setTitle(ZVSStrings::localized("Invite") + core::format(" (%d)", count),
                            ui::ControlState::Normal);
    _inviteButton->setEnabled(count > 0);
    _inviteButton->setBackgroundImage(stretched(count > 0 ? kGreenButton : kBlackButton),
                                      ui::ControlState::Normal);
    // A new count can change the title's width, as from "Invite (9)" to "Invite (10)", and the
    // layout pass measures the button again.
    if (isViewLoaded()) view()->setNeedsLayout();
}

// ---- the friend list ----

void ZVSInviteFriendsPickerViewController::requestFacebookFriends(FriendsHandler handler) {
    // The token is read from _accessToken at this moment, so a renewal must store the new one
    // before it calls this again.
    _friendRequest = sdk::SocialRequest::create(
        sdk::SocialServiceType::Facebook, sdk::SocialRequestMethod::GET, ZVSFacebookGraphFriendsUrl(),
        {{ZVSFacebookAccessTokenKey, _accessToken}, {ZVSFacebookFieldsKey, kFriendFields}});
    // A retry starts without the note that an earlier failure may have left.
    _failureLabel->setHidden(true);
    ZVSActivity::show(ZVSStrings::localized("Loading Friends..."), sharedAs<ui::ViewController>());
    auto weak = weakAs<ZVSInviteFriendsPickerViewController>();
    _friendRequest->performRequestWithHandler([weak, handler](std::string body,
                                                              std::optional<sdk::SocialResponse> response,
                                                              std::optional<core::Error> error) {
        // A missing response counts as a failure even without an error; the log then gets "no
        // answer" and "{}" in place of the error's details.
        if (error || !response) {
            const std::string description = error ? error->description() : std::string("no answer");
            const std::string info =
                error ? core::Json::serialize(core::Value(error->userInfo)) : std::string("{}");
            // The views are touched on the main run loop, whichever thread the request answers on.
            core::RunLoop::main().async([weak] {
                whenShown(weak, [](ZVSInviteFriendsPickerViewController& self) { self.friendsFailed(); });
            });
            ZVSLog("Error while requesting facebook friends: %@, %@", description, info);
            return;
        }
        const int status = response->statusCode;
        core::RunLoop::main().async([weak, body = std::move(body), status, handler] {
            whenShown(weak, [body, status, handler](ZVSInviteFriendsPickerViewController& self) {
                // The loading box goes before the answer is handled, because friendsAnswered may
                // put up an error box or, through a renewal, lead to a new loading box. Hiding
                // afterwards could take that one down.
                ZVSActivity::hide();
                self.friendsAnswered(body, status, handler);
            });
        });
    });
}

// Every answer to the picker passes through here, and each way out deals with the loading box: a
// picker already released or left has it hidden, while a picker in front runs the answer, which
// sees to the box itself.
void ZVSInviteFriendsPickerViewController::whenShown(
    const std::weak_ptr<ZVSInviteFriendsPickerViewController>& weak,
    std::function<void(ZVSInviteFriendsPickerViewController&)> answer) {
    auto picker = weak.lock();
    if (!picker) {
        ZVSActivity::hide();
        return;
    }
    // Told on the picker only: whoever has left it has left its list too. A screen that came
    // over it (a link's screen) keeps the answer until the picker is in front again.
    ui::WhenInFront::run(
        picker,
        [weak, answer] {
            // The waiting closure holds the picker weakly, so waiting does not keep it alive, and
            // the answer is dropped if it has gone by then.
            if (auto self = weak.lock()) answer(*self);
        },
        [] { ZVSActivity::hide(); });
}

void ZVSInviteFriendsPickerViewController::friendsFailed() {
    ZVSActivity::showError(ZVSStrings::localized("Loading Friends Failed"), sharedAs<ui::ViewController>());
    // The box goes after a moment; the list's place says what happened for as long as the
    // picker is up, above Skip.
    _failureLabel->setHidden(false);
}

void ZVSInviteFriendsPickerViewController::friendsAnswered(const std::string& body, int status,
                                                           FriendsHandler handler) {
    const auto json = core::Json::parse(body);
    // Checked before the status, because a refused token may come with an error status, and the
    // test below would then report a failure instead of renewing the login. An answer without an
    // error code counts as 0 and goes on.
    if (json && (*json)["error"]["code"].intOr(0) == 190) {
        renewTokenAndRetry(std::move(handler));
        return;
    }
    // Only a 2xx answer is the list: a refusal, or a redirect to another origin (not followed),
    // is a list that did not load.
    if (status < 200 || status >= 300) {
        friendsFailed();
        ZVSLog("Error while requesting facebook friends: HTTP %d", status);
        return;
    }
    // A 2xx status alone is not enough: a body that does not parse is reported as a failed load
    // too.
    if (!json) {
        friendsFailed();
        ZVSLog("Error while parsing JSON response: %@, %@", "the answer is no JSON", "{}");
        return;
    }
    std::vector<std::shared_ptr<ZVSFacebookFriend>> friends;
    // JSON without a "data" array gives an empty list, not a failure.
    if (const core::Array* data = (*json)["data"].asArray()) {
        for (const auto& element : *data)
            friends.push_back(ZVSFacebookFriend::facebookFriendOfDictionary(element));
    }
    // Ordered before it is handed over, since the table uses positions in this list as its row
    // numbers.
    if (handler) handler(ZVSFacebookFriend::orderFacebookFriends(friends));
}

// The first call finds _tokenRenewals at 0, raises it to 1 and goes on; the second finds 1 and
// gives up. The count is not set back after a success, so the one renewal is for the picker's
// whole life.
void ZVSInviteFriendsPickerViewController::renewTokenAndRetry(FriendsHandler handler) {
    // The network no longer takes the token: the library's renewal forgets it and logs in anew
    // on the network's page, then the list is asked for again with the new token. A second
    // "expired" after that ends the loading rather than logging in forever.
    if (_tokenRenewals++ > 0) {
        ZVSLog("the friend list refused a renewed login");
        friendsFailed();
        return;
    }
    auto weak = weakAs<ZVSInviteFriendsPickerViewController>();
    // The account of the refused token: a login through the network's kit, whose session holds
    // that token.
    auto refused = std::make_shared<ZVSAccount>();
    refused->setCommunityType(ZVSSocialCommunityTypeFacebook);
    refused->setOauthToken(_accessToken);
    ZVSLogin::renewCredentialsOfAccountCompletionHandler(
        refused, [weak, handler](ZVSLoginStatus renewed, std::shared_ptr<ZVSAccount> fresh,
                                 std::optional<core::Error> error) {
            // All four conditions must hold. A login reported as successful but without a token
            // would only send the list request into another refusal.
            const bool ok =
                renewed == ZVSLoginStatus::LoggedIn && !error && fresh && !fresh->oauthToken().empty();
            const std::string token = ok ? fresh->oauthToken() : std::string();
            // A renewal that fails or is cancelled leaves the list unloaded: said so on the
            // picker once it is in front again.
            core::runOnMain([weak, handler, ok, token] {
                whenShown(weak, [handler, ok, token](ZVSInviteFriendsPickerViewController& self) {
                    if (!ok) return self.friendsFailed();
                    // Stored first, as requestFacebookFriends reads it from the member. The
                    // invitation dialog later gets the new token the same way.
                    self._accessToken = token;
                    self.requestFacebookFriends(handler);
                });
            });
        });
}

// ---- the table ----

int ZVSInviteFriendsPickerViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    // Zero until the list has arrived, so the table is simply empty while loading and after a
    // failure.
    return static_cast<int>(_friends.size());
}

std::shared_ptr<ui::TableViewCell>
ZVSInviteFriendsPickerViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                     const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ZVSInviteFriendsPickerCell>(
        table.dequeueReusableCellWithIdentifier(ZVSInviteFriendsPickerCell::identifier()));
    // A row past the end of the list returns its cell unfilled instead of reading outside
    // _friends.
    if (!cell || indexPath.row >= static_cast<int>(_friends.size())) return cell;
    const auto& person = _friends[static_cast<size_t>(indexPath.row)];
    // The tick comes from _recipients each time, since a reused cell may still show another
    // friend's. The search compares pointers, so both lists must share the same friend objects; a
    // freshly parsed list would match none of the old selection.
    cell->setChecked(std::find(_recipients.begin(), _recipients.end(), person) != _recipients.end());
    auto label = cell->textLabel();
    // The name is set in bold with the first name in regular weight: for "Anna Berg" and "Anna",
    // first is 0 and the 4 characters from there turn regular. An empty first name would also be
    // found at 0, hence the separate checks for empty names.
    const size_t first = person->name().find(person->firstName());
    if (!person->name().empty() && !person->firstName().empty() && !person->lastName().empty() &&
        first != std::string::npos) {
        ui::AttributedString text(person->name(), ui::Font::boldSystemFont(17));
        text.addFont(first, person->firstName().size(), ui::Font::systemFont(17));
        label->setAttributedText(text);
    } else {
        // Cleared first, so a reused cell does not keep the styled name of the friend it showed
        // before.
        label->setAttributedText(std::nullopt);
        label->setText(person->name());
    }
    cell->imageView()->setImage(pictureOf(*person, indexPath));
    return cell;
}

void ZVSInviteFriendsPickerViewController::tableViewWillDisplayCellForRowAtIndexPath(ui::TableView&,
                                                                                     ui::TableViewCell& cell,
                                                                                     const ui::IndexPath&) {
    cell.setBackgroundColor(ui::Color::whiteColor());
}

// _pictures is keyed by address and has three states: no entry means not asked for yet, a null
// entry means asked for but no image, and an image is ready for use. Only the first starts a
// download; until an image is there, the placeholder is returned.
std::shared_ptr<ui::Image> ZVSInviteFriendsPickerViewController::pictureOf(const ZVSFacebookFriend& person,
                                                                           const ui::IndexPath& indexPath) {
    auto placeholder = ui::Image::named(kPlaceholder);
    const auto& picture = person.picture();
    if (!picture || picture->isSilhouette() || picture->profileUrl().empty()) return placeholder;
    const std::string url = picture->profileUrl();
    if (auto it = _pictures.find(url); it != _pictures.end()) return it->second ? it->second : placeholder;
    // Entered before the download starts, so scrolling the row away and back does not ask again. A
    // download that yields no image leaves the entry null, and the placeholder stays.
    _pictures[url] = nullptr; // loading
    auto weak = weakAs<ZVSInviteFriendsPickerViewController>();
    // The request below blocks until it is answered, so it must not run on the main thread.
    core::DispatchQueue::global(core::DispatchQueue::Priority::Low)->async([weak, url, indexPath] {
        // A picture, often moved to a content server: followed anywhere as a bare GET.
        net::Request request(url);
        request.redirects = net::Redirects::Follow;
        // Bounds what a single picture may take up in memory, since the address comes from the
        // network's answer.
        request.maximumBodyBytes = net::kMaximumImageBytes;
        const net::Result result = net::sendSynchronousRequest(request);
        std::shared_ptr<ui::Image> image;
        if (result.response && result.response->statusCode == 200)
            image = ui::Image::fromData(
                std::vector<uint8_t>(result.response->body.begin(), result.response->body.end()));
        // _pictures and the cells are used on the main run loop only, which is why neither needs a
        // lock.
        core::RunLoop::main().async([weak, url, image, indexPath] {
            auto self = weak.lock();
            if (!self || !image) return;
            self->_pictures[url] = image;
            // A row out of sight has no cell; it finds the image in _pictures when it is shown
            // again. The index path was taken when the download began, so _friends must keep its
            // order while pictures load.
            if (auto cell = self->_tableView->cellForRowAtIndexPath(indexPath))
                cell->imageView()->setImage(image);
        });
    });
    return placeholder;
}

void ZVSInviteFriendsPickerViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                            const ui::IndexPath& indexPath) {
    if (indexPath.row >= static_cast<int>(_friends.size())) return;
    const auto& person = _friends[static_cast<size_t>(indexPath.row)];
    // A tap toggles: a friend not in the list is added at its end, one already there is removed.
    // The list therefore stays in the order of tapping, which decides who is kept when invite()
    // shortens it.
    auto it = std::find(_recipients.begin(), _recipients.end(), person);
    const bool checked = it == _recipients.end();
    if (checked)
        _recipients.push_back(person);
    else
        _recipients.erase(it);
    // Only the visible cell is changed, which avoids reloading the table for one tick.
    if (auto cell =
            std::dynamic_pointer_cast<ZVSInviteFriendsPickerCell>(table.cellForRowAtIndexPath(indexPath)))
        cell->setChecked(checked);
    // The check box shows the choice, so the row's highlight is only a brief answer to the tap.
    table.deselectRowAtIndexPath(indexPath, true);
    updateInviteButton();
}

// ---- invite and skip ----

void ZVSInviteFriendsPickerViewController::invite() {
    if (_recipients.empty()) return;
    if (static_cast<int>(_recipients.size()) <= kMaximumRecipients) {
        showDialog();
        return;
    }
    // Keeps the friends ticked first and drops the ones ticked last.
    _recipients.resize(kMaximumRecipients);
    // The dropped friends' rows must lose their ticks, and the rows read these from _recipients
    // only when they are filled again.
    _tableView->reloadData();
    updateInviteButton();
    auto weak = weakAs<ZVSInviteFriendsPickerViewController>();
    auto alert = ui::AlertView::create(
        ZVSStrings::localized("Invitation Limit"),
        ZVSStrings::localizedFormat(
            "A maximum of %d friends can be invited at a time. Your selection was shortened to %d friends.",
            kMaximumRecipients, kMaximumRecipients));
    alert->setCancelButtonWithTitle(ZVSStrings::localized("Cancel"));
    // The selection now fits the limit, so this second call goes straight to the dialog. Cancel
    // sends nothing, but the selection stays shortened.
    alert->addButtonWithTitle(ZVSStrings::localized("Invite"), [weak] {
        if (auto self = weak.lock()) self->invite();
    });
    alert->show();
}

void ZVSInviteFriendsPickerViewController::skip() {
    auto weak = weakAs<ZVSInviteFriendsPickerViewController>();
    auto alert = ui::AlertView::create(_skipDialogTitle, _skipDialogMessage);
    // Skip takes the alert's cancel place and is the button that closes the picker. Continue has
    // no action and just returns to the list.
    alert->setCancelButtonWithTitle(ZVSStrings::localized("Skip"), [weak] {
        if (auto self = weak.lock()) self->close();
    });
    alert->addButtonWithTitle(ZVSStrings::localized("Continue"));
    alert->show();
}

void ZVSInviteFriendsPickerViewController::showDialog() {
    core::Array to;
    // Passed on as an array of identifiers; the dialog joins them with commas when it builds its
    // address.
    for (const auto& person : _recipients)
        to.push_back(person->identifier());
    auto dialog = ZVSInviteDialogViewController::create();
    dialog->setDelegate(weakAs<ZVSInviteDialogViewControllerDelegate>());
    // Set before the dialog is presented, because it reads them as soon as its view loads.
    dialog->setParameters({{ZVSFacebookAppIdKey, _appId},
                           {ZVSFacebookMessageKey, _message},
                           {ZVSFacebookTitleKey, title()},
                           {ZVSFacebookAccessTokenKey, _accessToken},
                           {ZVSFacebookRecipientsKey, to}});
    presentViewController(dialog, true);
}

void ZVSInviteFriendsPickerViewController::close() {
    dismissViewControllerAnimated(true);
}

void ZVSInviteFriendsPickerViewController::inviteDialogDidFinish(ZVSInviteDialogViewController&) {
    auto weak = weakAs<ZVSInviteFriendsPickerViewController>();
    // The dialog lies over the picker and has to go first, so close() waits for the completion
    // before it dismisses the picker. The first step is not animated, which leaves one visible
    // movement.
    dismissViewControllerAnimated(false, [weak] {
        if (auto self = weak.lock()) self->close();
    });
}

void ZVSInviteFriendsPickerViewController::inviteDialogDidCancel(ZVSInviteDialogViewController&) {
    // Only the dialog goes. The picker stays with its selection, so the user can change it or try
    // again.
    dismissViewControllerAnimated(true);
}

void ZVSInviteFriendsPickerViewController::inviteDialogDidFail(ZVSInviteDialogViewController&) {
    // As after a cancel, the picker and its selection remain, so Invite can be pressed again once
    // the alert is closed.
    dismissViewControllerAnimated(true);
    auto alert = ui::AlertView::create(
        ZVSStrings::localized("Facebook Invite"),
        ZVSStrings::localized(
            "Loading Facebook invite failed. Check your internet connection or try again later."));
    alert->setCancelButtonWithTitle(ZVSStrings::localized("Okay"));
    alert->show();
}
