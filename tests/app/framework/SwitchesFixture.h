#pragma once
// The fake web service behind the shared engine, on a manual clock, before the framework
// manager is created (it is created once per process, by the test).
#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "fakes/webservice/RecordCalls.h"
#include "frameworks/me-area/libs/network/EngineFixture.h"
#include "frameworks/me-area/libs/network/responses/ZVNSettingsSuccessResponse.h"

#include "core/Clock.h"
#include "core/Config.h"
#include "core/NotificationCenter.h"
#include "core/Once.h"
#include "core/UserDefaults.h"

#include <memory>

class SwitchesTest : public network_test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        records = fakews::addRecordCalls(fake);
        auto shared = ZVNetworkEngine::defaultEngine();
        shared->setServerDomain(fake.serverDomain());
        shared->setAppKey(fake.options().appKey);
        shared->setAppSecret(fake.options().appSecret);
        shared->setAppVersion("1.0");
        _previousClock = core::sharedClock();
        core::setClock(std::make_shared<core::ManualClock>());
        observation = core::NotificationCenter::defaultCenter().addObserver(
            RizareSettingsDidChangeNotification, nullptr, [this](const core::Notification&) { ++changes; });
        // The manager is made once per process: a repeated run (--gtest_repeat) cannot make it again.
        if (core::SharedInstance<FrameworkManager>::current())
            GTEST_SKIP() << "made by an earlier repetition";
    }
    void TearDown() override {
        observation = {};
        ZVNetworkEngine::defaultEngine()->cancelAllRequests();
        core::setClock(_previousClock);
        core::Config::shared().setValues({});
        EngineFixture::TearDown();
    }

    // Turns the main loop until a request queued now on the shared (one-at-a-time) engine is
    // answered: by then every earlier request has delivered its answer.
    bool waitForEarlierRequests() {
        auto answered = std::make_shared<bool>(false);
        ZVNetworkEngine::defaultEngine()->requestServerSettingsError(
            [answered](std::shared_ptr<ZVNSettingsSuccessResponse>) { *answered = true; },
            [answered](std::shared_ptr<ZVNErrorResponse>) { *answered = true; });
        return loop().runUntil([answered] { return *answered; });
    }

    size_t settingsRequests() const { return fake.requestsTo("/settings/apps").size(); }

    static core::RunLoop& loop() { return core::RunLoop::main(); }

    std::shared_ptr<fakews::RecordCalls> records;
    core::Observation observation;
    int changes = 0;

private:
    std::shared_ptr<core::Clock> _previousClock;
};
