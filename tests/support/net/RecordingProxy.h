#pragma once
// An HTTP proxy on 127.0.0.1 that records every byte its clients send it, for tests of what
// goes through a proxy named in the environment. A CONNECT to this machine opens a tunnel
// (what passes is recorded as it passes: TLS stays unreadable); a CONNECT elsewhere and any
// request in the proxy's plain form ("POST http://host/path") are recorded with their body and
// answered 502, going nowhere.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fakehttp {

class RecordingProxy {
public:
    RecordingProxy(); // listening when constructed
    ~RecordingProxy();
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;

    // "http://127.0.0.1:<port>"
    std::string url() const;

    // The first line of each connection's request ("CONNECT 127.0.0.1:4431 HTTP/1.1").
    std::vector<std::string> requestLines() const;
    size_t connectionCount() const;
    // Whether the text is in any byte a client sent (heads, bodies, tunnelled bytes).
    bool received(const std::string& text) const;

    // Ends the tunnels and stops listening; also done by the destructor.
    void stop();

    struct State;

private:
    std::shared_ptr<State> _state;
};

// The environment's proxy variables, as libcurl reads them, pointing at one proxy while this
// lives (no_proxy unset); the earlier values come back after.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const std::string& proxyURL);
    ~ProxyEnvironment();
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> _previous;
};

} // namespace fakehttp
