// Pictures decode straight into the pixels that hold them. Every kind of PNG (grey, palette,
// 16 bits a component, with alpha or a transparent colour, interlaced) gives the same
// premultiplied pixels; and decoding a picture takes about its decoded size (4 bytes a pixel) of
// memory, not a second copy of it.
#include "support/OutsidePictures.h"
#include "support/ProcessMemory.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ui::Image;

constexpr int kSide = 5; // every pass of an interlaced picture has pixels

struct Kind {
    const char* what;
    int colorType; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int depth;
    bool interlaced = false;
    bool transparency = false; // a tRNS chunk
};

struct Pixel {
    std::vector<uint32_t> samples;         // as the PNG holds them
    uint32_t r = 0, g = 0, b = 0, a = 255; // what they mean at 8 bits
};

// Sample values that differ from pixel to pixel; 16 bits come with a low byte that only the
// high one's value counts for.
uint32_t level(int n, int depth) {
    if (depth < 8) return static_cast<uint32_t>(n % (1 << depth));
    const uint32_t v = static_cast<uint32_t>(n * 37 + 11) & 0xff;
    return depth == 16 ? (v << 8) | 0xab : v;
}
uint32_t eightBits(uint32_t sample, int depth) {
    if (depth < 8) return sample * 255 / ((1u << depth) - 1);
    return depth == 16 ? sample >> 8 : sample;
}
uint32_t alphaLevel(int n, int depth) {
    const uint32_t a = n == 0 ? 0 : n == 1 ? 255 : static_cast<uint32_t>(n * 53 + 7) & 0xff;
    return depth == 16 ? (a << 8) | 0xcd : a;
}

int paletteEntries(const Kind& k) {
    return std::min(1 << k.depth, 6);
}
std::vector<uint8_t> palette(const Kind& k) {
    std::vector<uint8_t> plte;
    for (int i = 0; i < paletteEntries(k); ++i)
        plte.insert(plte.end(), {static_cast<uint8_t>(i * 40 + 10), static_cast<uint8_t>(200 - i * 30),
                                 static_cast<uint8_t>(i * 17)});
    return plte;
}
// The first entries' alpha; the rest stay opaque.
const std::vector<uint8_t> kPaletteAlpha = {0, 128, 77};

Pixel pixelOf(const Kind& k, int x, int y) {
    const int n = x + kSide * y;
    Pixel p;
    switch (k.colorType) {
    case 0:
    case 4: {
        p.samples = {level(n, k.depth)};
        p.r = p.g = p.b = eightBits(p.samples[0], k.depth);
        if (k.colorType == 4) {
            p.samples.push_back(alphaLevel(n, k.depth));
            p.a = eightBits(p.samples[1], k.depth);
        } else if (k.transparency && p.samples[0] == level(3, k.depth)) {
            p.a = 0;
        }
        break;
    }
    case 2:
    case 6: {
        p.samples = {level(n, k.depth), level(n + 7, k.depth), level(n + 13, k.depth)};
        p.r = eightBits(p.samples[0], k.depth);
        p.g = eightBits(p.samples[1], k.depth);
        p.b = eightBits(p.samples[2], k.depth);
        if (k.colorType == 6) {
            p.samples.push_back(alphaLevel(n, k.depth));
            p.a = eightBits(p.samples[3], k.depth);
        } else if (k.transparency && p.samples == pixelOf({"", 2, k.depth}, 3, 0).samples) {
            p.a = 0;
        }
        break;
    }
    case 3: {
        const int index = n % paletteEntries(k);
        const std::vector<uint8_t> plte = palette(k);
        p.samples = {static_cast<uint32_t>(index)};
        p.r = plte[index * 3];
        p.g = plte[index * 3 + 1];
        p.b = plte[index * 3 + 2];
        if (k.transparency && index < static_cast<int>(kPaletteAlpha.size())) p.a = kPaletteAlpha[index];
        break;
    }
    }
    return p;
}

