// Pictures from outside are held to a file size and a pixel count: a file is judged by its
// kind, its size and its header before anything is read whole or decoded, and a header that
// declares more pixels than the bound gets no pixels made for it.
#include "support/OutsidePictures.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using ui::Image;

class PictureBoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rizare-pictures-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    static std::vector<uint8_t> png() {
        return Image::fromColor(ui::Color::rgb255(0, 90, 200), {40, 30})->pngData();
    }
    static std::vector<uint8_t> jpeg() {
        return Image::fromColor(ui::Color::rgb255(250, 175, 0), {40, 30})->jpegData(0.9);
    }
    std::string file(const std::string& name) const { return (fs::path(folder) / name).string(); }

    std::string folder;
};

TEST_F(PictureBoundsTest, aHeaderOverTheBoundsGetsNoPixels) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int decodedWidth; // 0: refused
    };
    const Case cases[] = {
        {"a PNG as it is", png(), 40},
        {"a PNG declaring 100000 x 100000", testsupport::declaringSize(png(), 100000, 100000), 0},
        {"a PNG declaring one row wider than a surface", testsupport::declaringSize(png(), 32768, 1), 0},
        {"a PNG declaring one column more than the pixel bound",
         testsupport::declaringSize(png(), 16385, 16384), 0},
        {"a JPEG as it is", jpeg(), 40},
        {"a JPEG declaring 65000 x 65000", testsupport::declaringSize(jpeg(), 65000, 65000), 0},
        {"a JPEG declaring one column more than the pixel bound",
         testsupport::declaringSize(jpeg(), 16385, 16384), 0},
        // Within the bounds a short picture is still decoded, its missing data filled in.
        {"a JPEG declaring a wide strip", testsupport::declaringSize(jpeg(), 32767, 8), 32767},
        {"a progressive JPEG as it is", testsupport::progressiveJpeg(), 16},
        {"a progressive JPEG declaring 2000 x 1500",
         testsupport::declaringSize(testsupport::progressiveJpeg(), 2000, 1500), 2000},
        // Within the pixel bound, but its coefficients would take 768,000,000 bytes besides.
        {"a progressive JPEG declaring 16000 x 16000",
         testsupport::declaringSize(testsupport::progressiveJpeg(), 16000, 16000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        auto image = Image::fromData(c.bytes);
        EXPECT_EQ(image ? image->pixelWidth() : 0, c.decodedWidth);

        const std::string path = file("picture");
        ASSERT_TRUE(testsupport::writeBytes(path, c.bytes));
        const std::optional<std::string> problem = Image::fileProblem(path);
        if (c.decodedWidth) {
            EXPECT_FALSE(problem) << *problem;
        } else {
            ASSERT_TRUE(problem);
            EXPECT_EQ(problem->rfind("it declares ", 0), 0u) << *problem;
            EXPECT_FALSE(Image::fromFile(path));
        }
    }
    const std::string liar = file("liar.png");
    ASSERT_TRUE(testsupport::writeBytes(liar, testsupport::declaringSize(png(), 100000, 100000)));
    EXPECT_EQ(Image::fileProblem(liar),
              "it declares 100000 x 100000 pixels (at most 268435456, at most 32767 a side)");
}

// One decode takes at most the largest picture's pixels, 1 GiB. A JPEG in several scans is
// decoded whole into its coefficients before its rows come out: in 4:2:0 sampling 3 bytes a
// pixel besides the pixels' 4, so its header is judged by both. A JPEG in one scan comes out row
// by row into its pixels, up to the pixel bound.
TEST_F(PictureBoundsTest, aJpegInSeveralScansCountsItsCoefficientsWithItsPixels) {
    struct Case {
        std::vector<uint8_t> picture;
        uint32_t width, height;
        const char* problem; // empty: it may load
    };
    const std::vector<uint8_t> scans = testsupport::progressiveJpeg();
    const Case cases[] = {
        {scans, 12000, 12000, ""},
        {scans, 13000, 13000,
         "it declares 13000 x 13000 pixels in several scans, which take 1183624192 bytes to decode (at "
         "most 1073741824)"},
        {scans, 16000, 16000,
         "it declares 16000 x 16000 pixels in several scans, which take 1792000000 bytes to decode (at "
         "most 1073741824)"},
        {scans, 32767, 8, ""},
        {jpeg(), 16384, 16384, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                     (c.picture == scans ? " in several scans" : " in one scan"));
        const std::string path = file("picture.jpg");
        ASSERT_TRUE(testsupport::writeBytes(path, testsupport::declaringSize(c.picture, c.width, c.height)));
        const std::optional<std::string> problem = Image::fileProblem(path);
        if (*c.problem == '\0')
            EXPECT_FALSE(problem) << *problem;
        else
            EXPECT_EQ(problem, c.problem);
    }
}

TEST_F(PictureBoundsTest, aFileIsJudgedByItsKindSizeAndHeaderBeforeItIsRead) {
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
        const char* problem; // empty: it loads
    };
    const std::string real = file("real.jpg");
    ASSERT_TRUE(testsupport::writeBytes(real, jpeg()));
    const Case cases[] = {
        {"real.jpg", [](const std::string&) { return true; }, ""},
        {"real.png", [](const std::string& p) { return testsupport::writeBytes(p, png()); }, ""},
        {"link.jpg", [&](const std::string& p) { return ::symlink(real.c_str(), p.c_str()) == 0; }, ""},
        // 64 GiB that take no room: read whole, they would fill the memory.
        {"huge.jpg",
         [](const std::string& p) { return testsupport::writeSparse(p, jpeg(), uint64_t{64} << 30); },
         "it is too large (68719476736 bytes, at most 268435456)"},
        {"liar.png",
         [](const std::string& p) {
             return testsupport::writeBytes(p, testsupport::declaringSize(png(), 100000, 100000));
         },
         "it declares 100000 x 100000 pixels"},
        // Opened for reading, a FIFO would wait for a writer, a device would never end.
        {"pipe.jpg", [](const std::string& p) { return testsupport::makeFifo(p); },
         "it is not a regular file"},
        {"zero.jpg", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; },
         "it is not a regular file"},
        {"folder.png", [](const std::string& p) { return fs::create_directory(p); }, "it is a directory"},
        {"notes.jpg",
         [](const std::string& p) {
             return testsupport::writeBytes(p, {'h', 'e', 'l', 'l', 'o'});
         },
         "it is no PNG or JPEG picture"},
        {"missing.png", [](const std::string&) { return true; }, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name);
        ASSERT_TRUE(c.make(path));
        const std::optional<std::string> problem = Image::fileProblem(path);
        const std::shared_ptr<Image> image = Image::fromFile(path);
        if (*c.problem == '\0') {
            EXPECT_FALSE(problem) << *problem;
            ASSERT_TRUE(image);
            EXPECT_EQ(image->pixelWidth(), 40);
        } else {
            ASSERT_TRUE(problem);
            EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
            EXPECT_FALSE(image);
        }
    }
}

} // namespace
