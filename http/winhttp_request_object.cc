// The request object on top of the flat WinHTTP API (wide functions,
// synchronous calls), one session per exchange.
//
// Mapping of the request object's operations:
//  - SetTimeouts: resolve + connect time bound both WinHTTP's resolve and
//    connect limits. The send limit bounds each write of the request body,
//    which goes out in pieces of at most 64 KiB, so it acts as a stall limit:
//    a slow uplink that keeps moving is never cut off. The receive limit is a
//    deadline for the whole reply, counted from the moment the request has
//    been handed over; a watch on another thread closes the request handle
//    when a call outlasts it, so a silent, stalled or trickling server ends
//    the exchange in time. Without SetTimeouts: 60 s to connect, 30 s of stall
//    and 30 s for the reply. A limit of 0 or less sets none.
//  - Reply limits: a body over kMaxReplyBody or a header section over
//    kMaxReplyHeaders ends the exchange as failed; a Content-Length beyond the
//    body ceiling fails before a byte of the body is read.
//  - Redirects are followed here (at most 10), not by WinHTTP, so that a
//    streamed body can be rewound and sent again on a 307 or 308 and the whole
//    exchange stays within one reply deadline; Option(6, 0) returns the
//    redirect itself. A POST answered by 301, 302 or 303 goes on as a GET
//    without a body, as browsers and libcurl do.
//  - Option(4, flags): the certificate-error bits become WinHTTP's
//    SECURITY_FLAG_IGNORE_* flags (unknown issuer, wrong usage, invalid date,
//    name mismatch).
//  - No content decoding (WinHTTP's decompression stays off), no cookies of
//    WinHTTP's own, no automatic authentication.
//  - Headers go out as given, in the order first set; setting a name again
//    (ASCII case ignored) replaces its value in place. Header text crosses
//    WinHTTP one byte to one UTF-16 unit (ISO-8859-1), the way Windows' HTTP
//    clients represent it, so that bytes of any code page pass as they are;
//    Wine's WinHTTP converts header text as UTF-8 instead, so there bytes
//    above 0x7f do not. WinHTTP adds Host and Content-Length itself; keep-alive
//    is off (one session per exchange), which also keeps it from adding a
//    Connection line.
//  - SetCredentials: server credentials go out as "Authorization: Basic" with
//    the first request; proxy credentials as "Proxy-Authorization: Basic" to a
//    plain-HTTP proxy (a caller's line of that name is then left out) and
//    through WinHTTP to the proxy of an HTTPS tunnel.
//  - Addresses and credentials are code page 936 texts converted to UTF-16.
//  - GetAllResponseHeaders: the header lines of the final reply, without its
//    status line, each ended by CR LF.
//  - Any failure leaves body, headers and status empty, and Failure() says why.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "http/request_object_base.h"
#include "http/winhttp_handles.h"
#include "text/ascii.h"
#include "text/encoders.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxRedirects = 10;
// The request body goes out in writes of at most this size, so the send
// limit of one write is a stall limit.
constexpr std::size_t kWritePiece = 64 * 1024;
// The reply body is read in pieces of at most this size.
constexpr std::size_t kReadPiece = 256 * 1024;
// A body without a known length grows by doubling up to this size; beyond it
// the buffer is made as large as the ceiling in one step.
constexpr std::size_t kDoublingLimit = 1024 * 1024;
constexpr auto kBodyCeiling = static_cast<std::size_t>(kMaxReplyBody);

// UTF-16 of a code page 936 text; empty for the empty text.
std::wstring wide_of(const Text& text) {
  const Bytes units = ansi_to_utf16(text);
  std::wstring out(units.view().size() / 2, L'\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto lo = static_cast<unsigned char>(units.view()[2 * i]);
    const auto hi = static_cast<unsigned char>(units.view()[2 * i + 1]);
    out[i] = static_cast<wchar_t>(lo | (hi << 8));
  }
  while (!out.empty() && out.back() == L'\0') out.pop_back();
  return out;
}

