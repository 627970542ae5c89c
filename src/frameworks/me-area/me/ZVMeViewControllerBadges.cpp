// The Me screen's badge collection: one section per category, one cell per badge group, the
// headers of the family's other applications and the badge detail screen.
#include "frameworks/me-area/gamification/ZVMGamificationDataCategory.h"
#include "frameworks/me-area/gamification/ZVMGamificationDataGroup.h"
#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/me/BadgeCollectionViewCell.h"
#include "frameworks/me-area/me/BadgeImageView.h"
#include "frameworks/me-area/me/ZVMeViewController.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"

#include "common/FitnessApps.h"
#include "common/ZVEventLog.h"
#include "common/ZVLocalization.h"
#include "core/Bundle.h"
#include "core/Config.h"
#include "core/Format.h"
#include "core/TextCase.h"
#include "device/Application.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <algorithm>

namespace {

constexpr int16_t kGroupSingle = ZVDatabaseGamificationData::kGroupTypeSingle;
constexpr int16_t kStateSecret = ZVDatabaseGamificationData::kStateSecret;
constexpr double kHeaderHeight = 35;
constexpr double kDetailAppearDuration = 0.5;

// The exercise family, by badge category: what the screen shows of each member and where its
// applications are. Identifiers are those the member's editions share before ".pro" or ".lite".
struct FamilyMember {
    // Compared with a category's name() when its fields are filled; ranking goes by appBundleId
    // instead.
    const char* category;
    const char* title;
    // Name of a picture rather than an address: it travels through setImageUrl, but the section
    // header loads it with ui::Image::named.
    const char* image;
    const char* appBundleId;
    // Appended to the configured portal address without a separator, hence the leading slash.
    const char* downloadPath;
    // Place in the screen's order, lower first. The running application's own category goes ahead
    // of it whatever its rank.
    int rank;
};
constexpr FamilyMember kFamily[] = {
    {"situps", "Situps", "me_appIconSitups", "com.zelvor.rizare", "/apps/iphone/situps/lite", 1},
    {"rizares", "Rizares", "me_appIconRizares", "com.zelvor.pushups", "/apps/iphone/rizares/lite", 2},
    {"squats", "Squats", "me_appIconSquats", "com.zelvor.squats", "/apps/iphone/squats/lite", 3},
    {"pullups", "Pullups", "me_appIconPullups", "com.zelvor.pullups", "/apps/iphone/pullups/lite", 4},
};

// The match is exact, on the identifier without its edition: "com.zelvor.squats" finds the squats
// row, while "com.zelvor.squats.pro" gives null. Null is what makes a category unranked in
// sortsBefore. The result points into the constant table, so it stays valid and is not owned by
// the caller.
const FamilyMember* memberForBundleId(const std::optional<std::string>& bundleId) {
    if (!bundleId) return nullptr;
    for (const auto& member : kFamily)
        if (*bundleId == member.appBundleId) return &member;
    return nullptr;
}

std::string upper(const std::optional<std::string>& text) {
    return core::TextCase::upper(text.value_or(""));
}

// Matches by prefix because the running application's identifier carries the edition:
// "com.zelvor.squats.pro" starts with "com.zelvor.squats". The empty check is needed since every
// string starts with the empty one, which would turn a category with an empty identifier into the
// own one.
bool isOwnCategory(const ZVMGamificationDataCategory& category) {
    const auto& id = category.appBundleId();
    return id && !id->empty() && core::Bundle::main()->bundleIdentifier().starts_with(*id);
}

// Whether a goes before b: unranked categories go before nothing and after nothing.
bool sortsBefore(const ZVMGamificationDataCategory& a, const ZVMGamificationDataCategory& b) {
    const FamilyMember* ma = memberForBundleId(a.appBundleId());
    const FamilyMember* mb = memberForBundleId(b.appBundleId());
    if (!ma || !mb) return false;
    // The own category beats the ranks: inside the squats application, squats (rank 3) goes before
    // situps (rank 1). Ranks decide only when both or neither are the own one.
    bool ownA = isOwnCategory(a), ownB = isOwnCategory(b);
    if (ownA != ownB) return ownA;
    return ma->rank < mb->rank;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Categories

void ZVMeViewController::reloadCollectionViewWithNewDataFromGamificationModule() {
    // Emptied first, so a missing module or a null answer leaves no categories from an earlier
    // load behind.
    _badgeCategories.clear();
    if (auto categories =
            _gamificationModule ? _gamificationModule->badgeCategoriesForCurrentUser() : nullptr)
        for (size_t i = 0; i < categories->count(); ++i)
            _badgeCategories.push_back((*categories)[i]);
    // The categories are kept even without a collection view; the data source methods read them
    // from _badgeCategories once there is one.
    if (!_badgesCollectionView) return;
    if (_badgeCategories.empty()) {
        _badgesCollectionView->setHidden(true);
        return;
    }
    _badgesCollectionView->setHidden(false);
    // Must run before reloadData, because sections are addressed by their index in
    // _badgeCategories and sorting changes those indexes.
    fillMissingDataAndSortBadgeCategories();
    _badgesCollectionView->reloadData();
}

// Looks the category up by name and overwrites title, image, bundle identifier and download
// address, whether or not they were set before. A category whose name is not in the family table
// keeps its own values.
void ZVMeViewController::fillMissingCategoryFields(ZVMGamificationDataCategory& category) {
    for (const auto& member : kFamily) {
        if (category.name() != std::optional<std::string>(member.category)) continue;
        category.setTitle(std::string(member.title));
        category.setImageUrl(std::string(member.image));
        category.setAppBundleId(std::string(member.appBundleId));
        category.setAppDownloadUrl(core::Config::shared().string(FitnessApps::kWebPortalBaseUrlKey) +
                                   member.downloadPath);
        return;
    }
}

void ZVMeViewController::fillMissingDataAndSortBadgeCategories() {
    // Filling comes before sorting because sortsBefore finds the rank through the bundle
    // identifier, which is set here.
    for (const auto& category : _badgeCategories)
        fillMissingCategoryFields(*category);
    // An insertion sort: the order of unranked categories is no strict weak order, which the
    // standard sorts require.
    for (size_t i = 1; i < _badgeCategories.size(); ++i) {
        // Each category moves forward past its neighbours while it sorts before them. In the
        // squats application, pullups, squats, situps becomes squats, pullups, situps and then
        // squats, situps, pullups. An unranked category stops the move, so ranked ones are ordered
        // only within the runs between unranked ones.
        size_t j = i;
        while (j > 0 && sortsBefore(*_badgeCategories[j], *_badgeCategories[j - 1])) {
            std::swap(_badgeCategories[j], _badgeCategories[j - 1]);
            --j;
        }
    }
}

bool ZVMeViewController::canOpenAppForCategory(const ZVMGamificationDataCategory& category) const {
    const auto& id = category.appBundleId();
    if (!id || id->empty()) return false;
    auto& application = device::Application::shared();
    return application.canOpenURL(core::format("%@://", *id + ".pro")) ||
           application.canOpenURL(core::format("%@://", *id + ".lite"));
}

std::optional<std::string> ZVMeViewController::imageUrlForGamificationDatasCurrentStateForCurrentDevice(
    const ZVDatabaseGamificationData& item) {
    return imageUrlForGamificationDataForState(item, item.currentState());
}

// Takes the state as a parameter so that fillBadgeCell can ask for the secret picture of a badge
// whose current state is another one.
std::optional<std::string>
ZVMeViewController::imageUrlForGamificationDataForState(const ZVDatabaseGamificationData& item, int state) {
    return DeviceUtils::isIPad() ? item.iPadImageUrlForState(state) : item.iPhoneImageUrlForState(state);
}

void ZVMeViewController::removeHiddenBages() {
    // Gathers the hidden single badges of each category and lets them go again: nothing changes.
    for (const auto& category : _badgeCategories) {
        std::vector<std::shared_ptr<ZVDatabaseGamificationData>> hidden;
        if (const auto& groups = category->groupItems()) {
            for (size_t i = 0; i < groups->count(); ++i) {
                const auto& group = (*groups)[i];
                if (group->groupType() == kGroupSingle && group->value() &&
                    group->value()->currentState() == ZVDatabaseGamificationData::kStateHidden)
                    hidden.push_back(group->value());
            }
        }
        hidden.clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Collection view

int ZVMeViewController::numberOfSectionsInCollectionView(ui::CollectionView&) {
    return static_cast<int>(_badgeCategories.size());
}

int ZVMeViewController::collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) {
    // The sign is tested before the cast, since a negative section would become a huge unsigned
    // number. A section without groups counts as empty.
    if (section < 0 || static_cast<size_t>(section) >= _badgeCategories.size()) return 0;
    const auto& groups = _badgeCategories[static_cast<size_t>(section)]->groupItems();
    return groups ? static_cast<int>(groups->count()) : 0;
}

std::optional<ui::Size>
ZVMeViewController::collectionViewLayoutReferenceSizeForHeaderInSection(ui::CollectionView&, int) {
    return ui::Size{0, kHeaderHeight};
}

std::shared_ptr<ui::CollectionReusableView>
ZVMeViewController::collectionViewViewForSupplementaryElementOfKind(ui::CollectionView& view,
                                                                    const std::string& kind,
                                                                    const ui::IndexPath& ip) {
    auto header = std::dynamic_pointer_cast<BadgeCollectionViewHeaderView>(
        view.dequeueReusableSupplementaryViewOfKind(kind, kHeaderIdentifier, ip));
    // A header of another class comes back as null from the cast and is returned as such. The cast
    // of the section to an unsigned type lets one comparison refuse negative values as well as
    // those past the end.
    if (!header || static_cast<size_t>(ip.section) >= _badgeCategories.size()) return header;
    const auto& category = _badgeCategories[static_cast<size_t>(ip.section)];
    // The header carries its category so that the button handlers below can read it back from the
    // tapped header, without an index that a reload could change.
    header->setCategory(category);
    if (header->titleLabel()) header->titleLabel()->setText(category->title().value_or(""));
    // Setting null when there is no image clears the picture a reused header may still show from
    // another section.
    if (header->titleImageView())
        header->titleImageView()->setImage(category->imageUrl() ? ui::Image::named(*category->imageUrl())
                                                                : nullptr);
    header->setDelegate(
        std::static_pointer_cast<BadgeCollectionViewHeaderViewDelegate>(sharedAs<ZVMeViewController>()));
    // Progress is shown for the running application and for any category with at least one badge
    // earned, for example "3/12 Badges". Only a foreign category with nothing earned gets a
    // button: open if an edition can be opened, otherwise download.
    if (isOwnCategory(*category) || category->fulfilledDataCount() > 0) {
        header->setHeaderViewActionType(BadgeCollectionViewHeaderView::kActionTypeProgress);
        if (header->progressLabel())
            header->progressLabel()->setText(core::format(
                "%d/%d %@", category->fulfilledDataCount(), category->totalDataCount(),
                ZVLocalization::sharedLocalization()->localizedStringWithKeyComment("Badges", "Badges")));
    } else {
        header->setHeaderViewActionType(canOpenAppForCategory(*category)
                                            ? BadgeCollectionViewHeaderView::kActionTypeOpen
                                            : BadgeCollectionViewHeaderView::kActionTypeDownload);
    }
    return header;
}

std::shared_ptr<ui::CollectionViewCell>
ZVMeViewController::collectionViewCellForItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& ip) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, ip);
    auto badgeCell = std::dynamic_pointer_cast<BadgeCollectionViewCell>(cell);
    // A cell that cannot be matched to a group is still returned, just not filled, so the
    // collection view gets whatever was dequeued.
    if (!badgeCell || static_cast<size_t>(ip.section) >= _badgeCategories.size()) return cell;
    const auto& groups = _badgeCategories[static_cast<size_t>(ip.section)]->groupItems();
    if (!groups || static_cast<size_t>(ip.item()) >= groups->count()) return cell;
    fillBadgeCell(*badgeCell, *(*groups)[static_cast<size_t>(ip.item())]);
    return cell;
}

