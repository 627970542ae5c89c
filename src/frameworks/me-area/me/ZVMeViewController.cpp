/*
 * Fills the profile, the record band and the badge list, and decides when badge data is loaded.
 * Loading the view wires up modules and notification observers, then styles and fills the
 * elements; appearing starts the band's animation and, when a flag asks for it, a local load
 * followed by a sync. The user callbacks store the new user, redraw the profile if the view
 * exists, and set or clear that flag. Notifications and finished loads meet in one reload method,
 * which rewrites the records and then the badges. Background callbacks hold the controller weakly,
 * so they do nothing once it is gone.
 */
#include "frameworks/me-area/me/ZVMeViewController.h"

#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationDataValue.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/me/BadgeCollectionViewCell.h"
#include "frameworks/me-area/me/BadgeImageView.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"

#include "common/ZVLocalization.h"
#include "common/ZVURLImageLoader.h"
#include "core/DateFormat.h"
#include "core/DispatchQueue.h"
#include "core/TextCase.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/PopoverController.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"
#include "ui/Text.h"

#include <algorithm>

namespace {

constexpr char kFontName[] = "ChaletComprime-CologneSixty";
constexpr char kDefaultUserImage[] = "me_user_default_image.png";
// Seconds: the band stays out of sight for the delay and then slides in over the duration, so it
// is at rest 1.7 seconds after the first appearance.
constexpr double kBandAnimationDelay = 1.0;
constexpr double kBandAnimationDuration = 0.7;

// The band's placeholders, position by position (hyphen-minus and en dash mixed, so that the
// four look alike but differ).
const char* const kRecordPlaceholders[4] = {"---", "-\u2013\u2013", "\u2013\u2013-", "\u2013-\u2013"};

} // namespace

UI_DEFINE_CLASS(ZVMeViewController, "ZVMeViewController")

void ZVMeViewController::registerMembers(ui::ClassBuilder<ZVMeViewController>& c) {
    // The strings tie layout elements and the button action to members by name, so renaming one
    // means changing the layout too. An element absent from a layout leaves its pointer null,
    // which is why the code below tests elements before using them.
    c.outlet("nameLabel", &ZVMeViewController::_nameLabel)
        .outlet("birthdayLabel", &ZVMeViewController::_birthdayLabel)
        .outlet("userImageViewContainer", &ZVMeViewController::_userImageViewContainer)
        .outlet("userImageView", &ZVMeViewController::_userImageView)
        .outlet("backgroundView", &ZVMeViewController::_backgroundView)
        .outlet("badgesCollectionView", &ZVMeViewController::_badgesCollectionView)
        .outlet("recordView", &ZVMeViewController::_recordView)
        .outlet("recordViewBackgroundImageView", &ZVMeViewController::_recordViewBackgroundImageView)
        .outlet("recordLabel", &ZVMeViewController::_recordLabel)
        .outlet("recordsBackgroundView", &ZVMeViewController::_recordsBackgroundView)
        .outlet("firstRecordView", &ZVMeViewController::_firstRecordView)
        .outlet("secondRecordView", &ZVMeViewController::_secondRecordView)
        .outlet("thirdRecordView", &ZVMeViewController::_thirdRecordView)
        .outlet("fourthRecordView", &ZVMeViewController::_fourthRecordView)
        .outlet("firstRecordLabel", &ZVMeViewController::_firstRecordLabel)
        .outlet("secondRecordLabel", &ZVMeViewController::_secondRecordLabel)
        .outlet("thirdRecordLabel", &ZVMeViewController::_thirdRecordLabel)
        .outlet("fourthRecordLabel", &ZVMeViewController::_fourthRecordLabel)
        .outlet("firstRecordValueLabel", &ZVMeViewController::_firstRecordValueLabel)
        .outlet("secondRecordValueLabel", &ZVMeViewController::_secondRecordValueLabel)
        .outlet("thirdRecordValueLabel", &ZVMeViewController::_thirdRecordValueLabel)
        .outlet("fourthRecordValueLabel", &ZVMeViewController::_fourthRecordValueLabel)
        .outlet("recordsTopSeparatorView", &ZVMeViewController::_recordsTopSeparatorView)
        .outlet("recordsBottomSeparatorView", &ZVMeViewController::_recordsBottomSeparatorView)
        .outlet("firstRecordSeparatorView", &ZVMeViewController::_firstRecordSeparatorView)
        .outlet("secondRecordSeparatorView", &ZVMeViewController::_secondRecordSeparatorView)
        .outlet("thirdRecordSeparatorView", &ZVMeViewController::_thirdRecordSeparatorView)
        .method("imageButtonClicked:", &ZVMeViewController::imageButtonClicked);
}

