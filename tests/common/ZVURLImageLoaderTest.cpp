#include "common/ZVURLImageLoader.h"
#include "common/ZVHelper.h"

#include "platform/core/TempDataRoot.h"
#include "support/ManualClockFixture.h"
#include "support/ProcessMemory.h"
#include "support/Wait.h"
#include "support/net/FakeHttpServer.h"

#include "core/FileSystem.h"
#include "core/Folders.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using fakehttp::Reply;

std::string pngBytes(const ui::Color& color, int size = 4) {
    auto data =
        ui::Image::fromColor(color, {static_cast<double>(size), static_cast<double>(size)})->pngData();
    return std::string(data.begin(), data.end());
}

Reply png(const std::string& bytes) {
    Reply r = Reply::text(200, bytes, "image/png");
    return r;
}

// Loads on the loader's worker threads, answers on the main run loop of the test thread.
class ZVURLImageLoaderTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        red = pngBytes(ui::Color::redColor());
        blue = pngBytes(ui::Color(0, 0, 1), 8);
        server.route("GET", "/red.png", png(red));
        server.route("GET", "/blue.png", png(blue));
        cache = root.file("Library/Caches/images");
    }

    static ::testing::AssertionResult waitFor(const std::function<bool()>& done,
                                              double bound = testsupport::kWaitBound) {
        return testsupport::waitUntil(done, "the loader's answer", bound);
    }

    struct Result {
        bool called = false;
        int calls = 0;
        std::shared_ptr<ui::Image> image;
    };

    // Starts a load whose answer lands in the returned record.
    std::shared_ptr<Result> load(ZVURLImageLoader& loader, const std::optional<std::string>& url,
                                 std::shared_ptr<ZVURLImageLoaderOperation>* operation = nullptr) {
        auto result = std::make_shared<Result>();
        auto op =
            loader.loadImageWithURLStringCompletionBlock(url, [result](std::shared_ptr<ui::Image> image) {
                EXPECT_TRUE(core::RunLoop::isMainThread());
                result->called = true;
                ++result->calls;
                result->image = std::move(image);
            });
        if (operation) *operation = op;
        EXPECT_FALSE(result->called) << "never inside the load call";
        return result;
    }

    std::shared_ptr<ui::Image> loadAndWait(ZVURLImageLoader& loader, const std::string& url) {
        auto result = load(loader, url);
        EXPECT_TRUE(waitFor([&] { return result->called; }));
        return result->image;
    }

    TempDataRoot root;
    fakehttp::FakeHttpServer server;
    std::string red, blue, cache;
};

TEST_F(ZVURLImageLoaderTest, DownloadsOnceThenServesFromMemoryAndDisk) {
    auto loader = ZVURLImageLoader::createWithRelativeCachePath("images");
    EXPECT_EQ(loader->localImageBasePath(), cache);
    EXPECT_TRUE(loader->diskCacheEnabled());
    EXPECT_TRUE(core::FileSystem::isDirectory(cache));

    const std::string url = server.url("/red.png");
    auto first = loadAndWait(*loader, url);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), 4);
    EXPECT_EQ(server.requestCount(), 1u);

    // The file is the downloaded bytes, named by the digest of the URL.
    const std::string path = cache + "/" + ZVHelper::sha1(url);
    EXPECT_EQ(loader->imagePathFromURL(url), path);
    EXPECT_EQ(core::FileSystem::readFile(path), red);
    EXPECT_TRUE(loader->imageStoredInMemoryOrLocallyAtPath(path));

    EXPECT_EQ(loadAndWait(*loader, url), first) << "the same image, from memory";
    EXPECT_EQ(server.requestCount(), 1u);

    // Another loader on the same folder (a later run) reads the file.
    auto later = ZVURLImageLoader::createWithAbsolutePath(cache);
    auto fromDisk = loadAndWait(*later, url);
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(fromDisk->pixelWidth(), 4);
    EXPECT_EQ(later->imageFromCacheOrDisk(path), fromDisk) << "kept in memory after the disk read";
    EXPECT_EQ(server.requestCount(), 1u);
}

