// The few socket calls the test servers make, behind one seam: POSIX sockets
// (socket_posix.cc) or Winsock (socket_win32.cc). Internal to http/testing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace quillon::testing::detail {

// A socket as the system names it: an int descriptor on POSIX systems, a
// SOCKET (an unsigned pointer-sized value) on Windows; both fit here.
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

// A move-only owner of one socket, closed when it goes.
class UniqueSocket {
 public:
  UniqueSocket() = default;
  explicit UniqueSocket(SocketHandle socket) : socket_(socket) {}
  ~UniqueSocket() { reset(); }
  UniqueSocket(const UniqueSocket&) = delete;
  UniqueSocket& operator=(const UniqueSocket&) = delete;
  UniqueSocket(UniqueSocket&& other) noexcept : socket_(other.release()) {}
  UniqueSocket& operator=(UniqueSocket&& other) noexcept {
    if (this != &other) {
      reset();
      socket_ = other.release();
    }
    return *this;
  }

  SocketHandle get() const { return socket_; }
  bool valid() const { return socket_ != kNoSocket; }
  SocketHandle release() { return std::exchange(socket_, kNoSocket); }
  void reset() {
    if (socket_ != kNoSocket) close_socket(std::exchange(socket_, kNoSocket));
  }

 private:
  static void close_socket(SocketHandle socket);

  SocketHandle socket_ = kNoSocket;
};

// A listening socket on 127.0.0.1 and the port it got.
struct Listener {
  UniqueSocket socket;
  int port = 0;
};

// Listens on 127.0.0.1 at port (0: the system picks one); a receive_buffer
// above 0 sets the receive buffer of the connections it accepts. An invalid
// socket when the system refuses.
Listener listen_on_loopback(std::uint16_t port, int receive_buffer = 0);
// Waits at most wait_ms for bytes (or the end of the stream) to read; false
// when none came.
bool wait_readable(SocketHandle socket, int wait_ms);
// Waits at most wait_ms for a connection and accepts it (Nagle off); an
// invalid socket when none came or accepting failed.
UniqueSocket accept_within(SocketHandle listener, int wait_ms);
// Connects to 127.0.0.1 at port; an invalid socket when that fails.
UniqueSocket connect_to_loopback(int port);
// Receives up to size bytes: the count, 0 at the end of the stream, -1 on an
// error.
std::int64_t receive_some(SocketHandle socket, char* buffer, std::size_t size);
// Sends some of data: the count sent, -1 on an error (a peer that hung up
// gives an error, never a signal).
std::int64_t send_some(SocketHandle socket, std::string_view data);
// Sends all of data; false when that fails.
bool send_all(SocketHandle socket, std::string_view data);
// Ends both directions, waking any thread blocked on the socket.
void shut_down(SocketHandle socket);

}  // namespace quillon::testing::detail
