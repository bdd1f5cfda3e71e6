// The test servers' socket calls over POSIX sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "http/testing/socket.h"

namespace quillon::testing::detail {

namespace {

// POSIX descriptors are ints, so narrowing the handle back loses nothing.
int fd_of(SocketHandle socket) { return static_cast<int>(socket); }

}  // namespace

void UniqueSocket::close_socket(SocketHandle socket) { ::close(fd_of(socket)); }

Listener listen_on_loopback(std::uint16_t port, int receive_buffer) {
  // SOCK_CLOEXEC keeps processes started by the tests from inheriting the listener.
  UniqueSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return {};
  const int fd = fd_of(socket.get());
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (receive_buffer > 0) {
    // Set on the listener so that accepted sockets start with it (the window
    // is agreed during the handshake).
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  // Returning an empty Listener drops socket, whose destructor closes it; the same holds for each
  // early return below.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  if (::listen(fd, 64) != 0) return {};
  socklen_t length = sizeof address;
  // Asked for port 0, the system picks one, and getsockname reads back which.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return {std::move(socket), ntohs(address.sin_port)};
}

bool wait_readable(SocketHandle socket, int wait_ms) {
  pollfd waiting{fd_of(socket), POLLIN, 0};
  return ::poll(&waiting, 1, wait_ms) > 0;
}

UniqueSocket accept_within(SocketHandle listener, int wait_ms) {
  // Polling first keeps accept from blocking past wait_ms, so the accept loop can look at its stop
  // flag.
  if (!wait_readable(listener, wait_ms)) return {};
  UniqueSocket socket(::accept4(fd_of(listener), nullptr, nullptr, SOCK_CLOEXEC));
  if (socket.get() < 0) return {};
  int one = 1;
  ::setsockopt(fd_of(socket.get()), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return socket;
}

UniqueSocket connect_to_loopback(int port) {
  UniqueSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return {};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd_of(socket.get()), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  return socket;
}

std::int64_t receive_some(SocketHandle socket, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(fd_of(socket), buffer, size, 0);
    // A call cut short by a signal is retried; every other error becomes -1, and a closed peer
    // gives 0.
    if (n >= 0 || errno != EINTR) return n < 0 ? -1 : n;
  }
}

std::int64_t send_some(SocketHandle socket, std::string_view data) {
  for (;;) {
    // MSG_NOSIGNAL: a client that hung up gives EPIPE instead of SIGPIPE.
    const ssize_t n = ::send(fd_of(socket), data.data(), data.size(), MSG_NOSIGNAL);
    if (n >= 0 || errno != EINTR) return n < 0 ? -1 : n;
  }
}

// Both directions end, so blocked recv or send calls on other threads return, while the descriptor
// stays open for its owner to close.
void shut_down(SocketHandle socket) { ::shutdown(fd_of(socket), SHUT_RDWR); }

}  // namespace quillon::testing::detail
