// The request object on top of one libcurl easy handle, driven through a
// multi handle so that the object itself keeps the time.
//
// Mapping of the request object's operations:
//  - SetTimeouts: resolve + connect time go to CURLOPT_CONNECTTIMEOUT_MS. The
//    send limit is a stall limit while the request body goes out: the
//    exchange fails when no body byte has moved for that long, so a slow
//    uplink that keeps moving is never cut off. The request counts as sent
//    once libcurl has handed over all of it and the socket's send queue has
//    drained (bytes waiting in the queue are still being sent). The receive
//    limit is a deadline for the whole reply, counted from that moment, so a
//    silent, stalled or trickling server ends the exchange in time. Without SetTimeouts: 60 s to connect, 30 s of stall and 30 s for
//    the reply, the request object's usual defaults. A limit of 0 or less sets
//    none (a connect limit of 0 leaves libcurl's own, 300 s).
//  - Reply limits: a body over kMaxReplyBody or a header section over
//    kMaxReplyHeaders ends the exchange as failed. The body is kept in one
//    buffer sized from Content-Length when the reply gives one; otherwise it
//    grows by doubling up to 1 MiB and then reserves the ceiling at once, whose
//    pages the system only provides as bytes arrive, so the buffer is never
//    copied while large.
//  - No exception leaves a libcurl callback: a failed allocation inside one
//    ends the transfer as failed.
//  - Redirects are followed (at most 10) unless Option(6, 0).
//  - Option(4, flags): the certificate-error bits turn off peer checking
//    (untrusted issuer, wrong usage, invalid date) and host-name checking
//    (name mismatch).
//  - No content decoding: CURLOPT_ACCEPT_ENCODING stays unset and the body
//    comes back byte for byte.
//  - Headers go out as given, in the order first set; setting a name again
//    (ASCII case ignored) replaces its value in place. A header with an empty
//    value goes out with an empty value. libcurl's own Accept, Content-Type
//    and Expect lines are suppressed unless the caller set them, so nothing is
//    added to what the caller asked for beyond Host and Content-Length.
//  - SetCredentials(target 1) hands the proxy user to libcurl, which then
//    writes the one Proxy-Authorization line (a caller's line of that name is
//    left out); target 0 gives server credentials (Authorization: Basic).
//  - HTTP/1.1 only, so header names keep their spelling on the wire; no proxy
//    unless SetProxy names one (proxy environment variables are not read).
//  - GetAllResponseHeaders: the header lines of the final reply, without its
//    status line, each ended by CR LF.
//  - Any failure (no handle, unresolvable host, refused connection, time-out,
//    too many redirects, a reply over the limits) leaves body, headers and
//    status empty.
#include <curl/curl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "http/curl_handles.h"
#include "http/request_object_base.h"
#include "text/ascii.h"

namespace quillon {
namespace {

constexpr long kMaxRedirects = 10;
// Longest wait for socket activity before the limits are looked at again.
constexpr std::chrono::milliseconds kLongestWait{1000};
// How often the send queue is looked at while it drains.
constexpr std::chrono::milliseconds kDrainLook{50};
// A body without a known length grows by doubling up to this size; beyond it
// the buffer is made as large as the ceiling in one step.
constexpr std::size_t kDoublingLimit = 1024 * 1024;
// libcurl's buffer for the request body (its default is 64 KiB).
constexpr long kUploadBuffer = 512 * 1024;
constexpr auto kBodyCeiling = static_cast<std::size_t>(kMaxReplyBody);
constexpr auto kHeaderCeiling = static_cast<std::size_t>(kMaxReplyHeaders);
// libcurl's own limit on a reply's header section, below the ceiling above,
// and on one header line.
constexpr std::size_t kLibcurlHeaderLimit = 300 * 1024;
constexpr std::size_t kLongestHeaderLine = 100 * 1024;

class CurlRequestObject final : public RequestObjectBase {
 public:
  CurlRequestObject(detail::CurlEasy easy, detail::CurlMulti multi)
      : easy_(std::move(easy)), multi_(std::move(multi)) {}

 private:
  void clear_reply() override {
    RequestObjectBase::clear_reply();
    header_bytes_ = 0;
    in_header_section_ = false;
    callback_failure_ = ExchangeFailure::kNone;
  }

