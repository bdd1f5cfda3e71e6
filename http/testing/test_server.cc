/*
 * Runs an HTTP/1.1 server on loopback. An accept thread gives each connection its own thread,
 * which wraps the socket in a plain or TLS stream and loops reading requests, recording them,
 * calling the handler and writing its reply. One mutex guards the connection list and the wake
 * condition, and another guards the records, so requests() and clear_requests() can run while
 * connections are served. Stopping sets a shared flag, wakes stalled or delayed handlers, shuts
 * down sockets and joins every thread before releasing TLS.
 */
#include "http/testing/test_server.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <thread>

#include "http/testing/request_reader.h"
#include "http/testing/socket.h"
#include "http/testing/socket_stream.h"
#include "http/testing/tls_service.h"
#include "text/ascii.h"

namespace quillon::testing {

using detail::header_lists_token;
using detail::RequestReader;
using detail::SocketHandle;
using detail::Stream;
using detail::UniqueSocket;

namespace {

bool has_header(const Reply& reply, std::string_view name) {
  for (const auto& header : reply.headers) {
    if (equals_ignore_ascii_case(header.first, name)) return true;
  }
  return false;
}

// Statuses whose replies never carry a body.
bool status_has_no_body(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

// How often the accept loop looks at the stop flag.
constexpr int kAcceptPollMs = 50;

}  // namespace

// Headers are searched in arrival order, so a repeated header yields its first value.
std::string ReceivedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignore_ascii_case(key, name)) return value;
  }
  return {};
}

int ReceivedRequest::header_count(std::string_view name) const {
  int count = 0;
  for (const auto& header : headers) {
    if (equals_ignore_ascii_case(header.first, name)) ++count;
  }
  return count;
}

struct TestServer::Impl {
  struct Connection {
    std::thread thread;
    UniqueSocket socket;  // guarded by mutex; closed by the thread when it ends
    bool done = false;    // guarded by mutex; set as the thread's last act
  };

  Handler handler;
  ServerOptions options;
  std::unique_ptr<detail::TlsService> tls;
  UniqueSocket listener;
  int port = 0;  // the plain listener's

  std::atomic<bool> stopping{false};
  std::mutex mutex;  // guards connections; wake waits on it
  std::condition_variable wake;
  std::list<Connection> connections;

  mutable std::mutex records_mutex;
  std::vector<ReceivedRequest> records;

  std::thread acceptor;

  bool listen_on_loopback(std::uint16_t wanted_port);
  void accept_loop();
  void serve(Connection* connection);
  void serve_requests(Stream& stream);
  // Sleeps for delay, or until the server stops; true when the server is stopping.
  bool wait_or_stop(std::chrono::milliseconds delay);
  void wait_for_stop();
  void stop();
};

bool TestServer::Impl::listen_on_loopback(std::uint16_t wanted_port) {
  detail::Listener bound = detail::listen_on_loopback(wanted_port);
  if (!bound.socket.valid()) return false;
  listener = std::move(bound.socket);
  port = bound.port;
  return true;
}

void TestServer::Impl::accept_loop() {
  while (!stopping.load()) {
    UniqueSocket accepted = detail::accept_within(listener.get(), kAcceptPollMs);
    if (!accepted.valid() || stopping.load()) continue;

    std::lock_guard lock(mutex);
    // Join the threads of connections that have ended, so a long-running
    // server does not collect them.
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->done) {
        it->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
    Connection& connection = connections.emplace_back();
    connection.socket = std::move(accepted);
    // std::list keeps each element in place, so the pointer the thread gets stays valid as other
    // entries are added and erased.
    connection.thread = std::thread([this, c = &connection] { serve(c); });
  }
}

void TestServer::Impl::serve(Connection* connection) {
  SocketHandle socket;
  {
    std::lock_guard lock(mutex);
    // Taking the lock also waits until accept_loop has finished setting this entry.
    socket = connection->socket.get();
  }
  {
    std::unique_ptr<Stream> stream = tls ? tls->serve(socket) : detail::make_plain_stream(socket);
    // With no stream nothing is served, and the connection is closed below.
    if (stream && !stopping.load()) serve_requests(*stream);
  }
  std::lock_guard lock(mutex);
  // Closing under the lock keeps stop from shutting down a descriptor already closed here.
  connection->socket.reset();
  connection->done = true;
}

bool TestServer::Impl::wait_or_stop(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex);
  return wake.wait_for(lock, delay, [this] { return stopping.load(); });
}

void TestServer::Impl::wait_for_stop() {
  std::unique_lock lock(mutex);
  wake.wait(lock, [this] { return stopping.load(); });
}