// The word the picture holds for the pixel: native-endian ARGB, premultiplied, rounded to the
// nearest (a * c + 127.5) / 255.
uint32_t premultipliedWord(const Pixel& p) {
    if (p.a == 0) return 0;
    auto mul = [&](uint32_t c) {
        if (p.a == 255) return c;
        const uint32_t t = p.a * c + 0x80;
        return (t + (t >> 8)) >> 8;
    };
    return (p.a << 24) | (mul(p.r) << 16) | (mul(p.g) << 8) | mul(p.b);
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    putBigEndian(png, static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    putBigEndian(png, testsupport::detail::pngCrc(png.data() + start, png.size() - start));
}

// The rows of each pass (one pass unless interlaced), each after its filter byte (none), the
// samples packed at the PNG's depth.
std::vector<uint8_t> scanlines(const Kind& k) {
    struct Pass {
        int x0, y0, dx, dy;
    };
    const std::vector<Pass> passes =
        k.interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                     : std::vector<Pass>{{0, 0, 1, 1}};
    std::vector<uint8_t> out;
    for (const Pass& pass : passes) {
        for (int y = pass.y0; y < kSide; y += pass.dy) {
            if (pass.x0 >= kSide) break;
            out.push_back(0);
            uint32_t bits = 0;
            int held = 0;
            for (int x = pass.x0; x < kSide; x += pass.dx) {
                for (uint32_t sample : pixelOf(k, x, y).samples) {
                    bits = (bits << k.depth) | sample;
                    held += k.depth;
                    while (held >= 8) {
                        out.push_back(static_cast<uint8_t>(bits >> (held - 8)));
                        held -= 8;
                    }
                }
            }
            if (held > 0) out.push_back(static_cast<uint8_t>(bits << (8 - held)));
        }
    }
    return out;
}

// The data as a zlib stream of stored blocks.
std::vector<uint8_t> stored(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(data.size() - at, 65535);
        out.push_back(at + n == data.size() ? 1 : 0);
        out.insert(out.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                               static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)});
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(out, (b << 16) | a);
    return out;
}

std::vector<uint8_t> pngOf(const Kind& k) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, kSide);
    putBigEndian(header, kSide);
    header.insert(header.end(), {static_cast<uint8_t>(k.depth), static_cast<uint8_t>(k.colorType), 0, 0,
                                 static_cast<uint8_t>(k.interlaced ? 1 : 0)});
    chunk(png, "IHDR", header);
    if (k.colorType == 3) chunk(png, "PLTE", palette(k));
    if (k.transparency) {
        std::vector<uint8_t> trns;
        if (k.colorType == 3) {
            trns = kPaletteAlpha;
            trns.resize(std::min<size_t>(trns.size(), paletteEntries(k)));
        } else {
            for (uint32_t sample : pixelOf({"", k.colorType, k.depth}, 3, 0).samples)
                trns.insert(trns.end(), {static_cast<uint8_t>(sample >> 8), static_cast<uint8_t>(sample)});
        }
        chunk(png, "tRNS", trns);
    }
    chunk(png, "IDAT", stored(scanlines(k)));
    chunk(png, "IEND", {});
    return png;
}

