#pragma once
#include "core/Value.h"
#include "frameworks/stylesheet/ZVStyleSheetEnumLoader.h"
#include "ui/Variant.h"

#include <map>
#include <memory>
#include <string>

namespace ui {
class Object;
}
class ZVStyleSheetArgumentProcessor;

// Visual parameters of screens kept in YAML files: variables ("$name") and named styles, each
// a set of properties (key paths or methods of the styled element) with argument texts.
// Screens style themselves and their views through the process-wide style sheet:
//
//   ZVStyleSheet::globalStyleSheet()->styleElementWithStyles(*view, "ZVMeViewController");
//
// Main thread only.
class ZVStyleSheet : public std::enable_shared_from_this<ZVStyleSheet> {
public:
    // An empty style sheet (no file, no enumerations, no argument processor): styling with it
    // does nothing.
    ZVStyleSheet();
    // Loads the file and its imports.
    explicit ZVStyleSheet(const std::string& path);
    virtual ~ZVStyleSheet();
    ZVStyleSheet(const ZVStyleSheet&) = delete;
    ZVStyleSheet& operator=(const ZVStyleSheet&) = delete;

    static std::shared_ptr<ZVStyleSheet> styleSheetWithContentsOfFile(const std::string& path);

    // The process-wide style sheet: an empty default one until one is set.
    static std::shared_ptr<ZVStyleSheet> globalStyleSheet();
    static void setGlobalStyleSheet(std::shared_ptr<ZVStyleSheet> styleSheet);
    static void setCurrentLogLevel(int32_t level);

    // Loading: replaces every variable and style.
    void reload();
    void loadContentsOfFile(const std::string& pathOrName);

    // Styling: blank-separated style names applied in order (a later one wins).
    void styleElementWithStyles(ui::Object& element, const std::string& styles);
    void styleElementWithSingleStyle(ui::Object& element, const std::string& styleName);
    // A rectangle from four numbers set at the key path ("frame" or "<path>.frame").
    bool setFrameWithArgumentsOnElementWithPropertyName(const core::Value& arguments, ui::Object& element,
                                                        const std::string& propertyName);

    // The style's property mapping (a dictionary value), or null. A style written as a
    // non-empty text is dropped at its first lookup.
    core::Value getStyleObject(const std::string& styleName);
    // A variable converted like an argument (cached until the next load); none when missing.
    ui::Variant objectForVariableName(const std::string& name);

    const std::string& configurationFilename() const { return _configurationFilename; }
    const core::Dictionary& variablesDict() const { return *_variablesDict; }
    const std::map<std::string, ui::Variant>& convertedVariablesDict() const {
        return _convertedVariablesDict;
    }
    const core::Dictionary& stylesDict() const { return _stylesDict; }
    const ZVStyleSheetEnums* enumsDict() const { return _enumsDict.get(); }
    const std::shared_ptr<ZVStyleSheetArgumentProcessor>& argumentProcessor() const {
        return _argumentProcessor;
    }

protected:
    void splitVariablesAndStylesFromDictionary(const core::Dictionary& root);
    void splitVariablesAndStylesFromArray(const core::Array& root);
    // Styles of one file into the loaded ones: new names added, two mappings merged property
    // by property (the new value wins).
    static void mergeDictionaryWithDictionary(core::Dictionary& styles, const core::Dictionary& newStyles);
    // Styles written as sequences of one-entry mappings become mappings.
    void convertStylingItemsFromArrayToDictionary();

private:
    std::string _configurationFilename;
    std::shared_ptr<core::Dictionary> _variablesDict;
    std::map<std::string, ui::Variant> _convertedVariablesDict;
    core::Dictionary _stylesDict;
    std::shared_ptr<ZVStyleSheetEnums> _enumsDict;
    std::shared_ptr<ZVStyleSheetArgumentProcessor> _argumentProcessor;
};
