// A test server handler that sends each request's body back.
#pragma once

#include "http/testing/test_server.h"

namespace quillon::testing {

// 200 OK with the request's body as the reply body.
inline Reply echo_body(const ReceivedRequest& request) {
  Reply reply;
  reply.body = request.body;
  return reply;
}

}  // namespace quillon::testing