void TestServer::Impl::serve_requests(Stream& stream) {
  RequestReader reader(stream);
  while (!stopping.load()) {
    ReceivedRequest request;
    if (!reader.read_head(request)) return;
    // The request line is the head up to its first CR LF; only an exact " HTTP/1.0" ending counts
    // as HTTP/1.0.
    std::string_view request_line = std::string_view(request.head).substr(0, request.head.find("\r\n"));
    bool http10 = request_line.ends_with(" HTTP/1.0");
    // The interim reply goes out before the body is read, since a client that sent Expect waits
    // for it before sending the body.
    if (!http10 && header_lists_token(request.header("Expect"), "100-continue")) {
      if (!stream.write_all("HTTP/1.1 100 Continue\r\n\r\n")) return;
    }
    if (!reader.read_body(request, options.record_body_limit)) return;
    if (options.record) {
      std::lock_guard lock(records_mutex);
      // The record is copied before the handler runs, so a request is recorded even when its reply
      // stalls or cannot be written.
      records.push_back(request);
    }

    Reply reply = handler(request);
    if (reply.stall) {
      wait_for_stop();
      return;
    }
    // A delay cut short by stop returns without sending anything.
    if (reply.delay.count() > 0 && wait_or_stop(reply.delay)) return;

    bool no_body = status_has_no_body(reply.status);
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    // Content-Length comes from the body size unless the reply already sets a length or a transfer
    // coding, and it is never added for 1xx, 204 or 304.
    if (!no_body && !has_header(reply, "Content-Length") && !has_header(reply, "Transfer-Encoding")) {
      head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    }
    head += "\r\n";
    // A HEAD reply still advertises the body's length but sends none of it.
    bool send_body = !no_body && request.method != "HEAD";
    // Example: a 10 KiB body goes out with the head in one write, while a 100 KiB body follows in
    // a second write.
    if (send_body && reply.body.size() <= 64 * 1024) {
      head += reply.body;  // one write for small replies
      send_body = false;
    }
    if (!stream.write_all(head)) return;
    if (send_body && !stream.write_all(reply.body)) return;

    std::string connection = request.header("Connection");
    bool reply_closes = false;
    for (const auto& [name, value] : reply.headers) {
      if (equals_ignore_ascii_case(name, "Connection") && header_lists_token(value, "close")) reply_closes = true;
    }
    // The connection ends when the reply or the request lists "close", or on HTTP/1.0 without
    // "keep-alive". Otherwise the loop reads the next request from the same stream.
    if (reply_closes || header_lists_token(connection, "close") ||
        (http10 && !header_lists_token(connection, "keep-alive"))) {
      return;
    }
  }
}

void TestServer::Impl::stop() {
  {
    std::lock_guard lock(mutex);
    // Setting the flag under the mutex keeps a thread in wait_or_stop or wait_for_stop from
    // checking the predicate and then missing the notify.
    stopping.store(true);
  }
  wake.notify_all();
  // Wakes the acceptor's poll at once on Linux; the poll time-out covers the rest.
  if (listener.valid()) detail::shut_down(listener.get());
  if (acceptor.joinable()) acceptor.join();
  listener.reset();
  {
    // Wakes every connection thread blocked in a read or write; the threads
    // close their own descriptors, so none is reused while still in use here.
    std::lock_guard lock(mutex);
    for (auto& connection : connections) {
      if (connection.socket.valid()) detail::shut_down(connection.socket.get());
    }
  }
  // No new connection can be added now that the acceptor has ended.
  for (auto& connection : connections) connection.thread.join();
  connections.clear();
  // The connection threads used it until they ended.
  tls.reset();
}

TestServer::TestServer(Handler handler, ServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->options = options;
  if (!impl_->listen_on_loopback(options.port)) {
    std::fprintf(stderr, "TestServer: could not listen on 127.0.0.1\n");
    return;
  }
  if (options.tls) {
    impl_->tls = detail::start_tls_service(impl_->port);
    // When TLS cannot start, the listener is closed and port set to 0, so port() reports failure
    // and no acceptor runs.
    if (!impl_->tls) {
      impl_->listener.reset();
      impl_->port = 0;
      return;
    }
  }
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

TestServer::~TestServer() { impl_->stop(); }

// With TLS, clients connect to the TLS service's port, not the plain listener's.
int TestServer::port() const { return impl_->tls ? impl_->tls->port() : impl_->port; }

std::string TestServer::base_url() const {
  return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" +
         std::to_string(port());
}

std::vector<ReceivedRequest> TestServer::requests() const {
  std::lock_guard lock(impl_->records_mutex);
  return impl_->records;
}

void TestServer::clear_requests() {
  std::lock_guard lock(impl_->records_mutex);
  impl_->records.clear();
}

}  // namespace quillon::testing
