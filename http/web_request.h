// One complete HTTP exchange, synchronous on the calling thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "http/body_source.h"
#include "http/exchange_failure.h"
#include "http/request_object.h"
#include "text/values.h"

namespace quillon {

// The parameters of web_request, in their fixed order, without the outputs
// (those come back in WebReply); callers use designated initializers:
// web_request({.url = u, .method = 1, .cookies = &jar}). cookies is the
// caller's variable (null: not given); std::optional marks parameters whose
// "not given" differs from any value. Every member has an initializer so that
// designated initializers leave none of them unnamed in -Wextra's eyes.
struct WebRequestOptions {
  Text url{};
  std::int32_t method = 0;  // 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE,
                            // 6 TRACE, 7 CONNECT; anything else counts as 0.
  Text post_text{};         // body sent when post_bytes is empty
  Text* cookies = nullptr;  // in-out: sent as the Cookie header, merged afterwards
  Text extra_headers{};     // lines "Name: value" separated by CR LF
  bool no_redirect = false;
  Bytes post_bytes{};  // raw body; sent instead of post_text when non-empty
  Text proxy{};
  std::int32_t timeout_seconds = 0;  // -1: none set; <= 0: 15 s; else seconds (<= 2147483)
  Text proxy_user{};
  Text proxy_password{};
  std::optional<std::int32_t> credential_target{};  // 1 proxy (default), 0 server
  std::shared_ptr<RequestObject> request_object{};  // null: a new object is made
  std::optional<bool> auto_merge_cookies{};       // default on
  std::optional<bool> complete_headers{};         // default on
  std::optional<bool> normalise_header_case{};    // default on
  // Makes the request object when none is given; null means the libcurl one.
  // A seam for tests, after the exchange's own parameters.
  RequestObjectFactory create_object{};
  // A body read while it is sent, instead of post_bytes and post_text; the
  // source must outlive the call. Null: none.
  BodySource* post_source = nullptr;
  // Told the request body's progress from the calling thread, at most once per
  // progress_interval and once when all of it has left. Empty: none.
  ProgressCallback on_progress{};
  std::chrono::milliseconds progress_interval{100};
};

// What one exchange gave back.
struct WebReply {
  Bytes body{};     // exactly as received, no content decoding; empty when none or failed
  Text headers{};   // header lines of the final reply, CR LF separated; empty after a failure
  std::int32_t status = 0;  // status of the final reply; 0 after a failure
  // name=value items of the reply's Set-Cookie lines, joined by "; ", merged
  // with cookies when merging ran (then the same text as *cookies).
  Text cookies{};
  // False when no request object could be made: nothing was sent and
  // options.cookies was not touched.
  bool object_made = false;
  ExchangeFailure failure = ExchangeFailure::kNone;  // why there is no whole reply
};

// Runs the exchange. After a failed exchange body, headers and cookies (unless
// merged) are empty and status is 0; failure says why.
WebReply web_request(const WebRequestOptions& options);

}  // namespace quillon
