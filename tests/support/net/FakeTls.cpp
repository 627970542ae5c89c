/*
 * Creates a short-lived self-signed certificate and an OpenSSL server context around it, then lets
 * one connected socket be used through the same calls in clear or under TLS. The context keeps the
 * certificate's PEM text for clients to trust. A channel performs its handshake while being
 * constructed, so ready() tells whether data can be exchanged. It only borrows the descriptor,
 * which its destructor leaves open.
 */
#include "support/net/FakeTls.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace fakehttp {

namespace {

// The value uses the syntax of OpenSSL configuration files. X509_add_ext stores a copy, so the
// local extension is freed here.
void addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) throw std::runtime_error("fake tls: extension failed");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

} // namespace

TlsContext::TlsContext() {
    // OpenSSL writes with write(): a client that hangs up early must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (!key || !certificate) throw std::runtime_error("fake tls: key or certificate failed");
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer equals subject, which makes the certificate self-signed. The name is copied, so its
    // entries must be complete by now.
    X509_set_issuer_name(certificate, name);
    addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // The signature covers the fields above, so a change made after this line would invalidate it.
    if (X509_sign(certificate, key, EVP_sha256()) == 0) throw std::runtime_error("fake tls: signing failed");

    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    // data points into the BIO's own buffer and must be copied before BIO_free.
    const long size = BIO_get_mem_data(bio, &data);
    _pem.assign(data, static_cast<size_t>(size));
    BIO_free(bio);

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate(ctx, certificate) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1)
        throw std::runtime_error("fake tls: context failed");
    _ctx = ctx;
    // The context holds its own references to the certificate and key.
    X509_free(certificate);
    EVP_PKEY_free(key);
}

TlsContext::~TlsContext() {
    SSL_CTX_free(static_cast<SSL_CTX*>(_ctx));
}

Channel::Channel(int fd, const TlsContext* tls)
    : _fd(fd) {
    if (!tls) return;
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(tls->nativeContext()));
    _ssl = ssl;
    _ready = ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1;
    // A client that refused the certificate leaves errors on this thread's queue.
    ERR_clear_error();
}

Channel::~Channel() {
    SSL_free(static_cast<SSL*>(_ssl));
}

ssize_t Channel::receive(char* buffer, size_t size) {
    if (_ssl) {
        const int n = SSL_read(static_cast<SSL*>(_ssl), buffer, static_cast<int>(size));
        // Errors left on the thread's queue could be blamed on a later OpenSSL call.
        if (n <= 0) ERR_clear_error();
        return n;
    }
    ssize_t n;
    do {
        n = ::recv(_fd, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool Channel::sendAll(const char* data, size_t size) {
    while (size > 0) {
        ssize_t n;
        if (_ssl) {
            n = SSL_write(static_cast<SSL*>(_ssl), data, static_cast<int>(size));
            if (n <= 0) ERR_clear_error();
        } else {
            n = ::send(_fd, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
        }
        // A send may take only part of the data; the loop goes on with the rest.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void Channel::endSending() {
    // Sends the TLS close notice before the socket's write side closes; after that it could not go
    // out.
    if (_ssl) SSL_shutdown(static_cast<SSL*>(_ssl));
    ::shutdown(_fd, SHUT_WR);
}

} // namespace fakehttp
