// The demonstration against a web service that keeps it waiting: one that takes the connection
// and never answers, one that never takes it, one that drips its answers a byte at a time. The
// demonstration runs on the manual clock, but a request's limits are measured in real time: each
// request ends at its limit with its line in the log, and the run goes through, its workout
// stored and reported, on a new data folder and on one where an account logged in at an earlier
// run. RIZARE_REQUEST_TIMEOUT shortens the limits, so that the runs take seconds.
#include "EarlierLogin.h"
#include "RizareProcess.h"

#include "core/Descriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

using namespace rizaretest;
using Clock = std::chrono::steady_clock;

// The shortened idle time-out, and the deadline of an answer held whole: three of them.
constexpr char kTimeout[] = "2";
const std::string kNoAnswer = "No answer came within the 2 seconds this request waits for one.";
const std::string kTooLong = "The answer did not come within the 6 seconds this request may take.";
// A dripping answer's pace: far more often than the time-out, so that only the deadline ends it.
constexpr auto kDripInterval = std::chrono::milliseconds(250);

// A web service on 127.0.0.1 that keeps its clients waiting, played on the test's thread (see
// serve()) while the runs go.
class WaitingService {
public:
    enum class Kind {
        Silent,         // takes each connection and its request, and answers nothing
        NeverAccepting, // listens, its queue full: a connection is never made
        Dripping,       // answers at once with a head, then a byte of the body now and then
    };

