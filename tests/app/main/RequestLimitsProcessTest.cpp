// The demonstration against a web service that keeps it waiting: one that takes the connection
// and never answers, one that never takes it, one that drips its answers a byte at a time. The
// demonstration runs on the manual clock, but a request's limits are measured in real time: each
// request ends at its limit with its line in the log, and the run goes through, its workout
// stored and reported, on a new data folder and on one where an account logged in at an earlier
// run. RIZARE_REQUEST_TIMEOUT shortens the limits, so that the runs take seconds.
#include "EarlierLogin.h"
#include "RizareProcess.h"

#include "core/Descriptor.h"
#include "support/net/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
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

// The shortened idle time-out, and the deadline of an answer held whole: three of them.
constexpr char kTimeout[] = "2";
const std::string kNoAnswer = "No answer came within the 2 seconds this request waits for one.";
const std::string kTooLong = "The answer did not come within the 6 seconds this request may take.";
// The line of a try that the run's end cut.
const std::string kCut = "The application ended before the answer came.";

// A web service on 127.0.0.1 that keeps its clients waiting while the runs go.
class WaitingService {
public:
    enum class Kind {
        Silent,         // takes each connection and its request, and answers nothing
        NeverAccepting, // listens, its queue full: a connection is never made
        Dripping,       // answers at once with a head, then a byte of the body now and then
    };

    explicit WaitingService(Kind kind) {
        if (kind == Kind::NeverAccepting) {
            listenWithoutAccepting();
            return;
        }
        _server = std::make_unique<fakehttp::FakeHttpServer>();
        fakehttp::Reply reply = fakehttp::Reply::json(200, "{" + std::string(100000, ' ') + "}");
        if (kind == Kind::Silent) {
            reply.gate = std::make_shared<fakehttp::Gate>(); // never opened
        } else {
            // Far more often than the time-out, so that only the deadline ends it.
            reply.chunkSize = 1;
            reply.delayBetweenChunks = 0.25;
        }
        _server->route("*", "*", reply);
        _port = _server->port();
    }

    // The configuration that points a run's web service here.
    std::string config() const {
        return "{\"webservice\": {\"baseURL\": \"" + base() + "\", \"appSecret\": \"S\"}}";
    }
    // The address of each call, as the log names it.
    std::string base() const { return "http://127.0.0.1:" + std::to_string(_port) + "/webapps/services"; }
    // The requests that reached it; none while it never takes a connection.
    size_t requestsTaken() const { return _server ? _server->requestCount() : 0; }
    bool waitForRequests(size_t count) const { return _server && _server->waitForRequests(count); }

private:
    // A queue of none takes one connection, made by the test here and never accepted; past it,
    // the kernel lets a client's connection wait without an answer.
    void listenWithoutAccepting() {
        _listener = core::Descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (!_listener || ::bind(_listener.get(), reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
            ::getsockname(_listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            ::listen(_listener.get(), 0) != 0) {
            ADD_FAILURE() << "no listening socket: " << std::strerror(errno);
            return;
        }
        _port = ntohs(address.sin_port);
        _filler = core::Descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (::connect(_filler.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS) {
            ADD_FAILURE() << "the queue cannot be filled: " << std::strerror(errno);
            return;
        }
        pollfd made{_filler.get(), POLLOUT, 0};
        EXPECT_EQ(::poll(&made, 1, 60 * 1000), 1) << "the connection that fills the queue was not made";
    }

    std::unique_ptr<fakehttp::FakeHttpServer> _server;
    core::Descriptor _listener;
    core::Descriptor _filler;
    int _port = 0;
};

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

    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name + (c.loggedIn ? ", logged in" : ", new folder"));
        // A run still going after Rizare::kWaitSeconds is killed, and the test fails saying so.
        const Outcome o = runs[i]->wait();
        const std::string text = report(scratch / c.name);
        EXPECT_TRUE(o.exited && o.status == 0) << o.status << "\n" << text << o.err;
        EXPECT_NE(text.find("steps not run: none"), std::string::npos) << text;
        const int counted = numberAfter(text, "repetitions counted and stored: ");
        EXPECT_GT(counted, 0) << text;
        EXPECT_EQ(counted, numberAfter(text, "repetitions expected by the trace: ")) << text;
        // Every request to the service ended at its limit, said after its address.
        const std::vector<std::string> lines = serviceLines(o.err, *services[i]);
        EXPECT_FALSE(lines.empty()) << o.err;
        // A line for each try that reached the service, also for one the run's end cut (a try
        // cut before the service took its request has one too).
        EXPECT_GE(lines.size(), services[i]->requestsTaken()) << o.err;
        for (const std::string& line : lines)
            EXPECT_TRUE((line.ends_with(": " + c.limit) || line.ends_with(": " + kCut)) &&
                        line.find('?') == std::string::npos)
                << line;
        // Among them the workout's upload, on the folder with an account.
        const std::string upload = "net: " + services[i]->base() + "/runsessions/uploadManual: " + c.limit;
        if (c.loggedIn) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), upload), lines.end()) << o.err;
        }
    }
}

// A stop in the middle of the run cuts the tries still waiting for the service's answer: each
// one says so in its line, as one that reached its limit does, and the run ends by the signal.
TEST(RequestLimitsProcess, TriesThatTheRunsEndCutSayItInTheirLines) {
    Scratch scratch;
    WaitingService service(WaitingService::Kind::Silent);
    const std::string config = scratch / "silent.json";
    ASSERT_TRUE(core::FileSystem::writeAtomically(config, service.config()));
    const std::string data = scratch / "data";
    ASSERT_NO_FATAL_FAILURE(logInEarlier(data, ServiceKnowingAnna::anna()));
    // Each try waits 20 seconds for its answer, far longer than the test takes to stop the run.
    Rizare cut(scratch, "cut", {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "cut"},
               Start{.environment = {{"RIZARE_CONFIG", config}}});
    ASSERT_TRUE(service.waitForRequests(1)) << cut.wait(5).err;
    cut.signal(SIGTERM);
    const Outcome o = cut.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
    const std::vector<std::string> lines = serviceLines(o.err, service);
    EXPECT_GE(lines.size(), std::max<size_t>(service.requestsTaken(), 1)) << o.err;
    for (const std::string& line : lines)
        EXPECT_TRUE(line.ends_with(": " + kCut)) << line;
}

} // namespace