// A link planted in the cache in place of a picture is not read: the load answers no image,
// and what the link points at is left alone.
TEST_F(ZVURLImageLoaderTest, ALinkInTheCacheIsNotRead) {
    auto loader = ZVURLImageLoader::createWithRelativeCachePath("images");
    const std::string url = server.url("/red.png");
    const std::string path = loader->imagePathFromURL(url);
    ASSERT_TRUE(core::FileSystem::writeAtomically(root.file("red.png"), red));
    std::filesystem::create_symlink(root.file("red.png"), path);
    EXPECT_FALSE(loadAndWait(*loader, url));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(core::FileSystem::readFile(root.file("red.png")), red);
}

TEST_F(ZVURLImageLoaderTest, WithoutAFolderImagesStayInMemoryOnly) {
    auto loader = ZVURLImageLoader::createWithAbsolutePath(std::nullopt);
    EXPECT_FALSE(loader->diskCacheEnabled());
    const std::string url = server.url("/red.png");
    EXPECT_EQ(loader->imagePathFromURL(url), ZVHelper::sha1(url));
    auto first = loadAndWait(*loader, url);
    ASSERT_TRUE(first);
    EXPECT_EQ(loadAndWait(*loader, url), first);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_FALSE(loader->imageStoredInMemoryOrLocallyAtPath(loader->imagePathFromURL(url)));
    EXPECT_EQ(loader->imageFromCacheOrDisk(loader->imagePathFromURL(url)), nullptr);

    // A hundred other images push it out of the memory cache: it is downloaded again.
    server.route("GET", "/other.png", png(blue));
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(loadAndWait(*loader, server.url("/other.png?n=" + std::to_string(i))));
    EXPECT_EQ(server.requestCount(), 101u);
    ASSERT_TRUE(loadAndWait(*loader, url));
    EXPECT_EQ(server.requestCount(), 102u);
}

TEST_F(ZVURLImageLoaderTest, ACancelledLoadNeverCallsItsBlock) {
    auto loader = ZVURLImageLoader::createWithAbsolutePath(cache);
    std::shared_ptr<ZVURLImageLoaderOperation> operation;
    auto result = load(*loader, server.url("/red.png"), &operation);
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->url(), server.url("/red.png"));
    operation->cancel();
    ASSERT_TRUE(waitFor([&] { return operation->isFinished(); }));
    EXPECT_FALSE(result->called);

    // Cancelled after the download but before the main-queue step: no call either.
    auto downloaded = load(*loader, server.url("/blue.png"), &operation);
    ASSERT_TRUE(waitFor([&] { return downloaded->called; }));
    auto fromMemory = load(*loader, server.url("/blue.png"), &operation);
    ASSERT_TRUE(
        testsupport::waitWithoutTurning([&] { return operation->isFinished(); }, "the operation to finish"));
    operation->cancel(); // its answer is queued on the main loop, not yet delivered
    loop().runPending();
    EXPECT_FALSE(fromMemory->called);
}

