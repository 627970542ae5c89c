#include "sdk/ImagePickerController.h"

#include "core/DispatchQueue.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/RunLoop.h"
#include "core/Shown.h"
#include "device/Device.h"
#include "sdk/internal/UrlText.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/BarButtonItem.h"
#include "ui/Color.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/MainThreadCheck.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"
#include "ui/SystemText.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace sdk {

namespace {

constexpr char kCellIdentifier[] = "PhotoCell";
constexpr double kPickerThumbnail = 75;
// Pixels a side of the square an editing picker hands back.
constexpr double kEditedSide = 2048;
constexpr double kSpacing = 4;
constexpr double kEmptyMargin = 20;
// The views of a cell: the small copy, and the spinner over it while it is being chosen.
constexpr int kCopyTag = 1;
constexpr int kChoosingTag = 2;
constexpr int kSpinnerTag = 3;

// Set and read by the picker's screens, on the main thread.
std::string gPickerFolder;
std::shared_ptr<core::DispatchQueue> gLoadingQueue;

// The grid's small copies and the chosen picture are each made from the whole decoded picture,
// up to 1 GiB. A picker sends one at a time to its queue; a picker that has gone may still be
// decoding when the next one starts, so the pickers' decodes take turns, first come first
// served, and no more than one is held at a time (the chosen one but for the moment it takes to
// reach the main thread).
class DecodingTurns {
public:
    class Turn {
    public:
        explicit Turn(DecodingTurns& turns)
            : _turns(turns) {}
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() { _turns.next(); }

    private:
        DecodingTurns& _turns;
    };

    // Waits for the turns taken before. On a worker thread.
    Turn take() {
        std::unique_lock lock(_mutex);
        const uint64_t ticket = _taken++;
        _changed.wait(lock, [&] { return _serving == ticket; });
        return Turn(*this);
    }

private:
    void next() {
        {
            std::lock_guard lock(_mutex);
            ++_serving;
        }
        _changed.notify_all();
    }

