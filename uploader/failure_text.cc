#include "uploader/failure_text.h"

#include <string>
#include <string_view>

#include "text/ascii.h"
#include "text/primitives.h"

namespace quillon {
namespace {

const Text kNoFileChosen{"\xC3\xBB\xD3\xD0\xD1\xA1\xD4\xF1\xCD\xBC\xC6\xAC\xCE\xC4\xBC\xFE"};  // 没有选择图片文件
const Text kCannotRead{"\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1\xCE\xC4\xBC\xFE\xA3\xBA"};  // 无法读取文件：
const Text kChangedWhileRead{
    "\xCE\xC4\xBC\xFE\xD4\xDA\xB6\xC1\xC8\xA1\xCA\xB1\xB1\xBB\xD0\xDE\xB8\xC4\xA3\xBA"};  // 文件在读取时被修改：

// The cause after the path, in full-width parentheses; empty when there is
// nothing more to say.
Text cause_of(ImageFailure failure) {
  switch (failure) {
    case ImageFailure::kMissing:  // （文件不存在）
      return Text("\xA3\xA8\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA\xA3\xA9");
    case ImageFailure::kNoPermission:  // （没有读取权限）
      return Text("\xA3\xA8\xC3\xBB\xD3\xD0\xB6\xC1\xC8\xA1\xC8\xA8\xCF\xDE\xA3\xA9");
    case ImageFailure::kDirectory:  // （这是一个文件夹）
      return Text("\xA3\xA8\xD5\xE2\xCA\xC7\xD2\xBB\xB8\xF6\xCE\xC4\xBC\xFE\xBC\xD0\xA3\xA9");
    case ImageFailure::kNotRegular:  // （不是普通文件）
      return Text("\xA3\xA8\xB2\xBB\xCA\xC7\xC6\xD5\xCD\xA8\xCE\xC4\xBC\xFE\xA3\xA9");
    case ImageFailure::kLocked:  // （文件正被其他程序写入）
      return Text(
          "\xA3\xA8\xCE\xC4\xBC\xFE\xD5\xFD\xB1\xBB\xC6\xE4\xCB\xFB\xB3\xCC\xD0\xF2\xD0\xB4\xC8\xEB"
          "\xA3\xA9");
    case ImageFailure::kEmpty:  // （文件是空的）
      return Text("\xA3\xA8\xCE\xC4\xBC\xFE\xCA\xC7\xBF\xD5\xB5\xC4\xA3\xA9");
    default:
      return {};
  }
}

// The first position at or after from of a byte in set, stepping over
// double-byte characters (a lead byte 0x81..0xFE and the byte after it) so that
// a trail byte is never taken for an ASCII separator; npos when none.
std::size_t find_separator(std::string_view text, std::string_view set, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x81 && byte <= 0xFE) {
      ++i;
      continue;
    }
    if (set.find(text[i]) != std::string_view::npos) return i;
  }
  return std::string_view::npos;
}

// The last "@" of the authority, the same way; npos when none.
std::size_t find_last_at(std::string_view text) {
  std::size_t last = std::string_view::npos;
  for (std::size_t at = find_separator(text, "@"); at != std::string_view::npos;
       at = find_separator(text, "@", at + 1)) {
    last = at;
  }
  return last;
}

// A scheme is a letter followed by letters, digits, "+", "-" or ".".
bool is_scheme(std::string_view text) {
  if (text.empty() || !ascii_is_letter(static_cast<unsigned char>(text[0]))) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!ascii_is_letter(byte) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

// One phrase: before, the host and port (or "服务器" when the URL has none),
// after. A space sets the ASCII host apart from the Chinese text around it,
// except next to full-width punctuation.
struct Phrase {
  const char* before;
  const char* after;
};

const char kServer[] = "\xB7\xFE\xCE\xF1\xC6\xF7";  // 服务器
const char kFullWidthOpen[] = "\xA3\xA8";           // （

Text phrase_text(const Phrase& phrase, const Text& host_port) {
  const std::string_view before = phrase.before;
  const std::string_view after = phrase.after;
  std::string out(before);
  if (host_port.empty()) {
    out += kServer;
  } else {
    if (!before.empty()) out += ' ';
    out += host_port.view();
    if (!after.empty() && !after.starts_with(kFullWidthOpen)) out += ' ';
  }
  out += after;
  return Text(std::move(out));
}

const char kCannotConnectTo[] = "\xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3\xB5\xBD";  // 无法连接到

}  // namespace

Text url_host_port(const Text& url) {
  std::string_view rest = url.view();
  std::string_view scheme;
  const std::size_t colon_slashes = rest.find("://");
  if (colon_slashes != std::string_view::npos && is_scheme(rest.substr(0, colon_slashes))) {
    scheme = rest.substr(0, colon_slashes);
    rest.remove_prefix(colon_slashes + 3);
  }
  std::string_view authority = rest.substr(0, find_separator(rest, "/?#"));
  const std::size_t at = find_last_at(authority);
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with('[')) {
    // An IPv6 literal keeps its brackets; the port follows the "]".
    const std::size_t close = authority.find(']');
    if (close != std::string_view::npos) {
      host = authority.substr(0, close + 1);
      const std::string_view after = authority.substr(close + 1);
      if (after.starts_with(':')) port = after.substr(1);
    }
  } else {
    const std::size_t colon = find_separator(authority, ":");
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
  }
  if (host.empty()) return {};
  if (port.empty()) {
    if (scheme.empty() || equals_ignore_ascii_case(scheme, "http")) {
      port = "80";
    } else if (equals_ignore_ascii_case(scheme, "https")) {
      port = "443";
    } else {
      return Text(host);
    }
  }
  std::string out(host);
  out += ':';
  out += port;
  return Text(std::move(out));
}

