/*
 * Looks up the social library's texts through a function the application installs, and falls back
 * to the key itself. The function sits in one slot guarded by a mutex, so it can be set and used
 * from different threads.
 */
#include "frameworks/me-area/libs/social/common/ZVSStrings.h"

#include "core/Bundle.h"

#include <mutex>

namespace {
std::mutex& lookupMutex() {
    static std::mutex mutex;
    return mutex;
}
// Created on first use, like the mutex, so neither depends on the order in which static objects
// are built.
ZVSStrings::Lookup& lookupSlot() {
    static ZVSStrings::Lookup lookup;
    return lookup;
}
} // namespace

void ZVSStrings::setLookup(Lookup lookup) {
    std::lock_guard lock(lookupMutex());
    lookupSlot() = std::move(lookup);
}

std::string ZVSStrings::localized(const std::string& key, const std::string& comment) {
    Lookup lookup;
    {
        // Only the copy is made under the lock. The lookup runs after it is released, so it may
        // call back into ZVSStrings without a deadlock.
        std::lock_guard lock(lookupMutex());
        lookup = lookupSlot();
    }
    if (!lookup) return key;
    return lookup(key, comment, kTable, kBundle).value_or(key);
}

std::string ZVSStrings::localizedInMainTable(const std::string& key, const std::string& comment) {
    Lookup lookup;
    {
        std::lock_guard lock(lookupMutex());
        lookup = lookupSlot();
    }
    if (!lookup) return key;
    return lookup(key, comment, std::string(), std::string()).value_or(key);
}

std::string ZVSStrings::applicationDisplayName() {
    auto bundle = core::Bundle::main();
    return bundle ? bundle->infoString("CFBundleDisplayName").value_or(std::string()) : std::string();
}