// A single badge uses the bottom view alone. A series stacks up to three of its latest earned
// badges, with the newest on the highest view in use, and shows the one to earn next beside them.
// Views that a case does not name are not touched here and keep the state the dequeued cell has.
void ZVMeViewController::fillBadgeCell(BadgeCollectionViewCell& cell, const ZVMGamificationDataGroup& group) {
    auto show = [this](const std::shared_ptr<BadgeImageView>& view,
                       const std::optional<std::string>& address) {
        if (!view) return;
        // The loader is handed over before the address, and prepareForDisplay comes last, when
        // loader, address and visibility are all in place.
        view->setImageLoader(_badgeImageLoader);
        view->setImageURL(address);
        view->setHidden(false);
        view->prepareForDisplay();
    };
    auto setTitle = [&cell](const std::optional<std::string>& title) {
        if (cell.titleLabel()) cell.titleLabel()->setText(upper(title));
    };
    if (group.groupType() == kGroupSingle) {
        if (!group.value()) return;
        show(cell.bottomBadgeImageView(),
             imageUrlForGamificationDatasCurrentStateForCurrentDevice(*group.value()));
        setTitle(group.value()->title());
        return;
    }
    const auto& items = group.dataItems();
    if (items.empty()) return;
    // Counts the earned badges from the start and stops at the first unearned one, so the items
    // are expected in the order they are earned. With earned, earned, open, earned the count is 2.
    size_t fulfilled = 0;
    while (fulfilled < items.size() && items[fulfilled]->fulfilled())
        ++fulfilled;
    // Nothing earned yet: the first badge stands for the series, with its own title but in its
    // secret picture.
    if (fulfilled == 0) {
        show(cell.bottomBadgeImageView(), imageUrlForGamificationDataForState(*items[0], kStateSecret));
        setTitle(items[0]->title());
        return;
    }
    auto address = [&items](size_t i) {
        return imageUrlForGamificationDatasCurrentStateForCurrentDevice(*items[i]);
    };
    // The caption names the highest badge reached. The index is valid because a count of zero has
    // already returned.
    setTitle(items[fulfilled - 1]->title());
    if (auto next = cell.nextBadgeImageView()) {
        next->setBadgeType(BadgeImageView::kBadgeTypeSmallList);
        // With the whole series earned there is no item at index fulfilled, so the view is hidden
        // instead of reading past the end.
        if (fulfilled == items.size())
            next->setHidden(true);
        else
            show(next, address(fulfilled));
    }
    if (fulfilled == 1) {
        show(cell.bottomBadgeImageView(), address(0));
    } else if (fulfilled == 2) {
        show(cell.bottomBadgeImageView(), address(0));
        show(cell.middleBadgeImageView(), address(1));
    } else {
        // From three badges on, only the last three fit. For 5 earned out of 7, the bottom, middle
        // and top views show indexes 2, 3 and 4, and the next view shows index 5.
        show(cell.bottomBadgeImageView(), address(fulfilled - 3));
        show(cell.middleBadgeImageView(), address(fulfilled - 2));
        show(cell.topBadgeImageView(), address(fulfilled - 1));
    }
}