TEST_F(ZVURLImageLoaderTest, InvalidatingDownloadsAgain) {
    auto loader = ZVURLImageLoader::createWithAbsolutePath(cache);
    const std::string url = server.url("/red.png");
    ASSERT_TRUE(loadAndWait(*loader, url));
    const std::string path = loader->imagePathFromURL(url);
    ASSERT_TRUE(core::FileSystem::exists(path));
    loader->invalidateImageWithURLString(url);
    loader->invalidateImageWithURLString(std::nullopt);
    EXPECT_FALSE(core::FileSystem::exists(path));
    EXPECT_FALSE(loader->imageStoredInMemoryOrLocallyAtPath(path));
    ASSERT_TRUE(loadAndWait(*loader, url));
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(ZVURLImageLoaderTest, FailedLoadsAnswerNoImageAndCacheNothing) {
    auto loader = ZVURLImageLoader::createWithAbsolutePath(cache);
    Reply tooLong = png(red);
    tooLong.headers.push_back({"Content-Length", std::to_string(ZVURLImageLoader::kMaximumImageBytes + 1)});
    tooLong.omitContentLength = true;
    server.route("GET", "/error.png", Reply::text(500, red, "image/png")); // an image, but a 500
    server.route("GET", "/notfound.png", Reply::text(404, "missing"));
    server.route("GET", "/text.png", Reply::text(200, "<html>no image</html>", "text/html"));
    server.route("GET", "/toolong.png", tooLong);
    server.route("GET", "/huge.png", png(std::string(ZVURLImageLoader::kMaximumImageBytes + 1, 'x')));
    server.route("GET", "/cut.png", [&](const fakehttp::RecordedRequest&) {
        Reply r = png(red);
        r.cutAfterBodyBytes = red.size() / 2;
        return r;
    });
    for (const char* name :
         {"/error.png", "/notfound.png", "/text.png", "/toolong.png", "/huge.png", "/cut.png"}) {
        const std::string url = server.url(name);
        EXPECT_EQ(loadAndWait(*loader, url), nullptr) << name;
        EXPECT_FALSE(core::FileSystem::exists(loader->imagePathFromURL(url))) << name;
        EXPECT_FALSE(loader->imageStoredInMemoryOrLocallyAtPath(loader->imagePathFromURL(url))) << name;
    }
}

TEST_F(ZVURLImageLoaderTest, NoURLOrOneThatIsNotHttpAnswersNoImageLater) {
    auto loader = ZVURLImageLoader::createWithAbsolutePath(cache);
    core::FileSystem::writeAtomically(root.file("secret.png"), red);
    for (const std::optional<std::string>& url :
         {std::optional<std::string>(), std::optional<std::string>("not a url"),
          std::optional<std::string>("file://" + root.file("secret.png")),
          std::optional<std::string>("ftp://host/x.png"), std::optional<std::string>("http://"),
          std::optional<std::string>("http:///red.png")}) {
        std::shared_ptr<ZVURLImageLoaderOperation> operation;
        auto result = load(*loader, url, &operation);
        EXPECT_EQ(operation, nullptr);
        loop().runPending();
        EXPECT_TRUE(result->called) << url.value_or("none");
        EXPECT_EQ(result->image, nullptr);
    }
    auto viaURL = std::make_shared<Result>();
    EXPECT_EQ(
        loader->loadImageWithURLCompletionBlock(std::nullopt, [viaURL](auto) { viaURL->called = true; }),
        nullptr);
    loop().runPending();
    EXPECT_TRUE(viaURL->called);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ZVURLImageLoaderTest, TwoLoadsOfOneURLFetchItOnceWithTheDiskCache) {
    auto loader = ZVURLImageLoader::createWithAbsolutePath(cache);
    Reply slow = png(red);
    slow.delayBeforeHead = 0.05; // the second request waits on the network queue meanwhile
    server.route("GET", "/slow.png", slow);
    const std::string url = server.url("/slow.png");
    auto first = load(*loader, url);
    auto second = load(*loader, url);
    ASSERT_TRUE(waitFor([&] { return first->called && second->called; }));
    ASSERT_TRUE(first->image);
    ASSERT_TRUE(second->image);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(first->calls + second->calls, 2);
}

// Pictures far larger than any screen shows, many of them, from a service and then from the disk
// cache: whatever they declare, the loaders hold them at most at the size they are shown at, and
// the process's peak stays within what all pictures kept and decoded may take. Measured in a
// process of its own (this executable, started again for the one test), whose peak is that of
// the loads alone.
constexpr char kMeasuringChild[] = "RIZARE_TEST_IMAGE_LOADER_MEMORY";

TEST_F(ZVURLImageLoaderTest, ManyLargePicturesStayWithinTheMemoryBound) {
    if (!std::getenv(kMeasuringChild)) {
        int output[2];
        ASSERT_EQ(::pipe(output), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(output[1], 1);
            ::dup2(output[1], 2);
            ::setenv(kMeasuringChild, "1", 1);
            ::execl("/proc/self/exe", "test_common_threads",
                    "--gtest_filter=ZVURLImageLoaderTest.ManyLargePicturesStayWithinTheMemoryBound",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(output[1]);
        std::string said;
        char buffer[4096];
        for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<size_t>(n));
        ::close(output[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
        if (const size_t figure = said.find("Pictures: "); figure != std::string::npos)
            std::cout << said.substr(figure, said.find('\n', figure) - figure) << std::endl;
        return;
    }

    // 4096 x 4096 pixels, 64 MiB each when decoded at their own size: 16 PNGs and 16 JPEGs of
    // one colour, each of a few hundred KiB.
    constexpr int kSide = 4096;
    constexpr int kPictures = 16;
    {
        auto large = ui::Image::fromColor(ui::Color::rgb255(0, 90, 200), {kSide, kSide});
        const std::vector<uint8_t> pngData = large->pngData();
        server.route("GET", "/large.png", png(std::string(pngData.begin(), pngData.end())));
        const std::vector<uint8_t> jpeg = large->jpegData(0.9);
        server.route("GET", "/large.jpg",
                     Reply::text(200, std::string(jpeg.begin(), jpeg.end()), "image/jpeg"));
    }
    const bool measured = !testsupport::kSanitizedBuild && testsupport::resetPeakMemory();
    const long before = testsupport::statusKiB("VmRSS:");

    const int maximumSide = static_cast<int>(ZVURLImageLoader::kLargestDisplaySide * 2);
    auto loadAll = [&](ZVURLImageLoader& loader) {
        std::vector<std::shared_ptr<Result>> results;
        for (int i = 0; i < kPictures; ++i)
            for (const char* name : {"/large.png", "/large.jpg"})
                results.push_back(load(loader, server.url(std::string(name) + "?n=" + std::to_string(i))));
        // Decoding them all is minutes of work for a loaded machine (a second or two for an idle
        // one): the bound only tells a loader that hangs.
        ASSERT_TRUE(waitFor(
            [&] { return std::all_of(results.begin(), results.end(), [](auto& r) { return r->called; }); },
            10 * testsupport::kWaitBound));
        for (const auto& result : results) {
            ASSERT_TRUE(result->image) << "scaled down, not dropped";
            EXPECT_EQ(result->image->pixelWidth(), maximumSide);
            EXPECT_EQ(result->image->pixelHeight(), maximumSide);
            const ui::Color colour = result->image->pixelAt(maximumSide / 2, maximumSide / 2);
            EXPECT_NEAR(colour.blue(), 200 / 255.0, 0.02);
        }
    };
    auto downloading = ZVURLImageLoader::createWithAbsolutePath(cache);
    loadAll(*downloading);
    // Another loader on the same files reads them from the disk, ten at a time.
    auto fromDisk = ZVURLImageLoader::createWithAbsolutePath(cache);
    loadAll(*fromDisk);
    EXPECT_EQ(server.requestCount(), size_t{2 * kPictures});
    // A loader for small cells keeps its pictures at their size.
    auto cells = ZVURLImageLoader::createWithAbsolutePath(std::nullopt);
    cells->setLargestDisplaySide(28);
    auto thumbnail = loadAndWait(*cells, server.url("/large.jpg?cell"));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixelWidth(), 56);

    if (!measured) return;
    const long grownKiB = testsupport::statusKiB("VmHWM:") - before;
    const long boundKiB = static_cast<long>(
        (ZVURLImageLoader::kMemoryCacheByteLimit + ZVURLImageLoader::kDecodingByteLimit) / 1024);
    std::cout << "Pictures: " << 3 * kPictures << " loads of " << kSide << " x " << kSide
              << " pictures grew the peak by " << grownKiB << " KiB (bound " << boundKiB << " KiB)\n";
    // The allowance: the downloads' bytes and the threads' stacks.
    EXPECT_LT(grownKiB, boundKiB + 16 * 1024);
}

} // namespace
