// The fake web service, started by hand: log in and sync on one machine.
//
//   fake-webservice [--port N] [--app-key KEY] [--app-secret SECRET]
//                   [--account EMAIL:PASSWORD] ... [--rating-prompt] [--cross-promo]
//                   [--notice] [--badge]
//
// Point the application at it with its configuration file ("webservice.baseURL" and
// "webservice.appSecret"); it prints the lines to use. Without --app-key or --app-secret
// those checks are skipped. The last four make the screens that the service switches on
// reachable: the rating prompt after a passed workout, the cross-promotion after the 2nd
// (7th, 12th...) stored workout, a notice page of its own at the next fetch of notices, a new
// badge at the next badge sync (the Me tab of a logged-in account).
#include "fakes/webservice/FakeWebService.h"
#include "fakes/webservice/RecordCalls.h"

#include <pthread.h>

#include <csignal>
#include <iostream>
#include <string>

namespace {

void usage() {
    std::cerr << "usage: fake-webservice [--port N] [--app-key KEY] [--app-secret SECRET] "
                 "[--account EMAIL:PASSWORD]... [--rating-prompt] [--cross-promo] [--notice] [--badge]\n";
}

constexpr char kNoticePath[] = "/notice.html";

// The notice page the fake serves for --notice: a title, a line and a link that leaves the
// application.
constexpr char kNoticePage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Notice</title></head>
<body style="background: #ffd400; color: #252529; font-family: sans-serif; margin: 0; padding: 60px 24px">
<h1>A notice of the web service</h1>
<p>Notices are pages that the web service publishes for the application. This one comes from the
fake web service started with --notice.</p>
<p><a href="https://www.example.org/">A link opens outside the application</a></p>
</body></html>
)";

// A sit-ups badge for --badge, awarded by the next gamification sync.
fakews::Json newBadge(const fakews::FakeWebService& service) {
    fakews::Json urls;
    for (const char* state : {"awarded", "visible", "secret", "hidden"})
        urls[state] = service.fileURL(std::string("/badges/9001/") + state);
    return fakews::Json{
        {"entityType", "user"},
        {"resourceType", "badge"},
        {"resourceId", 9001},
        {"content",
         {{"categoryName", "situps"},
          {"contentName", "badge_9001"},
          {"sortOrder", 1},
          {"groupPriority", 1},
          {"translations",
           {{"title", "Fake Service Badge"},
            {"fulfilledDescription", "Awarded by the fake web service (--badge)."},
            {"nonFulfilledDescription", "Start the fake web service with --badge."}}},
          {"stateAssetBaseUrls", urls}}},
        {"state", {{"currentState", "awarded"}, {"fulfilled", true}, {"fulfilledPercentage", 1.0}}}};
}

} // namespace

int main(int argc, char** argv) {
    fakews::Options options;
    options.appKey.clear();
    options.appSecret.clear();
    options.port = 8086;
    std::vector<fakews::Account> accounts;
    bool ratingPrompt = false, crossPromo = false, notice = false, badge = false;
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
        } else if (arg == "--rating-prompt") {
            ratingPrompt = true;
        } else if (arg == "--cross-promo") {
            crossPromo = true;
        } else if (arg == "--notice") {
            notice = true;
        } else if (arg == "--badge") {
            badge = true;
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
    // The switches, the notices and the badges the service answers (the port is known now).
    auto records = fakews::addRecordCalls(service);
    if (notice) service.putFile(kNoticePath, kNoticePage, "text/html; charset=utf-8");
    records->update([&](fakews::RecordCallsState& s) {
        s.settings = {{"showRateDialog", ratingPrompt}, {"enableCrossPromoScreen", crossPromo}};
        if (notice)
            s.notifications = {{{"notificationType", "text/html"},
                                {"notificationTitle", "Notice"},
                                {"notificationUrl", service.fileURL(kNoticePath)}}};
        if (badge) s.badgeAwardedAtNextSync = newBadge(service);
    });
    std::cout << "fake web service on " << service.serverDomain() << "\n"
              << "configuration: {\"webservice\": {\"baseURL\": \"" << service.serverDomain()
              << "\", \"appSecret\": \"" << (options.appSecret.empty() ? "any-text" : options.appSecret)
              << "\"}}\n";
    if (options.appKey.empty()) std::cout << "(no --app-key: any application key is accepted)\n";
    if (options.appSecret.empty()) std::cout << "(no --app-secret: request tokens are not checked)\n";
    for (const auto& account : accounts)
        std::cout << "account " << account.email << "\n";
    if (ratingPrompt)
        std::cout << "the rating prompt is on: it comes after the praise that closes a workout (the "
                     "README says which)\n";
    if (crossPromo) std::cout << "the cross-promotion is on: it comes after the 2nd, 7th, 12th... workout\n";
    if (notice) std::cout << "a notice: " << service.fileURL(kNoticePath) << "\n";
    if (badge) std::cout << "a new badge at the next badge sync (the Me tab of a logged-in account)\n";
    std::cout.flush();

    int received = 0;
    sigwait(&signals, &received);
    service.stop();
    return 0;
}
