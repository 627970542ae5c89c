#pragma once
#include "ui/CollectionView.h"
#include "ui/NavigationController.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Image;
class Label;
} // namespace ui

namespace sdk {

class ImagePickerController;

// The platform's numbers.
enum class ImagePickerSourceType : int { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

struct PickedMedia {
    std::shared_ptr<ui::Image> originalImage;
    // With editing allowed: the square the user framed (here the centred square); else none.
    std::shared_ptr<ui::Image> editedImage;
};

// Every method optional. Without a delegate the picker dismisses itself.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&,
                                                                    const PickedMedia&) {}
    virtual void imagePickerControllerDidCancel(ImagePickerController&) {}
};

// A photo picker: a grid of the pictures (JPEG and PNG files) of the photo library, a folder
// (by default "Pictures" under the data root), newest first, with Cancel in the bar. A tap on a
// picture picks it. Without pictures the page says so and names the folder. There is no camera
// on this platform unless the device profile says so; a camera picker then takes from the same
// pictures. Its words are the platform's (SystemText).
class ImagePickerController : public ui::NavigationController,
                              public ui::CollectionViewDataSource,
                              public ui::CollectionViewDelegateFlowLayout {
    UI_OBJECT(ImagePickerController, ui::NavigationController)

public:
    static std::shared_ptr<ImagePickerController> create();
    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    static std::string photoLibraryFolder();
    // Empty: back to the default folder.
    static void setPhotoLibraryFolder(std::string folder);

    ImagePickerSourceType sourceType() const { return _sourceType; }
    void setSourceType(ImagePickerSourceType type);
    bool allowsEditing() const { return _allowsEditing; }
    void setAllowsEditing(bool allows) { _allowsEditing = allows; }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return _delegate.lock(); }

    // The files the grid shows, in its order.
    const std::vector<std::string>& photoPaths() const { return _paths; }
    // What the page says while the folder holds no picture (hidden otherwise).
    const std::shared_ptr<ui::Label>& emptyLibraryLabel() const { return _emptyLabel; }
    // What a tap on the picture does.
    void pickPhotoAtIndex(size_t index);
    void cancel();

    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell>
    collectionViewCellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;

private:
    void setUp();
    void scanLibrary();
    void showWhetherEmpty();

    ImagePickerSourceType _sourceType = ImagePickerSourceType::PhotoLibrary;
    bool _allowsEditing = false;
    std::weak_ptr<ImagePickerControllerDelegate> _delegate;
    std::vector<std::string> _paths;
    std::shared_ptr<ui::ViewController> _grid;
    std::shared_ptr<ui::CollectionView> _collectionView;
    std::shared_ptr<ui::Label> _emptyLabel;
};

} // namespace sdk