// The proxy as WinHTTP's proxy list names it, "host:port": a leading
// "http://" and a trailing "/" are left off (Wine's WinHTTP takes the scheme
// for the host name).
std::wstring proxy_name(const Text& proxy) {
  std::string_view name = proxy.view();
  if (starts_with_ignore_ascii_case(name, "http://")) name.remove_prefix(7);
  while (name.ends_with('/')) name.remove_suffix(1);
  return wide_of(Text(name));
}

// Header bytes as WinHTTP takes them: one ISO-8859-1 character per byte.
void append_latin1(std::wstring& out, std::string_view bytes) {
  for (const char c : bytes) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
}

// Header text as WinHTTP gives it back, one byte per character.
std::string bytes_of_latin1(std::wstring_view units) {
  std::string out;
  out.reserve(units.size());
  for (const wchar_t u : units) out.push_back(u < 0x100 ? static_cast<char>(u) : '?');
  return out;
}

// Why a WinHTTP call failed with error.
ExchangeFailure failure_of_error(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return ExchangeFailure::kCannotResolve;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      // WinHTTP reports a refused connection this way; a host that does not
      // answer at all runs into the connect limit (a time-out) instead.
      return ExchangeFailure::kConnectionRefused;
    case ERROR_WINHTTP_TIMEOUT:
    case ERROR_WINHTTP_OPERATION_CANCELLED:
      return ExchangeFailure::kTimedOut;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      return ExchangeFailure::kTlsFailed;
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return ExchangeFailure::kConnectionClosed;
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW:
      return ExchangeFailure::kReplyTooLarge;
    // Wine's WinHTTP passes some socket errors through as they are instead
    // of its own codes.
    case WSAETIMEDOUT:
      return ExchangeFailure::kTimedOut;
    case WSAECONNREFUSED:
      return ExchangeFailure::kConnectionRefused;
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return ExchangeFailure::kConnectionClosed;
    default:
      return ExchangeFailure::kOther;
  }
}

// Statuses whose replies carry no body.
bool status_has_no_body(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The address a Location value points to, from the address it answered; empty
// when it cannot be made.
std::string resolve_location(const std::string& base, std::string_view location) {
  while (!location.empty() && (location.front() == ' ' || location.front() == '\t')) location.remove_prefix(1);
  if (location.empty()) return {};
  const std::size_t scheme_end = base.find("://");
  if (scheme_end == std::string::npos) return {};
  const std::size_t colon = location.find(':');
  const std::size_t slash = location.find('/');
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
    return std::string(location);  // absolute, with its own scheme
  }
  if (location.starts_with("//")) return base.substr(0, scheme_end + 1) + std::string(location);
  const std::size_t path_start = base.find('/', scheme_end + 3);
  const std::string origin = base.substr(0, path_start);
  if (location.front() == '/') return origin + std::string(location);
  // Relative to the folder of the base's path (its query left off).
  std::string path = path_start == std::string::npos ? "/" : base.substr(path_start);
  path = path.substr(0, path.find_first_of("?#"));
  if (location.front() == '?') return origin + path + std::string(location);
  return origin + path.substr(0, path.rfind('/') + 1) + std::string(location);
}

// Closes a request handle when a deadline passes while a call blocks on it.
// Armed before a call and disarmed after; fired() tells whether it closed
// the handle.
class DeadlineWatch {
 public:
  explicit DeadlineWatch(detail::SharedRequestHandle& request)
      : request_(request), thread_([this] { run(); }) {}
  ~DeadlineWatch() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  DeadlineWatch(const DeadlineWatch&) = delete;
  DeadlineWatch& operator=(const DeadlineWatch&) = delete;

  void arm(Clock::time_point deadline) {
    {
      std::lock_guard lock(mutex_);
      deadline_ = deadline;
    }
    changed_.notify_all();
  }
  void disarm() { arm(Clock::time_point::max()); }
  bool fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (!ending_ && !fired_) {
      if (deadline_ == Clock::time_point::max()) {
        changed_.wait(lock);
      } else if (Clock::now() >= deadline_) {
        fired_ = true;
        lock.unlock();
        request_.close();
        return;
      } else {
        changed_.wait_until(lock, deadline_);
      }
    }
  }

  detail::SharedRequestHandle& request_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool fired_ = false;
  bool ending_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

