// The fake web service, started by hand: log in and sync on one machine.
//
//   fake-webservice [--port N] [--app-key KEY] [--app-secret SECRET]
//                   [--account EMAIL:PASSWORD] ...
//
// Point the application at it with its configuration file ("webservice.baseURL" and
// "webservice.appSecret"); it prints the lines to use. Without --app-key or --app-secret
// those checks are skipped.
#include "fakes/webservice/FakeWebService.h"

#include <pthread.h>

#include <csignal>
#include <iostream>
#include <string>

namespace {

void usage() {
    std::cerr << "usage: fake-webservice [--port N] [--app-key KEY] [--app-secret SECRET] "
                 "[--account EMAIL:PASSWORD]...\n";
}

} // namespace

int main(int argc, char** argv) {
    fakews::Options options;
    options.appKey.clear();
    options.appSecret.clear();
    options.port = 8086;
    std::vector<fakews::Account> accounts;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") {
            options.port = std::stoi(next());
        } else if (arg == "--app-key") {
            options.appKey = next();
        } else if (arg == "--app-secret") {
            options.appSecret = next();
        } else if (arg == "--account") {
            std::string value = next();
            size_t colon = value.find(':');
            if (colon == std::string::npos) {
                usage();
                return 2;
            }
            fakews::Account account;
            account.email = value.substr(0, colon);
            account.password = value.substr(colon + 1);
            account.userData = {{"firstName", "Test"}, {"lastName", "User"}, {"gender", "M"}, {"unit", 0}};
            accounts.push_back(account);
        } else {
            usage();
            return 2;
        }
    }

    // Every thread inherits the blocked signals; the main thread waits for them below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    fakews::FakeWebService service(options);
    for (auto& account : accounts)
        service.addAccount(account);
    try {
        service.start();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cout << "fake web service on " << service.serverDomain() << "\n"
              << "configuration: {\"webservice\": {\"baseURL\": \"" << service.serverDomain()
              << "\", \"appSecret\": \"" << (options.appSecret.empty() ? "any-text" : options.appSecret)
              << "\"}}\n";
    if (options.appKey.empty()) std::cout << "(no --app-key: any application key is accepted)\n";
    if (options.appSecret.empty()) std::cout << "(no --app-secret: request tokens are not checked)\n";
    for (const auto& account : accounts)
        std::cout << "account " << account.email << "\n";
    std::cout.flush();

    int received = 0;
    sigwait(&signals, &received);
    service.stop();
    return 0;
}
