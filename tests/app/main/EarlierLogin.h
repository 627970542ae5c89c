#pragma once
// A data folder where an account logged in at an earlier run, as that run left it: the account
// in the folder's account store, its password in its secret store, the current user of the Me
// module. The application's own store learns of it when the next launch restores it.
#include "fakes/webservice/FakeWebService.h"
#include "fakes/webservice/RecordCalls.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/me/ZVMeModule.h"

#include "core/Bundle.h"
#include "core/Folders.h"
#include "core/UserDefaults.h"
#include "core/Value.h"

#include <gtest/gtest.h>

#include <string>

namespace rizaretest {

inline void logInEarlier(const std::string& data, const fakews::Account& account) {
    const std::string previous = core::Folders::dataRoot();
    core::Folders::setDataRoot(data);
    ASSERT_FALSE(core::Folders::checkDataRoot());
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&ZVDatabaseUser::databaseClass()});
    auto user = ZVDatabaseUser::createEntity();
    user->setGlobalId(account.globalId);
    user->setEmail(account.email);
    user->setPassword(account.password);
    user->setFirstname(std::string("Anna"));
    EXPECT_TRUE(user->save());
    core::UserDefaults::standard().setObjectForKey(core::Value(user->objectId()),
                                                   ZVMeModule::kCurrentUserDefaultsKey);
    EXPECT_TRUE(core::UserDefaults::standard().synchronize());
    user.reset();
    ZVDatabase::tearDownAllStacks();
    core::Folders::setDataRoot(previous);
}

// Anna, who logged in at an earlier run, and the loopback web service that knows her, with the
// configuration that points a run at it.
struct ServiceKnowingAnna {
    static fakews::Account anna() {
        fakews::Account account;
        account.globalId = 4242;
        account.email = "anna@example.com";
        account.password = "correct horse";
        return account;
    }
    static fakews::Options options() {
        fakews::Options options;
        options.appKey = core::Bundle::main()->bundleIdentifier();
        return options;
    }

    ServiceKnowingAnna() {
        service.addAccount(anna());
        fakews::addBuiltInCalls(service);
        service.setSyncNow(1767225600000);
        service.start();
    }
    std::string config() const {
        return "{\"webservice\": {\"baseURL\": \"" + service.serverDomain() + "\", \"appSecret\": \"" +
               service.options().appSecret + "\"}}";
    }

    fakews::FakeWebService service{options()};
};

} // namespace rizaretest
