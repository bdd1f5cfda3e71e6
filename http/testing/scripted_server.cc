/*
 * Runs a loopback listener whose accept thread gives each connection its own thread, which wraps
 * the socket in a Connection and hands it to the test's script. Connection keeps received bytes in
 * one buffer, so bytes read_head reads past the blank line stay for read_body. One mutex guards
 * the slot list, the done flags and the condition variable. stop uses it to set the shared
 * stopping flag and wake every waiting script, then shuts down open sockets and joins each thread.
 */
#include "http/testing/scripted_server.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "http/testing/socket.h"
#include "text/ascii.h"

namespace quillon::testing {

using detail::SocketHandle;
using detail::UniqueSocket;

namespace {

constexpr std::size_t kMaxHead = 1 << 20;
constexpr int kAcceptPollMs = 50;

}  // namespace

// Searching starts after the first CR LF, so the request line never matches, and only the first
// Content-Length header counts. Spaces are skipped anywhere in the value and any other non-digit
// gives 0, so "Content-Length: 1 2" reads as 12 and "Content-Length: 12;" as 0.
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
    UniqueSocket socket;  // guarded by mutex; closed by the thread when it ends
    bool done = false;    // guarded by mutex
  };

  class Connection final : public ScriptedConnection {
   public:
    Connection(Impl& server, SocketHandle socket) : server_(server), socket_(socket) {}

    std::string read_head() override {
      for (;;) {
        const std::size_t end = buffer_.find("\r\n\r\n");
        if (end != std::string::npos) {
          std::string head = buffer_.substr(0, end + 4);
          buffer_.erase(0, end + 4);
          return head;
        }
        // The size check runs only after the search fails. A head is refused once more than 1 MiB
        // is buffered with no blank line, and a peer close or a stop also ends the loop with an
        // empty head.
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
        const std::int64_t sent = detail::send_some(socket_, bytes);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
      }
      return true;
    }

    bool pause(std::chrono::milliseconds time) override {
      std::unique_lock lock(server_.mutex);
      // The predicate is true once stopping is set, so a pause ending by time-out returns true and
      // one cut short by stop returns false.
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
      const std::int64_t got = detail::receive_some(socket_, piece.data(), piece.size());
      // Bytes that arrive while the server is stopping are not kept; the call reports end of
      // stream.
      if (got <= 0 || server_.stopping.load()) return false;
      buffer_.append(piece.data(), static_cast<std::size_t>(got));
      return true;
    }

    Impl& server_;
    SocketHandle socket_;
    std::string buffer_;
  };

  Script script;
  ScriptedServerOptions options;
  UniqueSocket listener;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::mutex mutex;  // guards slots; wake waits on it
  std::condition_variable wake;
  std::list<Slot> slots;
  std::thread acceptor;

  bool listen_on_loopback() {
    detail::Listener bound = detail::listen_on_loopback(0, options.receive_buffer);
    if (!bound.socket.valid()) return false;
    listener = std::move(bound.socket);
    port = bound.port;
    return true;
  }

  void accept_loop() {
    while (!stopping.load()) {
      UniqueSocket accepted = detail::accept_within(listener.get(), kAcceptPollMs);
      if (!accepted.valid() || stopping.load()) continue;
      std::lock_guard lock(mutex);
      for (auto it = slots.begin(); it != slots.end();) {
        if (it->done) {
          it->thread.join();
          it = slots.erase(it);
        } else {
          ++it;
        }
      }
      // std::list never moves its elements, so the Slot pointer the thread gets stays valid while
      // other slots are added or erased.
      Slot& slot = slots.emplace_back();
      slot.socket = std::move(accepted);
      slot.thread = std::thread([this, s = &slot] { serve(s); });
    }
  }

  void serve(Slot* slot) {
    SocketHandle socket;
    {
      std::lock_guard lock(mutex);
      // Taking the lock also waits until accept_loop has finished filling in this slot.
      socket = slot->socket.get();
    }
    if (!stopping.load()) {
      Connection connection(*this, socket);
      script(connection);
    }
    std::lock_guard lock(mutex);
    // Closing under the lock keeps stop from shutting down a descriptor already closed here.
    slot->socket.reset();
    slot->done = true;
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      // Setting the flag under the mutex keeps a script that has just checked the predicate from
      // missing the notify that follows.
      stopping.store(true);
    }
    wake.notify_all();
    if (listener.valid()) detail::shut_down(listener.get());
    if (acceptor.joinable()) acceptor.join();
    listener.reset();
    {
      std::lock_guard lock(mutex);
      for (Slot& slot : slots) {
        if (slot.socket.valid()) detail::shut_down(slot.socket.get());
      }
    }
    // Joined without the lock, since each serve takes the mutex to finish.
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
