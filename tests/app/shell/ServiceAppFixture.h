#pragma once
// The application against the web service's loopback fake, which knows one account.
#include "AppDelegateFixture.h"

#include "fakes/webservice/FakeWebService.h"

#include "core/Bundle.h"
#include "core/Config.h"

#include <functional>
#include <memory>

class ServiceAppTest : public AppDelegateTest {
protected:
    // Starts the fake knowing `account`, with no workouts to sync (`prepare` adds calls to it
    // first), on the port given (any free one: 0), and points the web service client at it. Its
    // answers come to the main loop: they are what these tests are about (the shell's other
    // tests keep them off it).
    void startService(const fakews::Account& account,
                      const std::function<void(fakews::FakeWebService&)>& prepare = {}, int port = 0) {
        fakews::Options options;
        options.appKey = core::Bundle::main()->bundleIdentifier();
        options.port = port;
        service = std::make_unique<fakews::FakeWebService>(options);
        service->addAccount(account);
        if (prepare) prepare(*service);
        service->setSyncNow(1767225600000);
        service->start();
        core::Config::shared().setValues(
            {{"webservice.baseURL", service->serverDomain()}, {"webservice.appSecret", options.appSecret}});
        ZVNetworkEngine::defaultEngine()->setCallback_queue(nullptr);
    }

    // Ends the requests in flight, lets their endings run and stops the fake.
    void stopService() {
        ZVNetworkEngine::defaultEngine()->cancelAllRequests();
        runFor(2);
        service->stop();
    }

    std::unique_ptr<fakews::FakeWebService> service;
};
