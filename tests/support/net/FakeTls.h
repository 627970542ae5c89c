#pragma once
// TLS for the loopback fakes: a fresh self-signed certificate for 127.0.0.1 and localhost,
// and the server side of one connection over it.
#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>

namespace fakehttp {

class TlsContext {
public:
    // Makes a new key and certificate (fails with std::runtime_error).
    TlsContext();
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // The certificate, PEM: a client that trusts it verifies the server.
    const std::string& certificatePem() const { return _pem; }
    void* nativeContext() const { return _ctx; }

private:
    void* _ctx = nullptr; // SSL_CTX
    std::string _pem;
};

// One accepted connection, in clear or (with a context) after the TLS handshake.
class Channel {
public:
    Channel(int fd, const TlsContext* tls);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // False when the TLS handshake failed.
    bool ready() const { return _ready; }
    // Bytes read (0 on close, < 0 on error).
    ssize_t receive(char* buffer, size_t size);
    bool sendAll(const char* data, size_t size);
    // Ends the sending side (the client then sees the end of the body).
    void endSending();

private:
    int _fd;
    void* _ssl = nullptr; // SSL
    bool _ready = true;
};

} // namespace fakehttp
