#include "sdk/ImagePickerController.h"

#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Shown.h"
#include "device/Device.h"
#include "sdk/internal/UrlText.h"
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
#include <filesystem>

namespace sdk {

namespace {

constexpr char kCellIdentifier[] = "PhotoCell";
constexpr double kPickerThumbnail = 75;
constexpr double kSpacing = 4;
constexpr double kEmptyMargin = 20;

// Set and read by the picker's screens, on the main thread.
std::string gPickerFolder;

bool isPicture(const std::filesystem::path& path) {
    const std::string extension = internal::asciiLower(path.extension().string());
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png";
}

// The picture cut to its centred square, as the platform's editor frames it at first.
std::shared_ptr<ui::Image> centredSquare(const ui::Image& image) {
    ui::Size size = image.size();
    double side = std::min(size.width, size.height);
    if (side <= 0) return nullptr;
    ui::ImageContext context(ui::Size{side, side}, false, image.scale());
    context.context().drawImage(image, ui::Point{(side - size.width) / 2, (side - size.height) / 2});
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

void ImagePickerController::setUp() {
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
}

void ImagePickerController::setSourceType(ImagePickerSourceType type) {
    _sourceType = type;
    if (_grid)
        _grid->setTitle(
            ui::SystemText::localized(type == ImagePickerSourceType::Camera ? "Camera" : "Photos"));
    scanLibrary();
}

void ImagePickerController::scanLibrary() {
    _paths.clear();
    std::error_code ec;
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
    for (const auto& entry : std::filesystem::directory_iterator(photoLibraryFolder(), ec)) {
        if (!entry.is_regular_file(ec) || !isPicture(entry.path())) continue;
        found.emplace_back(entry.last_write_time(ec), entry.path().string());
    }
    // Newest first; equal times by name.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (auto& [time, path] : found)
        _paths.push_back(std::move(path));
    if (_collectionView) _collectionView->reloadData();
    showWhetherEmpty();
}

void ImagePickerController::showWhetherEmpty() {
    if (!_emptyLabel) return;
    if (auto empty = _emptyLabel->superview()) empty->setHidden(!_paths.empty());
    if (!_paths.empty()) return;
    const std::string title = ui::SystemText::localized("No Pictures");
    // The folder as the messages about files show a name: its name may hold anything a file
    // name can, control characters and direction marks too.
    ui::AttributedString text(
        title + "\n\n" + ui::SystemText::localized("Pictures (JPEG or PNG) in this folder appear here:") +
            "\n" + core::shown(photoLibraryFolder()),
        ui::Font::systemFont(15), ui::Color::grayColor());
    text.addFont(0, title.size(), ui::Font::boldSystemFont(20));
    text.addColor(0, title.size(), ui::Color::darkGrayColor());
    _emptyLabel->setAttributedText(text);
}

int ImagePickerController::collectionViewNumberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(_paths.size());
}

std::shared_ptr<ui::CollectionViewCell>
ImagePickerController::collectionViewCellForItemAtIndexPath(ui::CollectionView& view,
                                                            const ui::IndexPath& ip) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, ip);
    auto imageView = std::dynamic_pointer_cast<ui::ImageView>(cell->contentView()->viewWithTag(1));
    if (!imageView) {
        imageView = ui::ImageView::create(cell->contentView()->bounds());
        imageView->setTag(1);
        imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
        imageView->setClipsToBounds(true);
        imageView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
        cell->contentView()->addSubview(imageView);
    }
    size_t index = static_cast<size_t>(ip.item());
    imageView->setImage(index < _paths.size() ? ui::Image::fromFile(_paths[index]) : nullptr);
    imageView->setAccessibilityLabel(
        index < _paths.size() ? std::filesystem::path(_paths[index]).filename().string() : std::string());
    return cell;
}

void ImagePickerController::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                                   const ui::IndexPath& ip) {
    pickPhotoAtIndex(static_cast<size_t>(ip.item()));
}

void ImagePickerController::pickPhotoAtIndex(size_t index) {
    if (index >= _paths.size()) return;
    PickedMedia media;
    media.originalImage = ui::Image::fromFile(_paths[index]);
    if (!media.originalImage) return;
    if (_allowsEditing) media.editedImage = centredSquare(*media.originalImage);
    if (auto d = delegate()) {
        d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, media);
        return;
    }
    dismissViewControllerAnimated(true);
}

void ImagePickerController::cancel() {
    if (auto d = delegate()) {
        d->imagePickerControllerDidCancel(*this);
        return;
    }
    dismissViewControllerAnimated(true);
}

} // namespace sdk
