// A client connection to a loopback test server for the test servers' own
// tests: raw bytes out, raw bytes in, every wait bounded by 10 s so that no
// test can hang on a server that does not answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "http/testing/socket.h"

namespace quillon::testing {

class RawClient {
 public:
  explicit RawClient(int port) : socket_(detail::connect_to_loopback(port)) {}

  bool connected() const { return socket_.valid(); }
  detail::SocketHandle socket() const { return socket_.get(); }

  bool send_all(std::string_view data) { return detail::send_all(socket_.get(), data); }

  // Reads until the buffer holds `until` (returns everything read up to and
  // including it) or the stream ends; empty when neither happens in time.
  std::string read_until(std::string_view until) {
    for (;;) {
      const std::size_t at = buffer_.find(until);
      if (at != std::string::npos) {
        std::string out = buffer_.substr(0, at + until.size());
        buffer_.erase(0, at + until.size());
        return out;
      }
      if (receive() <= 0) return {};
    }
  }

  // Reads exactly count more bytes; fewer when the stream ends first.
  std::string read_count(std::size_t count) {
    while (buffer_.size() < count && receive() > 0) {
    }
    std::string out = buffer_.substr(0, count);
    buffer_.erase(0, out.size());
    return out;
  }

  // True when the server closes the connection (within the wait limit).
  bool sees_close() { return buffer_.empty() && receive() == 0; }

 private:
  static constexpr int kWaitMs = 10000;

  // Appends what arrives next: the count, 0 at the end of the stream, -1 on an
  // error or when nothing came in time.
  std::int64_t receive() {
    if (!detail::wait_readable(socket_.get(), kWaitMs)) return -1;
    char piece[4096];
    const std::int64_t n = detail::receive_some(socket_.get(), piece, sizeof piece);
    if (n > 0) buffer_.append(piece, static_cast<std::size_t>(n));
    return n;
  }

  detail::UniqueSocket socket_;
  std::string buffer_;
};

}  // namespace quillon::testing
