#include "uploader/failure_text.h"

#include <string>

#include <gtest/gtest.h>

#include "text/encoders.h"

namespace quillon {
namespace {

// The code page 936 form of a UTF-8 literal, so that the expected texts read
// as the user sees them.
Text cp936(const char* utf8) { return utf8_to_ansi(Text(utf8)); }

TEST(UrlHostPort, NamesHostAndPortWithTheSchemesDefault) {
  const struct {
    std::string url;
    std::string expect;
  } cases[] = {
      {"http://127.0.0.1:8080/login.php?action=in", "127.0.0.1:8080"},
      {"http://forum.example.org/login.php", "forum.example.org:80"},
      {"https://forum.example.org/upload", "forum.example.org:443"},
      {"HTTPS://Forum.Example.org", "Forum.Example.org:443"},
      {"https://forum.example.org:8443", "forum.example.org:8443"},
      // Without a scheme the request object assumes http.
      {"forum.example.org/login.php", "forum.example.org:80"},
      {"127.0.0.1:81", "127.0.0.1:81"},
      // An empty port is the default one.
      {"http://forum.example.org:/x", "forum.example.org:80"},
      // IPv6 literals keep their brackets.
      {"http://[::1]:8080/x", "[::1]:8080"},
      {"https://[fe80::1%25eth0]/x", "[fe80::1%25eth0]:443"},
      // User name and password are never shown; the last "@" ends them.
      {"http://user:pa:ss@forum.example.org:81/x", "forum.example.org:81"},
      {"http://a@b@forum.example.org/x", "forum.example.org:80"},
      // The authority ends at the path, the query or the fragment.
      {"http://forum.example.org/path@other:1", "forum.example.org:80"},
      {"http://forum.example.org?next=a:1", "forum.example.org:80"},
      {"http://forum.example.org#a:1", "forum.example.org:80"},
      // Another scheme has no default port here.
      {"ftp://files.example.org/x", "files.example.org"},
      {"ftp://files.example.org:21/x", "files.example.org:21"},
      // A double-byte character whose trail byte is "@" (0x40), "[" (0x5B) or
      // "]" (0x5D) stays whole.
      {"http://\x81\x40\x81\x5B\x81\x5D.cn/x", "\x81\x40\x81\x5B\x81\x5D.cn:80"},
      // No host.
      {"/login.php?action=in", ""},
      {"", ""},
      {"http:///x", ""},
      {"http://user@/x", ""},
      {"http://:8080/x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(url_host_port(Text(c.url)).str(), c.expect);
  }
}

TEST(ExchangeFailureReason, SaysWhyInAShortPhraseNamingTheHost) {
  const Text url("http://127.0.0.1:8080/login.php?action=in");
  const struct {
    ExchangeFailure failure;
    const char* expect;
  } cases[] = {
      {ExchangeFailure::kNone, ""},
      {ExchangeFailure::kNoRequestObject, "无法创建网络请求对象"},
      {ExchangeFailure::kCannotResolve, "无法连接到 127.0.0.1:8080（无法解析主机名）"},
      {ExchangeFailure::kConnectionRefused, "无法连接到 127.0.0.1:8080（连接被拒绝）"},
      {ExchangeFailure::kCannotConnect, "无法连接到 127.0.0.1:8080（网络不通）"},
      {ExchangeFailure::kTimedOut, "等待 127.0.0.1:8080 的应答超时"},
      {ExchangeFailure::kTlsFailed, "与 127.0.0.1:8080 的安全连接（TLS 握手）失败"},
      {ExchangeFailure::kConnectionClosed, "127.0.0.1:8080 在应答完成前关闭了连接"},
      {ExchangeFailure::kReplyTooLarge, "127.0.0.1:8080 的应答太大"},
      {ExchangeFailure::kBodyUnreadable, "发送时无法读取文件（文件可能已被修改）"},
      {ExchangeFailure::kOther, "与 127.0.0.1:8080 通信失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    EXPECT_EQ(exchange_failure_reason(c.failure, url), cp936(c.expect));
  }
}

// A URL without a host (an empty site box) names "服务器", without the spaces
// that set an ASCII host apart.
TEST(ExchangeFailureReason, ServerStandsInForAMissingHost) {
  const Text url("/login.php?action=in");
  const struct {
    ExchangeFailure failure;
    const char* expect;
  } cases[] = {
      {ExchangeFailure::kConnectionRefused, "无法连接到服务器（连接被拒绝）"},
      {ExchangeFailure::kTimedOut, "等待服务器的应答超时"},
      {ExchangeFailure::kConnectionClosed, "服务器在应答完成前关闭了连接"},
      {ExchangeFailure::kOther, "与服务器通信失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    EXPECT_EQ(exchange_failure_reason(c.failure, url), cp936(c.expect));
  }
}

TEST(RequestFailureReason, NamesTheRequestThatFailed) {
  const Text url("https://forum.example.org/profile.php?section=uploads&id=2");
  EXPECT_EQ(profile_request_failure_reason(ExchangeFailure::kTimedOut, url),
            cp936("获取个人资料页失败：等待 forum.example.org:443 的应答超时"));
  EXPECT_EQ(upload_request_failure_reason(ExchangeFailure::kConnectionClosed, url),
            cp936("发送图片失败：forum.example.org:443 在应答完成前关闭了连接"));
  EXPECT_EQ(profile_request_failure_reason(ExchangeFailure::kNone, url), Text());
  EXPECT_EQ(upload_request_failure_reason(ExchangeFailure::kNone, url), Text());
}

}  // namespace
}  // namespace quillon