ZVMeViewController::~ZVMeViewController() = default;

// Has full effect only before the view loads: viewDidLoad falls back to the default module when
// none is set, and takes the badge image loader from the module just once.
void ZVMeViewController::setGamificationModule(std::shared_ptr<ZVMGamificationModule> module) {
    _gamificationModule = std::move(module);
}

// Null entries are kept on purpose. The index is the band position, which the reload matches with
// kRecordResourceIds and the placeholders, so dropping a missing label would shift the later
// records.
std::vector<std::shared_ptr<ui::Label>> ZVMeViewController::recordValueLabels() const {
    return {_firstRecordValueLabel, _secondRecordValueLabel, _thirdRecordValueLabel, _fourthRecordValueLabel};
}

// ---------------------------------------------------------------------------------------------
// Loading

void ZVMeViewController::viewDidLoad() {
    auto item = navigationItem();
    // A title view that is already there wins; otherwise the logo is used, and plain text only
    // when the logo image can't be found.
    if (!item->titleView()) {
        if (auto logo = ui::Image::named("navbar_logo"))
            item->setTitleView(ui::ImageView::create(logo));
        else
            setTitle("Me");
    }
    if (!_gamificationModule) _gamificationModule = ZVMGamificationModule::defaultModule();
    if (!_networkEngine) _networkEngine = ZVNetworkEngine::defaultEngine();
    // Must be filled before styleUI, which colours these labels. Nulls are erased so that later
    // loops can dereference freely, but an index here is then no longer a band position;
    // localizeUI builds its own array for that reason.
    _recordLabels = {_firstRecordLabel, _secondRecordLabel, _thirdRecordLabel, _fourthRecordLabel};
    std::erase(_recordLabels, nullptr);

    _badgeCategories.clear();
    if (_badgesCollectionView) {
        (void)BadgeCollectionViewCell::staticClassInfo();
        (void)BadgeCollectionViewHeaderView::staticClassInfo();
        (void)BadgeImageView::staticClassInfo();
        // Both device layouts are registered under the same identifier, so the choice between
        // tablet and phone is made here alone.
        _badgesCollectionView->registerLayoutForCellWithReuseIdentifier(
            DeviceUtils::isIPad() ? "BadgeCollectionViewCell~ipad" : "BadgeCollectionViewCell",
            kCellIdentifier);
        _badgesCollectionView->registerLayoutForSupplementaryViewOfKind(
            "BadgeCollectionViewHeaderView", ui::CollectionElementKindSectionHeader, kHeaderIdentifier);
        // sharedAs needs the controller to be owned by a shared_ptr already, so the view must not
        // be loaded on an instance without one.
        auto self = sharedAs<ZVMeViewController>();
        _badgesCollectionView->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
        _badgesCollectionView->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));
    }

    styleUI();
    updateViewConstraints();
    initializeUI();
    layoutUI();
    localizeUI();

    // Makes the first appearance after loading fetch the badges, even if no login was reported to
    // this instance.
    _shouldLoadLocalGamificationData = true;
    _badgeImageLoader = _gamificationModule->imageLoader();
    // The notification center holds these callbacks for as long as they are registered; a strong
    // pointer in them would keep the controller alive together with its own observations.
    std::weak_ptr<ZVMeViewController> weak = sharedAs<ZVMeViewController>();
    auto reload = [weak](const core::Notification&) {
        if (auto self = weak.lock()) self->reloadViewsWithNewDataFromGamificationModule();
    };
    auto& center = core::NotificationCenter::defaultCenter();
    _observations.push_back(
        center.addObserver(kNotifyGamificationSyncForCurrentUserFinished, nullptr, reload));
    _observations.push_back(center.addObserver(kNotifyGamificationDataChanged, nullptr, reload));
}