// ---------------------------------------------------------------------------------------------
// Badge detail

void ZVMeViewController::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                                const ui::IndexPath& ip) {
    view.deselectItemAtIndexPath(ip, false);
    if (static_cast<size_t>(ip.section) >= _badgeCategories.size()) return;
    const auto& groups = _badgeCategories[static_cast<size_t>(ip.section)]->groupItems();
    if (!groups || static_cast<size_t>(ip.item()) >= groups->count()) return;
    // Remembered before the controller is created. If a detail screen is already up, it only
    // receives the new group and is not presented a second time.
    bool shown = _badgeDetailViewController != nullptr;
    if (!_badgeDetailViewController) _badgeDetailViewController = BadgeDetailViewController::loadFromNib();
    auto detail = _badgeDetailViewController;
    detail->setDataGroup((*groups)[static_cast<size_t>(ip.item())]);
    detail->setDelegate(
        std::static_pointer_cast<BadgeDetailViewControllerDelegate>(sharedAs<ZVMeViewController>()));
    if (shown) return;
    if (!DeviceUtils::isIPad()) {
        presentViewController(detail, true);
        return;
    }
    auto window = ui::Window::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) return;
    detail->view()->setFrame(ui::Rect{{0, 0}, {780, 1024}});
    root->addChildViewController(detail);
    detail->beginAppearanceTransition(true, true);
    // Made transparent before it is added to the root view, so that it does not flash up ahead of
    // the fade.
    detail->view()->setAlpha(0);
    auto rootView = root->view();
    rootView->addSubview(detail->view());
    ui::View::animate(
        kDetailAppearDuration, [detail] { detail->view()->setAlpha(1); },
        [detail, root](bool) {
            // The appearance transition begun above is closed only when the fade has ended. The
            // block holds both controllers by shared pointers, so they outlive the animation.
            detail->endAppearanceTransition();
            detail->didMoveToParentViewController(root.get());
        });
}

