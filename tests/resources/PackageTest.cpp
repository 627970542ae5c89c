// The generated application package: every image of the art manifest rendered at 1x and 2x in
// its declared size, every sound present as MP3, and the font faces installed.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One picture the build should produce. Width and height are the 1x size, so the @2x file must
// measure twice both. The source path is relative to RIZARE_ART_SOURCES, and params maps each KEY
// to the text that replaces @KEY@ in that source.
struct Image {
    std::string name;
    int width = 0;
    int height = 0;
    std::string source;
    std::map<std::string, std::string> params;
};

// A file that cannot be opened gives an empty string, not an error, so callers check for emptiness
// or size to report a missing file.
std::string packageFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Leading blanks are cut, so the first field of each returned line starts at position 0. The sound
// test relies on this when it takes the name up to the first blank.
std::vector<std::string> manifestLines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        lines.push_back(line.substr(first));
    }
    return lines;
}

// The manifest as the build reads it: series (N=first-last) expanded into one image each.
std::vector<Image> artManifest() {
    std::vector<Image> images;
    for (const auto& line : manifestLines(RIZARE_ART_MANIFEST)) {
        std::istringstream fields(line);
        Image image;
        // A size that is not a number stops the stream here: width or height stays 0, no parameter
        // is read, and the manifest test reports the zero.
        fields >> image.name >> image.width >> image.height >> image.source;
        std::vector<int> numbers;
        for (std::string param; fields >> param;) {
            auto eq = param.find('=');
            if (eq == std::string::npos) {
                // Recorded without ending the test, so the remaining parameters and lines are
                // still read.
                ADD_FAILURE() << "bad parameter " << param << " in: " << line;
                continue;
            }
            // Split at the first '=', so a value may itself contain '=', but not a blank, since
            // fields are separated by blanks.
            std::string key = param.substr(0, eq), value = param.substr(eq + 1);
            if (key == "N") {
                // With last at -1, a value such as "3" or "3-" yields no numbers. The entry is
                // then kept once with its "%d" unexpanded, which the manifest test catches by
                // looking for '%'.
                int first = 0, last = -1;
                char dash = 0;
                std::istringstream(value) >> first >> dash >> last;
                for (int n = first; n <= last; ++n)
                    numbers.push_back(n);
            } else {
                image.params[key] = value;
            }
        }
        if (numbers.empty()) {
            images.push_back(image);
            continue;
        }
        for (int n : numbers) {
            // Work on a copy, because the next number needs the "%d" still in place. A name
            // "star%d" with N=1-3 gives star1, star2 and star3, each with its own N for the
            // source's @N@. A series name must contain "%d": replace throws std::out_of_range
            // without it.
            Image one = image;
            one.name.replace(one.name.find("%d"), 2, std::to_string(n));
            one.params["N"] = std::to_string(n);
            images.push_back(one);
        }
    }
    return images;
}

fs::path packageDir() {
    return fs::path(RIZARE_PACKAGE_DIR);
}

// Width and height from a PNG's header chunk, or nothing when the file is not a PNG.
std::optional<std::pair<int, int>> pngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then width at 16 and height at 20. A shorter file counts as no PNG.
    std::array<unsigned char, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(signature, signature + 8, head.begin())) return std::nullopt;
    if (std::string(head.begin() + 12, head.begin() + 16) != "IHDR") return std::nullopt;
    auto be32 = [&](int at) {
        // PNG numbers are big-endian: bytes 00 00 02 80 give 2 * 256 + 128 = 640. Widening to
        // uint32_t first keeps a top byte of 0x80 or more from overflowing a signed int in the
        // shift.
        return int(uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 |
                   uint32_t(head[at + 3]));
    };
    return std::make_pair(be32(16), be32(20));
}

std::string substitute(std::string text, const std::map<std::string, std::string>& params) {
    for (const auto& [key, value] : params) {
        const std::string mark = "@" + key + "@";
        // The search resumes after the inserted value, so a value that contains its own mark
        // cannot loop forever.
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

TEST(Package, ManifestNamesAreUniqueAndTemplatesFullyFilled) {
    auto images = artManifest();
    ASSERT_FALSE(images.empty());
    // Filled with expanded names, so a series member that collides with a separately listed image
    // is found too.
    std::set<std::string> seen;
    const std::regex placeholder("@([A-Z0-9_]+)@");
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        EXPECT_TRUE(seen.insert(image.name).second) << "listed twice";
        EXPECT_EQ(image.name.find('%'), std::string::npos) << "series without N=first-last";
        EXPECT_GT(image.width, 0);
        EXPECT_GT(image.height, 0);
        // An unfilled placeholder renders as an empty value: a missing colour or a shown layer.
        const std::string source = packageFile(fs::path(RIZARE_ART_SOURCES) / image.source);
        ASSERT_FALSE(source.empty()) << image.source;
        // The iterator refers into source, which therefore has to be a named string that outlives
        // the loop.
        for (std::sregex_iterator it(source.begin(), source.end(), placeholder), end; it != end; ++it)
            EXPECT_TRUE(image.params.count((*it)[1])) << image.source << " needs " << (*it)[0];
    }
}

TEST(Package, SourceShapeMatchesManifestSize) {
    // rsvg-convert is given both width and height, so a source of another shape would be
    // silently stretched.
    const std::regex viewBox(R"re(viewBox="\s*[-0-9.]+\s+[-0-9.]+\s+([0-9.]+)\s+([0-9.]+)\s*")re");
    for (const auto& image : artManifest()) {
        SCOPED_TRACE(image.name);
        const std::string source =
            substitute(packageFile(fs::path(RIZARE_ART_SOURCES) / image.source), image.params);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(source, m, viewBox)) << image.source << " has no viewBox";
        const double sourceAspect = std::stod(m[1]) / std::stod(m[2]);
        const double aspect = double(image.width) / image.height;
        // The ratio of the two aspects allows 1% either way. For a 100 by 50 image, a viewBox of
        // 320 by 160 gives 1.0 and passes, while 320 by 164 gives about 0.976 and fails.
        EXPECT_NEAR(sourceAspect / aspect, 1.0, 0.01) << image.source;
    }
}

