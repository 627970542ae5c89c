/*
 * Answers HTTP requests from scripted routes, with one accept thread and one further thread per
 * connection, and keeps a record of what arrived. A connection carries one request: it is read,
 * recorded, matched to a handler and answered in pieces that delays or a Gate can hold back. The
 * server's _mutex guards the routes, records, open descriptors, gates and connection threads, and
 * _changed wakes both tests waiting for requests and connections sleeping in pause(). Stopping
 * sets a flag, wakes whatever may be blocked and then joins the threads, so none of them outlives
 * the server.
 */
#include "support/net/FakeHttpServer.h"

#include "support/net/FakeTls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace fakehttp {

namespace {

// Checked before each read, so the buffer can pass it by one chunk of 16384 bytes. A head still
// unfinished beyond it ends the connection without an answer.
constexpr size_t kMaxHeadBytes = 64 * 1024;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 give where char is signed.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// windowBits: 15 zlib, 31 gzip, -15 raw deflate, 47 zlib-or-gzip.
std::optional<std::string> inflateWith(const std::string& in, int windowBits) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    std::string out;
    char buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        // avail_out is the room left over, so the difference is what this round produced.
        out.append(buffer, sizeof buffer - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    // Only a complete stream counts. Truncated input ends in Z_BUF_ERROR and corrupt input in
    // Z_DATA_ERROR; either way the partial output is dropped.
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::string deflateWith(const std::string& in, int windowBits) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    std::string out;
    char buffer[16384];
    int rc = Z_OK;
    // When the output does not fit in the buffer, deflate() returns Z_OK and wants another call
    // with fresh room, so the loop runs until Z_STREAM_END.
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = deflate(&z, Z_FINISH);
        out.append(buffer, sizeof buffer - z.avail_out);
        // A stream error would come back on each further call, and the loop would not end without
        // this break.
        if (rc == Z_STREAM_ERROR) break;
    }
    deflateEnd(&z);
    return out;
}

// Falls back to the raw bytes when there is no encoding, when the value is something other than
// plain "gzip" or "deflate" (a list of codings, for example), or when neither attempt decodes.
std::string decodeBody(const std::string& raw, const std::string* encoding) {
    if (!encoding) return raw;
    std::string e = lower(trim(*encoding));
    if (e == "gzip" || e == "deflate") {
        // 47 detects zlib or gzip from the data itself, so a body labelled with the other name
        // still decodes. Bare deflate has no header to detect and needs the second attempt.
        if (auto out = inflateWith(raw, 47)) return *out;
        if (auto out = inflateWith(raw, -15)) return *out;
    }
    return raw;
}

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

// The result points into the given headers, so it holds only while that vector is neither changed
// nor destroyed.
const std::string* findHeader(const Headers& headers, const std::string& name) {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return &value;
    }
    return nullptr;
}

Reply Reply::text(int status, std::string body, std::string contentType) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", std::move(contentType));
    return r;
}

FakeHttpServer::FakeHttpServer() {
    listen();
}

FakeHttpServer::FakeHttpServer(Port port) {
    listen(port.number);
}

// _tls has to be set before listen(), which starts the thread whose connections read it without a
// lock.
FakeHttpServer::FakeHttpServer(Tls)
    : _tls(std::make_shared<TlsContext>()) {
    listen();
}

void FakeHttpServer::listen(int port) {
    _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listenFd < 0) throw std::runtime_error("fake http: socket failed");
    int one = 1;
    // Lets a fixed port be bound again while connections of an earlier run are still in TIME_WAIT.
    setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(_listenFd, 64) != 0) {
        ::close(_listenFd);
        // The destructor does not run for a constructor that throws, so the socket has to be
        // closed before this point.
        throw std::runtime_error("fake http: bind/listen on 127.0.0.1" +
                                 (port ? ":" + std::to_string(port) : std::string()) + " failed");
    }
    // With port 0 the kernel picks the port at bind, and getsockname() is how the chosen number is
    // learned.
    socklen_t length = sizeof address;
    getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    _wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Comes last because the new thread uses both descriptors at once.
    _acceptThread = std::thread([this] { acceptLoop(); });
}

