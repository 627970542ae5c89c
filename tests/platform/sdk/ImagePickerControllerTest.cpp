// The photo picker's folder comes from outside. Its page over an empty folder names the folder
// as messages show a name from outside: control characters and direction marks in it come out
// as \xNN, so that they can neither break the text nor turn it around. Its grid offers only the
// pictures that load, in small copies; a picture gone after the listing leaves the grid when it
// is chosen, one that has nothing to give now is left out without waiting, and a pick cancelled
// while the picture is read is dropped. Its edited square is at most 2048 pixels a side,
// whatever was taken. A picture chosen while the grid decodes others waits only for the one under
// way, with a spinner over it, and the picker holds one whole picture at a time. Every cell
// shows its picture's colours, whatever the picture's proportions.
#include "sdk/ImagePickerController.h"

#include "platform/core/TempDataRoot.h"
#include "platform/ui/UiTestSupport.h"
#include "support/HeldQueue.h"
#include "support/NothingToGive.h"
#include "support/OutsidePictures.h"
#include "support/ProcessMemory.h"

#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "ui/AutomationDriver.h"
#include "ui/GraphicsContext.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Renderer.h"
#include "ui/Screen.h"
#include "ui/Window.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// What the picker tells its delegate.
struct Recorder : sdk::ImagePickerControllerDelegate {
    std::vector<std::string> calls;
    sdk::PickedMedia media;
    void imagePickerControllerDidFinishPickingMediaWithInfo(sdk::ImagePickerController&,
                                                            const sdk::PickedMedia& picked) override {
        calls.push_back("picked");
        media = picked;
    }
    void imagePickerControllerDidCancel(sdk::ImagePickerController&) override {
        calls.push_back("cancelled");
    }
};

class ImagePickerControllerTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        folder = root.file("Pictures");
        fs::create_directories(folder);
        sdk::ImagePickerController::setPhotoLibraryFolder(folder);
    }
    void TearDown() override {
        driver.reset();
        if (window) window->setHidden(true);
        window.reset();
        sdk::ImagePickerController::setPhotoLibraryFolder({});
        sdk::ImagePickerController::setLoadingQueue(nullptr);
        UiTest::TearDown();
    }

    // A picture of that many points in the folder, last changed `age` seconds ago.
    std::string putPicture(const std::string& name, ui::Size size, int age = 0) {
        const std::string path = folder + "/" + name;
        auto image = ui::Image::fromColor(ui::Color::rgb255(40, 120, 200), size, 1.0);
        EXPECT_TRUE(name.ends_with(".png") ? image->writePNG(path) : image->writeJPEG(path, 0.9));
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
        return path;
    }

    // The picker in a window of its own, its folder listed and its grid drawn.
    std::shared_ptr<sdk::ImagePickerController> showPicker() {
        auto picker = sdk::ImagePickerController::create();
        picker->setDelegate(recorder);
        window = ui::Window::create({0, 0, 320, 480});
        window->setRootViewController(picker);
        window->makeKeyAndVisible();
        driver = std::make_unique<ui::AutomationDriver>(window);
        runFor(1);
        return picker;
    }

    TempDataRoot root;
    std::string folder;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::AutomationDriver> driver;
};

TEST_F(ImagePickerControllerTest, anEmptyFolderIsNamedWithItsControlsWrittenOut) {
    // A line feed, an escape and a right-to-left override in the folder's name.
    sdk::ImagePickerController::setPhotoLibraryFolder(root.path() + "/Bilder\n\x1b[2J\xe2\x80\xaegpj.exe");
    auto picker = sdk::ImagePickerController::create();
    ASSERT_TRUE(picker->photoPaths().empty());
    const std::string text = picker->emptyLibraryLabel()->text();
    const std::string shown = root.path() + "/Bilder\\x0a\\x1b[2J\\xe2\\x80\\xaegpj.exe";
    ASSERT_GE(text.size(), shown.size());
    EXPECT_EQ(text.substr(text.size() - shown.size()), shown) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find("\xe2\x80\xae"), std::string::npos);
}