  // Builds the header list: the caller's headers, then empty lines that stop
  // libcurl from adding its own.
  bool build_header_list(detail::CurlHeaderList& list, bool sends_body) const {
    for (const auto& [name, value] : headers_) {
      // With proxy credentials libcurl writes Proxy-Authorization itself, on
      // the request to the proxy and on the CONNECT of an HTTPS tunnel; the
      // caller's line would go out a second time (or into the tunnel).
      if (proxy_credentials_.given && equals_ignore_ascii_case(name, "Proxy-Authorization")) continue;
      // "Name;" is libcurl's way of sending a header with an empty value.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      if (!list.append(line.c_str())) return false;
    }
    if (!has_header("Expect") && !list.append("Expect:")) return false;
    if (!has_header("Accept") && !list.append("Accept:")) return false;
    if (sends_body && !has_header("Content-Type") && !list.append("Content-Type:")) return false;
    return true;
  }

  bool set_method(CURL* curl, const RequestBody& body) {
    if (method_ == "HEAD") return curl_easy_setopt(curl, CURLOPT_NOBODY, 1L) == CURLE_OK;
    const bool with_body = sends_body(body);
    // GET without a body and POST are libcurl's own; every other method (a GET
    // with a body among them) is named on the request line as given.
    if (method_ != "POST" && (method_ != "GET" || with_body)) {
      if (curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method_.c_str()) != CURLE_OK) return false;
    }
    if (!with_body) return curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    if (body.source) {
      // A POST whose known size goes out as Content-Length, read through the
      // read callback while it is sent; the seek callback rewinds it when
      // libcurl must send it again.
      source_ = body.source;
      source_size_ = body.source->size();
      source_read_ = 0;
      if (source_size_ < 0) {
        callback_failure_ = ExchangeFailure::kBodyUnreadable;
        return false;
      }
      return curl_easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK &&
             curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(source_size_)) ==
                 CURLE_OK &&
             curl_easy_setopt(curl, CURLOPT_READFUNCTION, &CurlRequestObject::on_read) == CURLE_OK &&
             curl_easy_setopt(curl, CURLOPT_READDATA, this) == CURLE_OK &&
             curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &CurlRequestObject::on_seek) == CURLE_OK &&
             curl_easy_setopt(curl, CURLOPT_SEEKDATA, this) == CURLE_OK;
    }
    // The body stays in the caller's buffer, which outlives the transfer;
    // libcurl reads it from there without a copy of its own.
    return curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.bytes.size())) ==
               CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.bytes.data()) == CURLE_OK;
  }

  bool set_options(CURL* curl, const RequestBody& body, detail::CurlHeaderList& header_list) {
    bool ok = true;
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    // No signals: time-outs must not use SIGALRM on worker threads.
    set(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(curl, CURLOPT_URL, url_.c_str()));
    set(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
    set(curl_easy_setopt(curl, CURLOPT_PROXY, proxy_.c_str()));  // "" means no proxy at all
    set(curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));

    // The stall and reply limits are kept by run_transfer.
    set(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_ms_)));

    set(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, follow_redirects_ ? 1L : 0L));
    set(curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects));
    const bool verify_peer = (ignore_certificate_errors_ & kIgnoreIssuerUsageDateErrors) == 0;
    const bool verify_host = (ignore_certificate_errors_ & kIgnoreNameMismatch) == 0;
    set(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, verify_peer ? 1L : 0L));
    set(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, verify_host ? 2L : 0L));

    if (proxy_credentials_.given) {
      set(curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy_credentials_.user.c_str()));
      set(curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy_credentials_.password.c_str()));
    }
    if (server_credentials_.given) {
      set(curl_easy_setopt(curl, CURLOPT_USERNAME, server_credentials_.user.c_str()));
      set(curl_easy_setopt(curl, CURLOPT_PASSWORD, server_credentials_.password.c_str()));
    }

    // A larger buffer than libcurl's 64 KiB takes fewer rounds per body.
    set(curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBuffer));
    ok = ok && set_method(curl, body) && build_header_list(header_list, sends_body(body));
    set(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get()));

    set(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION,
                         &CurlRequestObject::on_data<&CurlRequestObject::take_body>));
    set(curl_easy_setopt(curl, CURLOPT_WRITEDATA, this));
    set(curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION,
                         &CurlRequestObject::on_data<&CurlRequestObject::take_header>));
    set(curl_easy_setopt(curl, CURLOPT_HEADERDATA, this));
    set(curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &CurlRequestObject::on_socket_opened));
    set(curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this));
    set(curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &CurlRequestObject::on_socket_closing));
    set(curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this));
    return ok;
  }

  void perform(const RequestBody& body) override {
    clear_reply();
    failure_ = ExchangeFailure::kOther;
    if (!easy_ || !multi_ || url_.empty() || method_.empty()) return;
    CURL* curl = easy_.get();
    curl_easy_reset(curl);
    try {
      detail::CurlHeaderList header_list;
      failure_ = set_options(curl, body, header_list) ? run_transfer(curl)
                 : callback_failure_ != ExchangeFailure::kNone ? callback_failure_
                                                                : ExchangeFailure::kOther;
      // The header list and the caller's body must not be used after this call.
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
      source_ = nullptr;
    } catch (const std::bad_alloc&) {
      // Setting up (copies of headers and addresses) ran out of memory: the
      // exchange fails like any other.
      failure_ = ExchangeFailure::kOther;
      source_ = nullptr;
      curl_easy_reset(curl);
    }
    long status = 0;
    if (failure_ == ExchangeFailure::kNone &&
        (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status <= 0)) {
      failure_ = ExchangeFailure::kOther;
    }
    if (failure_ != ExchangeFailure::kNone) {
      clear_reply();
      return;
    }
    status_ = static_cast<std::int32_t>(status);
  }

  // Why libcurl ended a transfer with result.
  ExchangeFailure failure_of(CURL* curl, CURLcode result) const {
    if (callback_failure_ != ExchangeFailure::kNone) return callback_failure_;
    switch (result) {
      case CURLE_OK:
        return ExchangeFailure::kNone;
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
        return ExchangeFailure::kCannotResolve;
      case CURLE_COULDNT_CONNECT: {
        long os_error = 0;
        curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_error);
        return os_error == ECONNREFUSED ? ExchangeFailure::kConnectionRefused : ExchangeFailure::kCannotConnect;
      }
      case CURLE_OPERATION_TIMEDOUT:
        return ExchangeFailure::kTimedOut;
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_ISSUER_ERROR:
      case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      case CURLE_SSL_INVALIDCERTSTATUS:
      case CURLE_SSL_ENGINE_NOTFOUND:
      case CURLE_SSL_ENGINE_SETFAILED:
      case CURLE_SSL_ENGINE_INITFAILED:
      case CURLE_SSL_CRL_BADFILE:
      case CURLE_SSL_SHUTDOWN_FAILED:
        return ExchangeFailure::kTlsFailed;
      case CURLE_GOT_NOTHING:
      case CURLE_RECV_ERROR:
      case CURLE_SEND_ERROR:
      case CURLE_PARTIAL_FILE:
        // libcurl refuses a header section over its own limit (300 KiB) with
        // a receive error; a failure in the middle of a header section that
        // large is that refusal.
        if (result == CURLE_RECV_ERROR && in_header_section_ &&
            header_bytes_ > kLibcurlHeaderLimit - kLongestHeaderLine) {
          return ExchangeFailure::kReplyTooLarge;
        }
        return ExchangeFailure::kConnectionClosed;
      case CURLE_FILESIZE_EXCEEDED:
        return ExchangeFailure::kReplyTooLarge;
      default:
        return ExchangeFailure::kOther;
    }
  }

  // Runs the transfer to its end, keeping the stall limit while the request
  // body goes out and the reply deadline once it has; kNone when libcurl
  // finished without error and no callback refused data.
  ExchangeFailure run_transfer(CURL* curl) {
    detail::CurlTransfer transfer(multi_.get(), curl);
    if (!transfer) return ExchangeFailure::kOther;
    const auto stall_limit = std::chrono::milliseconds(stall_ms_);
    const auto reply_limit = std::chrono::milliseconds(reply_ms_);
    curl_off_t last_moved = -1;  // bytes handed over and gone from the send queue
    Clock::time_point last_move = Clock::now();
    constexpr Clock::time_point kNoDeadline = Clock::time_point::max();
    Clock::time_point reply_deadline = kNoDeadline;
    Progress progress{*this};
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) return ExchangeFailure::kOther;
      if (running == 0) break;

      // Where the exchange stands: before the request goes out (libcurl's
      // connect limit applies), sending its body, or waiting for the reply.
      // libcurl counts a byte as uploaded once the socket took it; the
      // system may hold megabytes of them in the socket's send queue, which a
      // slow uplink takes a long time to drain. The request counts as sent
      // when libcurl has handed over the whole body and the queue is empty.
      curl_off_t pretransfer = 0;
      curl_off_t uploaded = 0;
      curl_off_t upload_size = 0;
      curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
      curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &uploaded);
      curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &upload_size);
      const curl_off_t queued = pretransfer > 0 ? unsent_bytes() : 0;
      const Clock::time_point now = Clock::now();
      Clock::time_point wake = now + kLongestWait;
      if (pretransfer > 0 && (uploaded < upload_size || queued > 0)) {
        // Sending (again, after a redirect that repeats the body): only a
        // stall ends it.
        reply_deadline = kNoDeadline;
        if (uploaded - queued != last_moved) {
          last_moved = uploaded - queued;
          last_move = now;
        }
        if (stall_ms_ > 0) {
          if (now >= last_move + stall_limit) return ExchangeFailure::kTimedOut;
          wake = std::min(wake, last_move + stall_limit);
        }
        // Nothing wakes the wait when the queue drains: look again soon.
        if (uploaded >= upload_size) wake = std::min(wake, now + kDrainLook);
        progress.tell(uploaded - queued, upload_size, now);
      } else if (pretransfer > 0 && reply_ms_ > 0) {
        progress.tell_all(upload_size);
        // The request is out; a redirect to a further address stays within
        // the same deadline.
        if (reply_deadline == kNoDeadline) reply_deadline = now + reply_limit;
        if (now >= reply_deadline) return ExchangeFailure::kTimedOut;
        wake = std::min(wake, reply_deadline);
      }
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now);
      const int wait_ms = static_cast<int>(std::clamp<std::int64_t>(wait.count(), 1, kLongestWait.count()));
      if (curl_multi_poll(multi_.get(), nullptr, 0, wait_ms, nullptr) != CURLM_OK) return ExchangeFailure::kOther;
    }
    CURLcode result = CURLE_FAILED_INIT;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == curl) result = message->data.result;
    }
    if (result == CURLE_OK && callback_failure_ == ExchangeFailure::kNone) {
      curl_off_t upload_size = 0;
      curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &upload_size);
      progress.tell_all(upload_size);
    }
    return failure_of(curl, result);
  }

  // Gives libcurl the next piece of the source; a failing source, or one
  // that ends before (or runs past) its size, aborts the transfer.
  static size_t on_read(char* buffer, size_t size, size_t count, void* self_pointer) noexcept {
    auto* self = static_cast<CurlRequestObject*>(self_pointer);
    try {
      const std::int64_t got = self->source_->read(buffer, size * count);
      const bool ended_early = got == 0 && self->source_read_ < self->source_size_;
      if (got >= 0 && !ended_early && got <= self->source_size_ - self->source_read_) {
        self->source_read_ += got;
        return static_cast<size_t>(got);
      }
    } catch (...) {
    }
    self->callback_failure_ = ExchangeFailure::kBodyUnreadable;
    return CURL_READFUNC_ABORT;
  }

  // Rewinds the source when libcurl sends the body again; only a rewind to
  // the start is possible.
  static int on_seek(void* self_pointer, curl_off_t offset, int origin) noexcept {
    auto* self = static_cast<CurlRequestObject*>(self_pointer);
    try {
      if (offset == 0 && origin == SEEK_SET && self->source_->rewind()) {
        self->source_read_ = 0;
        return CURL_SEEKFUNC_OK;
      }
    } catch (...) {
    }
    return CURL_SEEKFUNC_CANTSEEK;
  }

  // Bytes this object's sockets still hold in their send queues (not yet
  // acknowledged by the peer); idle sockets hold none. 0 when the system
  // cannot tell.
  curl_off_t unsent_bytes() const {
    curl_off_t total = 0;
    for (const curl_socket_t socket : sockets_) {
      int queued = 0;
      if (::ioctl(socket, TIOCOUTQ, &queued) == 0 && queued > 0) total += queued;
    }
    return total;
  }

  // libcurl calls these for every socket it opens for this object and when
  // it closes one (also when the multi handle goes), so the object knows
  // which send queues to look at.
  static int on_socket_opened(void* self_pointer, curl_socket_t socket, curlsocktype /*purpose*/) noexcept {
    auto* self = static_cast<CurlRequestObject*>(self_pointer);
    try {
      self->sockets_.push_back(socket);
    } catch (...) {
      // Not knowing the socket only makes the request count as sent as soon
      // as libcurl has handed it over.
    }
    return CURL_SOCKOPT_OK;
  }

  static int on_socket_closing(void* self_pointer, curl_socket_t socket) noexcept {
    auto* self = static_cast<CurlRequestObject*>(self_pointer);
    std::erase(self->sockets_, socket);
    return ::close(socket);
  }

  // Takes n more body bytes; false (and nothing kept) when the body would
  // pass the ceiling.
  bool take_body(const char* data, std::size_t n) {
    if (body_.empty()) {
      // A length announced beyond the ceiling fails at the first byte.
      curl_off_t length = -1;
      curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (length > static_cast<curl_off_t>(kBodyCeiling)) return false;
      if (length > 0) body_.reserve(static_cast<std::size_t>(length));
    }
    if (n > kBodyCeiling - body_.size()) return false;
    const std::size_t need = body_.size() + n;
    if (need > body_.capacity()) {
      body_.reserve(need <= kDoublingLimit ? std::max(need, std::min(2 * body_.capacity(), kDoublingLimit))
                                           : kBodyCeiling);
    }
    body_.append(data, n);
    return true;
  }

  // Takes one header line (CR LF included) of the reply.
  // false when the header section passes its ceiling, or ends announcing a
  // body beyond the body ceiling (refused before a byte of it arrives).
  bool take_header(const char* data, std::size_t n) {
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    header_bytes_ += n;
    if (line.starts_with("HTTP/")) {
      // A new status line: a redirect or an interim reply came before, and
      // only the final reply's headers are kept.
      reply_headers_.clear();
      header_bytes_ = n;
      in_header_section_ = true;
      announced_length_ = -1;
      const std::size_t code_start = line.find(' ');
      const std::size_t code_end = line.find(' ', code_start + 1);
      status_text_ = code_end == std::string_view::npos ? "" : std::string(line.substr(code_end + 1));
      reply_status_ = 0;
      if (code_start != std::string_view::npos) {
        const std::string_view code = line.substr(code_start + 1, code_end - code_start - 1);
        std::from_chars(code.data(), code.data() + code.size(), reply_status_);
      }
    } else if (!line.empty()) {
      reply_headers_.append(line);
      reply_headers_.append("\r\n");
      constexpr std::string_view kLength = "Content-Length:";
      if (starts_with_ignore_ascii_case(line, kLength)) {
        announced_length_ = parse_content_length(line.substr(kLength.size()));
      }
    } else {
      in_header_section_ = false;
      if (announces_too_much()) return false;
    }
    return header_bytes_ <= kHeaderCeiling;
  }

  // True when the reply whose header section just ended will carry a body
  // beyond the ceiling: its Content-Length says so, it is the reply whose
  // body is kept (not an interim reply, nor a redirect about to be
  // followed), and a body comes at all.
  bool announces_too_much() const {
    if (announced_length_ <= kMaxReplyBody) return false;
    if (reply_status_ < 200 || reply_status_ == 204 || reply_status_ == 304 || method_ == "HEAD") return false;
    return !(follow_redirects_ && reply_status_ >= 300 && reply_status_ < 400);
  }

  // libcurl's body and header callbacks, one per take_ function: a refusal
  // (any other count than n) ends the transfer as failed; an exception, a
  // failed allocation above all, must not travel through libcurl's C frames,
  // so it is turned into a refusal.
  template <bool (CurlRequestObject::*take)(const char*, std::size_t)>
  static size_t on_data(char* data, size_t size, size_t count, void* self_pointer) noexcept {
    auto* self = static_cast<CurlRequestObject*>(self_pointer);
    const size_t n = size * count;
    try {
      if ((self->*take)(data, n)) return n;
      self->callback_failure_ = ExchangeFailure::kReplyTooLarge;
    } catch (...) {
      self->callback_failure_ = ExchangeFailure::kOther;
    }
    return 0;
  }

  detail::CurlEasy easy_;
  // Sockets libcurl opened for this object and has not closed. Declared
  // before multi_, so that it still exists while the multi handle closes
  // its cached connections.
  std::vector<curl_socket_t> sockets_;
  detail::CurlMulti multi_;
  std::size_t header_bytes_ = 0;   // of the current reply's header section
  bool in_header_section_ = false;  // between a status line and its blank line
  int reply_status_ = 0;             // of the reply whose header section is read
  std::int64_t announced_length_ = -1;  // its Content-Length; -1 when none
  // Why a callback refused data in the current transfer; kNone when none did.
  ExchangeFailure callback_failure_ = ExchangeFailure::kNone;
  // The source of the Send in progress, its size and the bytes read from it.
  BodySource* source_ = nullptr;
  std::int64_t source_size_ = 0;
  std::int64_t source_read_ = 0;
};

}  // namespace

void http_global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::shared_ptr<RequestObject> create_request_object() {
  http_global_init();
  detail::CurlEasy easy;
  detail::CurlMulti multi;
  if (!easy || !multi) return nullptr;
  return std::make_shared<CurlRequestObject>(std::move(easy), std::move(multi));
}

}  // namespace quillon