    explicit WaitingService(Kind kind)
        : _kind(kind)
        , _listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (!_listener || ::bind(_listener.get(), reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
            ::getsockname(_listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            ::listen(_listener.get(), kind == Kind::NeverAccepting ? 0 : 16) != 0) {
            ADD_FAILURE() << "no listening socket: " << std::strerror(errno);
            return;
        }
        _port = ntohs(address.sin_port);
        // A queue of none takes one connection, made by the test here and never accepted; past
        // it, the kernel lets a client's connection wait without an answer.
        if (kind == Kind::NeverAccepting) fillQueue(address);
    }

    // The configuration that points a run's web service here.
    std::string config() const {
        return "{\"webservice\": {\"baseURL\": \"" + base() + "\", \"appSecret\": \"S\"}}";
    }
    // The address of each call, as the log names it.
    std::string base() const { return "http://127.0.0.1:" + std::to_string(_port) + "/webapps/services"; }

    // Takes new connections, reads what came and drips what is due; never waits.
    void serve() {
        if (_kind == Kind::NeverAccepting) return;
        for (;;) {
            core::Descriptor accepted(
                ::accept4(_listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!accepted) break;
            _connections.push_back(std::make_unique<Connection>(std::move(accepted)));
        }
        const auto now = Clock::now();
        for (auto& c : _connections) {
            char buffer[4096];
            ssize_t n;
            while ((n = ::recv(c->socket.get(), buffer, sizeof buffer, 0)) > 0)
                c->asked = true;
            if (n == 0) c->socket.reset(); // the client gave up
            if (_kind != Kind::Dripping || !c->socket || !c->asked || now < c->nextByte) continue;
            const std::string piece = c->headSent ? std::string(1, ' ')
                                                  : "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                    "Content-Length: 100000\r\n\r\n{";
            if (::send(c->socket.get(), piece.data(), piece.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                c->socket.reset();
            c->headSent = true;
            c->nextByte = now + kDripInterval;
        }
        std::erase_if(_connections, [](const auto& c) { return !c->socket; });
    }

    // Its descriptors, for a poll() that wakes when a client comes or writes.
    void watch(std::vector<pollfd>& fds) const {
        // The queued connection would wake it at once, again and again.
        if (_kind == Kind::NeverAccepting) return;
        fds.push_back({_listener.get(), POLLIN, 0});
        for (const auto& c : _connections)
            fds.push_back({c->socket.get(), POLLIN, 0});
    }

private:
    struct Connection {
        explicit Connection(core::Descriptor s)
            : socket(std::move(s)) {}
        core::Descriptor socket;
        bool asked = false;
        bool headSent = false;
        Clock::time_point nextByte{};
    };

    void fillQueue(const sockaddr_in& address) {
        _filler = core::Descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (::connect(_filler.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS) {
            ADD_FAILURE() << "the queue cannot be filled: " << std::strerror(errno);
            return;
        }
        pollfd made{_filler.get(), POLLOUT, 0};
        EXPECT_EQ(::poll(&made, 1, 60 * 1000), 1) << "the connection that fills the queue was not made";
    }

    Kind _kind;
    core::Descriptor _listener;
    core::Descriptor _filler;
    int _port = 0;
    std::vector<std::unique_ptr<Connection>> _connections;
};

// Plays the services until every run has ended, or for Rizare::kWaitSeconds at most: a run that
// goes on waits for ever.
void serveUntilTheRunsEnd(const std::vector<std::unique_ptr<WaitingService>>& services,
                          const std::vector<std::unique_ptr<Rizare>>& runs) {
    const auto giveUp = Clock::now() + std::chrono::seconds(Rizare::kWaitSeconds);
    for (;;) {
        bool ended = true;
        for (const auto& run : runs)
            ended = run->ended() && ended;
        if (ended || Clock::now() >= giveUp) return;
        std::vector<pollfd> fds;
        for (const auto& service : services)
            service->watch(fds);
        // Woken by a client, or in time for the next drip.
        (void)::poll(fds.data(), fds.size(), 50);
        for (const auto& service : services)
            service->serve();
    }
}

int numberAfter(const std::string& text, const std::string& what) {
    const size_t at = text.find(what);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + what.size());
}

// The log lines that name a call to the service: each one of the limit's line.
std::vector<std::string> serviceLines(const std::string& log, const WaitingService& service) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("net: " + service.base() + "/", 0) == 0) lines.push_back(line);
    return lines;
}

TEST(RequestLimitsProcess, TheDemonstrationRunsThroughAgainstAServiceThatKeepsItWaiting) {
    Scratch scratch;
    struct Case {
        std::string name;
        WaitingService::Kind kind;
        bool loggedIn;
        std::string limit; // the line each request ends with
    } cases[] = {
        {"silent", WaitingService::Kind::Silent, true, kNoAnswer},
        {"never-accepting", WaitingService::Kind::NeverAccepting, false, kNoAnswer},
        {"dripping", WaitingService::Kind::Dripping, true, kTooLong},
    };
    std::vector<std::unique_ptr<WaitingService>> services;
    std::vector<std::unique_ptr<Rizare>> runs;
    for (const Case& c : cases) {
        services.push_back(std::make_unique<WaitingService>(c.kind));
        const std::string config = scratch / (c.name + ".json");
        ASSERT_TRUE(core::FileSystem::writeAtomically(config, services.back()->config()));
        std::vector<std::string> args = {"--headless", "--scale=1", "--output", scratch / c.name};
        if (c.loggedIn) {
            const std::string data = scratch / (c.name + "-data");
            ASSERT_NO_FATAL_FAILURE(logInEarlier(data, ServiceKnowingAnna::anna()));
            args.insert(args.end(), {"--data-dir", data});
        }
        // Side by side, so that the runs take the time of one.
        runs.push_back(std::make_unique<Rizare>(
            scratch, c.name, args,
            Start{.environment = {{"RIZARE_CONFIG", config}, {"RIZARE_REQUEST_TIMEOUT", kTimeout}}}));
    }
    serveUntilTheRunsEnd(services, runs);

    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name + (c.loggedIn ? ", logged in" : ", new folder"));
        EXPECT_TRUE(runs[i]->ended()) << "still running after " << Rizare::kWaitSeconds << " s";
        const Outcome o = runs[i]->wait(0);
        const std::string text = report(scratch / c.name);
        EXPECT_TRUE(o.exited && o.status == 0) << o.status << "\n" << text << o.err;
        EXPECT_NE(text.find("steps not run: none"), std::string::npos) << text;
        const int counted = numberAfter(text, "repetitions counted and stored: ");
        EXPECT_GT(counted, 0) << text;
        EXPECT_EQ(counted, numberAfter(text, "repetitions expected by the trace: ")) << text;
        // Every request to the service ended at its limit, said after its address.
        const std::vector<std::string> lines = serviceLines(o.err, *services[i]);
        EXPECT_FALSE(lines.empty()) << o.err;
        for (const std::string& line : lines)
            EXPECT_TRUE(line.ends_with(": " + c.limit) && line.find('?') == std::string::npos) << line;
        // Among them the workout's upload, on the folder with an account.
        const std::string upload = "net: " + services[i]->base() + "/runsessions/uploadManual: " + c.limit;
        if (c.loggedIn) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), upload), lines.end()) << o.err;
        }
    }
}

} // namespace