TEST_F(ImagePickerControllerTest, theGridOffersOnlyPicturesThatLoadInSmallCopies) {
    const std::string older = putPicture("older.jpg", {600, 400}, 60);
    const std::string newer = putPicture("newer.png", {30, 20});
    const auto jpeg = ui::Image::fromColor(ui::Color::redColor(), {8, 8})->jpegData(0.9);
    ASSERT_TRUE(testsupport::writeSparse(folder + "/huge.jpg", jpeg, uint64_t{64} << 30));
    ASSERT_TRUE(
        testsupport::writeBytes(folder + "/liar.jpg", testsupport::declaringSize(jpeg, 65000, 65000)));
    ASSERT_TRUE(testsupport::makeFifo(folder + "/pipe.png"));
    fs::create_symlink("/dev/zero", folder + "/zero.jpg");
    fs::create_directory(folder + "/album.png");
    ASSERT_TRUE(testsupport::writeBytes(folder + "/notes.jpg", {'n', 'o'}));

    // The listing alone: the pictures' copies for the grid wait.
    auto held = std::make_shared<testsupport::HeldQueue>();
    sdk::ImagePickerController::setLoadingQueue(held);
    auto picker = showPicker();
    held->release();
    held->hold();
    runFor(1);
    EXPECT_EQ(picker->photoPaths(), (std::vector<std::string>{newer, older}));
    EXPECT_TRUE(picker->emptyLibraryLabel()->superview()->isHidden());
    auto shown = [&](const char* name) {
        auto view = std::dynamic_pointer_cast<ui::ImageView>(driver->findByAccessibilityLabel(name));
        return view ? view->image() : nullptr;
    };
    ASSERT_TRUE(driver->findByAccessibilityLabel("older.jpg")) << driver->dump();
    EXPECT_FALSE(shown("older.jpg"));

    // A cell shows a picture's centred square: the photo's is copied at the cell's pixels at
    // the screen's scale, the small picture's at its own.
    held->release();
    runFor(1);
    EXPECT_EQ(picker->photoPaths().size(), 2u);
    const double cell = 75 * ui::Screen::scale();
    ASSERT_TRUE(shown("older.jpg")) << driver->dump();
    EXPECT_EQ(shown("older.jpg")->pixelHeight(), cell);
    EXPECT_EQ(shown("older.jpg")->pixelWidth(), cell);
    ASSERT_TRUE(shown("newer.png"));
    EXPECT_EQ(shown("newer.png")->pixelWidth(), 20);
    EXPECT_EQ(shown("newer.png")->pixelHeight(), 20);

    // The photo itself goes to the delegate, with its centred square.
    ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel("older.jpg")));
    runFor(1);
    ASSERT_EQ(recorder->calls, std::vector<std::string>{"picked"});
    EXPECT_EQ(recorder->media.originalImage->pixelWidth(), 600);
    EXPECT_FALSE(recorder->media.editedImage);
}

TEST_F(ImagePickerControllerTest, aPictureGoneSinceTheListingLeavesTheGridWhenChosen) {
    const std::string kept = putPicture("kept.jpg", {40, 40}, 60);
    const std::string gone = putPicture("gone.jpg", {40, 40});
    auto picker = showPicker();
    ASSERT_EQ(picker->photoPaths(), (std::vector<std::string>{gone, kept}));
    // Replaced by a FIFO under the same name.
    fs::remove(gone);
    ASSERT_TRUE(testsupport::makeFifo(gone));
    picker->pickPhotoAtIndex(0);
    runFor(1);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(picker->photoPaths(), std::vector<std::string>{kept});
    EXPECT_FALSE(driver->findByAccessibilityLabel("gone.jpg"));
}