FakeHttpServer::~FakeHttpServer() {
    stop();
}

std::string FakeHttpServer::baseUrl() const {
    return (_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(_port);
}

std::string FakeHttpServer::certificatePem() const {
    return _tls ? _tls->certificatePem() : std::string();
}

void FakeHttpServer::route(const std::string& method, const std::string& path, Reply reply) {
    // Each request gets a copy of the reply, but the copies share one Gate. With two steps open, a
    // first answer of head and one body piece uses both, and the next request waits for more.
    route(method, path, [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void FakeHttpServer::route(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(_mutex);
    // A later route for the same key replaces the earlier one.
    for (size_t i = 0; i < _routeKeys.size(); ++i) {
        // Keys and handlers are parallel vectors matched by index, so a replacement keeps its
        // place.
        if (_routeKeys[i] == std::make_pair(method, path)) {
            _routeHandlers[i] = std::move(handler);
            return;
        }
    }
    _routeKeys.emplace_back(method, path);
    _routeHandlers.push_back(std::move(handler));
}

// Returns a copy, since connection threads may append to the record while the test reads.
std::vector<RecordedRequest> FakeHttpServer::requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

size_t FakeHttpServer::requestCount() const {
    std::lock_guard lock(_mutex);
    return _requests.size();
}

bool FakeHttpServer::waitForRequests(size_t n, double seconds) const {
    std::unique_lock lock(_mutex);
    // Only the number of requests ends this wait early; a server stopped meanwhile leaves it to
    // run to its bound and return false.
    return _changed.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return _requests.size() >= n; });
}

void Gate::open(size_t steps) {
    {
        std::lock_guard lock(_mutex);
        // Steps add up, so those opened before the server asks for them are not lost.
        _opened += steps;
    }
    // Wakes all waiters because the server's take() and the test's waitSent() share this condition
    // variable, and waking a single one could pick the wrong one.
    _changed.notify_all();
}

size_t Gate::sent() const {
    std::lock_guard lock(_mutex);
    return _sent;
}

bool Gate::waitSent(size_t count, double seconds) const {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return _sent >= count; });
}

bool Gate::take() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [&] { return _abandoned || _taken < _opened; });
    // Being abandoned wins over steps still open, so a stopping server writes no further pieces.
    // After open(2), two calls pass and a third waits.
    if (_abandoned) return false;
    ++_taken;
    return true;
}

void Gate::markSent() {
    {
        std::lock_guard lock(_mutex);
        ++_sent;
    }
    _changed.notify_all();
}

bool Gate::ended() const {
    std::lock_guard lock(_mutex);
    return _ended;
}

void Gate::markEnded() {
    {
        std::lock_guard lock(_mutex);
        // Nothing clears this flag, so on a Gate shared by several answers it tells that at least
        // one of them is over.
        _ended = true;
    }
    _changed.notify_all();
}

void Gate::abandon() {
    {
        std::lock_guard lock(_mutex);
        _abandoned = true;
    }
    _changed.notify_all();
}

void FakeHttpServer::stop() {
    std::vector<std::shared_ptr<Gate>> gates;
    {
        std::lock_guard lock(_mutex);
        // The destructor calls stop() too, and after an earlier call it returns here. A handler
        // must not call stop(), as its own thread would be among those joined.
        if (_stopping) return;
        _stopping = true;
        // shutdown() ends blocked reads and writes but leaves the descriptor open; the
        // connection's own thread closes it. Holding the lock keeps a listed number from being
        // closed and reused meanwhile.
        for (int fd : _openFds)
            ::shutdown(fd, SHUT_RDWR);
        gates.swap(_gates);
    }
    for (auto& gate : gates)
        gate->abandon();
    _changed.notify_all();
    // Any non-zero value makes the eventfd readable, which gets the accept thread out of its
    // poll() without a timeout.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(_wakeFd, &one, sizeof one);
    if (_acceptThread.joinable()) _acceptThread.join();
    // Taken only after the accept thread has been joined, when no further connection can be added.
    // The joins run without the lock because each connection needs it to finish.
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(_mutex);
        connections.swap(_connections);
    }
    for (auto& t : connections)
        t.join();
    ::close(_listenFd);
    ::close(_wakeFd);
}

