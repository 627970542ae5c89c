/*
 * Loads style sheets from YAML and applies their styles to objects. A load collects variables and
 * styles from the imported files in order, merges them, turns sequence styles into mappings, and
 * then builds the argument processor over the enumerations and variables. Styling looks each name
 * up in _stylesDict and sends every property to the frame setter, a method call or a key path.
 * Without an argument processor, as in a sheet made without a file, styling and variable lookups
 * do nothing. Problems with single properties are logged and the remaining ones are still applied.
 */
#include "frameworks/stylesheet/ZVStyleSheet.h"

#include "core/Clock.h"
#include "frameworks/stylesheet/StringZVStyleSheetAdditions.h"
#include "frameworks/stylesheet/ZVDefaultStyleSheet.h"
#include "frameworks/stylesheet/ZVStyleSheetArgumentProcessor.h"
#include "frameworks/stylesheet/ZVStyleSheetImportReader.h"
#include "frameworks/stylesheet/ZVStyleSheetLoader.h"
#include "frameworks/stylesheet/ZVStyleSheetLogger.h"
#include "frameworks/stylesheet/ZVStyleSheetTools.h"
#include "ui/KeyValue.h"
#include "ui/Object.h"

#include <mutex>

namespace {

// The one place that holds the global sheet; being a function-local static, it is constructed at
// first use, whatever the order of static initialization.
std::shared_ptr<ZVStyleSheet>& globalSlot() {
    static std::shared_ptr<ZVStyleSheet> slot;
    return slot;
}

// A style written as a sequence of one-entry mappings, as one mapping; the later element wins.
core::Dictionary mappingOfItems(const core::Array& items) {
    core::Dictionary result;
    for (const core::Value& item : items) {
        const core::Dictionary* entry = item.asDictionary();
        // Elements that are not mappings are skipped, and only the first entry of each mapping is
        // taken.
        if (!entry || entry->empty()) continue;
        result[entry->begin()->first] = entry->begin()->second;
    }
    return result;
}

// The properties of a style definition that is a mapping or a sequence of one-entry mappings.
const core::Dictionary* propertiesOf(const core::Value& definition, core::Dictionary& storage) {
    if (auto* d = definition.asDictionary()) return d;
    if (auto* a = definition.asArray()) {
        storage = mappingOfItems(*a);
        return &storage;
    }
    return nullptr;
}

} // namespace

ZVStyleSheet::ZVStyleSheet()
    : _variablesDict(std::make_shared<core::Dictionary>()) {
    // Each construction, through the path constructor too, sets the default logger's level to 1,
    // so a different level has to be set after the sheet is made.
    ZVStyleSheetLogger::defaultLogger().setCurrentLogLevel(1);
}

ZVStyleSheet::ZVStyleSheet(const std::string& path)
    : ZVStyleSheet() {
    _configurationFilename = path;
    // The enumerations must be in place before reload(), which hands them to the new argument
    // processor.
    _enumsDict = std::make_shared<ZVStyleSheetEnums>(ZVStyleSheetEnumLoader::loadSupportedEnums());
    reload();
}

ZVStyleSheet::~ZVStyleSheet() = default;

std::shared_ptr<ZVStyleSheet> ZVStyleSheet::styleSheetWithContentsOfFile(const std::string& path) {
    return std::make_shared<ZVStyleSheet>(path);
}

std::shared_ptr<ZVStyleSheet> ZVStyleSheet::globalStyleSheet() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A sheet that was set before the first lookup is kept; the default one only fills an
        // empty slot.
        if (!globalSlot()) globalSlot() = std::make_shared<ZVDefaultStyleSheet>();
    });
    return globalSlot();
}

void ZVStyleSheet::setGlobalStyleSheet(std::shared_ptr<ZVStyleSheet> styleSheet) {
    // Screens style through the global sheet without checking it: none stands for a sheet that
    // styles nothing.
    globalSlot() = styleSheet ? std::move(styleSheet) : std::make_shared<ZVDefaultStyleSheet>();
}

void ZVStyleSheet::setCurrentLogLevel(int32_t level) {
    ZVStyleSheetLogger::defaultLogger().setCurrentLogLevel(level);
}

void ZVStyleSheet::reload() {
    loadContentsOfFile(_configurationFilename);
}