void ZVMeViewController::badgeDetailViewControllerDidFinished(BadgeDetailViewController& controller) {
    // This copy keeps the controller alive until the method returns, although the member is reset
    // at the end. A call from a controller other than the current one is ignored.
    auto detail = _badgeDetailViewController;
    if (!detail || detail.get() != &controller) return;
    if (DeviceUtils::isIPad()) {
        // Undoes the iPad embedding in the order view controller containment expects: announce the
        // removal, take the view out, then leave the parent.
        detail->willMoveToParentViewController(nullptr);
        detail->view()->removeFromSuperview();
        detail->removeFromParentViewController();
    }
    if (detail->presentingViewController()) detail->dismissViewControllerAnimated(true);
    // Once the member is empty, the next tap loads a new detail screen and presents it, instead of
    // merely updating this one.
    _badgeDetailViewController.reset();
}

void ZVMeViewController::downloadButtonTappedInHeaderView(BadgeCollectionViewHeaderView& header) {
    const auto& category = header.category();
    if (!category) return;
    std::string url = category->appDownloadUrl().value_or("");
    core::Dictionary parameters;
    parameters["downloadUrl"] = core::Value(url);
    // Logged before the address is opened, as opening it can take the user out of this
    // application.
    ZVEventLog::sharedLog()->logEventWithParameters("MeTab.Badges.AppDownload.Clicked", parameters);
    device::Application::shared().openURL(url);
}

void ZVMeViewController::openButtonTappedInHeaderView(BadgeCollectionViewHeaderView& header) {
    const auto& category = header.category();
    if (!category || !category->appBundleId()) return;
    auto& application = device::Application::shared();
    std::string pro = core::format("%@://", *category->appBundleId() + ".pro");
    std::string lite = core::format("%@://", *category->appBundleId() + ".lite");
    // The pro edition wins when both are installed. The lite address is used without another
    // check, because the header offers its open button only after canOpenAppForCategory has found
    // one of the two.
    application.openURL(application.canOpenURL(pro) ? pro : lite);
}
