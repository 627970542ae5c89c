// Bytes as a style sheet (YAML) in a package folder of its own, loaded as the application
// loads its own, then every style it names applied to a view, a label and a button: the
// argument texts (colours, fonts, frames, numbers, images) go through the converters.
#include "frameworks/stylesheet/ZVStyleSheet.h"
#include "support/FuzzSupport.h"

#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/RunLoop.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Resources.h"
#include "ui/View.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietSetUp();
    core::RunLoop::main(); // styling is for the main thread
    folder = fuzzsupport::scratch() + "/package";
    core::FileSystem::createDirectories(folder);
    core::Bundle::setMainBundlePath(folder);
    ui::Resources::setSearchPaths({folder});
    // A second file that an import may name.
    core::FileSystem::writeAtomically(core::FileSystem::join(folder, "Colors.yaml"),
                                      "variables:\n  red: '#ff0000'\n");
    ZVStyleSheet::setCurrentLogLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string path = core::FileSystem::join(folder, "Fuzzed.yaml");
    if (!core::FileSystem::writeAtomically(path, fuzzsupport::text(bytes, size))) std::abort();
    auto sheet = ZVStyleSheet::styleSheetWithContentsOfFile(path);
    if (!sheet) return 0;
    auto view = ui::View::create();
    auto label = ui::Label::create();
    auto button = ui::Button::create();
    // Names first: a style written as text is dropped at its first lookup.
    std::vector<std::string> names;
    for (const auto& [name, style] : sheet->stylesDict())
        names.push_back(name);
    for (const auto& name : names) {
        sheet->styleElementWithStyles(*view, name);
        sheet->styleElementWithStyles(*label, name);
        sheet->styleElementWithStyles(*button, name);
    }
    std::vector<std::string> variables;
    for (const auto& [name, value] : sheet->variablesDict())
        variables.push_back(name);
    for (const auto& name : variables)
        (void)sheet->objectForVariableName(name);
    return 0;
}