void ZVStyleSheet::loadContentsOfFile(const std::string& path) {
    double started = core::clock().timeIntervalSince1970();
    // reload() passes this very member as `path`, which makes this a harmless self-assignment.
    _configurationFilename = path;
    // A fresh dictionary instead of clearing the old one, which may still be shared with the
    // previous argument processor.
    _variablesDict = std::make_shared<core::Dictionary>();
    _stylesDict.clear();
    // Converted values belong to the old variables; keeping them would let objectForVariableName
    // return stale results.
    _convertedVariablesDict.clear();

    ZVStyleSheetImportReader reader;
    auto names = reader.parseImports(path);
    // When the imports cannot be read the list is empty, and the sheet ends up with no variables
    // or styles, since the old ones are already gone.
    for (const std::string& name : names.value_or(std::vector<std::string>{})) {
        auto file = ZVStyleSheetTools::getFullFilePath(name);
        if (!file) continue;
        auto documents = ZVStyleSheetLoader::loadYamlFile(*file);
        if (!documents || documents->empty()) continue;
        // Only the first YAML document of a file is used, and a root that is neither a sequence
        // nor a mapping adds nothing.
        const core::Value& root = documents->front();
        if (auto* array = root.asArray())
            splitVariablesAndStylesFromArray(*array);
        else if (auto* dictionary = root.asDictionary())
            splitVariablesAndStylesFromDictionary(*dictionary);
    }
    convertStylingItemsFromArrayToDictionary();
    // Built after all files are in, so that the processor is given the complete set of variables.
    _argumentProcessor = std::make_shared<ZVStyleSheetArgumentProcessor>(_enumsDict, _variablesDict);

    double elapsed = (core::clock().timeIntervalSince1970() - started) * 1000.0;
    ZVStyleSheetLogger::defaultLogger().logLoad(static_cast<int>(_variablesDict->size()),
                                                static_cast<int>(_stylesDict.size()), elapsed);
}

void ZVStyleSheet::splitVariablesAndStylesFromDictionary(const core::Dictionary& root) {
    core::Dictionary styles;
    for (const auto& [key, value] : root) {
        if (!key.empty() && key.front() == '$')
            (*_variablesDict)[key] = value;
        else
            styles[key] = value;
    }
    mergeDictionaryWithDictionary(_stylesDict, styles);
}

// Within one file a repeated style name replaces the earlier definition whole; property by
// property merging happens only against the styles of files loaded before. Variables go straight
// into the shared dictionary, where the last value wins.
void ZVStyleSheet::splitVariablesAndStylesFromArray(const core::Array& root) {
    core::Dictionary styles;
    for (const core::Value& element : root) {
        const core::Dictionary* entries = element.asDictionary();
        if (!entries) continue;
        for (const auto& [key, value] : *entries) {
            if (!key.empty() && key.front() == '$')
                (*_variablesDict)[key] = value;
            else
                styles[key] = value;
        }
    }
    mergeDictionaryWithDictionary(_stylesDict, styles);
}

void ZVStyleSheet::mergeDictionaryWithDictionary(core::Dictionary& styles,
                                                 const core::Dictionary& newStyles) {
    for (const auto& [name, definition] : newStyles) {
        auto it = styles.find(name);
        if (it == styles.end()) {
            styles.emplace(name, definition);
            continue;
        }
        core::Dictionary oldStorage, newStorage;
        const core::Dictionary* oldProperties = propertiesOf(it->second, oldStorage);
        const core::Dictionary* newProperties = propertiesOf(definition, newStorage);
        if (!oldProperties || !newProperties) {
            // A text on either side: the later file's definition stands.
            it->second = definition;
            continue;
        }
        // Merged in a copy, because oldProperties may point into the very value that is replaced
        // below. For example {alpha: 1, color: red} with a later {color: blue} gives {alpha: 1,
        // color: blue}.
        core::Dictionary merged = *oldProperties;
        for (const auto& [key, value] : *newProperties)
            merged[key] = value;
        it->second = core::Value(std::move(merged));
    }
}

void ZVStyleSheet::convertStylingItemsFromArrayToDictionary() {
    // The new mapping is complete before the assignment destroys the array that `items` points to.
    // After this step getStyleObject needs to handle only mappings and texts.
    for (auto& [name, definition] : _stylesDict)
        if (auto* items = definition.asArray()) definition = core::Value(mappingOfItems(*items));
}

core::Value ZVStyleSheet::getStyleObject(const std::string& styleName) {
    auto it = _stylesDict.find(styleName);
    if (it == _stylesDict.end()) return {};
    if (it->second.asDictionary()) return it->second;
    if (const std::string* text = it->second.asString()) {
        // An empty text is a style that exists but has no properties, unlike a missing one.
        if (text->empty()) return core::Value(core::Dictionary{});
        _stylesDict.erase(it);
    }
    return {};
}

