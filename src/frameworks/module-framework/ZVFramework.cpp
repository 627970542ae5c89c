/*
 * Creates the framework's modules from a list of class descriptions and keeps the objects they
 * share with the application. Initialization stores the storage, then activates, fetches and
 * equips one module after another, and only then keeps settings and delegate and announces power
 * saving. Which set-up calls a module receives is decided at run time by the interfaces it derives
 * from. The fields have no lock of their own, so setters must not race with readers on other
 * threads.
 */
#include "ZVFramework.h"

#include "ZVFrameworkSettings.h"
#include "core/NotificationCenter.h"
#include "core/Once.h"

#include <mutex>

// Check and creation happen under one class lock, so of two simultaneous callers one gets the
// framework and the other nullptr.
std::shared_ptr<ZVFramework> ZVFramework::alloc() {
    std::lock_guard lock(core::classLock<ZVFramework>());
    if (core::SharedInstance<ZVFramework>::current()) return nullptr;
    return core::SharedInstance<ZVFramework>::get(
        [] { return std::shared_ptr<ZVFramework>(new ZVFramework()); });
}

std::shared_ptr<ZVFramework> ZVFramework::sharedZVFramework() {
    // Registered before init runs, so a call from inside the creation finds it.
    return core::SharedInstance<ZVFramework>::get(
        [] { return std::shared_ptr<ZVFramework>(new ZVFramework()); },
        [](ZVFramework& framework) { framework.init(); });
}

void ZVFramework::init() {
    _vfbVoicesDownloadURLExtension = "";
}

void ZVFramework::initializeFrameworkWithDelegateSettingsStorageForModuleClasses(
    std::shared_ptr<ZVFrameworkDelegate> delegate, std::shared_ptr<ZVFrameworkSettings> settings,
    std::shared_ptr<ZVStorageDelegate> storage, const std::vector<ZVModuleClass>& moduleClasses) {
    // The storage first: the voice module reads the voices while it is being created.
    _storage = std::move(storage);
    // While this loop runs, settings() and delegate() still return their earlier values; a module
    // must use what it is handed. A class that yields no module is passed over.
    for (const auto& moduleClass : moduleClasses) {
        createModuleWithDelegateSettings(moduleClass, delegate, settings);
        // Runs once per class, even when no module came of it, so the accessor must bear repeated
        // calls: three classes mean three calls.
        if (_internetReachabilityModuleAccessor) _internetReachabilityModuleAccessor();
    }
    _settings = std::move(settings);
    // Modules receive the delegate as a weak_ptr; this strong reference is what the framework
    // contributes to keeping it alive.
    _delegate = std::move(delegate);
    // Posted last, so that modules which began observing while they were created can receive it.
    if (_settings && _settings->usePowerSavingMode())
        core::NotificationCenter::defaultCenter().post(kNotifyPowerSavingEnabled);
}

std::shared_ptr<ZVModule>
ZVFramework::createModuleWithDelegateSettings(const ZVModuleClass& moduleClass,
                                              std::shared_ptr<ZVFrameworkDelegate> delegate,
                                              std::shared_ptr<ZVFrameworkSettings> settings) {
    // Activation comes before the shared instance is fetched. Either function may be empty and is
    // then skipped, since calling an empty std::function throws.
    if (moduleClass.activateModule) moduleClass.activateModule();
    auto module = moduleClass.shared ? moduleClass.shared() : nullptr;
    if (!module) return nullptr;
    // The casts go sideways from ZVModule to unrelated interfaces, which needs
    // dynamic_pointer_cast; null means the module does not take part. Initialization must stay
    // last: the audio-session module, for one, reads its settings there.
    if (auto receiver = std::dynamic_pointer_cast<ZVModuleDelegateReceiver>(module))
        receiver->setDelegate(delegate);
    if (auto receiver = std::dynamic_pointer_cast<ZVModuleSettingsReceiver>(module))
        receiver->setSettings(settings);
    if (auto initialization = std::dynamic_pointer_cast<ZVModuleInitialization>(module))
        initialization->initializeAfterSettingsAndDelegateHaveBeenSet();
    return module;
}

void ZVFramework::setInternetReachabilityModuleAccessor(std::function<void()> accessor) {
    _internetReachabilityModuleAccessor = std::move(accessor);
}

std::shared_ptr<ZVStorageDelegate> ZVFramework::storage() const {
    return _storage;
}
void ZVFramework::setStorage(std::shared_ptr<ZVStorageDelegate> storage) {
    _storage = std::move(storage);
}
std::shared_ptr<ZVFrameworkSettings> ZVFramework::settings() const {
    return _settings;
}
// Replaces only the framework's own reference; modules already created keep the settings they were
// given.
void ZVFramework::setSettings(std::shared_ptr<ZVFrameworkSettings> settings) {
    _settings = std::move(settings);
}
std::shared_ptr<ZVFrameworkDelegate> ZVFramework::delegate() const {
    return _delegate;
}
void ZVFramework::setDelegate(std::shared_ptr<ZVFrameworkDelegate> delegate) {
    _delegate = std::move(delegate);
}
