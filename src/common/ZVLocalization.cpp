/*
 * Looks up user-visible texts, asking a strings bundle in the documents folder first and the
 * application package second. The shorter lookups fill in the default table or leave out the
 * sub-bundle, and all end in one full lookup. That lookup reads settings through getters that lock
 * the mutex and return copies, so it holds no lock itself. The mutex is not recursive: code that
 * already holds it must not call those getters.
 */
#include "common/ZVLocalization.h"

#include "common/BundleStrings.h"

#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Folders.h"

#include <cassert>

namespace {

constexpr char kBundleType[] = "bundle";

std::shared_ptr<const core::Bundle> subBundle(const std::shared_ptr<const core::Bundle>& bundle,
                                              const std::string& name) {
    // A null parent gives a null result, so callers can pass on a bundle that failed to open
    // without checking it first.
    if (!bundle) return nullptr;
    auto path = bundle->pathForResource(name, kBundleType);
    return path ? core::Bundle::atPath(*path) : nullptr;
}

} // namespace

std::shared_ptr<ZVLocalization> ZVLocalization::sharedLocalization() {
    static std::mutex mutex;
    static std::shared_ptr<ZVLocalization> shared;
    // The static's own initialization is thread-safe, but the test and assignment below are not;
    // without the lock two threads could each create a service.
    std::lock_guard lock(mutex);
    if (!shared) shared = create();
    return shared;
}

std::shared_ptr<ZVLocalization> ZVLocalization::create() {
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<ZVLocalization>(new ZVLocalization());
}

ZVLocalization::ZVLocalization() {
    std::string documents = core::Folders::documentsDirectory();
    assert(!documents.empty() && "Can't find documents directory in user domain!");
    _localizationBundlePath = core::FileSystem::join(documents, kLocalizationBundleName);
    _bundleExists = core::FileSystem::exists(_localizationBundlePath);
}

std::string ZVLocalization::localizedStringWithKeyComment(const std::string& key,
                                                          const std::string& comment) const {
    return localizedStringWithKeyCommentTable(key, comment, defaultLocalizationTable());
}

std::string
ZVLocalization::localizedStringWithKeyCommentTable(const std::string& key, const std::string& comment,
                                                   const std::optional<std::string>& table) const {
    // Without a sub-bundle the package always answers (at worst with the key).
    return localizedStringWithKeyCommentTableBundle(key, comment, table, std::nullopt).value_or(key);
}

std::optional<std::string> ZVLocalization::localizedStringWithKeyCommentTableBundle(
    const std::string& key, const std::string& /*comment*/, const std::optional<std::string>& table,
    const std::optional<std::string>& bundle) const {
    const std::string tableName = table.value_or("");

    std::shared_ptr<const core::Bundle> downloaded = localizationBundle();
    if (bundle) downloaded = subBundle(downloaded, *bundle);
    if (downloaded) {
        // The marker stands in for a missing text because many keys are the English text: an
        // answer equal to the key could be a real translation. For "Done", an answer of "Done" is
        // returned, while "STR-NOT-FOUND" moves on to the package.
        std::string text = BundleStrings::localizedStringForKeyValueTable(downloaded->bundlePath(), key,
                                                                          kNotFoundMarker, tableName);
        if (text != kNotFoundMarker) return text;
    }

    std::shared_ptr<const core::Bundle> package = core::Bundle::main();
    if (bundle) {
        package = subBundle(package, *bundle);
        // Reached only after the downloaded bundle gave no text, so none here means neither place
        // could answer.
        if (!package) return std::nullopt;
    }
    return BundleStrings::localizedStringForKeyValueTable(package->bundlePath(), key, "", tableName);
}

bool ZVLocalization::localizationBundlePathExists() const {
    return core::FileSystem::exists(localizationBundlePath());
}

std::string ZVLocalization::localizationBundlePath() const {
    std::lock_guard lock(_mutex);
    return _localizationBundlePath;
}

void ZVLocalization::setLocalizationBundlePath(std::string path) {
    std::lock_guard lock(_mutex);
    _localizationBundlePath = std::move(path);
    // Reset under the same lock as the path, so no thread sees the new path with the old bundle.
    // Callers still holding the old bundle keep it alive.
    _localizationBundle.reset();
}

bool ZVLocalization::bundleExists() const {
    std::lock_guard lock(_mutex);
    return _bundleExists;
}

std::shared_ptr<const core::Bundle> ZVLocalization::localizationBundle() const {
    std::lock_guard lock(_mutex);
    // A failed open leaves the pointer null, so the next call tries again.
    if (!_localizationBundle && _bundleExists)
        _localizationBundle = core::Bundle::atPath(_localizationBundlePath);
    return _localizationBundle;
}

std::optional<std::string> ZVLocalization::defaultLocalizationTable() const {
    std::lock_guard lock(_mutex);
    return _defaultLocalizationTable;
}

void ZVLocalization::setDefaultLocalizationTable(std::optional<std::string> table) {
    std::lock_guard lock(_mutex);
    _defaultLocalizationTable = std::move(table);
}

std::string localized(const std::string& key, const std::string& comment) {
    return ZVLocalization::sharedLocalization()->localizedStringWithKeyComment(key, comment);
}