TEST(Package, EveryImageIsRenderedAt1xAnd2x) {
    for (const auto& image : artManifest()) {
        SCOPED_TRACE(image.name);
        auto one = pngSize(packageDir() / (image.name + ".png"));
        auto two = pngSize(packageDir() / (image.name + "@2x.png"));
        // Must end the test when empty, since the comparisons below dereference both sizes.
        ASSERT_TRUE(one) << "missing or not a PNG at 1x";
        ASSERT_TRUE(two) << "missing or not a PNG at 2x";
        EXPECT_EQ(*one, std::make_pair(image.width, image.height));
        EXPECT_EQ(*two, std::make_pair(2 * image.width, 2 * image.height));
    }
}

TEST(Package, TallPhoneVariantsSitBesideTheirImage) {
    const std::string suffix = "-568h";
    // Indexed by name first, so a variant finds its base wherever the two stand in the manifest.
    std::map<std::string, Image> byName;
    for (const auto& image : artManifest())
        byName[image.name] = image;
    int variants = 0;
    for (const auto& [name, image] : byName) {
        // The length check comes first so that the subtraction cannot wrap. "bg-568h" has 7
        // characters, the suffix 5, which leaves "bg" as the base to look up.
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        ++variants;
        SCOPED_TRACE(name);
        auto base = byName.find(name.substr(0, name.size() - suffix.size()));
        ASSERT_NE(base, byName.end()) << "a tall variant of nothing";
        EXPECT_EQ(image.width, base->second.width);
        EXPECT_EQ(image.height - base->second.height, 88) << "tall phones are 88 points taller";
    }
    // Without this the test would pass with nothing checked if no name carried the suffix.
    EXPECT_GT(variants, 0);
}

TEST(Package, EverySoundIsAShortMp3) {
    auto lines = manifestLines(RIZARE_SOUND_MANIFEST);
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        const std::string name = line.substr(0, line.find_first_of(" \t"));
        SCOPED_TRACE(name);
        const std::string data = packageFile(packageDir() / (name + ".mp3"));
        // Also guards the reads of data[0] and data[1] below.
        ASSERT_GE(data.size(), 4u) << "missing";
        // An MPEG audio frame header: 11 sync bits, then layer III (no ID3 tag is written).
        const auto b0 = static_cast<unsigned char>(data[0]), b1 = static_cast<unsigned char>(data[1]);
        EXPECT_EQ(b0, 0xFF);
        // The top three bits complete the sync pattern, and the mask 0x06 picks the layer bits,
        // where 01 means layer III. A second byte of 0xFB passes both: 0xFB & 0xE0 is 0xE0 and
        // 0xFB & 0x06 is 0x02.
        EXPECT_EQ(b1 & 0xE0, 0xE0);
        EXPECT_EQ(b1 & 0x06, 0x02) << "not layer III";
        EXPECT_LT(data.size(), 64u * 1024) << "effects are meant to be short";
    }
}

// The faces that stand for the application's font names: a condensed display face for
// "ChaletComprime-CologneSixty" and a Helvetica/Arial-metric sans for "Helvetica Neue" and "Arial".
TEST(Package, FontFacesAreInstalled) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ASSERT_NE(config, nullptr);
    for (const char* family : {"Bebas Neue", "Liberation Sans"}) {
        SCOPED_TRACE(family);
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        // Fontconfig expects both substitutions on a pattern before it is matched.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* found = nullptr;
        ASSERT_NE(match, nullptr);
        ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &found), FcResultMatch);
        // A match alone proves little, because fontconfig falls back to the nearest font it has;
        // only the family name shows that the wanted face is installed. The string belongs to
        // match, so it is compared before that is destroyed.
        EXPECT_STREQ(reinterpret_cast<const char*>(found), family) << "install the fonts of deps/art.txt";
        FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
}

} // namespace