void ZVMeViewController::styleUI() {
    // The sheet is applied first, so the fixed colours, fonts and borders set below take
    // precedence wherever both touch the same property.
    if (auto sheet = ZVStyleSheet::globalStyleSheet())
        sheet->styleElementWithStyles(*this, "ZVMeViewController");
    view()->setBackgroundColor(ui::Color(0.798, 0.811, 0.83, 1));
    const bool tablet = DeviceUtils::isIPad();
    if (_nameLabel) _nameLabel->setFont(ui::Font::named(kFontName, tablet ? 41 : 24));
    if (_userImageViewContainer) {
        _userImageViewContainer->setContentMode(ui::ContentMode::ScaleAspectFit);
        _userImageViewContainer->setBackgroundColor(ui::Color::clearColor());
        _userImageViewContainer->layer()->setBorderColor(ui::Color::whiteColor());
        _userImageViewContainer->layer()->setBorderWidth(4);
    }
    if (_userImageView) {
        _userImageView->setBackgroundColor(ui::Color(0, 0, 1, 1));
        _userImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
        _userImageView->layer()->setCornerRadius(2);
    }
    for (const auto& label : recordValueLabels())
        if (label) label->setFont(ui::Font::named(kFontName, 28));
    // Phones keep the font that the layout or the style sheet gave this label.
    if (tablet && _recordLabel) _recordLabel->setFont(ui::Font::named(kFontName, 40));
    for (const auto& label : _recordLabels)
        label->setTextColor(ui::Color::white(0.4, 1));
}

// The band's hairlines are one device pixel: the lines above and below it high, the three
// between the records wide.
void ZVMeViewController::updateViewConstraints() {
    // In points: a scale of 2 gives 0.5 and a scale of 3 gives about 0.33. Only the thickness is
    // replaced; origin and length stay as laid out.
    const double pixel = 1.0 / ui::Screen::scale();
    for (const auto& line : {_recordsTopSeparatorView, _recordsBottomSeparatorView}) {
        if (!line) continue;
        ui::Rect f = line->frame();
        line->setFrame(ui::Rect{f.origin, {f.width(), pixel}});
    }
    for (const auto& line :
         {_firstRecordSeparatorView, _secondRecordSeparatorView, _thirdRecordSeparatorView}) {
        if (!line) continue;
        ui::Rect f = line->frame();
        line->setFrame(ui::Rect{f.origin, {pixel, f.height()}});
    }
}

void ZVMeViewController::layoutUI() {
    if (_backgroundView) view()->bringSubviewToFront(_backgroundView);
}

void ZVMeViewController::localizeUI() {
    // The rows follow the band's order, the same as in kRecordResourceIds. Changing one without
    // the other would put a record's value under the wrong exercise name.
    const char* names[4][2] = {{"Pull-Ups", "Pull-Ups (plural)"},
                               {"Push-Ups", "Push-Ups (plural)"},
                               {"Squats", "Squats (plural)"},
                               {"Sit-Ups", "Sit-Ups (plural)"}};
    std::shared_ptr<ui::Label> labels[4] = {_firstRecordLabel, _secondRecordLabel, _thirdRecordLabel,
                                            _fourthRecordLabel};
    for (size_t i = 0; i < 4; ++i)
        if (labels[i]) labels[i]->setText(localized(names[i][0], names[i][1]));
    if (_recordLabel) _recordLabel->setText(core::TextCase::upper(localized("records", "records")));
}

// ---------------------------------------------------------------------------------------------
// Profile

void ZVMeViewController::initializeUI() {
    // This view is brought to the front of the screen by layoutUI and after every layout pass, so
    // it must not take touches meant for the elements it overlaps.
    if (_backgroundView) _backgroundView->setUserInteractionEnabled(false);
    _avatarImageLoader = ZVURLImageLoader::createWithRelativeCachePath("User");
    const double side = DeviceUtils::isIPad() ? 160 : 80;
    // The photo is shown in its container and nowhere larger.
    _avatarImageLoader->setLargestDisplaySide(side);
    // The container gets its size before any photo is shown, because showFittedPhoto computes the
    // photo's frame from these bounds.
    if (_userImageViewContainer) {
        ui::Rect b = _userImageViewContainer->bounds();
        _userImageViewContainer->setBounds(ui::Rect{b.origin, {side, side}});
    }
    // The default picture appears when nothing is shown yet or the user has no address. With an
    // address and a picture already in place, that picture stays until the load delivers, which
    // avoids a flash of the default one at each profile update.
    std::optional<std::string> address = _user ? _user->imageURLString() : std::nullopt;
    if (_userImageView && (!_userImageView->image() || !address || address->empty()))
        showFittedPhoto(ui::Image::named(kDefaultUserImage));
    if (address && !address->empty()) loadAvatar(*address);
    if (_nameLabel) _nameLabel->setText(_user ? _user->fullname() : std::string());
    if (_birthdayLabel) {
        // A missing user or birthday gives an empty text, so details of an earlier user don't
        // linger. The date is shown without a time.
        auto birthday = _user ? _user->birthday() : std::nullopt;
        _birthdayLabel->setText(
            birthday ? core::DateFormatter::withStyles(core::DateStyle::Medium, core::DateStyle::None)
                           .string(*birthday)
                     : std::string());
    }
}

