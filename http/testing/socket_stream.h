// Byte streams over one accepted connection for the test server: plain here,
// TLS from the platform's TLS service (tls_service.h). Internal to
// http/testing.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "http/testing/socket.h"

namespace quillon::testing::detail {

// A connected stream. read() returns the count read, 0 at end of stream or on
// any error; write_all() returns false when not every byte could be sent.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
  virtual bool write_all(std::string_view data) = 0;
};

// A stream straight over the socket (the socket stays owned by the caller).
std::unique_ptr<Stream> make_plain_stream(SocketHandle socket);

}  // namespace quillon::testing::detail
