/*
 * Wraps a socket in the Stream interface without TLS, and supplies send_all, which repeats
 * send_some until every byte has gone.
 */
#include "http/testing/socket_stream.h"

namespace quillon::testing::detail {

namespace {

class PlainStream : public Stream {
 public:
  explicit PlainStream(SocketHandle socket) : socket_(socket) {}

  std::size_t read(char* buffer, std::size_t size) override {
    const std::int64_t n = receive_some(socket_, buffer, size);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

  bool write_all(std::string_view data) override { return send_all(socket_, data); }

 private:
  SocketHandle socket_;
};

}  // namespace

bool send_all(SocketHandle socket, std::string_view data) {
  while (!data.empty()) {
    const std::int64_t n = send_some(socket, data);
    // A zero count counts as failure too, so the loop cannot spin without progress.
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::unique_ptr<Stream> make_plain_stream(SocketHandle socket) { return std::make_unique<PlainStream>(socket); }

}  // namespace quillon::testing::detail