// The parts of an http or https address WinHTTP needs.
struct Address {
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // path and query
};

std::optional<Address> crack(const std::string& url) {
  const std::wstring wide = wide_of(Text(std::string_view(url)));
  if (wide.empty()) return std::nullopt;
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return std::nullopt;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  Address address;
  address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  address.port = parts.nPort;
  address.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  address.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  // A fragment is not sent.
  address.path = address.path.substr(0, address.path.find(L'#'));
  if (address.path.empty()) address.path = L"/";
  if (address.host.empty()) return std::nullopt;
  return address;
}

class WinHttpRequestObject final : public RequestObjectBase {
 private:
  // Where one exchange stands across its redirects.
  struct Exchange {
    std::string url;
    std::string method;
    bool with_body = false;
    Clock::time_point reply_deadline = Clock::time_point::max();
    int sends = 0;  // requests sent so far, redirects included
  };

  // How one request of the exchange ended.
  enum class Step { kReply, kRedirect, kFailed };

  void perform(const RequestBody& body) override {
    clear_reply();
    failure_ = ExchangeFailure::kOther;
    if (url_.empty() || method_.empty()) return;
    try {
      failure_ = run_exchange(body);
    } catch (...) {
      // No memory for a header, an address or the body: the exchange fails
      // like any other, and nothing leaves the object.
      failure_ = ExchangeFailure::kOther;
    }
    if (failure_ != ExchangeFailure::kNone) clear_reply();
  }

  ExchangeFailure run_exchange(const RequestBody& body) {
    Exchange exchange;
    exchange.url = url_;
    exchange.method = method_;
    exchange.with_body = sends_body(body);
    if (body.source && body.source->size() < 0) return ExchangeFailure::kBodyUnreadable;

    const std::wstring proxy = proxy_name(proxy_);
    detail::WinHttpHandle session(WinHttpOpen(nullptr,
                                              proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY
                                                            : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                                              proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(),
                                              WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return ExchangeFailure::kOther;
    const int connect = limit_ms(connect_ms_);
    if (!WinHttpSetTimeouts(session.get(), connect, connect, limit_ms(stall_ms_), limit_ms(reply_ms_))) {
      return ExchangeFailure::kOther;
    }
    Progress progress{*this};
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
      ExchangeFailure failure = ExchangeFailure::kOther;
      const Step step = send_one(session, exchange, body, progress, failure);
      if (step == Step::kReply) return ExchangeFailure::kNone;
      if (step == Step::kFailed) return failure;
    }
    return ExchangeFailure::kOther;  // too many redirects
  }

  // WinHTTP's value for a limit in milliseconds; 0 means none.
  static int limit_ms(std::int64_t ms) { return ms <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(ms, INT_MAX)); }