void ZVMeViewController::loadAvatar(const std::string& address) {
    std::weak_ptr<ZVMeViewController> weak = sharedAs<ZVMeViewController>();
    // A load that yields no image changes nothing: the default or earlier picture set by
    // initializeUI remains.
    _avatarImageLoader->loadImageWithURLStringCompletionBlock(address,
                                                              [weak](std::shared_ptr<ui::Image> image) {
                                                                  auto self = weak.lock();
                                                                  if (self && image)
                                                                      self->showFittedPhoto(image);
                                                              });
}

// The photo keeps its proportions inside the container: its larger side fills the container.
void ZVMeViewController::showFittedPhoto(const std::shared_ptr<ui::Image>& image) {
    if (!_userImageView) return;
    _userImageView->setImage(image);
    // Without an image the view is emptied but keeps its frame.
    if (!image || !_userImageViewContainer) return;
    ui::Size box = _userImageViewContainer->bounds().size;
    ui::Size size = image->size();
    // The larger ratio decides, so neither side overflows. A 400 x 200 photo in an 80 x 80 box
    // gives max(5, 2.5) = 5, hence 80 x 40 placed at (0, 20). A photo smaller than the box gives a
    // factor below 1 and is enlarged.
    double factor = std::max(size.width / box.width, size.height / box.height);
    // An image of zero size would otherwise be divided by zero below.
    if (factor <= 0) return;
    ui::Size fitted{size.width / factor, size.height / factor};
    _userImageView->setFrame(
        ui::Rect{{(box.width - fitted.width) / 2, (box.height - fitted.height) / 2}, fitted});
    _userImageViewContainer->setNeedsLayout();
}

// ---------------------------------------------------------------------------------------------
// Appearing

void ZVMeViewController::viewDidAppear(bool) {
    // Runs once per controller and only on phones. The band is moved right by its own width,
    // unhidden there, and then animated back to the frame it had.
    if (!DeviceUtils::isIPad() && !_startupAnimationAlreadyDone && _recordsBackgroundView) {
        auto band = _recordsBackgroundView;
        ui::Rect home = band->frame();
        band->setFrame(home.offsetBy(home.width(), 0));
        band->setHidden(false);
        // The block captures the band and its target frame rather than the controller, so it
        // doesn't depend on the controller's lifetime.
        ui::View::animate(kBandAnimationDuration, kBandAnimationDelay, 0,
                          [band, home] { band->setFrame(home); });
        _startupAnimationAlreadyDone = true;
    }
    // Looked at once the work that brought the screen up is done: a login's news reaches the
    // application before this screen, and the application puts the tabs back (this screen in
    // them) while telling it. That appearance is the new account's first all the same: the
    // account's badges are synced at its login, not at some later visit of the tab.
    std::weak_ptr<ZVMeViewController> weak = sharedAs<ZVMeViewController>();
    core::DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->loadLocalGamificationDataIfNeeded();
    });
    // Done on appearing, since the measurement needs the labels' laid-out widths and the texts set
    // by localizeUI.
    fitRecordNames();
}

void ZVMeViewController::loadLocalGamificationDataIfNeeded() {
    if (!_shouldLoadLocalGamificationData) return;
    // Cleared before the load starts, so appearing again while it is still running doesn't start a
    // second one.
    _shouldLoadLocalGamificationData = false;
    std::weak_ptr<ZVMeViewController> weak = sharedAs<ZVMeViewController>();
    auto module = _gamificationModule;
    // Stored data is shown first, and the sync is requested after it. The block owns the module,
    // so the sync is still requested if the controller has gone by then; later changes reach the
    // views through the observers set in viewDidLoad.
    module->loadLocalGamificationData([weak, module] {
        if (auto self = weak.lock()) self->reloadViewsWithNewDataFromGamificationModule();
        module->syncGamificationDataForCurrentUser();
    });
}

