#pragma once
#include <memory>

class ZVDatabaseUser;
class ZVMeModule;

// Told by the Me module about every change of its current user, always on the main queue and
// in the order the delegates were added. Every operation is optional; each gets the module and
// its current user at delivery time.
class ZVMeModuleUserDelegate {
public:
    virtual ~ZVMeModuleUserDelegate() = default;
    virtual void meModuleDidLoginUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&) {}
    virtual void meModuleDidRegisterUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&) {}
    virtual void meModuleDidLogoutUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&) {}
    virtual void meModuleWillRemindUserLaterToLogin(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&) {}
    virtual void meModuleDidUpdateUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&) {}
};
