// The fake web service, started by hand: log in and sync on one machine.
//
//   fake-webservice [--port N] [--app-key KEY] [--app-secret SECRET]
//                   [--account EMAIL:PASSWORD] ... [--rating-prompt] [--cross-promo]
//                   [--notice] [--badge] [--social [--social-port N] [--social-fail PATH:STATUS,...]]
//
// Point the application at it with its configuration file ("webservice.baseURL" and
// "webservice.appSecret"); it prints the lines to use. Without --app-key or --app-secret
// those checks are skipped. The next four make the screens that the service switches on
// reachable: the rating prompt after a passed workout, the cross-promotion after the 2nd
// (7th, 12th...) stored workout, a notice page of its own at the next fetch of notices, a new
// badge at each account's first badge sync (the Me tab of a logged-in account).
//
// --social also plays the social network on its own port (8087 unless --social-port; 0 takes
// a free one): its login page (whose "Allow" logs the application in), token, "/me",
// "/me/friends" (three friends), posts ("/me/feed", "/me/photos") and the invitation dialog.
// The printed configuration then holds "facebook.appId", "facebook.graphURL" and
// "facebook.dialogURL" too, and each request the network answers is printed as it comes.
// --social-fail makes a page of the network fail for a while: its next requests answer with
// the statuses given, in turn ("--social-fail /dialog/apprequests:500,404": the invitation
// dialog answers 500, then 404, then as usual); it may be given for several paths.
#include "fakes/social/FakeSocialNetwork.h"
#include "fakes/webservice/FakeWebService.h"
#include "fakes/webservice/RecordCalls.h"

#include <pthread.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// On standard error after a wrong argument; asked for with --help, on standard output.
void usage(std::ostream& out = std::cerr) {
    out << "usage: fake-webservice [--port N] [--app-key KEY] [--app-secret SECRET] "
           "[--account EMAIL:PASSWORD]... [--rating-prompt] [--cross-promo] [--notice] [--badge] "
           "[--social [--social-port N] [--social-fail PATH:STATUS,...]]\n";
}