// A picture that stat calls regular but that has nothing to give now (as /proc/kmsg is to root)
// is left out as it is listed, or leaves the grid once reading it finds nothing more; nothing
// waits on it, the listing's threads or the main thread.
TEST_F(ImagePickerControllerTest, aPictureWithNothingToGiveNowIsLeftOutWithoutWaiting) {
    const std::string kept = putPicture("kept.jpg", {40, 40}, 60);
    const std::string still = putPicture("still.jpg", {40, 40});
    const std::optional<std::string> picture = core::FileSystem::readFile(still);
    ASSERT_TRUE(picture);
    struct Case {
        const char* name;
        std::string given;
    } cases[] = {{"nothing at all", ""}, {"the picture, then nothing", *picture}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::NothingToGive file(still, c.given);
        ASSERT_TRUE(file.ready());
        auto picker = showPicker();
        EXPECT_EQ(picker->photoPaths(), std::vector<std::string>{kept});
        EXPECT_FALSE(driver->findByAccessibilityLabel("still.jpg"));
        ASSERT_TRUE(driver->findByAccessibilityLabel("kept.jpg")) << driver->dump();
    }
}

// What the picker asks of such a picture, its header and its whole, says why it is refused, as
// long as it gave: nothing, or part of its header.
TEST_F(ImagePickerControllerTest, aPictureWithNothingToGiveNowIsRefusedWithTheReason) {
    const std::string jpeg = putPicture("still.jpg", {40, 40});
    const std::string png = putPicture("still.png", {40, 40});
    const std::optional<std::string> jpegBytes = core::FileSystem::readFile(jpeg);
    const std::optional<std::string> pngBytes = core::FileSystem::readFile(png);
    ASSERT_TRUE(jpegBytes && jpegBytes->size() > 200 && pngBytes && pngBytes->size() > 40);
    struct Case {
        const char* name;
        std::string path;
        std::string given;
    } cases[] = {
        {"nothing at all", jpeg, ""},
        {"a PNG's first bytes", png, pngBytes->substr(0, 20)},
        // Its signature and its first tables, short of the frame that declares its size.
        {"a JPEG's first tables", jpeg, jpegBytes->substr(0, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            testsupport::NothingToGive file(c.path, c.given);
            ASSERT_TRUE(file.ready());
            const std::optional<std::string> problem = testsupport::readWithin<std::string>(
                [path = c.path] { return ui::Image::fileProblem(path).value_or("none"); },
                "the picture's header to be looked at");
            ASSERT_TRUE(problem);
            EXPECT_EQ(*problem, core::DataFile::kNothingToGiveReason);
        }
        testsupport::NothingToGive file(c.path, c.given);
        ASSERT_TRUE(file.ready());
        const std::optional<bool> read = testsupport::readWithin<bool>(
            [path = c.path] { return ui::Image::fromFile(path) != nullptr; }, "the picture to be read");
        ASSERT_TRUE(read);
        EXPECT_FALSE(*read);
    }
}

TEST_F(ImagePickerControllerTest, aPickCancelledWhileThePictureIsReadIsDropped) {
    putPicture("beach.jpg", {40, 40});
    auto held = std::make_shared<testsupport::HeldQueue>();
    sdk::ImagePickerController::setLoadingQueue(held);
    auto picker = showPicker();
    // Nothing listed yet, and the page does not claim the folder empty.
    EXPECT_TRUE(picker->photoPaths().empty());
    EXPECT_TRUE(picker->emptyLibraryLabel()->superview()->isHidden());
    held->release();
    runFor(1);
    ASSERT_EQ(picker->photoPaths().size(), 1u);

    held->hold();
    picker->setAllowsEditing(true);
    ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel("beach.jpg")));
    runFor(1);
    EXPECT_TRUE(recorder->calls.empty()) << "the picture is still being read";
    ASSERT_TRUE(driver->tap(driver->findByText("Cancel")));
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"cancelled"});
    held->release();
    runFor(1);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"cancelled"});
}

