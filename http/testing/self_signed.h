// A TLS server context with a fresh key and self-signed certificate, made in
// memory with OpenSSL. Internal to http/testing.
#pragma once

#include <openssl/ssl.h>

#include <memory>

namespace quillon::testing::detail {

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;

// A server context holding a new P-256 key and a self-signed certificate for
// "127.0.0.1" valid from now for one day; null when OpenSSL fails.
SslCtxPtr make_self_signed_context();

}  // namespace quillon::testing::detail
