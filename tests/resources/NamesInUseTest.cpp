// Every image and sound that the code, the layouts and the style sheets ask for by name is in
// the package (its sources or what the build generated).
#include "core/Bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Names in a text: literal arguments of the image look-ups and quoted "<name>.png" or
// "<name>.mp3" texts in code, and those file names anywhere in data files (layouts, style
// sheets). The platform stand-ins name no application resources and are not read.
void collect(const fs::path& file, bool isCode, std::set<std::string>& images,
             std::set<std::string>& sounds) {
    static const std::regex codeImage(R"re((?:Image::named|imageNamed|ImageNamed)\(\s*"([^"%]+)")re");
    static const std::regex anyFile(R"re(([A-Za-z0-9_\-@]+)\.(png|mp3))re");
    static const std::regex quotedFile(R"re("([A-Za-z0-9_\-@]+)\.(png|mp3)")re");
    const std::string text = readFile(file);
    if (isCode) {
        for (std::sregex_iterator it(text.begin(), text.end(), codeImage), end; it != end; ++it)
            images.insert((*it)[1].str());
    }
    const std::regex& files = isCode ? quotedFile : anyFile;
    for (std::sregex_iterator it(text.begin(), text.end(), files), end; it != end; ++it) {
        std::string name = (*it)[1].str();
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "@2x") == 0) name.resize(name.size() - 3);
        ((*it)[2].str() == "png" ? images : sounds).insert(name);
    }
}

bool resolves(const core::Bundle& bundle, const std::string& name, const char* type) {
    return bundle.pathForResource(name, type).has_value();
}

} // namespace

TEST(NamesInUse, EveryNamedImageAndSoundIsPackaged) {
    const fs::path source = std::getenv("RIZARE_SOURCE_DIR");
    std::set<std::string> images, sounds;
    for (const char* dir : {"src", "resources/layouts", "resources/styles"}) {
        if (!fs::exists(source / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(source / dir)) {
            if (!entry.is_regular_file()) continue;
            if (entry.path().string().find("/src/platform/") != std::string::npos) continue;
            const auto ext = entry.path().extension().string();
            const bool code = ext == ".cpp" || ext == ".h";
            if (code || ext == ".layout" || ext == ".yaml") collect(entry.path(), code, images, sounds);
        }
    }
    auto bundle = core::Bundle::main();
    for (const auto& name : images)
        EXPECT_TRUE(resolves(*bundle, name, "png")) << "image not in the package: " << name;
    for (const auto& name : sounds)
        EXPECT_TRUE(resolves(*bundle, name, "mp3")) << "sound not in the package: " << name;
}