    std::mutex _mutex;
    std::condition_variable _changed;
    uint64_t _taken = 0;
    uint64_t _serving = 0;
};

// Never destroyed: a worker may still wait for its turn while the process exits.
DecodingTurns& decodingTurns() {
    static auto* turns = new DecodingTurns;
    return *turns;
}

bool isPicture(const std::filesystem::path& path) {
    const std::string extension = internal::asciiLower(path.extension().string());
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png";
}

// The pictures of the folder, newest first (equal times by name). What would not load is left
// out as it is found: anything but a regular file, a file over the size bound, a header that
// declares too many pixels. Nothing is read here beyond a picture's header, and nothing waits
// on a FIFO or a device. On a worker thread.
std::vector<std::string> listPictures(const std::string& folder, const std::atomic<bool>& gone) {
    namespace fs = std::filesystem;
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (gone) return {};
        const fs::path& path = it->path();
        if (!isPicture(path) || ui::Image::fileProblem(path.string())) continue;
        std::error_code timeError;
        const fs::file_time_type time = fs::last_write_time(path, timeError);
        if (!timeError) found.emplace_back(time, path.string());
    }
    // Newest first; equal times by name.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> paths;
    for (auto& [time, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

// The picture's centred square, its own pixels: only that part is drawn into a copy, whatever
// the picture's proportions. Drawn whole, a picture 32767 pixels long would not be scaled at all
// (a blank copy), and one far longer than wide would be scaled past what a drawing's
// coordinates hold.
std::shared_ptr<ui::Image> centredSquareOf(const ui::Image& image) {
    const int width = image.pixelWidth(), height = image.pixelHeight();
    const int side = std::min(width, height);
    return side > 0 ? image.cropped((width - side) / 2, (height - side) / 2, side, side) : nullptr;
}

// What a cell of the grid shows of the picture, its centred square, at most as many pixels a
// side as the cell has at the screen's scale: the grid draws a few of these on every frame,
// never the photos themselves. On a worker thread.
std::shared_ptr<ui::Image> thumbnailOf(const ui::Image& image, double screenScale) {
    auto square = centredSquareOf(image);
    if (!square) return nullptr;
    const double copy = std::min<double>(square->pixelWidth(), std::round(kPickerThumbnail * screenScale));
    ui::ImageContext context(ui::Size{copy, copy}, false, 1.0);
    context.context().drawImage(*square, ui::Rect{0, 0, copy, copy});
    auto thumbnail = context.image();
    return thumbnail ? thumbnail->withScale(screenScale) : nullptr;
}

// The picture cut to its centred square, as the platform's editor frames it at first, and made
// no larger than kEditedSide a side: what is chosen for a profile photo is then encoded and sent
// on the main thread, which a square of the largest pictures taken would hold for seconds.
std::shared_ptr<ui::Image> centredSquare(const ui::Image& image) {
    auto square = centredSquareOf(image);
    if (!square) return nullptr;
    const double scale = image.scale() > 0 ? image.scale() : 1;
    const double edited = std::min<double>(square->pixelWidth(), kEditedSide) / scale;
    ui::ImageContext context(ui::Size{edited, edited}, false, scale);
    context.context().drawImage(*square, ui::Rect{0, 0, edited, edited});
    return context.image();
}

} // namespace

UI_DEFINE_CLASS(ImagePickerController, "ImagePickerController")

void ImagePickerController::registerMembers(ui::ClassBuilder<ImagePickerController>& c) {
    c.property("allowsEditing", &ImagePickerController::allowsEditing,
               &ImagePickerController::setAllowsEditing);
}

std::shared_ptr<ImagePickerController> ImagePickerController::create() {
    auto picker = std::make_shared<ImagePickerController>();
    picker->setUp();
    return picker;
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    if (type == ImagePickerSourceType::Camera) return device::Device::current().profile().cameraAvailable;
    return true;
}

std::string ImagePickerController::photoLibraryFolder() {
    ui::checkMainThread("the image picker's folder");
    return gPickerFolder.empty() ? core::FileSystem::join(core::Folders::dataRoot(), "Pictures")
                                 : gPickerFolder;
}

void ImagePickerController::setPhotoLibraryFolder(std::string folder) {
    ui::checkMainThread("the image picker's folder");
    gPickerFolder = std::move(folder);
}

void ImagePickerController::setLoadingQueue(std::shared_ptr<core::DispatchQueue> queue) {
    ui::checkMainThread("the image picker's loading queue");
    gLoadingQueue = std::move(queue);
}

ImagePickerController::~ImagePickerController() {
    *_gone = true;
}

void ImagePickerController::setUp() {
    _queue = gLoadingQueue ? gLoadingQueue : core::DispatchQueue::createSerial("sdk.photos");
    _grid = ui::ViewController::create();
    auto flow = ui::CollectionViewFlowLayout::create();
    flow->setItemSize({kPickerThumbnail, kPickerThumbnail});
    flow->setMinimumInteritemSpacing(kSpacing);
    flow->setMinimumLineSpacing(kSpacing);
    flow->setSectionInset({kSpacing, kSpacing, kSpacing, kSpacing});
    _collectionView = ui::CollectionView::create(_grid->view()->bounds(), flow);
    _collectionView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    _collectionView->setBackgroundColor(ui::Color::whiteColor());
    _collectionView->registerClassForCellWithReuseIdentifier(ui::CollectionViewCell::staticClassInfo(),
                                                             kCellIdentifier);
    _collectionView->setDataSource(
        std::static_pointer_cast<ui::CollectionViewDataSource>(sharedAs<ImagePickerController>()));
    _collectionView->setDelegate(
        std::static_pointer_cast<ui::CollectionViewDelegate>(sharedAs<ImagePickerController>()));
    _grid->view()->addSubview(_collectionView);
    // Behind the cells, seen only while there are none: an empty page would leave the user
    // guessing where pictures come from.
    auto empty = ui::View::create(_collectionView->bounds());
    empty->setHidden(true);
    _emptyLabel = ui::Label::create(empty->bounds().insetBy(kEmptyMargin, kEmptyMargin));
    _emptyLabel->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    _emptyLabel->setNumberOfLines(0);
    _emptyLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    _emptyLabel->setTextAlignment(ui::TextAlignment::Center);
    _emptyLabel->setAccessibilityIdentifier("emptyPhotoLibrary");
    empty->addSubview(_emptyLabel);
    _collectionView->setBackgroundView(empty);
    auto cancelItem = ui::BarButtonItem::createWithSystemItem(ui::BarButtonSystemItem::Cancel);
    std::weak_ptr<ImagePickerController> weak = sharedAs<ImagePickerController>();
    cancelItem->setAction([weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->cancel();
    });
    _grid->navigationItem()->setRightBarButtonItem(cancelItem);
    setSourceType(_sourceType);
    pushViewController(_grid, false);
    scanLibrary();
}

void ImagePickerController::setSourceType(ImagePickerSourceType type) {
    // Both sources show the same folder: only the title changes.
    _sourceType = type;
    if (_grid)
        _grid->setTitle(
            ui::SystemText::localized(type == ImagePickerSourceType::Camera ? "Camera" : "Photos"));
}

void ImagePickerController::scanLibrary() {
    const std::string folder = photoLibraryFolder();
    // The page's words wait, hidden, for the listing to find no picture.
    const std::string title = ui::SystemText::localized("No Pictures");
    // The folder as the messages about files show a name: its name may hold anything a file
    // name can, control characters and direction marks too.
    ui::AttributedString text(
        title + "\n\n" + ui::SystemText::localized("Pictures (JPEG or PNG) in this folder appear here:") +
            "\n" + core::shown(folder),
        ui::Font::systemFont(15), ui::Color::grayColor());
    text.addFont(0, title.size(), ui::Font::boldSystemFont(20));
    text.addColor(0, title.size(), ui::Color::darkGrayColor());
    _emptyLabel->setAttributedText(text);

    std::weak_ptr<ImagePickerController> weak = sharedAs<ImagePickerController>();
    _queue->async([weak, gone = _gone, folder] {
        if (*gone) return;
        std::vector<std::string> paths = listPictures(folder, *gone);
        core::RunLoop::main().async([weak, paths = std::move(paths)]() mutable {
            if (auto self = weak.lock()) self->libraryScanned(std::move(paths));
        });
    });
}

void ImagePickerController::libraryScanned(std::vector<std::string> paths) {
    _scanned = true;
    _paths = std::move(paths);
    if (_collectionView) _collectionView->reloadData();
    showWhetherEmpty();
}

void ImagePickerController::showWhetherEmpty() {
    if (!_emptyLabel) return;
    if (auto empty = _emptyLabel->superview()) empty->setHidden(!_scanned || !_paths.empty());
}

int ImagePickerController::collectionViewNumberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(_paths.size());
}

std::shared_ptr<ui::CollectionViewCell>
ImagePickerController::collectionViewCellForItemAtIndexPath(ui::CollectionView& view,
                                                            const ui::IndexPath& ip) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, ip);
    const size_t index = static_cast<size_t>(ip.item());
    showCell(*cell, index < _paths.size() ? _paths[index] : std::string());
    if (index < _paths.size() && !_thumbnails.count(_paths[index])) loadThumbnail(_paths[index]);
    return cell;
}

