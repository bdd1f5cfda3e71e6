// What both platform request objects share: the settings a caller makes before
// Send, the reply the last Send left, and the pacing of progress reports.
// Each platform supplies perform(), which runs one exchange from the stored
// settings and fills the reply (or leaves it empty and sets failure_).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/request_object.h"

namespace quillon {

class RequestObjectBase : public RequestObject {
 public:
  void SetTimeouts(std::int32_t resolve_ms, std::int32_t connect_ms, std::int32_t send_ms,
                   std::int32_t receive_ms) override;
  void SetProxy(std::int32_t setting, const Text& server) override;
  void Open(const Text& method, const Text& url, bool asynchronous) override;
  void Option(std::int32_t index, std::int32_t value) override;
  void SetCredentials(const Text& user, const Text& password, std::int32_t target) override;
  void SetRequestHeader(const Text& name, const Text& value) override;
  void Send(const Bytes& body) override;
  void Send(const Text& body) override;
  void Send(BodySource& source) override;
  void SetProgress(ProgressCallback callback, std::chrono::milliseconds interval) override;
  Bytes ResponseBody() override;
  Text GetAllResponseHeaders() override;
  std::int32_t Status() override;
  Text StatusText() override;
  ExchangeFailure Failure() override;

 protected:
  using Clock = std::chrono::steady_clock;

  // Limits used when SetTimeouts is never called: 60 s to connect, 30 s of
  // stall while the body goes out, 30 s for the reply.
  static constexpr std::int64_t kDefaultConnectMs = 60000;
  static constexpr std::int64_t kDefaultStallMs = 30000;
  static constexpr std::int64_t kDefaultReplyMs = 30000;

  struct Credentials {
    bool given = false;
    Text user;
    Text password;
  };

  // The body of one Send: bytes in the caller's buffer, or a source.
  struct RequestBody {
    std::string_view bytes;
    BodySource* source;
  };

  // Tells the progress callback how much of the request body has left, at
  // most once per interval, and once that all of it has. Lives for one Send.
  class Progress {
   public:
    explicit Progress(const RequestObjectBase& owner) : owner_(owner) {}

    // Reports sent of total unless the last report was less than an interval
    // ago or nothing moved since; sent >= total reports all of it.
    void tell(std::int64_t sent, std::int64_t total, Clock::time_point now);
    // Reports total of total, once per Send; nothing for a total of 0 or less.
    void tell_all(std::int64_t total);

   private:
    const RequestObjectBase& owner_;
    bool told_ = false;
    bool all_told_ = false;
    std::int64_t last_sent_ = -1;
    Clock::time_point last_told_{};
  };

  // Runs one exchange with body from the stored settings; on return the
  // reply fields and failure_ describe how it ended.
  virtual void perform(const RequestBody& body) = 0;

  // Empties the reply; a platform that keeps more per-reply state extends it.
  virtual void clear_reply();

  // True when the caller set a header of this name (ASCII case ignored).
  bool has_header(std::string_view name) const;

  // True when the request carries a body: never for HEAD, always for POST,
  // otherwise when one was given.
  bool sends_body(const RequestBody& body) const;

  // The value of a reply's Content-Length header (blanks before the digits
  // allowed): -1 when it is malformed, INT64_MAX when too large to read.
  static std::int64_t parse_content_length(std::string_view value);

  std::string method_;
  std::string url_;
  Text proxy_;  // empty: no proxy
  std::int64_t connect_ms_ = kDefaultConnectMs;
  std::int64_t stall_ms_ = kDefaultStallMs;
  std::int64_t reply_ms_ = kDefaultReplyMs;
  bool follow_redirects_ = true;
  std::int32_t ignore_certificate_errors_ = 0;  // kIgnore* bits from Option
  Credentials proxy_credentials_;
  Credentials server_credentials_;
  // The caller's headers in the order first set.
  std::vector<std::pair<std::string, std::string>> headers_;

  std::string body_;
  std::string reply_headers_;
  std::string status_text_;
  std::int32_t status_ = 0;
  ExchangeFailure failure_ = ExchangeFailure::kNone;  // of the last Send
  ProgressCallback progress_;
  std::chrono::milliseconds progress_interval_{100};
};

}  // namespace quillon