TEST_F(ImagePickerControllerTest, theEditedSquareIsCentredAndAtMost2048PixelsASide) {
    struct Case {
        const char* name;
        ui::Size size;
        double side;
    };
    const Case cases[] = {
        {"wide.jpg", {3000, 2100}, 2048}, {"tall.png", {1200, 1800}, 1200}, {"small.jpg", {300, 200}, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
        // Red across the middle, blue at the ends of the longer side: the square shows the middle.
        auto image = ui::Image::fromColor(ui::Color::blueColor(), c.size, 1.0);
        ui::ImageContext context(c.size, true, 1.0);
        context.context().drawImage(*image, ui::Point{0, 0});
        const double shorter = std::min(c.size.width, c.size.height);
        context.context().setFillColor(ui::Color::redColor());
        context.context().fillRect(
            ui::Rect{(c.size.width - shorter) / 2, (c.size.height - shorter) / 2, shorter, shorter});
        const std::string path = folder + "/" + c.name;
        ASSERT_TRUE(std::string(c.name).ends_with(".png") ? context.image()->writePNG(path)
                                                          : context.image()->writeJPEG(path, 0.95));
        recorder->calls.clear();
        auto picker = showPicker();
        picker->setAllowsEditing(true);
        picker->pickPhotoAtIndex(0);
        runFor(1);
        ASSERT_EQ(recorder->calls, std::vector<std::string>{"picked"});
        EXPECT_EQ(recorder->media.originalImage->pixelWidth(), c.size.width);
        auto edited = recorder->media.editedImage;
        ASSERT_TRUE(edited);
        EXPECT_EQ(edited->pixelWidth(), c.side);
        EXPECT_EQ(edited->pixelHeight(), c.side);
        for (ui::Point at :
             {ui::Point{2, 2}, ui::Point{c.side - 3, c.side - 3}, ui::Point{c.side / 2, c.side / 2}}) {
            const ui::Color pixel = edited->pixelAt(static_cast<int>(at.x), static_cast<int>(at.y));
            EXPECT_GT(pixel.red(), 0.8) << at.x << "," << at.y;
            EXPECT_LT(pixel.blue(), 0.2) << at.x << "," << at.y;
        }
        window->setHidden(true);
    }
}

// A picture chosen while the grid still makes its small copies is decoded next, before the
// copies still waiting, whether its own copy shows yet or not: its cell shows a spinner at once,
// and a cell whose copy is not made yet shows a placeholder. The loading queue is let go one
// piece of work at a time, so the order is the picker's, not the clock's.
TEST_F(ImagePickerControllerTest, aPictureChosenWhileTheGridDecodesIsDecodedNextAndShowsItIsBeingRead) {
    // Newest first: a, b, c, d; d alone of another size, to tell which picture was decoded.
    putPicture("a.png", {40, 40}, 0);
    putPicture("b.png", {40, 40}, 10);
    putPicture("c.png", {40, 40}, 20);
    putPicture("d.png", {48, 32}, 30);
    const ui::Color placeholder = ui::Color::white(0.88);
    struct Case {
        const char* chosen;
        bool copyShown;
    } cases[] = {{"a.png", true}, {"d.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        recorder->calls.clear();
        auto held = std::make_shared<testsupport::HeldQueue>();
        sdk::ImagePickerController::setLoadingQueue(held);
        auto picker = showPicker();
        auto step = [&] {
            held->release();
            held->hold();
            runFor(1);
        };
        step(); // the listing
        ASSERT_EQ(picker->photoPaths().size(), 4u);
        auto imageOf = [&](const char* name) {
            return std::dynamic_pointer_cast<ui::ImageView>(driver->findByAccessibilityLabel(name));
        };
        auto middleOf = [&](const char* name) {
            auto view = driver->findByAccessibilityLabel(name);
            const ui::Rect cell = view->convertRectToView(view->bounds(), window.get());
            return ui::Renderer::renderView(*window, 1.0)
                ->pixelAt(static_cast<int>(cell.x() + 4), static_cast<int>(cell.y() + 4));
        };
        auto choosing = [&](const char* name) {
            auto cell = imageOf(name)->superview();
            for (const auto& view : cell->subviews())
                if (view->accessibilityIdentifier() == "choosingPhoto" && !view->isHidden()) return true;
            return false;
        };
        // One picture at a time: every cell waits for its copy, with a placeholder.
        EXPECT_EQ(held->heldCount(), 1u);
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
            ASSERT_TRUE(imageOf(name)) << driver->dump();
            EXPECT_FALSE(imageOf(name)->image()) << name;
            EXPECT_TRUE(
                ui_test::near(middleOf(name), placeholder.red(), placeholder.green(), placeholder.blue()))
                << name;
        }
        step(); // a's copy
        ASSERT_TRUE(imageOf("a.png")->image());
        EXPECT_FALSE(imageOf("b.png")->image());
        EXPECT_EQ(held->heldCount(), 1u) << "b's copy is on its way";

        // The tap shows at once that the picture is being read: a dark veil and a spinner.
        ASSERT_TRUE(driver->tap(imageOf(c.chosen)));
        runFor(0.1);
        EXPECT_EQ(static_cast<bool>(imageOf(c.chosen)->image()), c.copyShown);
        EXPECT_TRUE(choosing(c.chosen)) << driver->dump();
        EXPECT_LT(middleOf(c.chosen).red(), 0.6);
        EXPECT_EQ(held->heldCount(), 1u);
        EXPECT_TRUE(recorder->calls.empty());

        step(); // b's copy, which was under way; the chosen picture comes next.
        ASSERT_TRUE(imageOf("b.png")->image());
        EXPECT_TRUE(recorder->calls.empty());
        step();
        ASSERT_EQ(recorder->calls, std::vector<std::string>{"picked"});
        EXPECT_EQ(recorder->media.originalImage->pixelWidth(), c.copyShown ? 40 : 48);
        EXPECT_FALSE(imageOf("c.png")->image()) << "the grid's other pictures come after";
        EXPECT_FALSE(choosing(c.chosen));

        // Then the grid goes on.
        held->release();
        runFor(1);
        for (const char* name : {"c.png", "d.png"})
            EXPECT_TRUE(imageOf(name)->image()) << name;
        window->setHidden(true);
        sdk::ImagePickerController::setLoadingQueue(nullptr);
    }
}

// Whatever its proportions, a picture's cell shows its own colours: one pixel high and as long
// as a picture may be, either way, or just past half that, as a photo is.
TEST_F(ImagePickerControllerTest, everyCellShowsItsPicturesColoursWhateverItsProportions) {
    const ui::Color blue = ui::Color::rgb255(40, 120, 200);
    const ui::Size sizes[] = {{32767, 1},   {1, 32767}, {16385, 1}, {32767, 151}, {151, 32767},
                              {32767, 300}, {2, 9000},  {600, 400}, {30, 20},     {1, 1}};
    for (const ui::Size& size : sizes)
        putPicture(std::to_string(static_cast<int>(size.width)) + "x" +
                       std::to_string(static_cast<int>(size.height)) + ".png",
                   size);
    auto picker = showPicker();
    ASSERT_EQ(picker->photoPaths().size(), std::size(sizes));
    for (const double scale : {1.0, 2.0}) {
        const auto shot = ui::Renderer::renderView(*window, scale);
        ASSERT_TRUE(shot);
        for (const ui::Size& size : sizes) {
            const std::string name = std::to_string(static_cast<int>(size.width)) + "x" +
                                     std::to_string(static_cast<int>(size.height)) + ".png";
            SCOPED_TRACE(name + " at scale " + std::to_string(scale));
            auto view = driver->findByAccessibilityLabel(name);
            ASSERT_TRUE(view) << driver->dump();
            const ui::Rect cell = view->convertRectToView(view->bounds(), window.get());
            // Its middle and near its corners.
            for (const ui::Point at :
                 {ui::Point{cell.midX(), cell.midY()}, ui::Point{cell.x() + 3, cell.y() + 3},
                  ui::Point{cell.maxX() - 3, cell.maxY() - 3}}) {
                const ui::Color pixel =
                    shot->pixelAt(static_cast<int>(at.x * scale), static_cast<int>(at.y * scale));
                EXPECT_TRUE(ui_test::near(pixel, blue.red(), blue.green(), blue.blue(), 1, 0.03))
                    << at.x << "," << at.y << ": " << pixel.red() << " " << pixel.green() << " "
                    << pixel.blue();
            }
        }
    }
    // So has the square an editing picker hands back, scaled down or not.
    picker->setAllowsEditing(true);
    for (const char* name : {"32767x300.png", "1x32767.png"}) {
        SCOPED_TRACE(name);
        recorder->calls.clear();
        ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel(name)));
        runFor(1);
        ASSERT_EQ(recorder->calls, std::vector<std::string>{"picked"});
        const auto& edited = recorder->media.editedImage;
        ASSERT_TRUE(edited);
        const ui::Color pixel = edited->pixelAt(edited->pixelWidth() / 2, edited->pixelHeight() / 2);
        EXPECT_TRUE(ui_test::near(pixel, blue.red(), blue.green(), blue.blue(), 1, 0.03));
    }
}

