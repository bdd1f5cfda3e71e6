// TLS for the test server inside the process, with OpenSSL: the server's own
// listener takes TLS connections and each is handshaken before it is served.
#include <openssl/ssl.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <mutex>

#include "http/testing/self_signed.h"
#include "http/testing/tls_service.h"

namespace quillon::testing::detail {

namespace {

struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslPtr = std::unique_ptr<SSL, SslFree>;

class TlsStream : public Stream {
 public:
  explicit TlsStream(SslPtr ssl) : ssl_(std::move(ssl)) {}

  ~TlsStream() override {
    // A best-effort close_notify; the peer may already be gone.
    SSL_shutdown(ssl_.get());
  }

  std::size_t read(char* buffer, std::size_t size) override {
    int want = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    int n = SSL_read(ssl_.get(), buffer, want);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

  bool write_all(std::string_view data) override {
    while (!data.empty()) {
      int want = data.size() > INT_MAX ? INT_MAX : static_cast<int>(data.size());
      int n = SSL_write(ssl_.get(), data.data(), want);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

 private:
  SslPtr ssl_;
};

class OpenSslService final : public TlsService {
 public:
  OpenSslService(SslCtxPtr context, int port) : context_(std::move(context)), port_(port) {}

  int port() const override { return port_; }

  std::unique_ptr<Stream> serve(SocketHandle accepted) override {
    SslPtr ssl(SSL_new(context_.get()));
    if (!ssl || SSL_set_fd(ssl.get(), static_cast<int>(accepted)) != 1) return nullptr;
    if (SSL_accept(ssl.get()) != 1) return nullptr;
    return std::make_unique<TlsStream>(std::move(ssl));
  }

 private:
  SslCtxPtr context_;
  int port_;
};

// TLS writes go through OpenSSL's socket layer, which uses plain write(): a
// client that hangs up mid-reply would kill the process with SIGPIPE.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

std::unique_ptr<TlsService> start_tls_service(int plain_port) {
  ignore_sigpipe_once();
  SslCtxPtr context = make_self_signed_context();
  if (!context) {
    std::fprintf(stderr, "TestServer: could not make a TLS certificate\n");
    return nullptr;
  }
  return std::make_unique<OpenSslService>(std::move(context), plain_port);
}

}  // namespace quillon::testing::detail