  // Sends one request of the exchange and reads its reply; kRedirect with
  // exchange moved on to the next address when the reply is followed.
  Step send_one(detail::WinHttpHandle& session, Exchange& exchange, const RequestBody& body, Progress& progress,
                ExchangeFailure& failure) {
    auto fail = [&failure](ExchangeFailure why) {
      failure = why;
      return Step::kFailed;
    };
    auto fail_last_error = [&](const DeadlineWatch* watch) {
      const DWORD error = GetLastError();
      return fail(watch && watch->fired() ? ExchangeFailure::kTimedOut : failure_of_error(error));
    };
    const std::optional<Address> address = crack(exchange.url);
    if (!address) return fail(ExchangeFailure::kOther);
    detail::WinHttpHandle connection(WinHttpConnect(session.get(), address->host.c_str(), address->port, 0));
    if (!connection) return fail_last_error(nullptr);
    const std::wstring method = wide_of(Text(std::string_view(exchange.method)));
    detail::SharedRequestHandle request(WinHttpOpenRequest(
        connection.get(), method.c_str(), address->path.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES,
        WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY | (address->secure ? WINHTTP_FLAG_SECURE : 0)));
    if (!request.get()) return fail_last_error(nullptr);
    if (!set_request_options(request.get(), address->secure)) return fail(ExchangeFailure::kOther);
    const std::wstring headers = header_block(*address);

    // Sending: the body goes out in pieces, each bounded by WinHTTP's send
    // limit and by the watch.
    DeadlineWatch watch(request);
    const std::int64_t length = !exchange.with_body ? 0
                                : body.source      ? body.source->size()
                                                   : static_cast<std::int64_t>(body.bytes.size());
    if (length > static_cast<std::int64_t>(MAXDWORD)) return fail(ExchangeFailure::kOther);
    if (body.source && exchange.with_body && exchange.sends > 0) {
      if (!body.source->rewind()) return fail(ExchangeFailure::kBodyUnreadable);
    }
    ++exchange.sends;
    arm_for_send(watch);
    // Some WinHTTPs (Wine's) read the reply's head inside WinHttpSendRequest
    // when the request has no body to write: its wait is bounded by the
    // reply limit too.
    limit_receiving(request.get(), exchange.reply_deadline != Clock::time_point::max() ? exchange.reply_deadline
                                   : reply_ms_ > 0 ? Clock::now() + std::chrono::milliseconds(reply_ms_)
                                                   : Clock::time_point::max());
    if (!WinHttpSendRequest(request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0,
                            static_cast<DWORD>(length), 0)) {
      return fail_last_error(&watch);
    }
    if (length > 0) {
      const ExchangeFailure sent = write_body(request, watch, body, length, progress);
      if (sent != ExchangeFailure::kNone) return fail(sent);
    }
    progress.tell_all(length);

    // The reply: one deadline for it and every reply after a redirect.
    if (exchange.reply_deadline == Clock::time_point::max() && reply_ms_ > 0) {
      exchange.reply_deadline = Clock::now() + std::chrono::milliseconds(reply_ms_);
    }
    watch.arm(exchange.reply_deadline);
    limit_receiving(request.get(), exchange.reply_deadline);
    if (!WinHttpReceiveResponse(request.get(), nullptr)) return fail_last_error(&watch);
    if (watch.fired()) return fail(ExchangeFailure::kTimedOut);

    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
        status == 0) {
      return fail(ExchangeFailure::kOther);
    }
    if (follow_redirects_ && is_redirect(static_cast<int>(status))) {
      const std::string location = query_text(request.get(), WINHTTP_QUERY_LOCATION);
      if (!location.empty()) {
        const std::string next = resolve_location(exchange.url, location);
        if (next.empty()) return fail(ExchangeFailure::kOther);
        exchange.url = next;
        // A POST answered by 301 to 303, and anything answered by 303 but
        // HEAD, goes on as a GET without a body.
        if ((status != 307 && status != 308 && exchange.method == "POST") ||
            (status == 303 && exchange.method != "HEAD" && exchange.method != "GET")) {
          exchange.method = "GET";
          exchange.with_body = false;
        }
        return Step::kRedirect;
      }
    }

    std::string raw = query_text(request.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF);
    if (raw.size() > static_cast<std::size_t>(kMaxReplyHeaders)) return fail(ExchangeFailure::kReplyTooLarge);
    const std::int64_t announced = announced_length(request.get());
    const bool body_follows = !status_has_no_body(static_cast<int>(status)) && exchange.method != "HEAD";
    if (body_follows && announced > kMaxReplyBody) return fail(ExchangeFailure::kReplyTooLarge);
    if (body_follows) {
      const ExchangeFailure read = read_body(request, watch, exchange.reply_deadline, announced);
      if (read != ExchangeFailure::kNone) return fail(read);
    }
    watch.disarm();
    if (watch.fired()) return fail(ExchangeFailure::kTimedOut);

