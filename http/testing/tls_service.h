// TLS for the test server, the platform's way: in the process with OpenSSL
// (tls_service_posix.cc), or on Windows, where the build has no TLS library
// of its own, through a TLS relay beside the test (tls_service_win32.cc).
// Either way the certificate is a fresh self-signed one for 127.0.0.1 and
// localhost. Internal to http/testing.
#pragma once

#include <memory>

#include "http/testing/socket.h"
#include "http/testing/socket_stream.h"

namespace quillon::testing::detail {

class TlsService {
 public:
  virtual ~TlsService() = default;
  // The port TLS clients connect to.
  virtual int port() const = 0;
  // The stream of a connection accepted on the server's plain listener; null
  // when its TLS handshake fails.
  virtual std::unique_ptr<Stream> serve(SocketHandle accepted) = 0;
};

// TLS in front of a server listening on 127.0.0.1 at plain_port; null (and a
// line on stderr saying why) when none can be had.
std::unique_ptr<TlsService> start_tls_service(int plain_port);

}  // namespace quillon::testing::detail
