// TLS for the test server on Windows, through the TLS relay the Wine runner
// starts beside the test (cmake/tls-relay.py): the relay listens for TLS on
// a port of its own and forwards the decrypted bytes to the server's plain
// listener, so connections arrive here plain. QUILLON_TLS_RELAY names the
// relay's control port; the front stays open while the control connection
// does.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "http/testing/tls_service.h"

namespace quillon::testing::detail {

namespace {

// Longest wait for the relay's answer.
constexpr int kAnswerWaitMs = 20000;

class RelayService final : public TlsService {
 public:
  RelayService(UniqueSocket control, int port) : control_(std::move(control)), port_(port) {}

  int port() const override { return port_; }

  std::unique_ptr<Stream> serve(SocketHandle accepted) override { return make_plain_stream(accepted); }

 private:
  UniqueSocket control_;  // closing it closes the relay's front
  int port_;
};

// Reads the relay's answer, one line with the TLS port; 0 when none came.
int read_port(SocketHandle control) {
  std::string line;
  while (line.find('\n') == std::string::npos && line.size() < 32) {
    if (!wait_readable(control, kAnswerWaitMs)) return 0;
    char piece[32];
    const std::int64_t got = receive_some(control, piece, sizeof piece);
    if (got <= 0) return 0;
    line.append(piece, static_cast<std::size_t>(got));
  }
  const int port = std::atoi(line.c_str());
  return port > 0 && port < 65536 ? port : 0;
}

}  // namespace

std::unique_ptr<TlsService> start_tls_service(int plain_port) {
  const char* relay = std::getenv("QUILLON_TLS_RELAY");
  if (!relay || std::atoi(relay) <= 0) {
    std::fprintf(stderr, "TestServer: no TLS relay (QUILLON_TLS_RELAY is not set; cmake/wine-run.sh starts one)\n");
    return nullptr;
  }
  UniqueSocket control = connect_to_loopback(std::atoi(relay));
  if (!control.valid() || !send_all(control.get(), "LISTEN " + std::to_string(plain_port) + "\n")) {
    std::fprintf(stderr, "TestServer: the TLS relay at port %s does not answer\n", relay);
    return nullptr;
  }
  const int port = read_port(control.get());
  if (port == 0) {
    std::fprintf(stderr, "TestServer: the TLS relay gave no port\n");
    return nullptr;
  }
  return std::make_unique<RelayService>(std::move(control), port);
}

}  // namespace quillon::testing::detail