// A port as given: digits, 0 to 65535 (0 takes a free one); none for anything else.
std::optional<int> portNumber(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int port = std::stoi(text);
    return port <= 65535 ? std::optional<int>(port) : std::nullopt;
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

// A sit-ups badge for --badge, awarded to each account by its first gamification sync.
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

// The friends "/me/friends" answers: an iPhone user, one without a device, an Android user.
nlohmann::json socialFriends() {
    auto person = [](const char* id, const char* first, const char* last) {
        return nlohmann::json{{"id", id},
                              {"name", std::string(first) + " " + last},
                              {"first_name", first},
                              {"last_name", last},
                              {"picture", {{"data", {{"is_silhouette", true}, {"url", ""}}}}}};
    };
    auto cid = person("100002", "Cid", "Moe");
    cid["devices"] = nlohmann::json::array({{{"os", "iOS"}, {"hardware", "iPhone"}}});
    auto ann = person("100004", "Ann", "Zed");
    ann["devices"] = nlohmann::json::array({{{"os", "Android"}}});
    return nlohmann::json::array({cid, person("100003", "Bob", "Abe"), ann});
}

// One line for a request the social network answered; a post shows its fields.
std::string socialLine(const fakesocial::FakeSocialNetwork& network, const fakehttp::RecordedRequest& request,
                       const fakehttp::Reply& reply) {
    std::string line =
        "social network: " + request.method + " " + request.path + " -> " + std::to_string(reply.status);
    const bool post = request.path == "/me/feed" || request.path == "/me/photos";
    if (post && reply.status == 200) {
        const auto posts = network.posts();
        if (!posts.empty()) {
            for (const auto& [name, value] : posts.back().fields)
                line += " " + name + "=" + nlohmann::json(value.substr(0, 80)).dump();
            for (const auto& file : posts.back().files)
                line += " " + file.name + "=<" + std::to_string(file.data.size()) + " bytes>";
        }
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    fakews::Options options;
    options.appKey.clear();
    options.appSecret.clear();
    options.port = 8086;
    std::vector<fakews::Account> accounts;
    bool ratingPrompt = false, crossPromo = false, notice = false, badge = false, social = false;
    int socialPort = 8087;
    std::vector<std::pair<std::string, std::vector<int>>> socialFailures;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            std::cout << "The switches and what they make reachable: docs/web-service.md of the source tree "
                         "(\"The fake web service\").\n";
            return 0;
        } else if (arg == "--port" || arg == "--social-port") {
            const std::optional<int> port = portNumber(next());
            if (!port) {
                usage();
                return 2;
            }
            (arg == "--port" ? options.port : socialPort) = *port;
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
        } else if (arg == "--social") {
            social = true;
        } else if (arg == "--social-fail") {
            const std::string value = next();
            const size_t colon = value.rfind(':');
            std::vector<int> statuses;
            for (size_t start = colon == std::string::npos ? value.size() : colon + 1;
                 start < value.size();) {
                size_t end = value.find(',', start);
                if (end == std::string::npos) end = value.size();
                const std::string status = value.substr(start, end - start);
                if (status.empty() || status.find_first_not_of("0123456789") != std::string::npos ||
                    status.size() != 3) {
                    usage();
                    return 2;
                }
                statuses.push_back(std::stoi(status));
                start = end + 1;
            }
            if (colon == std::string::npos || colon == 0 || value[0] != '/' || statuses.empty()) {
                usage();
                return 2;
            }
            socialFailures.emplace_back(value.substr(0, colon), statuses);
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
    std::mutex printing;
    std::unique_ptr<fakesocial::FakeSocialNetwork> network;
    if (social) {
        try {
            network = std::make_unique<fakesocial::FakeSocialNetwork>("123456789012345", "pro", socialPort);
        } catch (const std::exception& e) {
            std::cerr << "the social network: " << e.what() << "\n";
            return 1;
        }
        network->setFriends(socialFriends());
        for (const auto& [path, statuses] : socialFailures)
            network->failNext(path, statuses);
        network->setListener(
            [&printing, &network](const fakehttp::RecordedRequest& request, const fakehttp::Reply& reply) {
                const std::string line = socialLine(*network, request, reply);
                std::lock_guard lock(printing);
                std::cout << line << std::endl;
            });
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
        if (badge) s.badgeAwardedAtFirstSync = newBadge(service);
    });
    nlohmann::json configuration{
        {"webservice",
         {{"baseURL", service.serverDomain()},
          {"appSecret", options.appSecret.empty() ? "any-text" : options.appSecret}}}};
    if (network)
        configuration["facebook"] = {
            {"appId", network->appId()}, {"graphURL", network->baseURL()}, {"dialogURL", network->baseURL()}};
    {
        std::lock_guard lock(printing);
        std::cout << "fake web service on " << service.serverDomain() << "\n";
        if (network) std::cout << "fake social network on " << network->baseURL() << "\n";
        std::cout << "configuration: " << configuration.dump() << "\n";
        if (options.appKey.empty()) std::cout << "(no --app-key: any application key is accepted)\n";
        if (options.appSecret.empty()) std::cout << "(no --app-secret: request tokens are not checked)\n";
        for (const auto& account : accounts)
            std::cout << "account " << account.email << "\n";
        if (ratingPrompt)
            std::cout << "the rating prompt is on: it comes after the praise that closes a workout "
                         "(docs/web-service.md says which)\n";
        if (crossPromo)
            std::cout << "the cross-promotion is on: it comes after the 2nd, 7th, 12th... workout\n";
        if (notice) std::cout << "a notice: " << service.fileURL(kNoticePath) << "\n";
        if (badge)
            std::cout
                << "a new badge at each account's first badge sync (the Me tab of a logged-in account)\n";
        if (network)
            std::cout << "the social network's login page logs in with \"Allow\"; its friends: Cid Moe, "
                         "Bob Abe, Ann Zed\n";
        for (const auto& [path, statuses] : socialFailures) {
            if (!network) break;
            std::string list;
            for (int status : statuses)
                list += (list.empty() ? "" : ", ") + std::to_string(status);
            std::cout << "the social network's " << path << " answers " << list
                      << " before it answers as usual\n";
        }
        std::cout.flush();
    }

    int received = 0;
    sigwait(&signals, &received);
    if (network) network->setListener(nullptr);
    service.stop();
    return 0;
}