// Every record name takes the size the longest of them needs to fit its label.
void ZVMeViewController::fitRecordNames() {
    // Starting value for the minimum and also an upper limit. If the four names fit at 17, 14, 15
    // and 17 points, all get 14.
    double common = 100;
    for (const auto& label : _recordLabels) {
        const ui::Font& font = label->font();
        double actual = font.pointSize();
        ui::TextMetrics::sizeWithFontMinFontSize(label->text(), font,
                                                 font.pointSize() * label->minimumScaleFactor(), &actual,
                                                 label->bounds().width(), label->lineBreakMode());
        common = std::min(common, actual);
    }
    // A second loop is needed because the common size is known only after every label is measured.
    // It also switches the names to the system font, and the next appearance measures from this
    // size.
    for (const auto& label : _recordLabels)
        label->setFont(ui::Font::systemFont(common));
}

// Repeats layoutUI's ordering after each layout pass, in case the order of the subviews has
// changed since.
void ZVMeViewController::viewDidLayoutSubviews() {
    if (_backgroundView) view()->bringSubviewToFront(_backgroundView);
}

// ---------------------------------------------------------------------------------------------
// User changes and reloads

void ZVMeViewController::meModuleDidLoginUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& user) {
    // Stored even when the view isn't loaded; viewDidLoad then draws the profile from it.
    _user = user;
    if (isViewLoaded()) initializeUI();
    // Read by the task that viewDidAppear queues, so a login reported in the same turn as the
    // appearance is still noticed.
    _shouldLoadLocalGamificationData = true;
}

// Leaves the load flag alone: a changed profile alone doesn't call for fetching the badges again.
void ZVMeViewController::meModuleDidUpdateUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& user) {
    _user = user;
    if (isViewLoaded()) initializeUI();
}

void ZVMeViewController::meModuleWillRemindUserLaterToLogin(ZVMeModule&,
                                                            const std::shared_ptr<ZVDatabaseUser>& user) {
    _user = user;
    if (isViewLoaded()) initializeUI();
    // Cancels a pending load, so the next appearance neither reads stored badges nor starts a
    // sync.
    _shouldLoadLocalGamificationData = false;
}

// The user and the profile on screen stay as they are until the next callback replaces them; only
// a fresh load is requested.
void ZVMeViewController::meModuleDidLogoutUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&) {
    _shouldLoadLocalGamificationData = true;
}

void ZVMeViewController::reloadViewsWithNewDataFromGamificationModule() {
    reloadRecordViewsWithNewDataFromGamificationModule();
    reloadCollectionViewWithNewDataFromGamificationModule();
}

void ZVMeViewController::reloadRecordViewsWithNewDataFromGamificationModule() {
    // Placeholders go in first, so values of an earlier user disappear even when there are no
    // records, or when some exercises are missing from them.
    auto labels = recordValueLabels();
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i]) labels[i]->setText(kRecordPlaceholders[i]);
    auto records = _gamificationModule ? _gamificationModule->recordsForCurrentUser() : nullptr;
    if (!records) return;
    for (size_t r = 0; r < records->count(); ++r) {
        const auto& record = (*records)[r];
        if (!record) continue;
        // The index of the id is the band position: 20010001 is found at index 1 and so goes to
        // the second label, push-ups. Ids outside the four are skipped.
        auto position =
            std::find(std::begin(kRecordResourceIds), std::end(kRecordResourceIds), record->resourceId());
        if (position == std::end(kRecordResourceIds)) continue;
        auto label = labels[static_cast<size_t>(position - std::begin(kRecordResourceIds))];
        auto values = record->values();
        if (!label || !values) continue;
        // Each value overwrites the one before, so the last in the list decides the text. An empty
        // list leaves the placeholder.
        for (const auto& value : *values)
            label->setText(stringForRecordValue(value->type(), value->value()));
    }
}

std::string ZVMeViewController::stringForRecordValue(const std::optional<std::string>& type,
                                                     const std::optional<std::string>& value) {
    // Only a missing value, an empty one or a single space counts as blank.
    if (!value || value->empty() || *value == " ") return "---";
    // "25" of type "repetitions" gives "25"; with another type, or none at all, the result is an
    // empty string and the label goes blank.
    return type == std::optional<std::string>("repetitions") ? *value : std::string();
}