TEST(PictureDecodingTest, everyKindOfPngGivesItsPremultipliedPixels) {
    const Kind kinds[] = {
        {"grey, 1 bit", 0, 1},
        {"grey, 2 bits", 0, 2},
        {"grey, 4 bits", 0, 4},
        {"grey", 0, 8},
        {"grey, 16 bits", 0, 16},
        {"grey with a transparent value", 0, 8, false, true},
        {"grey, 2 bits, with a transparent value", 0, 2, false, true},
        {"grey, 16 bits, with a transparent value", 0, 16, false, true},
        {"grey and alpha", 4, 8},
        {"grey and alpha, 16 bits", 4, 16},
        {"RGB", 2, 8},
        {"RGB, 16 bits", 2, 16},
        {"RGB with a transparent colour", 2, 8, false, true},
        {"palette, 1 bit", 3, 1},
        {"palette, 2 bits", 3, 2},
        {"palette, 4 bits", 3, 4},
        {"palette", 3, 8},
        {"palette, 2 bits, with alpha", 3, 2, false, true},
        {"palette with alpha", 3, 8, false, true},
        {"RGBA", 6, 8},
        {"RGBA, 16 bits", 6, 16},
        {"grey, 2 bits, interlaced", 0, 2, true},
        {"RGB, interlaced", 2, 8, true},
        {"palette with alpha, interlaced", 3, 8, true, true},
        {"RGBA, interlaced", 6, 8, true},
        {"RGBA, 16 bits, interlaced", 6, 16, true},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        const std::vector<uint8_t> png = pngOf(k);
        const std::shared_ptr<Image> image = Image::fromData(png);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->pixelWidth(), kSide);
        ASSERT_EQ(image->pixelHeight(), kSide);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                uint32_t word;
                std::memcpy(&word, image->data() + y * image->stride() + x * 4, sizeof word);
                EXPECT_EQ(word, premultipliedWord(pixelOf(k, x, y))) << "at " << x << ", " << y;
            }
        }
        // Decoded to fit one pixel, row by row (a pass at a time when interlaced): the mean of
        // all of them.
        const std::shared_ptr<Image> fitted = Image::fromDataFitting(png.data(), png.size(), 1, 1 << 20);
        ASSERT_TRUE(fitted);
        ASSERT_EQ(fitted->pixelWidth(), 1);
        uint32_t fittedWord;
        std::memcpy(&fittedWord, fitted->data(), sizeof fittedWord);
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t sum = 0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    sum += (premultipliedWord(pixelOf(k, x, y)) >> shift) & 0xff;
            EXPECT_EQ((fittedWord >> shift) & 0xff, (sum + kSide * kSide / 2) / (kSide * kSide))
                << "channel at bit " << shift;
        }
        EXPECT_FALSE(Image::fromDataFitting(png.data(), png.size(), 1, 0)) << "more than it may take";
        // Cut anywhere, the same PNG gives no picture.
        for (size_t cut : {size_t{40}, png.size() / 2, png.size() - 13, png.size() - 1}) {
            const std::vector<uint8_t> part(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_FALSE(Image::fromData(part)) << "cut at " << cut;
        }
    }
}

using testsupport::kAddressSanitizer;
using testsupport::statusKiB;

struct Decoded {
    int width = 0;
    long peakGrowthKiB = -1;
};

// The picture in the file decoded in a child process as the photo picker reads one, and how far
// the child's peak resident memory rose above what it held before.
Decoded decodeInChild(const std::string& path) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The peak so far set to what is resident now; a child starts with its parent's pages.
        const int clear = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
        if (clear >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(clear, "5", 1);
            ::close(clear);
        }
        const long before = statusKiB("VmRSS:");
        const std::shared_ptr<Image> image = Image::fromFile(path);
        const Decoded decoded{image ? image->pixelWidth() : 0, statusKiB("VmHWM:") - before};
        const bool sent = ::write(pipeEnds[1], &decoded, sizeof decoded) == sizeof decoded;
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    Decoded decoded;
    if (child < 0 || ::read(pipeEnds[0], &decoded, sizeof decoded) != sizeof decoded) decoded = {};
    ::close(pipeEnds[0]);
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    return decoded;
}

// A picture of 4096 x 4096 decodes to 64 MiB. Before, an opaque PNG came out of its reader in
// one layout and was copied into another: twice that at once.
TEST(PictureDecodingTest, aPictureIsDecodedOnceIntoItsPixels) {
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory and its quarantine of freed blocks make the "
                        "resident size no measure of the decoder; the normal build measures it";
    std::string pattern = (fs::temp_directory_path() / "rizare-decoding-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path folder = pattern;
    constexpr int kPixels = 4096;
    constexpr long kDecodedKiB = long{kPixels} * kPixels * 4 / 1024;
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
    };
    const std::shared_ptr<Image> opaque = Image::fromColor(ui::Color::rgb255(0, 90, 200), {kPixels, kPixels});
    const Case cases[] = {
        {"opaque.png", opaque->pngData()},
        {"translucent.png",
         Image::fromColor(ui::Color::rgb255(0, 90, 200, 0.5), {kPixels, kPixels})->pngData()},
        {"photo.jpg", opaque->jpegData(0.9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (folder / c.file).string();
        ASSERT_TRUE(testsupport::writeBytes(path, c.bytes));
        const Decoded decoded = decodeInChild(path);
        EXPECT_EQ(decoded.width, kPixels);
        ASSERT_GE(decoded.peakGrowthKiB, 0);
        // The pixels, the file's bytes and the decoder's rows and tables; a second copy would
        // double the first term.
        EXPECT_LT(decoded.peakGrowthKiB, kDecodedKiB * 5 / 4 + 8 * 1024)
            << "decoding " << kDecodedKiB << " KiB of pixels took " << decoded.peakGrowthKiB << " KiB";
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