ui::Variant ZVStyleSheet::objectForVariableName(const std::string& name) {
    if (auto it = _convertedVariablesDict.find(name); it != _convertedVariablesDict.end()) return it->second;
    if (!_argumentProcessor) return {};
    auto raw = _variablesDict->find(name);
    // Only variables written as text can be converted; a sequence or mapping gives none.
    if (raw == _variablesDict->end() || !raw->second.asString()) return {};
    ui::Variant value = _argumentProcessor->convertArgumentToObject(*raw->second.asString());
    // A failed conversion is not cached, so it is tried again at the next lookup.
    if (!value.isNone()) _convertedVariablesDict[name] = value;
    return value;
}

void ZVStyleSheet::styleElementWithStyles(ui::Object& element, const std::string& styles) {
    size_t b = 0, e = styles.size();
    while (b < e && (styles[b] == ' ' || styles[b] == '\t'))
        ++b;
    while (e > b && (styles[e - 1] == ' ' || styles[e - 1] == '\t'))
        --e;
    std::string list = styles.substr(b, e - b);
    size_t start = 0;
    // Runs of spaces produce empty pieces, which are skipped: "a  b" styles with "a" at 0 and "b"
    // at 3. The <= lets the last round step past the end, and an empty list passes once without
    // styling.
    while (start <= list.size()) {
        size_t blank = list.find(' ', start);
        if (blank == std::string::npos) blank = list.size();
        if (blank > start) styleElementWithSingleStyle(element, list.substr(start, blank - start));
        start = blank + 1;
    }
}

void ZVStyleSheet::styleElementWithSingleStyle(ui::Object& element, const std::string& styleName) {
    if (!_argumentProcessor) return;
    // A copy: the properties stay alive even if a setter restyles or reloads.
    core::Value style = getStyleObject(styleName);
    const core::Dictionary* properties = style.asDictionary();
    if (!properties) return;
    auto& logger = ZVStyleSheetLogger::defaultLogger();
    // Holding the pointer keeps this processor alive through the loop even if a setter reloads the
    // sheet and replaces the member.
    auto processor = _argumentProcessor;
    for (const auto& [key, value] : *properties) {
        // Frames come first because their four numbers are read here and not by the processor.
        // "titleLabel.frame" matches, "keyframe" does not.
        if (key == "frame" || key.ends_with(".frame")) {
            setFrameWithArgumentsOnElementWithPropertyName(value, element, key);
        } else if (processor->isSelectorWithMultipleArguments(key)) {
            processor->invokeSelectorNameWithArgumentsOnElement(key, value, element);
        } else if (auto r = processor->setKeyPathWithArgumentOnElement(key, value, element); !r) {
            // The key path did not take the value, so a one-argument method of that name is tried:
            // key "title" becomes selector "title:". If there is none, the key path's own result
            // decides whether this is logged as an ignored key or as a refusal.
            std::string selector = key + ":";
            if (ui::Invocation::forSelector(element, selector).isValid()) {
                processor->invokeSelectorNameWithArgumentOnElement(key, value, element);
            } else if (r.status == ui::KeyValueResult::Status::UnknownKey) {
                logger.logIgnored(styleName + ": " + r.message);
            } else {
                logger.logRefusal(styleName + ": " + r.message);
            }
        }
    }
}

// Nothing is set unless the argument is a sequence of exactly four texts; false is returned after
// the reason is logged.
bool ZVStyleSheet::setFrameWithArgumentsOnElementWithPropertyName(const core::Value& arguments,
                                                                  ui::Object& element,
                                                                  const std::string& propertyName) {
    auto& logger = ZVStyleSheetLogger::defaultLogger();
    const core::Array* items = arguments.asArray();
    if (!items || items->size() != 4) {
        logger.logRefusal(element.className() + "." + propertyName + " takes four numbers");
        return false;
    }
    double n[4];
    for (size_t i = 0; i < 4; ++i) {
        const std::string* text = (*items)[i].asString();
        if (!text) {
            logger.logRefusal(element.className() + "." + propertyName + " takes four numbers");
            return false;
        }
        // Trailing units are ignored, so "10pt" counts as 10, and a text without a leading number
        // counts as 0.
        n[i] = StringZVStyleSheetAdditions::leadingDoubleValue(*text);
    }
    auto r = ui::setValueForKeyPath(element, propertyName, ui::Variant(ui::Rect(n[0], n[1], n[2], n[3])));
    if (!r) {
        if (r.status == ui::KeyValueResult::Status::UnknownKey)
            logger.logIgnored(r.message);
        else
            logger.logRefusal(r.message);
        return false;
    }
    return true;
}
