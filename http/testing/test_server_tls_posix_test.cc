// The test server's TLS in the process (OpenSSL, POSIX systems), seen by an
// OpenSSL client. On Windows the HTTPS cases of the request object's tests
// cover the relay.
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <string>

#include <gtest/gtest.h>

#include "http/testing/echo_body.h"
#include "http/testing/raw_client.h"
#include "http/testing/test_server.h"

namespace quillon::testing {
namespace {

TEST(TestServer, ServesTlsWithASelfSignedCertificate) {
  TestServer server(echo_body, {.tls = true});
  EXPECT_EQ(server.base_url(), "https://127.0.0.1:" + std::to_string(server.port()));
  RawClient client(server.port());
  ASSERT_TRUE(client.connected());

  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, static_cast<int>(client.socket()));
  ASSERT_EQ(SSL_connect(ssl), 1);
  X509* cert = SSL_get1_peer_certificate(ssl);
  ASSERT_NE(cert, nullptr);
  // Self-signed: subject and issuer are the same name.
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(cert), X509_get_issuer_name(cert)), 0);
  X509_free(cert);

  std::string request = "POST /s HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi";
  ASSERT_EQ(SSL_write(ssl, request.data(), static_cast<int>(request.size())), static_cast<int>(request.size()));
  std::string reply;
  char piece[1024];
  while (reply.find("\r\n\r\nhi") == std::string::npos) {
    int n = SSL_read(ssl, piece, sizeof piece);
    if (n <= 0) break;
    reply.append(piece, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(reply, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].body, "hi");
}

}  // namespace
}  // namespace quillon::testing
