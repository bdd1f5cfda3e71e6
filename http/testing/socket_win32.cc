// The test servers' socket calls over Winsock. Winsock is started once for
// the process, by the first socket made.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>

#include "http/testing/socket.h"

namespace quillon::testing::detail {

namespace {

SOCKET socket_of(SocketHandle socket) { return static_cast<SOCKET>(socket); }

bool winsock_started() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// A new TCP socket that child processes do not inherit; invalid on failure.
UniqueSocket new_tcp_socket() {
  if (!winsock_started()) return {};
  const SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return {};
  return UniqueSocket(static_cast<SocketHandle>(socket));
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  return address;
}

int clamp_size(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

}  // namespace

void UniqueSocket::close_socket(SocketHandle socket) { ::closesocket(socket_of(socket)); }

Listener listen_on_loopback(std::uint16_t port, int receive_buffer) {
  UniqueSocket socket = new_tcp_socket();
  if (!socket.valid()) return {};
  const SOCKET s = socket_of(socket.get());
  // Exclusive use: no other program may bind the same port beside it.
  BOOL one = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
  if (receive_buffer > 0) {
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receive_buffer), sizeof receive_buffer);
  }
  sockaddr_in address = loopback(port);
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  if (::listen(s, 64) != 0) return {};
  int length = sizeof address;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return {std::move(socket), ntohs(address.sin_port)};
}

bool wait_readable(SocketHandle socket, int wait_ms) {
  WSAPOLLFD waiting{socket_of(socket), POLLRDNORM, 0};
  return ::WSAPoll(&waiting, 1, wait_ms) > 0;
}

UniqueSocket accept_within(SocketHandle listener, int wait_ms) {
  if (!wait_readable(listener, wait_ms)) return {};
  const SOCKET accepted = ::accept(socket_of(listener), nullptr, nullptr);
  if (accepted == INVALID_SOCKET) return {};
  UniqueSocket socket(static_cast<SocketHandle>(accepted));
  BOOL one = TRUE;
  ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return socket;
}

UniqueSocket connect_to_loopback(int port) {
  UniqueSocket socket = new_tcp_socket();
  if (!socket.valid()) return {};
  sockaddr_in address = loopback(port);
  if (::connect(socket_of(socket.get()), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  return socket;
}

std::int64_t receive_some(SocketHandle socket, char* buffer, std::size_t size) {
  const int n = ::recv(socket_of(socket), buffer, clamp_size(size), 0);
  return n < 0 ? -1 : n;
}

std::int64_t send_some(SocketHandle socket, std::string_view data) {
  const int n = ::send(socket_of(socket), data.data(), clamp_size(data.size()), 0);
  return n < 0 ? -1 : n;
}

void shut_down(SocketHandle socket) {
  ::shutdown(socket_of(socket), SD_BOTH);
  // A blocking recv or send on another thread does not end with shutdown on
  // every Windows (nor under Wine); cancelling the socket's pending I/O ends
  // it with an error.
  ::CancelIoEx(reinterpret_cast<HANDLE>(socket_of(socket)), nullptr);
}

}  // namespace quillon::testing::detail