void ImagePickerController::showCell(ui::CollectionViewCell& cell, const std::string& path) {
    const std::shared_ptr<ui::View> content = cell.contentView();
    auto imageView = std::dynamic_pointer_cast<ui::ImageView>(content->viewWithTag(kCopyTag));
    if (!imageView) {
        imageView = ui::ImageView::create(content->bounds());
        imageView->setTag(kCopyTag);
        imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
        imageView->setClipsToBounds(true);
        imageView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
        content->addSubview(imageView);
    }
    auto choosing = content->viewWithTag(kChoosingTag);
    if (!choosing) {
        choosing = ui::View::create(content->bounds());
        choosing->setTag(kChoosingTag);
        choosing->setAccessibilityIdentifier("choosingPhoto");
        choosing->setBackgroundColor(ui::Color::blackColor().withAlpha(0.45));
        choosing->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
        auto spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::WhiteLarge);
        spinner->setTag(kSpinnerTag);
        spinner->setCenter(choosing->bounds().center());
        spinner->setAutoresizingMask(
            ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
            ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
        choosing->addSubview(spinner);
        content->addSubview(choosing);
    }
    auto thumbnail = path.empty() ? _thumbnails.end() : _thumbnails.find(path);
    const bool shown = thumbnail != _thumbnails.end();
    imageView->setImage(shown ? thumbnail->second : nullptr);
    // Until its copy is made, the cell shows where a picture comes (and takes a tap for it).
    imageView->setBackgroundColor(shown || path.empty() ? ui::Color::clearColor() : ui::Color::white(0.88));
    imageView->setAccessibilityLabel(path.empty() ? std::string()
                                                  : std::filesystem::path(path).filename().string());
    const bool chosen = !path.empty() && path == _picking;
    choosing->setHidden(!chosen);
    if (auto spinner =
            std::dynamic_pointer_cast<ui::ActivityIndicatorView>(choosing->viewWithTag(kSpinnerTag))) {
        if (chosen)
            spinner->startAnimating();
        else
            spinner->stopAnimating();
    }
}

void ImagePickerController::showCellOf(const std::string& path) {
    auto at = std::find(_paths.begin(), _paths.end(), path);
    if (at == _paths.end() || !_collectionView) return;
    if (auto cell = _collectionView->cellForItemAtIndexPath(
            ui::IndexPath::forItem(static_cast<int>(at - _paths.begin()), 0)))
        showCell(*cell, path);
}

