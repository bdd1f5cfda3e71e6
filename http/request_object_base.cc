/*
 * Keeps the settings a caller makes in plain fields and turns each Send into one perform() call
 * with a RequestBody: a view of the caller's bytes or text, or a pointer to a source, never both.
 * Open replaces the method and address and empties the headers and the reply. Timeouts, proxy,
 * options, credentials and the progress callback are not touched by Open, so they carry over to
 * the next exchange on the same object. The reads hand back whatever perform left, and
 * ResponseBody moves the body out. Progress paces callback reports for one Send against the
 * interval stored here.
 */
#include "http/request_object_base.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "text/ascii.h"

namespace quillon {

void RequestObjectBase::SetTimeouts(std::int32_t resolve_ms, std::int32_t connect_ms, std::int32_t send_ms,
                                    std::int32_t receive_ms) {
  // The resolve and connect limits are summed in 64 bits, so two values near INT32_MAX cannot
  // overflow. A negative limit becomes 0, which means no limit: (5000, 10000, -1, 30000) gives
  // connect 15000, stall 0 and reply 30000.
  connect_ms_ = std::int64_t{std::max(resolve_ms, 0)} + std::max(connect_ms, 0);
  stall_ms_ = std::max(send_ms, 0);
  reply_ms_ = std::max(receive_ms, 0);
}

void RequestObjectBase::SetProxy(std::int32_t setting, const Text& server) {
  // Any setting other than kProxyNamedServer empties proxy_, so a later SetProxy with another
  // setting turns a proxy off again.
  proxy_ = setting == kProxyNamedServer ? server : Text();
}

void RequestObjectBase::Open(const Text& method, const Text& url, bool /*asynchronous: always synchronous*/) {
  method_ = method.str();
  url_ = url.str();
  // Headers belong to one exchange, so a reused object does not resend the last exchange's
  // headers. failure_ is kept until the next Send.
  headers_.clear();
  clear_reply();
}

void RequestObjectBase::Option(std::int32_t index, std::int32_t value) {
  // Other indexes are ignored. Any nonzero value leaves redirects on.
  if (index == kOptionRedirects) follow_redirects_ = value != 0;
  if (index == kOptionIgnoreCertificateErrors) ignore_certificate_errors_ = value;
}

void RequestObjectBase::SetCredentials(const Text& user, const Text& password, std::int32_t target) {
  // Any target other than kCredentialsForProxy selects the server credentials. given is set even
  // when user and password are empty.
  Credentials& credentials = target == kCredentialsForProxy ? proxy_credentials_ : server_credentials_;
  credentials = {true, user, password};
}

void RequestObjectBase::SetRequestHeader(const Text& name, const Text& value) {
  if (name.empty()) return;
  // A name that matches an earlier header with ASCII case ignored takes that header's slot but
  // uses the new spelling. Setting X-Token and later x-token sends only "x-token" in the first
  // position. Empty values are kept and go out.
  for (auto& header : headers_) {
    if (equals_ignore_ascii_case(header.first, name.view())) {
      header = {name.str(), value.str()};
      return;
    }
  }
  headers_.emplace_back(name.str(), value.str());
}

// The body is only a view of the caller's buffer. It is valid because perform runs the whole
// exchange before Send returns.
void RequestObjectBase::Send(const Bytes& body) { perform({body.view(), nullptr}); }
void RequestObjectBase::Send(const Text& body) { perform({body.view(), nullptr}); }
void RequestObjectBase::Send(BodySource& source) { perform({{}, &source}); }

void RequestObjectBase::SetProgress(ProgressCallback callback, std::chrono::milliseconds interval) {
  progress_ = std::move(callback);
  progress_interval_ = interval;
}

Bytes RequestObjectBase::ResponseBody() {
  // Moving and then assigning a fresh string leaves body_ empty whatever the moved-from state is,
  // so a second read gives empty bytes.
  Bytes body(std::move(body_));
  body_ = std::string();
  return body;
}

Text RequestObjectBase::GetAllResponseHeaders() { return Text(std::string_view(reply_headers_)); }
std::int32_t RequestObjectBase::Status() { return status_; }
Text RequestObjectBase::StatusText() { return Text(std::string_view(status_text_)); }
ExchangeFailure RequestObjectBase::Failure() { return failure_; }

void RequestObjectBase::clear_reply() {
  body_ = std::string();
  reply_headers_ = std::string();
  status_text_.clear();
  status_ = 0;
}

bool RequestObjectBase::has_header(std::string_view name) const {
  return std::any_of(headers_.begin(), headers_.end(),
                     [&](const auto& header) { return equals_ignore_ascii_case(header.first, name); });
}

void RequestObjectBase::Progress::tell(std::int64_t sent, std::int64_t total, Clock::time_point now) {
  // A missing callback, an unknown total (0 or less) or a negative count reports nothing.
  if (!owner_.progress_ || total <= 0 || sent < 0) return;
  // After the first report, a call is dropped when nothing moved or the interval has not passed.
  // With a 100 ms interval and a report at 0 ms, a call at 50 ms is dropped and one at 120 ms with
  // more bytes is reported. This check comes before the whole-body test, so a final count inside
  // the interval is dropped here and needs a direct tell_all.
  if (told_ && (sent == last_sent_ || now < last_told_ + owner_.progress_interval_)) return;
  if (sent >= total) return tell_all(total);
  told_ = true;
  last_sent_ = sent;
  last_told_ = now;
  owner_.progress_(sent, total);
}

void RequestObjectBase::Progress::tell_all(std::int64_t total) {
  // all_told_ limits the whole-body report to one per Progress object, that is, one per Send.
  if (!owner_.progress_ || total <= 0 || all_told_) return;
  all_told_ = true;
  owner_.progress_(total, total);
}

bool RequestObjectBase::sends_body(const RequestBody& body) const {
  // POST always carries a body, even an empty one, so Content-Length 0 goes out. A GET with given
  // bytes carries one, while an empty DELETE does not.
  return method_ != "HEAD" && (method_ == "POST" || !body.bytes.empty() || body.source != nullptr);
}

std::int64_t RequestObjectBase::parse_content_length(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  std::int64_t length = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  // A length too large to read is too large to take.
  if (error == std::errc::result_out_of_range) return INT64_MAX;
  return error == std::errc() ? length : -1;
}

}  // namespace quillon
