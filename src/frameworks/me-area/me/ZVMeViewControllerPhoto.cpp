// The Me screen's photo: taken or chosen, shown at once and uploaded as the user's avatar.
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadUserAvatarImageSuccessResponse.h"
#include "frameworks/me-area/me/ImageGamificationBadges.h"
#include "frameworks/me-area/me/ZVMeViewController.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"

#include "common/ZVLocalization.h"
#include "common/ZVURLImageLoader.h"
#include "core/Log.h"
#include "ui/AlertView.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/PopoverController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"

#include <cmath>

namespace {

constexpr char kPhotoLog[] = "Me";
// These two indexes follow the order of the titles given to the sheet in imageButtonClicked;
// reordering the titles means changing them too.
constexpr int kTakePhotoIndex = 0;
constexpr int kChoosePhotoIndex = 1;
// Bounds the shrinking loop in jpegDataForUpload. After this many rounds the last encoding is
// returned whatever its size.
constexpr int kMaximumScaleSteps = 12;

} // namespace

void ZVMeViewController::imageButtonClicked(const std::shared_ptr<ui::Object>&) {
    _photoSheet = ui::ActionSheet::create(
        "", std::static_pointer_cast<ui::ActionSheetDelegate>(sharedAs<ZVMeViewController>()),
        localized("Cancel", "Cancel"), "",
        {localized("Take Photo", "Take Photo"), localized("Choose Photo", "Choose Photo")});
    // On the iPad the sheet is anchored beside the photo. Otherwise it rises from the tab bar, or
    // from the screen's own view when there is no tab bar controller.
    if (DeviceUtils::isIPad() && _userImageView) {
        _photoSheet->showFromRect(photoSheetRect(), _userImageView, true);
        return;
    }
    auto tabs = tabBarController();
    if (tabs)
        _photoSheet->showFromTabBar(tabs->tabBar());
    else
        _photoSheet->showInView(view());
}

// Beside the photo: from 50 points left of its right edge, as wide again to the left.
ui::Rect ZVMeViewController::photoSheetRect() const {
    ui::Size photo = _userImageView ? _userImageView->bounds().size : ui::Size{};
    // For a photo 100 points wide, x is 50 and width is -200, which gives a rectangle starting at
    // -150 and 200 points wide, so its right edge is at 50. The negative width is turned into a
    // positive one with a shifted origin.
    double x = photo.width - 50;
    double width = -2 * photo.width;
    return ui::Rect{{x + width, 0}, {-width, photo.height}};
}

void ZVMeViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet&, int buttonIndex) {
    if (buttonIndex == kTakePhotoIndex) {
        // Only the camera is checked for. Any index other than the two constants, such as that of
        // the cancel button, falls through and does nothing.
        if (!sdk::ImagePickerController::isSourceTypeAvailable(sdk::ImagePickerSourceType::Camera)) {
            core::logInfo(kPhotoLog, "No Camera available");
            return;
        }
        presentPhotoPicker(sdk::ImagePickerSourceType::Camera);
    } else if (buttonIndex == kChoosePhotoIndex) {
        presentPhotoPicker(sdk::ImagePickerSourceType::PhotoLibrary);
    }
}

void ZVMeViewController::presentPhotoPicker(sdk::ImagePickerSourceType source) {
    auto picker = sdk::ImagePickerController::create();
    picker->setSourceType(source);
    picker->setAllowsEditing(true);
    picker->setDelegate(
        std::static_pointer_cast<sdk::ImagePickerControllerDelegate>(sharedAs<ZVMeViewController>()));
    // Only the photo library on the iPad uses a popover; the camera is presented modally on every
    // device. The popover is kept in a member so that the finish and cancel handlers can dismiss
    // it.
    if (source == sdk::ImagePickerSourceType::PhotoLibrary && DeviceUtils::isIPad() && _userImageView) {
        _imagePopover = ui::PopoverController::create(picker);
        _imagePopover->presentPopoverFromRect(photoSheetRect(), _userImageView, ui::PopoverArrowDirection::Up,
                                              true);
        return;
    }
    presentViewController(picker, true);
}

void ZVMeViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    sdk::ImagePickerController& picker, const sdk::PickedMedia& media) {
    // The user's crop is preferred, as editing is switched on for the picker; the original serves
    // when there is no edited picture.
    auto picture = media.editedImage ? media.editedImage : media.originalImage;
    if (picture) uploadPhoto(picture);
    if (_imagePopover) {
        _imagePopover->dismissPopoverAnimated(true);
        _imagePopover.reset();
    }
    // True for a picker that was presented modally; in the popover case the popover has been
    // dismissed just above.
    if (picker.presentingViewController()) picker.dismissViewControllerAnimated(true);
}

void ZVMeViewController::imagePickerControllerDidCancel(sdk::ImagePickerController& picker) {
    if (_imagePopover) {
        _imagePopover->dismissPopoverAnimated(true);
        _imagePopover.reset();
    }
    if (picker.presentingViewController()) picker.dismissViewControllerAnimated(true);
}

std::vector<uint8_t> ZVMeViewController::jpegDataForUpload(const ui::Image& image) {
    std::vector<uint8_t> data = image.jpegData(1.0);
    std::shared_ptr<ui::Image> smaller;
    const ui::Image* current = &image;
    // Smaller by the square root of the excess (JPEG bytes follow the pixel count), with some
    // room, until it fits.
    for (int step = 0; data.size() >= kMaximumPhotoBytes && step < kMaximumScaleSteps; ++step) {
        // With data four times the limit the factor is 0.5 * 0.9 = 0.45, so 2000 by 1000 becomes
        // 900 by 450, about a fifth of the pixels. The data is at least as large as the limit
        // here, so the factor never exceeds 0.9.
        double factor =
            std::sqrt(static_cast<double>(kMaximumPhotoBytes) / static_cast<double>(data.size())) * 0.9;
        ui::Size size = current->size();
        ui::Size target{std::max(1.0, std::floor(size.width * factor)),
                        std::max(1.0, std::floor(size.height * factor))};
        smaller = current->resized(target);
        // If resizing fails, the last encoding is returned although it is still too large.
        if (!smaller) break;
        // current borrows from smaller, which owns the picture for the next round; the caller's
        // image is never changed.
        current = smaller.get();
        data = current->jpegData(1.0);
    }
    return data;
}

void ZVMeViewController::uploadPhoto(const std::shared_ptr<ui::Image>& picture) {
    // Read before showFittedPhoto replaces it, since the failure handler needs the old picture to
    // put back.
    auto previous = _userImageView ? _userImageView->image() : nullptr;
    showFittedPhoto(picture);
    // Without a user or an engine the new photo is shown but not sent.
    if (!_user || !_networkEngine) return;
    std::vector<uint8_t> jpeg = jpegDataForUpload(*picture);
    // The handlers hold the screen weakly, so a pending upload does not keep it alive. The user is
    // held strongly, so the answer goes to the account the upload was made for, even if _user has
    // changed since.
    std::weak_ptr<ZVMeViewController> weak = sharedAs<ZVMeViewController>();
    auto user = _user;
    _networkEngine->uploadUserAvatarImageAsDataWithGlobalUserIdSuccessError(
        std::string(jpeg.begin(), jpeg.end()), static_cast<int64_t>(user->globalId()),
        [weak, user](std::shared_ptr<ZVNUploadUserAvatarImageSuccessResponse> response) {
            auto self = weak.lock();
            if (!self || !response) return;
            // Has to come before setImageURLString: afterwards the user returns the new address,
            // and the old picture would stay cached.
            self->_avatarImageLoader->invalidateImageWithURLString(user->imageURLString());
            user->setImageURLString(response->avatarUrl());
            user->saveInBackgroundWithCompletion([weak, user](bool saved, std::optional<core::Error> error) {
                auto s = weak.lock();
                if (!s || (!saved && error)) return;
                if (auto address = user->imageURLString(); address && !address->empty())
                    s->loadAvatar(*address);
            });
        },
        [weak, previous](std::shared_ptr<ZVNErrorResponse>) {
            // The account keeps its old photo: show it again, and say that the new one did not go.
            auto self = weak.lock();
            if (!self) return;
            self->showFittedPhoto(previous);
            ui::AlertView::create("",
                                  localized("Your photo could not be uploaded. Please try again later.",
                                            "Your photo could not be uploaded. Please try again later."),
                                  {}, localized("OK", "OK"))
                ->show();
        });
}
