#pragma once
#include "ui/CollectionView.h"
#include "ui/NavigationController.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace core {
class DispatchQueue;
} // namespace core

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
//
// The folder is the user's, and may hold anything: the picker lists it, reads and decodes its
// pictures on worker threads (the window never waits for a file), and leaves out what is no
// regular file, a file larger than ui::Image::kMaximumFileBytes, and a picture whose header
// declares more than ui::Image::kMaximumPixels or more than one decode may take (as
// ui::Image::fileProblem says). The grid shows small copies of the pictures, a placeholder in
// a cell until its copy is made; the picture chosen is read again whole, and the delegate hears
// of it once it is decoded. The picker decodes one picture at a time, holding one whole picture:
// the chosen one is decoded next, before the grid's pictures still waiting, and its cell shows
// a spinner meanwhile.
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
    // Where the pickers made from now on list the folder and read and decode its pictures.
    // None (the default): a serial queue of each picker's own. Tests hold that work here.
    static void setLoadingQueue(std::shared_ptr<core::DispatchQueue> queue);
    ~ImagePickerController() override;

    ImagePickerSourceType sourceType() const { return _sourceType; }
    void setSourceType(ImagePickerSourceType type);
    bool allowsEditing() const { return _allowsEditing; }
    void setAllowsEditing(bool allows) { _allowsEditing = allows; }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return _delegate.lock(); }

    // The files the grid shows, in its order (none until the folder has been listed).
    const std::vector<std::string>& photoPaths() const { return _paths; }
    // What the page says once the folder turns out to hold no picture (hidden otherwise).
    const std::shared_ptr<ui::Label>& emptyLibraryLabel() const { return _emptyLabel; }
    // What a tap on the picture does, whether its small copy shows yet or not: the picture is
    // read and decoded next, its cell showing a spinner, then the delegate is told (a picture
    // that cannot be read is taken out of the grid instead). Taps meanwhile are ignored.
    void pickPhotoAtIndex(size_t index);
    // Cancel in the bar; a pick under way is dropped.
    void cancel();

    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell>
    collectionViewCellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;

private:
    void setUp();
    void scanLibrary();
    void libraryScanned(std::vector<std::string> paths);
    void showWhetherEmpty();
    void loadThumbnail(const std::string& path);
    // Sends the next picture to be decoded, the chosen one first, unless one is on its way.
    void decodeNext();
    void decodeThumbnail(const std::string& path);
    void decodePick();
    void thumbnailLoaded(const std::string& path, std::shared_ptr<ui::Image> thumbnail);
    void picked(uint64_t pick, const std::string& path, std::shared_ptr<ui::Image> original,
                std::shared_ptr<ui::Image> edited);
    // The cell of the picture as it stands: its copy or the placeholder, and the spinner while
    // it is being chosen.
    void showCell(ui::CollectionViewCell& cell, const std::string& path);
    void showCellOf(const std::string& path);
    // Takes a picture that could not be read out of the grid.
    void forget(const std::string& path);

    ImagePickerSourceType _sourceType = ImagePickerSourceType::PhotoLibrary;
    bool _allowsEditing = false;
    std::weak_ptr<ImagePickerControllerDelegate> _delegate;
    std::vector<std::string> _paths;
    // The loading work: the folder, then one picture at a time.
    std::shared_ptr<core::DispatchQueue> _queue;
    // Set when the picker goes: work still queued for it is skipped.
    std::shared_ptr<std::atomic<bool>> _gone = std::make_shared<std::atomic<bool>>(false);
    bool _scanned = false;
    std::map<std::string, std::shared_ptr<ui::Image>> _thumbnails;
    // Asked for by a cell and not made yet; those still waiting for the queue in their order.
    std::set<std::string> _thumbnailsLoading;
    std::deque<std::string> _thumbnailsWaiting;
    // A picture is on the queue (a small copy or the chosen one).
    bool _decoding = false;
    // The picture chosen, until the delegate hears of it or the pick is cancelled.
    std::string _picking;
    bool _pickWaiting = false;
    // The pick under way; a result for an earlier one (cancelled) is dropped.
    uint64_t _pick = 0;
    std::shared_ptr<ui::ViewController> _grid;
    std::shared_ptr<ui::CollectionView> _collectionView;
    std::shared_ptr<ui::Label> _emptyLabel;
};

} // namespace sdk