Text exchange_failure_reason(ExchangeFailure failure, const Text& url) {
  Phrase phrase{"", ""};
  switch (failure) {
    case ExchangeFailure::kNone:
      return {};
    case ExchangeFailure::kNoRequestObject:  // 无法创建网络请求对象
      return Text("\xCE\xDE\xB7\xA8\xB4\xB4\xBD\xA8\xCD\xF8\xC2\xE7\xC7\xEB\xC7\xF3\xB6\xD4\xCF\xF3");
    case ExchangeFailure::kBodyUnreadable:  // 发送时无法读取文件（文件可能已被修改）
      return Text(
          "\xB7\xA2\xCB\xCD\xCA\xB1\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1\xCE\xC4\xBC\xFE"
          "\xA3\xA8\xCE\xC4\xBC\xFE\xBF\xC9\xC4\xDC\xD2\xD1\xB1\xBB\xD0\xDE\xB8\xC4\xA3\xA9");
    case ExchangeFailure::kCannotResolve:  // 无法连接到 H（无法解析主机名）
      phrase = {kCannotConnectTo,
                "\xA3\xA8\xCE\xDE\xB7\xA8\xBD\xE2\xCE\xF6\xD6\xF7\xBB\xFA\xC3\xFB\xA3\xA9"};
      break;
    case ExchangeFailure::kConnectionRefused:  // 无法连接到 H（连接被拒绝）
      phrase = {kCannotConnectTo, "\xA3\xA8\xC1\xAC\xBD\xD3\xB1\xBB\xBE\xDC\xBE\xF8\xA3\xA9"};
      break;
    case ExchangeFailure::kCannotConnect:  // 无法连接到 H（网络不通）
      phrase = {kCannotConnectTo, "\xA3\xA8\xCD\xF8\xC2\xE7\xB2\xBB\xCD\xA8\xA3\xA9"};
      break;
    case ExchangeFailure::kTimedOut:  // 等待 H 的应答超时
      phrase = {"\xB5\xC8\xB4\xFD", "\xB5\xC4\xD3\xA6\xB4\xF0\xB3\xAC\xCA\xB1"};
      break;
    case ExchangeFailure::kTlsFailed:  // 与 H 的安全连接（TLS 握手）失败
      phrase = {"\xD3\xEB",
                "\xB5\xC4\xB0\xB2\xC8\xAB\xC1\xAC\xBD\xD3\xA3\xA8"
                "TLS \xCE\xD5\xCA\xD6\xA3\xA9\xCA\xA7\xB0\xDC"};
      break;
    case ExchangeFailure::kConnectionClosed:  // H 在应答完成前关闭了连接
      phrase = {"", "\xD4\xDA\xD3\xA6\xB4\xF0\xCD\xEA\xB3\xC9\xC7\xB0\xB9\xD8\xB1\xD5\xC1\xCB\xC1\xAC\xBD\xD3"};
      break;
    case ExchangeFailure::kReplyTooLarge:  // H 的应答太大
      phrase = {"", "\xB5\xC4\xD3\xA6\xB4\xF0\xCC\xAB\xB4\xF3"};
      break;
    case ExchangeFailure::kOther:  // 与 H 通信失败
      phrase = {"\xD3\xEB", "\xCD\xA8\xD0\xC5\xCA\xA7\xB0\xDC"};
      break;
  }
  return phrase_text(phrase, url_host_port(url));
}

Text profile_request_failure_reason(ExchangeFailure failure, const Text& url) {
  if (failure == ExchangeFailure::kNone) return {};
  // 获取个人资料页失败：
  return text_concat(
      Text("\xBB\xF1\xC8\xA1\xB8\xF6\xC8\xCB\xD7\xCA\xC1\xCF\xD2\xB3\xCA\xA7\xB0\xDC\xA3\xBA"),
      exchange_failure_reason(failure, url));
}

Text upload_request_failure_reason(ExchangeFailure failure, const Text& url) {
  if (failure == ExchangeFailure::kNone) return {};
  // 发送图片失败：
  return text_concat(Text("\xB7\xA2\xCB\xCD\xCD\xBC\xC6\xAC\xCA\xA7\xB0\xDC\xA3\xBA"),
                     exchange_failure_reason(failure, url));
}

const Text kFileTooLargeReason{"\xCE\xC4\xBC\xFE\xCC\xAB\xB4\xF3"};  // 文件太大

Text image_failure_reason(ImageFailure failure, const Text& path) {
  switch (failure) {
    case ImageFailure::kNone:
      return {};
    case ImageFailure::kNoPath:
      return kNoFileChosen;
    case ImageFailure::kChanged:
      return text_concat(kChangedWhileRead, path);
    default:
      return text_concat(kCannotRead, path, cause_of(failure));
  }
}

}  // namespace quillon
