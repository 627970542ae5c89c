#pragma once
#include "frameworks/me-area/me/BadgeCollectionViewHeaderView.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/ZVMStoryboard.h"
#include "frameworks/me-area/me/ZVMeModuleUserDelegate.h"

#include "core/NotificationCenter.h"
#include "sdk/ImagePickerController.h"
#include "ui/ActionSheet.h"
#include "ui/CollectionView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Image;
class ImageView;
class Label;
class PopoverController;
} // namespace ui
class BadgeCollectionViewCell;
class ZVDatabaseGamificationData;
class ZVDatabaseUser;
class ZVMGamificationDataCategory;
class ZVMGamificationDataGroup;
class ZVMGamificationModule;
class ZVMSettingsViewController;
class ZVNetworkEngine;
class ZVURLImageLoader;

// The Me tab for a logged-in user: the profile (photo, name, birthday), a band of the four
// personal records of the exercise family, and the badges in one section per category. The
// photo can be replaced by a picture, uploaded at once. From the Me storyboard
// ("MeViewController"); a user delegate of the Me module. Main thread only.
class ZVMeViewController : public ZVMStoryboardScreen,
                           public ZVMeModuleUserDelegate,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegateFlowLayout,
                           public BadgeCollectionViewHeaderViewDelegate,
                           public BadgeDetailViewControllerDelegate,
                           public ui::ActionSheetDelegate,
                           public sdk::ImagePickerControllerDelegate {
    UI_OBJECT(ZVMeViewController, ZVMStoryboardScreen)

public:
    static constexpr char kStoryboardIdentifier[] = "MeViewController";
    static constexpr char kCellIdentifier[] = "BadgeCollectionViewCellIdentifer";
    static constexpr char kHeaderIdentifier[] = "BadgeCollectionViewHeaderIdentifer";
    // The avatar upload refuses pictures of 2,000,000 bytes or more.
    static constexpr size_t kMaximumPhotoBytes = 2000000;
    // The record band's positions: pull-ups, push-ups, squats, sit-ups.
    static constexpr int64_t kRecordResourceIds[4] = {20020001, 20010001, 20040001, 20030001};

    ~ZVMeViewController() override;

    void setUser(std::shared_ptr<ZVDatabaseUser> user) { _user = std::move(user); }
    const std::shared_ptr<ZVDatabaseUser>& user() const { return _user; }
    // The Me module's (by default the shared ones).
    void setGamificationModule(std::shared_ptr<ZVMGamificationModule> module);
    void setNetworkEngine(std::shared_ptr<ZVNetworkEngine> engine) { _networkEngine = std::move(engine); }

    // ---- user delegate ----
    void meModuleDidLoginUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& user) override;
    void meModuleDidUpdateUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& user) override;
    void meModuleWillRemindUserLaterToLogin(ZVMeModule&,
                                            const std::shared_ptr<ZVDatabaseUser>& user) override;
    void meModuleDidLogoutUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& user) override;

    // ---- profile and records ----
    void initializeUI();
    void reloadViewsWithNewDataFromGamificationModule();
    void reloadRecordViewsWithNewDataFromGamificationModule();
    // "---" for an empty or blank value, the value of "repetitions", nothing for other types.
    static std::string stringForRecordValue(const std::optional<std::string>& type,
                                            const std::optional<std::string>& value);
    bool shouldLoadLocalGamificationData() const { return _shouldLoadLocalGamificationData; }
    // Default rows for a settings table of the Me area (ZVMeViewControllerSettings.cpp); the
    // application does not use it.
    static void
    addDefaultSettingsToSettingsViewController(const std::shared_ptr<ZVMSettingsViewController>& settings);

    // ---- badges (ZVMeViewControllerBadges.cpp) ----
    void reloadCollectionViewWithNewDataFromGamificationModule();
    const std::vector<std::shared_ptr<ZVMGamificationDataCategory>>& badgeCategories() const {
        return _badgeCategories;
    }
    static void fillMissingCategoryFields(ZVMGamificationDataCategory& category);
    // This application's category first, then the family's order; others compare equal.
    void fillMissingDataAndSortBadgeCategories();
    bool canOpenAppForCategory(const ZVMGamificationDataCategory& category) const;
    static std::optional<std::string>
    imageUrlForGamificationDatasCurrentStateForCurrentDevice(const ZVDatabaseGamificationData& item);
    static std::optional<std::string>
    imageUrlForGamificationDataForState(const ZVDatabaseGamificationData& item, int state);
    void removeHiddenBages();
    const std::shared_ptr<BadgeDetailViewController>& badgeDetailViewController() const {
        return _badgeDetailViewController;
    }
    int numberOfSectionsInCollectionView(ui::CollectionView&) override;
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionReusableView>
    collectionViewViewForSupplementaryElementOfKind(ui::CollectionView&, const std::string& kind,
                                                    const ui::IndexPath&) override;
    std::optional<ui::Size> collectionViewLayoutReferenceSizeForHeaderInSection(ui::CollectionView&,
                                                                                int) override;
    std::shared_ptr<ui::CollectionViewCell>
    collectionViewCellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    void downloadButtonTappedInHeaderView(BadgeCollectionViewHeaderView& header) override;
    void openButtonTappedInHeaderView(BadgeCollectionViewHeaderView& header) override;
    void badgeDetailViewControllerDidFinished(BadgeDetailViewController& controller) override;

    // ---- photo (ZVMeViewControllerPhoto.cpp) ----
    void imageButtonClicked(const std::shared_ptr<ui::Object>& sender);
    void actionSheetClickedButtonAtIndex(ui::ActionSheet&, int buttonIndex) override;
    void imagePickerControllerDidFinishPickingMediaWithInfo(sdk::ImagePickerController&,
                                                            const sdk::PickedMedia& media) override;
    void imagePickerControllerDidCancel(sdk::ImagePickerController&) override;
    // The picture as JPEG under the upload's limit: at full quality when it fits, else smaller.
    static std::vector<uint8_t> jpegDataForUpload(const ui::Image& image);

    // ---- elements of the layout ----
    const std::shared_ptr<ui::Label>& nameLabel() const { return _nameLabel; }
    const std::shared_ptr<ui::Label>& birthdayLabel() const { return _birthdayLabel; }
    const std::shared_ptr<ui::ImageView>& userImageView() const { return _userImageView; }
    const std::shared_ptr<ui::View>& userImageViewContainer() const { return _userImageViewContainer; }
    const std::shared_ptr<ui::CollectionView>& badgesCollectionView() const { return _badgesCollectionView; }
    const std::shared_ptr<ui::View>& recordsBackgroundView() const { return _recordsBackgroundView; }
    std::vector<std::shared_ptr<ui::Label>> recordValueLabels() const;
    const std::vector<std::shared_ptr<ui::Label>>& recordLabels() const { return _recordLabels; }

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void styleUI();
    void layoutUI();
    void localizeUI();
    void updateViewConstraints();
    void fitRecordNames();
    // The first appearance after loading or a user change: the stored badges and records are
    // shown, then synced.
    void loadLocalGamificationDataIfNeeded();
    void loadAvatar(const std::string& address);
    void showFittedPhoto(const std::shared_ptr<ui::Image>& image);
    void presentPhotoPicker(sdk::ImagePickerSourceType source);
    void uploadPhoto(const std::shared_ptr<ui::Image>& picture);
    ui::Rect photoSheetRect() const;
    void fillBadgeCell(BadgeCollectionViewCell& cell, const ZVMGamificationDataGroup& group);

    std::shared_ptr<ZVDatabaseUser> _user;
    std::vector<std::shared_ptr<ZVMGamificationDataCategory>> _badgeCategories;
    std::shared_ptr<ZVURLImageLoader> _avatarImageLoader;
    std::shared_ptr<ZVURLImageLoader> _badgeImageLoader;
    std::shared_ptr<BadgeDetailViewController> _badgeDetailViewController;
    std::shared_ptr<ui::PopoverController> _imagePopover;
    std::shared_ptr<ui::ActionSheet> _photoSheet;
    bool _startupAnimationAlreadyDone = false;
    bool _shouldLoadLocalGamificationData = false;
    std::shared_ptr<ZVMGamificationModule> _gamificationModule;
    std::shared_ptr<ZVNetworkEngine> _networkEngine;
    std::vector<core::Observation> _observations;

    // Elements of the layout.
    std::shared_ptr<ui::Label> _nameLabel, _birthdayLabel;
    std::shared_ptr<ui::View> _userImageViewContainer;
    std::shared_ptr<ui::ImageView> _userImageView;
    std::shared_ptr<ui::View> _backgroundView;
    std::shared_ptr<ui::CollectionView> _badgesCollectionView;
    std::shared_ptr<ui::View> _recordView;
    std::shared_ptr<ui::ImageView> _recordViewBackgroundImageView;
    std::shared_ptr<ui::Label> _recordLabel;
    std::shared_ptr<ui::View> _recordsBackgroundView;
    std::shared_ptr<ui::View> _firstRecordView, _secondRecordView, _thirdRecordView, _fourthRecordView;
    std::shared_ptr<ui::Label> _firstRecordLabel, _secondRecordLabel, _thirdRecordLabel, _fourthRecordLabel;
    std::shared_ptr<ui::Label> _firstRecordValueLabel, _secondRecordValueLabel, _thirdRecordValueLabel,
        _fourthRecordValueLabel;
    std::vector<std::shared_ptr<ui::Label>> _recordLabels;
    // The band's hairlines (one device pixel high or wide).
    std::shared_ptr<ui::View> _recordsTopSeparatorView, _recordsBottomSeparatorView;
    std::shared_ptr<ui::View> _firstRecordSeparatorView, _secondRecordSeparatorView,
        _thirdRecordSeparatorView;
};
