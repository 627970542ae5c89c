#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 (ephemeral port) for tests: each test gives the
// answers per route and reads back what the client sent. It can answer late, trickle a body,
// cut the connection and return any status. One connection per request ("Connection: close").
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fakehttp {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive lookup; first match.
const std::string* findHeader(const Headers& headers, const std::string& name);

struct RecordedRequest {
    std::string method;
    std::string target; // as on the request line: path and query
    std::string path;
    std::string query; // without '?'
    Headers headers;
    std::string rawBody;
    std::string body; // rawBody with its Content-Encoding (gzip, deflate) undone
    const std::string* header(const std::string& name) const { return findHeader(headers, name); }
};

// Holds an answer until the test lets it go, one step at a time: the head is one step and
// each piece of the body one more. A test thereby decides when bytes reach the client
// instead of racing a delay against the client's own timing. Stopping the server lets every
// held answer end (cut off).
class Gate {
public:
    // Lets `steps` more steps out.
    void open(size_t steps = 1);
    // Steps written to the client so far.
    size_t sent() const;
    // Waits (real time, at most `seconds`) until `count` steps have been written.
    bool waitSent(size_t count, double seconds = 60.0) const;
    // The answer is over: all of it written, or its connection closed (a client that gave up
    // leaves the steps after its end unwritten).
    bool ended() const;

    // Server side: waits for a step (false once abandoned); then sent() after writing.
    bool take();
    void markSent();
    void markEnded();
    void abandon();

private:
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    size_t _opened = 0;
    size_t _taken = 0;
    size_t _sent = 0;
    bool _ended = false;
    bool _abandoned = false;
};

struct Reply {
    enum class Encoding { Identity, Deflate, Gzip, RawDeflate };

    int status = 200;
    Headers headers;
    std::string body;
    // Compresses the body and sets Content-Encoding ("deflate" is the zlib format; RawDeflate
    // sends bare deflate data under the same name, as some servers do).
    Encoding encoding = Encoding::Identity;
    double delayBeforeHead = 0; // seconds before anything is written
    size_t chunkSize = 0;       // body written in pieces of this size (0: one write)
    double delayBetweenChunks = 0;
    bool omitContentLength = false;          // body ends when the connection closes
    std::optional<size_t> cutAfterBodyBytes; // close after this many body bytes (length announces all)
    bool cutBeforeHead = false;              // close without any answer
    std::shared_ptr<Gate> gate;              // head and body pieces wait for the test (see Gate)

    static Reply text(int status, std::string body, std::string contentType = "text/plain");
    static Reply json(int status, std::string body) {
        return text(status, std::move(body), "application/json");
    }
};

class TlsContext;

class FakeHttpServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    FakeHttpServer(); // listening when constructed
    // Plain HTTP on this port of 127.0.0.1 (0: an ephemeral one), for a fake started by hand
    // whose address should stay the same from one start to the next.
    struct Port {
        int number = 0;
    };
    explicit FakeHttpServer(Port port);
    // HTTPS with a fresh self-signed certificate for 127.0.0.1 (clients must trust
    // certificatePem()); baseUrl() is then "https://127.0.0.1:<port>".
    struct Tls {};
    explicit FakeHttpServer(Tls);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int port() const { return _port; }
    std::string baseUrl() const; // "http://127.0.0.1:<port>"
    // The certificate of an HTTPS server (PEM); empty for plain HTTP.
    std::string certificatePem() const;
    std::string url(const std::string& pathAndQuery) const { return baseUrl() + pathAndQuery; }

    // Routes match method and path (the query is ignored); method "*" matches any method, path
    // "*" any path that no route names. Unrouted requests get 404.
    void route(const std::string& method, const std::string& path, Reply reply);
    void route(const std::string& method, const std::string& path, Handler handler);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    // Waits (wall clock) until at least n requests have been recorded; the bound is far
    // beyond any loaded machine's delay, a failure rather than a race.
    bool waitForRequests(size_t n, double seconds = 60.0) const;

    // Stops listening and ends open connections (delays end early). Also done by the destructor.
    void stop();

private:
    void acceptLoop();
    void serve(int fd);
    // Sleeps up to `seconds`; false when the server is stopping.
    bool pause(double seconds);

    void listen(int port = 0);

    std::shared_ptr<TlsContext> _tls;
    int _listenFd = -1;
    int _wakeFd = -1;
    int _port = 0;

    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _stopping = false;
    std::vector<std::pair<std::string, std::string>> _routeKeys;
    std::vector<Handler> _routeHandlers;
    std::vector<RecordedRequest> _requests;
    std::vector<int> _openFds;
    std::vector<std::shared_ptr<Gate>> _gates;
    std::vector<std::thread> _connections;
    std::thread _acceptThread;
};

} // namespace fakehttp