    status_ = static_cast<std::int32_t>(status);
    status_text_ = query_text(request.get(), WINHTTP_QUERY_STATUS_TEXT);
    // The raw header block starts with the status line and ends with a blank
    // line; only the header lines in between are kept.
    const std::size_t first_end = raw.find("\r\n");
    raw.erase(0, first_end == std::string::npos ? raw.size() : first_end + 2);
    while (raw.ends_with("\r\n\r\n")) raw.resize(raw.size() - 2);
    if (raw == "\r\n") raw.clear();
    reply_headers_ = std::move(raw);
    return Step::kReply;
  }

  // Turns off what WinHTTP would do on its own (redirects, cookies,
  // authentication, decompression stays off by default) and sets the
  // certificate checks and the header ceiling.
  bool set_request_options(HINTERNET request, bool secure) const {
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
    DWORD header_ceiling = static_cast<DWORD>(kMaxReplyHeaders);
    if (!WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never)) return false;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features)) return false;
    // Not every WinHTTP knows this option; its own ceiling then applies.
    WinHttpSetOption(request, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &header_ceiling, sizeof header_ceiling);
    if (secure) {
      DWORD flags = 0;
      if (ignore_certificate_errors_ & 0x0100) flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      if (ignore_certificate_errors_ & 0x0200) flags |= SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
      if (ignore_certificate_errors_ & 0x1000) flags |= SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
      if (ignore_certificate_errors_ & 0x2000) flags |= SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;
      if (flags != 0 && !WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags)) {
        return false;
      }
    }
    if (proxy_credentials_.given && !proxy_.empty() && secure) {
      // The tunnel's CONNECT carries the proxy credentials; WinHTTP writes them.
      const std::wstring user = wide_of(proxy_credentials_.user);
      const std::wstring password = wide_of(proxy_credentials_.password);
      if (!WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, WINHTTP_AUTH_SCHEME_BASIC, user.c_str(),
                                 password.c_str(), nullptr)) {
        return false;
      }
    }
    return true;
  }

  static std::string basic_credentials(const Credentials& credentials) {
    return "Basic " + base64_encode(Bytes(credentials.user.str() + ":" + credentials.password.str())).str();
  }

  // The request's header lines for WinHTTP, CR LF separated: the caller's, in
  // order, then the credentials.
  std::wstring header_block(const Address& address) const {
    const bool proxy_header = proxy_credentials_.given && !proxy_.empty() && !address.secure;
    std::wstring block;
    auto add = [&block](std::string_view name, std::string_view value) {
      append_latin1(block, name);
      block += L": ";
      append_latin1(block, value);
      block += L"\r\n";
    };
    for (const auto& [name, value] : headers_) {
      if (proxy_header && equals_ignore_ascii_case(name, "Proxy-Authorization")) continue;
      add(name, value);
    }
    if (server_credentials_.given && !has_header("Authorization")) {
      add("Authorization", basic_credentials(server_credentials_));
    }
    if (proxy_header) add("Proxy-Authorization", basic_credentials(proxy_credentials_));
    return block;
  }

  // The watch's limit for WinHttpSendRequest: the connect, stall and reply
  // limits together cover connecting, handing over the head and, where
  // WinHTTP reads it there, the reply's head; none when a limit is off
  // (WinHTTP's own limits then apply alone).
  void arm_for_send(DeadlineWatch& watch) const {
    if (connect_ms_ <= 0 || stall_ms_ <= 0 || reply_ms_ <= 0) return watch.disarm();
    watch.arm(Clock::now() + std::chrono::milliseconds(connect_ms_ + stall_ms_ + reply_ms_));
  }

  // Bounds WinHTTP's next receiving call by the time left until deadline.
  // WinHTTP applies its receive limits to each call (and to each read from
  // the socket), so they are set again before every call.
  static void limit_receiving(HINTERNET request, Clock::time_point deadline) {
    if (deadline == Clock::time_point::max() || !request) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    DWORD ms = static_cast<DWORD>(std::clamp<std::int64_t>(left, 1, INT_MAX));
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms, sizeof ms);
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms);
  }

  // Writes the request body in pieces, telling progress; kNone when all of it
  // went out.
  ExchangeFailure write_body(detail::SharedRequestHandle& request, DeadlineWatch& watch, const RequestBody& body,
                             std::int64_t length, Progress& progress) {
    std::vector<char> piece(body.source ? kWritePiece : 0);
    std::int64_t sent = 0;
    while (sent < length) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(length - sent, kWritePiece));
      const char* data = nullptr;
      std::size_t count = 0;
      if (body.source) {
        std::int64_t got = -1;
        try {
          got = body.source->read(piece.data(), want);
        } catch (...) {
          got = -1;
        }
        if (got <= 0 || got > static_cast<std::int64_t>(want)) return ExchangeFailure::kBodyUnreadable;
        data = piece.data();
        count = static_cast<std::size_t>(got);
      } else {
        data = body.bytes.data() + sent;
        count = want;
      }
      if (stall_ms_ > 0) {
        watch.arm(Clock::now() + std::chrono::milliseconds(stall_ms_));
      } else {
        watch.disarm();
      }
      DWORD written = 0;
      if (!WinHttpWriteData(request.get(), data, static_cast<DWORD>(count), &written) || written != count) {
        return watch.fired() ? ExchangeFailure::kTimedOut : failure_of_error(GetLastError());
      }
      sent += static_cast<std::int64_t>(count);
      progress.tell(sent, length, Clock::now());
    }
    watch.disarm();
    return ExchangeFailure::kNone;
  }

  // Reads the reply body into body_ within the ceiling and the deadline.
  ExchangeFailure read_body(detail::SharedRequestHandle& request, DeadlineWatch& watch, Clock::time_point deadline,
                            std::int64_t announced) {
    if (announced > 0) body_.reserve(static_cast<std::size_t>(announced));
    for (;;) {
      if (Clock::now() >= deadline) return ExchangeFailure::kTimedOut;
      // One byte more than the ceiling allows shows a body beyond it.
      const std::size_t room = kBodyCeiling - std::min(body_.size(), kBodyCeiling) + 1;
      // Waits for bytes to arrive (bounded by the deadline), then reads only
      // those: a read of more than has arrived may wait for all of it.
      limit_receiving(request.get(), deadline);
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request.get(), &available)) {
        return watch.fired() ? ExchangeFailure::kTimedOut : failure_of_error(GetLastError());
      }
      if (watch.fired()) return ExchangeFailure::kTimedOut;
      if (available == 0) break;
      const std::size_t want = std::min({kReadPiece, room, static_cast<std::size_t>(available)});
      const std::size_t used = body_.size();
      if (used + want > body_.capacity()) {
        const std::size_t need = used + want;
        body_.reserve(need <= kDoublingLimit ? std::max(need, std::min(2 * body_.capacity(), kDoublingLimit))
                                             : kBodyCeiling + 1);
      }
      body_.resize(used + want);
      DWORD got = 0;
      const BOOL ok = WinHttpReadData(request.get(), body_.data() + used, static_cast<DWORD>(want), &got);
      body_.resize(used + (ok ? got : 0));
      if (!ok) return watch.fired() ? ExchangeFailure::kTimedOut : failure_of_error(GetLastError());
      if (watch.fired()) return ExchangeFailure::kTimedOut;
      if (body_.size() > kBodyCeiling) return ExchangeFailure::kReplyTooLarge;
      if (got == 0) break;
    }
    // A reply that ends before the length it announced was cut off.
    if (announced >= 0 && static_cast<std::int64_t>(body_.size()) < announced) {
      return ExchangeFailure::kConnectionClosed;
    }
    return ExchangeFailure::kNone;
  }

  // The Content-Length of the reply; -1 when it has none or a malformed one,
  // INT64_MAX when it is too large to read.
  static std::int64_t announced_length(HINTERNET request) {
    const std::string value = query_text(request, WINHTTP_QUERY_CONTENT_LENGTH);
    return value.empty() ? -1 : parse_content_length(value);
  }

  // A header of the reply as bytes; empty when it is absent.
  static std::string query_text(HINTERNET request, DWORD what) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::wstring units(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(units.size() * sizeof(wchar_t));
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, units.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      return {};
    }
    units.resize(size / sizeof(wchar_t));
    return bytes_of_latin1(units);
  }

};

}  // namespace

void http_global_init() {
  // WinHTTP needs no process-wide preparation.
}

std::shared_ptr<RequestObject> create_request_object() {
  try {
    return std::make_shared<WinHttpRequestObject>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace quillon
