// Loopback servers that each make an exchange end without a reply in its own
// way, for tests of how such failures are told apart and reported.
#pragma once

#include <string>

#include "http/request_object.h"
#include "http/testing/scripted_server.h"
#include "http/testing/test_server.h"

namespace quillon::testing {

// A port on 127.0.0.1 that nothing listens on: picked by the OS for a server
// that has stopped again.
inline int refused_port() {
  ScriptedServer server([](ScriptedConnection&) {});
  return server.port();
}

// The replies of the failing servers below, for servers that fail only some
// of their requests.
// Takes the request and never answers.
inline Reply stalled_reply() {
  Reply reply;
  reply.stall = true;
  return reply;
}
// Announces a body one byte over the reply ceiling.
inline Reply oversized_reply() {
  Reply reply;
  reply.headers = {{"Content-Length", std::to_string(kMaxReplyBody + 1)}};
  return reply;
}
// Announces more than it sends, then closes.
inline Reply cut_short_reply() {
  Reply reply;
  reply.headers = {{"Content-Length", "100"}, {"Connection", "close"}};
  reply.body = "short";
  return reply;
}

// One server for each way a reply can fail to arrive; all listen while the
// holder lives.
struct FailingServers {
  // Takes the request and never answers.
  TestServer silent{[](const ReceivedRequest&) { return stalled_reply(); }};
  // A plain server: it answers the TLS greeting as the bad request it is.
  ScriptedServer plain{[](ScriptedConnection& c) {
    c.write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  }};
  // Announces a body one byte over the reply ceiling.
  TestServer oversized{[](const ReceivedRequest&) { return oversized_reply(); }};
  // Announces more than it sends, then closes.
  TestServer closing{[](const ReceivedRequest&) { return cut_short_reply(); }};
};

}  // namespace quillon::testing
