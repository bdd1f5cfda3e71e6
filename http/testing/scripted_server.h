// A loopback server whose connections follow a script written by the test: it
// reads and writes raw bytes, so it can misbehave in ways a well-formed server
// cannot (endless bodies, replies a few bytes at a time, silence, a request
// body read slowly or not at all). Plain TCP on 127.0.0.1, OS-chosen port.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillon::testing {

class ScriptedConnection {
 public:
  virtual ~ScriptedConnection() = default;
  // Reads up to and including the blank line that ends a request head and
  // returns the head; empty when the peer closed first, the server stops or the
  // head grows past 1 MiB. Bytes read beyond the head are kept for read_body.
  virtual std::string read_head() = 0;
  // Reads and drops count body bytes, no faster than bytes_per_second on
  // average (0: as fast as they come); false when the peer closed first or the
  // server stops.
  virtual bool read_body(std::uint64_t count, std::uint64_t bytes_per_second) = 0;
  // Sends every byte; false once the peer has gone or the server stops.
  virtual bool write(std::string_view bytes) = 0;
  // Waits; false when the server stops meanwhile.
  virtual bool pause(std::chrono::milliseconds time) = 0;
  // Waits until the server stops (a server that never answers).
  virtual void wait_for_stop() = 0;
};

// A 64 KiB block of filler for servers that send without end.
inline const std::string kFillerBlock(64 * 1024, 'x');

// Writes the block again and again until the peer goes or the server stops.
inline void write_forever(ScriptedConnection& connection, std::string_view block) {
  while (connection.write(block)) {
  }
}

// The Content-Length value of a request head; 0 when absent or malformed.
std::uint64_t head_content_length(std::string_view head);

struct ScriptedServerOptions {
  // Receive buffer of each connection's socket in bytes (0: the system's),
  // to make a slow reader slow down the sender soon.
  int receive_buffer = 0;
};

class ScriptedServer {
 public:
  using Script = std::function<void(ScriptedConnection&)>;

  // Starts listening at once; each connection runs the script on its own
  // thread and is closed when the script returns. port() is 0 when the server
  // could not start.
  explicit ScriptedServer(Script script, ScriptedServerOptions options = {});
  ~ScriptedServer();  // stops, wakes every script, closes and joins
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int port() const;
  // "http://127.0.0.1:<port>", no trailing slash.
  std::string base_url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillon::testing