void ImagePickerController::loadThumbnail(const std::string& path) {
    if (!_thumbnailsLoading.insert(path).second) return;
    _thumbnailsWaiting.push_back(path);
    decodeNext();
}

void ImagePickerController::decodeNext() {
    if (_decoding) return;
    if (_pickWaiting) return decodePick();
    while (!_thumbnailsWaiting.empty()) {
        std::string path = std::move(_thumbnailsWaiting.front());
        _thumbnailsWaiting.pop_front();
        // Left the grid meanwhile.
        if (std::find(_paths.begin(), _paths.end(), path) == _paths.end()) {
            _thumbnailsLoading.erase(path);
            continue;
        }
        return decodeThumbnail(path);
    }
}

void ImagePickerController::decodeThumbnail(const std::string& path) {
    _decoding = true;
    std::weak_ptr<ImagePickerController> weak = sharedAs<ImagePickerController>();
    _queue->async([weak, gone = _gone, path, scale = ui::Screen::scale()] {
        if (*gone) return;
        std::shared_ptr<ui::Image> thumbnail;
        {
            const DecodingTurns::Turn turn = decodingTurns().take();
            if (*gone) return;
            if (auto image = ui::Image::fromFile(path)) thumbnail = thumbnailOf(*image, scale);
        }
        core::RunLoop::main().async([weak, path, thumbnail] {
            if (auto self = weak.lock()) self->thumbnailLoaded(path, thumbnail);
        });
    });
}

void ImagePickerController::thumbnailLoaded(const std::string& path, std::shared_ptr<ui::Image> thumbnail) {
    _decoding = false;
    _thumbnailsLoading.erase(path);
    // Changed since it was listed (or broken past its header).
    if (!thumbnail)
        forget(path);
    else {
        _thumbnails[path] = thumbnail;
        showCellOf(path);
    }
    decodeNext();
}

void ImagePickerController::forget(const std::string& path) {
    auto at = std::find(_paths.begin(), _paths.end(), path);
    if (at == _paths.end()) return;
    _paths.erase(at);
    _thumbnails.erase(path);
    if (_collectionView) _collectionView->reloadData();
    showWhetherEmpty();
}

void ImagePickerController::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                                   const ui::IndexPath& ip) {
    pickPhotoAtIndex(static_cast<size_t>(ip.item()));
}

void ImagePickerController::pickPhotoAtIndex(size_t index) {
    if (index >= _paths.size() || !_picking.empty()) return;
    _picking = _paths[index];
    ++_pick;
    _pickWaiting = true;
    showCellOf(_picking);
    decodeNext();
}

void ImagePickerController::decodePick() {
    _pickWaiting = false;
    _decoding = true;
    std::weak_ptr<ImagePickerController> weak = sharedAs<ImagePickerController>();
    _queue->async([weak, gone = _gone, pick = _pick, path = _picking, editing = _allowsEditing] {
        if (*gone) return;
        std::shared_ptr<ui::Image> original, edited;
        {
            const DecodingTurns::Turn turn = decodingTurns().take();
            if (*gone) return;
            original = ui::Image::fromFile(path);
            edited = original && editing ? centredSquare(*original) : nullptr;
        }
        // Handed on, not copied: the picture is let go of before the next one is decoded.
        core::RunLoop::main().async([weak, pick, path, original, edited]() mutable {
            if (auto self = weak.lock()) self->picked(pick, path, std::move(original), std::move(edited));
        });
    });
}

void ImagePickerController::picked(uint64_t pick, const std::string& path,
                                   std::shared_ptr<ui::Image> original, std::shared_ptr<ui::Image> edited) {
    _decoding = false;
    // Cancelled meanwhile: the grid goes on.
    if (pick != _pick) return decodeNext();
    _picking.clear();
    showCellOf(path);
    if (!original) {
        forget(path);
        return decodeNext();
    }
    PickedMedia media;
    media.originalImage = std::move(original);
    media.editedImage = std::move(edited);
    if (auto d = delegate())
        d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, media);
    else
        dismissViewControllerAnimated(true);
    // A delegate may keep the picker up: its grid goes on, once the picker holds no picture.
    media = {};
    decodeNext();
}

void ImagePickerController::cancel() {
    ++_pick;
    _pickWaiting = false;
    const std::string chosen = std::move(_picking);
    _picking.clear();
    showCellOf(chosen);
    if (auto d = delegate()) {
        d->imagePickerControllerDidCancel(*this);
        return;
    }
    dismissViewControllerAnimated(true);
}

} // namespace sdk