using testsupport::kSanitizedBuild;
using testsupport::resetPeakMemory;
using testsupport::statusKiB;

// Three pictures of 4096 x 4096, 64 MiB each decoded, on the picker's own queues: the grid
// decodes one after another, and the first is chosen as soon as it shows, while the grid
// decodes the next. Before, both were decoded at once: twice the memory.
TEST_F(ImagePickerControllerTest, aPictureChosenWhileTheGridDecodesWaitsForItsTurn) {
    constexpr int kPixels = 4096;
    constexpr long kDecodedKiB = long{kPixels} * kPixels * 4 / 1024;
    const std::vector<uint8_t> png =
        ui::Image::fromColor(ui::Color::rgb255(40, 120, 200), {kPixels, kPixels}, 1.0)->pngData();
    for (const char* name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(testsupport::writeBytes(folder + "/" + name, png));
    const bool measured = !kSanitizedBuild && resetPeakMemory();
    const long before = statusKiB("VmRSS:");

    // As the Me screen takes a photo: its square only.
    struct SquareTaker : sdk::ImagePickerControllerDelegate {
        std::shared_ptr<ui::Image> square;
        void imagePickerControllerDidFinishPickingMediaWithInfo(sdk::ImagePickerController&,
                                                                const sdk::PickedMedia& picked) override {
            square = picked.editedImage;
        }
    };
    auto taker = std::make_shared<SquareTaker>();
    auto picker = sdk::ImagePickerController::create();
    picker->setDelegate(taker);
    picker->setAllowsEditing(true);
    window = ui::Window::create({0, 0, 320, 480});
    window->setRootViewController(picker);
    window->makeKeyAndVisible();
    driver = std::make_unique<ui::AutomationDriver>(window);
    auto shown = [&](const std::string& path) {
        auto view = std::dynamic_pointer_cast<ui::ImageView>(
            driver->findByAccessibilityLabel(fs::path(path).filename().string()));
        return view && view->image();
    };
    size_t first = 0;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const auto& paths = picker->photoPaths();
            for (first = 0; first < paths.size(); ++first)
                if (shown(paths[first])) return true;
            return false;
        },
        "a picture's small copy"));
    picker->pickPhotoAtIndex(first);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return taker->square &&
                   std::all_of(picker->photoPaths().begin(), picker->photoPaths().end(), shown);
        },
        "the chosen picture and every small copy"));
    EXPECT_EQ(taker->square->pixelWidth(), 2048);
    const long peakGrowthKiB = statusKiB("VmHWM:") - before;
    if (!measured)
        GTEST_SKIP() << (kSanitizedBuild ? "a sanitizer's shadow memory makes the resident size no measure"
                                         : "the kernel does not let the peak resident size be reset");
    // One picture, its file, and its square of 2048 x 2048 (16 MiB, drawn into a context and
    // taken from it); a second picture at once would add 64 MiB.
    EXPECT_LT(peakGrowthKiB, kDecodedKiB * 5 / 4 + 32 * 1024 + 8 * 1024)
        << "decoding pictures of " << kDecodedKiB << " KiB took " << peakGrowthKiB << " KiB";
}

} // namespace
