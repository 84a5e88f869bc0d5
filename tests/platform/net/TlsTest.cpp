// A TLS server on 127.0.0.1 with a self-signed certificate made for the test: the client must
// refuse it, because peers are verified.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "TestHttpServer.hpp"
#include "TestPlatform.hpp"
#include "platform/net/Http.hpp"

namespace {

// Serves HTTPS from a thread of its own, one connection at a time. The socket already listens when
// the constructor returns, so a client may connect to port() at once and wait in the queue until
// serve() accepts it.
class SelfSignedTlsServer {
  public:
    SelfSignedTlsServer() {
        key_ = EVP_EC_gen("P-256");
        cert_ = X509_new();
        // The field counts from zero, so 2 means X.509 version 3.
        X509_set_version(cert_, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
        // Valid from now for 3600 seconds, so the dates give the client no ground for refusal.
        X509_gmtime_adj(X509_getm_notBefore(cert_), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
        X509_set_pubkey(cert_, key_);
        X509_NAME* name = X509_get_subject_name(cert_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert_, name);
        // Signed last, as the signature covers the fields set above. Issuer equal to subject, and
        // a signature by its own key, make it self-signed.
        X509_sign(cert_, key_, EVP_sha256());
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, cert_);
        SSL_CTX_use_PrivateKey(ctx_, key_);

        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // sin_port stays 0, so the system picks a free port, which getsockname reads back below.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~SelfSignedTlsServer() {
        // The thread must be joined before the listener and the context go, since serve() uses
        // both. An idle loop sees the flag after at most one 20 ms poll.
        stopping_ = true;
        thread_.join();
        ::close(listener_);
        SSL_CTX_free(ctx_);
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    int port() const { return port_; }
    bool handshakeStarted() const { return handshakes_ > 0; }

  private:
    void serve() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            // Counted before SSL_accept, so a handshake that the client breaks off counts too.
            ++handshakes_;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, connection);
            if (SSL_accept(ssl) == 1) {
                // A client that took the certificate would get this valid answer, and the test
                // would then see a response instead of an error.
                const char answer[] =
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                SSL_write(ssl, answer, sizeof answer - 1);
            }
            // SSL_set_fd leaves the socket with the caller, so it is closed separately.
            SSL_free(ssl);
            ::close(connection);
        }
    }

    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
    SSL_CTX* ctx_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> handshakes_{0};
    std::thread thread_;
};

TEST(Http, AnUntrustedCertificateIsRefused) {
    SelfSignedTlsServer server;
    testing_support::TestPlatform tp;
    std::vector<plat::HttpEvent> events;
    tp->get<plat::Http>().request("https://127.0.0.1:" + std::to_string(server.port()) + "/", "GET",
                                  {}, [&](const plat::HttpEvent& e) { events.push_back(e); });
    ASSERT_TRUE(testing_support::pumpUntil(*tp, [&] { return !events.empty(); }));
    // Shows that the error came after the server was reached, not from a failed connection.
    EXPECT_TRUE(server.handshakeStarted());
    EXPECT_TRUE(events[0].isError);
    EXPECT_NE(events[0].errorMessage.find("certificate"), std::string::npos)
        << events[0].errorMessage;
    EXPECT_TRUE(events[0].response.empty());
}

}  // namespace