bool FakeHttpServer::pause(double seconds) {
    if (seconds <= 0) return true;
    std::unique_lock lock(_mutex);
    // wait_for() returns the predicate's value, so the negation gives true after a full sleep and
    // false on stopping. Notifications for newly recorded requests do not cut the sleep short.
    return !_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return _stopping; });
}

void FakeHttpServer::acceptLoop() {
    while (true) {
        pollfd fds[2] = {{_listenFd, POLLIN, 0}, {_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at before the listening socket, so a stop wins over a client that is waiting to
        // be accepted.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(_mutex);
        // stop() may have gone through _openFds between the accept and this lock, and would then
        // miss the new descriptor, so it is closed here.
        if (_stopping) {
            ::close(fd);
            return;
        }
        // Listed before its thread starts, so that finish() finds it to remove. A finished thread
        // stays in _connections until stop() joins it.
        _openFds.push_back(fd);
        _connections.emplace_back([this, fd] { serve(fd); });
    }
}

void FakeHttpServer::serve(int fd) {
    auto channel = std::make_unique<Channel>(fd, _tls.get());
    // Each way out of serve() goes through here once. The channel goes before its descriptor, and
    // unlisting and closing share one lock so that stop() cannot shut down a reused number.
    // Callers must not hold _mutex.
    auto finish = [&] {
        channel.reset();
        std::lock_guard lock(_mutex);
        std::erase(_openFds, fd);
        ::close(fd);
    };
    if (!channel->ready()) return finish();

    // Reads more bytes into buffer; false on close or error.
    std::string buffer;
    auto readMore = [&]() {
        char chunk[16384];
        const ssize_t n = channel->receive(chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
    };

    size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > kMaxHeadBytes || !readMore()) return finish();
    }

    RecordedRequest request;
    {
        std::string head = buffer.substr(0, headEnd);
        // Whatever is left in the buffer came in the same reads as the head and is the start of
        // the body.
        buffer.erase(0, headEnd + 4);
        size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        // The target lies between the first and the last space: in "GET /x HTTP/1.1" these are at
        // 3 and 6, which leaves the two characters "/x". A line with fewer than two spaces is
        // dropped unrecorded.
        size_t s1 = requestLine.find(' ');
        size_t s2 = requestLine.rfind(' ');
        if (s1 == std::string::npos || s2 == s1) return finish();
        request.method = requestLine.substr(0, s1);
        request.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
        size_t q = request.target.find('?');
        request.path = request.target.substr(0, q);
        if (q != std::string::npos) request.query = request.target.substr(q + 1);
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t end = head.find("\r\n", pos);
            if (end == std::string::npos) end = head.size();
            std::string line = head.substr(pos, end - pos);
            if (size_t colon = line.find(':'); colon != std::string::npos) {
                request.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
            }
            pos = end + 2;
        }
    }

    // Tested before Content-Length, so chunked framing wins when a request carries both.
    if (const std::string* te = request.header("Transfer-Encoding");
        te && lower(*te).find("chunked") != std::string::npos) {
        while (true) {
            size_t lineEnd;
            while ((lineEnd = buffer.find("\r\n")) == std::string::npos) {
                if (!readMore()) return finish();
            }
            // strtoul stops at the first character that is not a hex digit, so a chunk extension
            // is ignored: "1a;x=y" gives 26. A line without digits gives 0 and ends the body.
            size_t size = std::strtoul(buffer.substr(0, lineEnd).c_str(), nullptr, 16);
            buffer.erase(0, lineEnd + 2);
            // The extra two bytes are the line break after the data: for "hello" with size 5,
            // seven bytes must be there before the chunk is taken.
            while (buffer.size() < size + 2) {
                if (!readMore()) return finish();
            }
            request.rawBody.append(buffer, 0, size);
            buffer.erase(0, size + 2);
            if (size == 0) break;
        }
    } else if (const std::string* cl = request.header("Content-Length")) {
        size_t length = std::strtoul(cl->c_str(), nullptr, 10);
        // A client that closes before sending the announced length leaves no record and gets no
        // answer.
        while (buffer.size() < length) {
            if (!readMore()) return finish();
        }
        request.rawBody = buffer.substr(0, length);
    }
    request.body = decodeBody(request.rawBody, request.header("Content-Encoding"));

    Handler handler;
    {
        std::lock_guard lock(_mutex);
        Handler anyPath;
        // Goes through all routes without stopping, so the last one that fits wins: a "*" method
        // registered after "GET" for the same path takes its requests. A named path still beats
        // path "*", whatever the order.
        for (size_t i = 0; i < _routeKeys.size(); ++i) {
            const auto& [method, path] = _routeKeys[i];
            if (method != "*" && method != request.method) continue;
            if (path == request.path) handler = _routeHandlers[i];
            if (path == "*") anyPath = _routeHandlers[i];
        }
        if (!handler) handler = anyPath;
        // Recorded before the handler runs, so a test can see the request while its answer is
        // still held back.
        _requests.push_back(request);
    }
    _changed.notify_all();

    // Runs on this connection's thread without the lock, so a handler may call route() or
    // requests(). Two connections can be in the same handler at once, and an exception that
    // escapes it ends the process.
    Reply reply = handler ? handler(request) : Reply::text(404, "not found");
    // Its destructor runs on each return below, after finish() has closed the connection, so
    // ended() turns true only once the client has been cut off.
    struct EndsGate {
        std::shared_ptr<Gate> gate;
        ~EndsGate() {
            if (gate) gate->markEnded();
        }
    } endsGate{reply.gate};
    if (!pause(reply.delayBeforeHead) || reply.cutBeforeHead) return finish();
    if (reply.gate) {
        bool stopping = false;
        {
            std::lock_guard lock(_mutex);
            stopping = _stopping;
            // The check and the listing share one lock: either stop() finds this Gate and abandons
            // it, or this thread sees the flag. Otherwise take() could wait for steps that never
            // come.
            if (!stopping) _gates.push_back(reply.gate);
        }
        // finish() takes the lock itself.
        if (stopping || !reply.gate->take()) return finish();
    }

    std::string body = reply.body;
    Headers headers = reply.headers;
    // Encoding comes first, so Content-Length, chunkSize and cutAfterBodyBytes below all count
    // compressed bytes.
    switch (reply.encoding) {
    case Reply::Encoding::Identity:
        break;
    case Reply::Encoding::Deflate:
        body = deflateWith(body, 15);
        headers.emplace_back("Content-Encoding", "deflate");
        break;
    case Reply::Encoding::Gzip:
        body = deflateWith(body, 31);
        headers.emplace_back("Content-Encoding", "gzip");
        break;
    case Reply::Encoding::RawDeflate:
        body = deflateWith(body, -15);
        headers.emplace_back("Content-Encoding", "deflate");
        break;
    }

    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    bool noBody = request.method == "HEAD" || reply.status == 204 || reply.status == 304;
    // Announces the full size even if the body is cut short later, which is how the client can
    // tell that bytes are missing.
    if (!reply.omitContentLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!channel->sendAll(head.data(), head.size())) return finish();
    if (reply.gate) reply.gate->markSent();
    if (noBody) return finish();

    size_t limit = reply.cutAfterBodyBytes ? std::min(*reply.cutAfterBodyBytes, body.size()) : body.size();
    // Without a chunkSize the whole limit is one piece. With limit 10 and chunkSize 4 the pieces
    // are 4, 4 and 2 bytes, so a gated answer needs four steps, counting the head.
    size_t piece = reply.chunkSize > 0 ? reply.chunkSize : std::max<size_t>(limit, 1);
    for (size_t offset = 0; offset < limit; offset += piece) {
        // The delay falls between pieces, not before the first: three pieces make two delays.
        if (offset > 0 && !pause(reply.delayBetweenChunks)) return finish();
        if (reply.gate && !reply.gate->take()) return finish();
        if (!channel->sendAll(body.data() + offset, std::min(piece, limit - offset))) return finish();
        if (reply.gate) reply.gate->markSent();
    }
    channel->endSending();
    finish();
}

} // namespace fakehttp
