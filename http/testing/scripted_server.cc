#include "http/testing/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "http/testing/socket_stream.h"
#include "text/unique_fd.h"
#include "text/ascii.h"

namespace quillon::testing {


namespace {

constexpr std::size_t kMaxHead = 1 << 20;
constexpr int kAcceptPollMs = 50;

}  // namespace

std::uint64_t head_content_length(std::string_view head) {
  constexpr std::string_view kName = "Content-Length:";
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
    std::string_view line = head.substr(at + 2);
    line = line.substr(0, line.find("\r\n"));
    if (!starts_with_ignore_ascii_case(line, kName)) continue;
    std::uint64_t value = 0;
    for (const char c : line.substr(kName.size())) {
      if (c == ' ') continue;
      if (c < '0' || c > '9') return 0;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
  }
  return 0;
}

struct ScriptedServer::Impl {
  struct Slot {
    std::thread thread;
    int fd = -1;        // guarded by mutex; -1 once the thread has closed it
    bool done = false;  // guarded by mutex
  };

  class Connection final : public ScriptedConnection {
   public:
    Connection(Impl& server, int fd) : server_(server), fd_(fd) {}

    std::string read_head() override {
      for (;;) {
        const std::size_t end = buffer_.find("\r\n\r\n");
        if (end != std::string::npos) {
          std::string head = buffer_.substr(0, end + 4);
          buffer_.erase(0, end + 4);
          return head;
        }
        if (buffer_.size() > kMaxHead || !fill(64 * 1024)) return {};
      }
    }

    bool read_body(std::uint64_t count, std::uint64_t bytes_per_second) override {
      const auto start = std::chrono::steady_clock::now();
      std::uint64_t taken = 0;
      while (taken < count) {
        if (buffer_.empty() && !fill(256 * 1024)) return false;
        const std::size_t used = static_cast<std::size_t>(std::min<std::uint64_t>(count - taken, buffer_.size()));
        buffer_.erase(0, used);
        taken += used;
        if (bytes_per_second == 0 || taken == count) continue;
        // Ahead of the pace: wait until the bytes taken so far are due.
        const auto due = start + std::chrono::microseconds(taken * 1000000 / bytes_per_second);
        const auto ahead = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        if (ahead.count() > 0 && !pause(ahead)) return false;
      }
      return true;
    }

    bool write(std::string_view bytes) override {
      while (!bytes.empty()) {
        if (server_.stopping.load()) return false;
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
      }
      return true;
    }

    bool pause(std::chrono::milliseconds time) override {
      std::unique_lock lock(server_.mutex);
      return !server_.wake.wait_for(lock, time, [this] { return server_.stopping.load(); });
    }

    void wait_for_stop() override {
      std::unique_lock lock(server_.mutex);
      server_.wake.wait(lock, [this] { return server_.stopping.load(); });
    }

   private:
    // Appends up to max bytes from the socket; false at end of stream.
    bool fill(std::size_t max) {
      std::vector<char> piece(std::min<std::size_t>(max, 256 * 1024));
      for (;;) {
        const ssize_t got = ::recv(fd_, piece.data(), piece.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || server_.stopping.load()) return false;
        buffer_.append(piece.data(), static_cast<std::size_t>(got));
        return true;
      }
    }

    Impl& server_;
    int fd_;
    std::string buffer_;
  };

  Script script;
  ScriptedServerOptions options;
  UniqueFd listener;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::mutex mutex;  // guards slots; wake waits on it
  std::condition_variable wake;
  std::list<Slot> slots;
  std::thread acceptor;

  bool listen_on_loopback() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return false;
    int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (options.receive_buffer > 0) {
      // Set on the listener so that accepted sockets start with it (the
      // window is agreed during the handshake).
      ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &options.receive_buffer, sizeof options.receive_buffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    if (::listen(fd.get(), 64) != 0) return false;
    socklen_t length = sizeof address;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
    port = ntohs(address.sin_port);
    listener = std::move(fd);
    return true;
  }

  void accept_loop() {
    while (!stopping.load()) {
      pollfd waiting{listener.get(), POLLIN, 0};
      if (::poll(&waiting, 1, kAcceptPollMs) <= 0 || stopping.load()) continue;
      const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard lock(mutex);
      for (auto it = slots.begin(); it != slots.end();) {
        if (it->done) {
          it->thread.join();
          it = slots.erase(it);
        } else {
          ++it;
        }
      }
      Slot& slot = slots.emplace_back();
      slot.fd = fd;
      slot.thread = std::thread([this, s = &slot] { serve(s); });
    }
  }

  void serve(Slot* slot) {
    int fd;
    {
      std::lock_guard lock(mutex);
      fd = slot->fd;
    }
    if (!stopping.load()) {
      Connection connection(*this, fd);
      script(connection);
    }
    std::lock_guard lock(mutex);
    ::close(fd);
    slot->fd = -1;
    slot->done = true;
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping.store(true);
    }
    wake.notify_all();
    if (listener.get() >= 0) ::shutdown(listener.get(), SHUT_RDWR);
    if (acceptor.joinable()) acceptor.join();
    listener = UniqueFd();
    {
      std::lock_guard lock(mutex);
      for (Slot& slot : slots) {
        if (slot.fd >= 0) ::shutdown(slot.fd, SHUT_RDWR);
      }
    }
    for (Slot& slot : slots) slot.thread.join();
    slots.clear();
  }
};

ScriptedServer::ScriptedServer(Script script, ScriptedServerOptions options)
    : impl_(std::make_unique<Impl>()) {
  impl_->script = std::move(script);
  impl_->options = options;
  if (!impl_->listen_on_loopback()) {
    std::fprintf(stderr, "ScriptedServer: could not listen on 127.0.0.1\n");
    return;
  }
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

ScriptedServer::~ScriptedServer() { impl_->stop(); }

int ScriptedServer::port() const { return impl_->port; }

std::string ScriptedServer::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

}  // namespace quillon::testing
