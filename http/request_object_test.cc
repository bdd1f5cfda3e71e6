// The platform's request object (libcurl, or WinHTTP on Windows), driven
// through web_request against a loopback TestServer: what goes on the wire and
// what comes back.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "http/request_object.h"
#include "http/testing/failing_servers.h"
#include "http/testing/host_system.h"
#include "http/testing/scripted_server.h"
#include "http/testing/test_server.h"
#include "http/web_request.h"

namespace quillon {
namespace {

using testing::ReceivedRequest;
using testing::refused_port;
using testing::Reply;
using testing::ServerOptions;
using testing::TestServer;
using Headers = std::vector<std::pair<std::string, std::string>>;

// The User-Agent that web_request is expected to send when its default headers are on.
const char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

Reply ok_reply(std::string body = "ok", Headers headers = {}) {
  Reply reply;
  reply.body = std::move(body);
  reply.headers = std::move(headers);
  return reply;
}

// A body source over a string, read in pieces of at most piece bytes; it can
// fail (-1) or end early once fail_at bytes have been read, and counts rewinds.
class StringSource final : public BodySource {
 public:
  enum class Fault { kNone, kFails, kEndsEarly };
  explicit StringSource(std::string data, std::size_t piece = 1 << 16, Fault fault = Fault::kNone,
                        std::size_t fault_at = 0)
      : data_(std::move(data)), piece_(piece), fault_(fault), fault_at_(fault_at) {}

  std::int64_t size() const override { return static_cast<std::int64_t>(data_.size()); }
  // Hands out at most piece bytes per call. With a fault set, the count is also capped at
  // fault_at. For 10 bytes, piece 4 and kEndsEarly at 6, the reads give 4, then 2, then 0, which
  // ends 4 bytes short of size(). With kFails, the third read gives -1 instead.
  std::int64_t read(char* dest, std::size_t n) override {
    if (fault_ != Fault::kNone && position_ >= fault_at_) return fault_ == Fault::kFails ? -1 : 0;
    std::size_t count = std::min({n, piece_, data_.size() - position_});
    if (fault_ != Fault::kNone) count = std::min(count, fault_at_ - position_);
    data_.copy(dest, count, position_);
    position_ += count;
    return static_cast<std::int64_t>(count);
  }
  // Every rewind restarts the data from byte 0 and is counted, so tests can tell whether a body
  // was sent twice.
  bool rewind() override {
    ++rewinds;
    position_ = 0;
    return true;
  }

  int rewinds = 0;

 private:
  std::string data_;
  std::size_t piece_;
  Fault fault_;
  std::size_t fault_at_;
  std::size_t position_ = 0;
};

class RequestObjectTest : public ::testing::Test {
 protected:
  // Runs once before any test of the suite, on the main thread, before any request object or
  // worker exists.
  static void SetUpTestSuite() { http_global_init(); }
};

// Method 1 makes a POST. The expected header list shows the order web_request writes its defaults
// and the caller's cookies and extra headers.
TEST_F(RequestObjectTest, PostGoesOnTheWireAsGiven) {
  TestServer server([](const ReceivedRequest&) { return ok_reply(); });
  // The explicit length 11 keeps the embedded NUL, the 0xff byte and the CR LF in the body, which
  // must reach the server unchanged.
  const std::string body("a=1&b=\0\xff\r\n", 11);
  Text cookies = "sid=42; lang=zh";
  std::string url = server.base_url() + "/login.php?action=in";
  WebReply reply = web_request({.url = Text(url),
                                .method = 1,
                                .cookies = &cookies,
                                .extra_headers = "x-requested-with: XMLHttpRequest",
                                .post_bytes = Bytes(body)});
  EXPECT_EQ(reply.body.str(), "ok");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.failure, ExchangeFailure::kNone);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const ReceivedRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/login.php?action=in");
  EXPECT_EQ(request.body, body);
  const Headers expect = {
      {"Host", "127.0.0.1:" + std::to_string(server.port())},
      {"Cookie", "sid=42; lang=zh"},
      {"X-Requested-With", "XMLHttpRequest"},
      {"Accept", "*/*"},
      {"Referer", url},
      {"Accept-Language", "zh-cn"},
      {"User-Agent", kUserAgent},
      {"Content-Type", "application/x-www-form-urlencoded"},
  };
  // The caller's headers in their order after Host; where the library puts
  // the Content-Length it writes itself is its own affair (libcurl last,
  // WinHTTP after Host).
  Headers sent = request.headers;
  // Content-Length is removed before comparing because its position depends on the library. It is
  // then checked separately for count and value.
  std::erase_if(sent, [](const auto& header) { return header.first == "Content-Length"; });
  EXPECT_EQ(sent, expect) << request.head;
  EXPECT_EQ(request.header_count("Content-Length"), 1);
  EXPECT_EQ(request.header("Content-Length"), "11");
}

TEST_F(RequestObjectTest, AddsNothingOfItsOwnWithoutDefaults) {
  TestServer server([](const ReceivedRequest&) { return ok_reply(); });
  // Above 1 MiB libcurl would ask for "Expect: 100-continue" by default.
  const std::string big(2 * 1024 * 1024, 'b');
  // With complete_headers false only Host goes out, plus a Content-Length exactly where a body is
  // sent. Methods are coded 0 GET, 1 POST, 3 PUT, 4 OPTIONS and 5 DELETE.
  struct Case {
    std::int32_t method;
    std::string post_text;
    const char* name;
    Headers expect_extra;  // after Host
  } cases[] = {
      {0, "", "GET", {}},
      {1, "", "POST", {{"Content-Length", "0"}}},
      {1, "q=1", "POST", {{"Content-Length", "3"}}},
      {1, big, "POST", {{"Content-Length", std::to_string(big.size())}}},
      {3, "put body", "PUT", {{"Content-Length", "8"}}},
      {5, "", "DELETE", {}},
      {4, "", "OPTIONS", {}},
      {0, "get body", "GET", {{"Content-Length", "8"}}},
  };
  // The cases cover an empty POST, which still gets Content-Length 0, a GET with a body, which
  // gets one, and DELETE and OPTIONS without a body, which get none.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.post_text.substr(0, 10));
    server.clear_requests();
    WebReply reply = web_request({.url = Text(server.base_url() + "/m"),
                                  .method = c.method,
                                  .post_text = Text(c.post_text),
                                  .complete_headers = false});
    EXPECT_EQ(reply.body.str(), "ok");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.name);
    Headers expect = {{"Host", "127.0.0.1:" + std::to_string(server.port())}};
    expect.insert(expect.end(), c.expect_extra.begin(), c.expect_extra.end());
    EXPECT_EQ(requests[0].headers, expect) << requests[0].head;
    EXPECT_EQ(requests[0].body, c.post_text);
  }
}

// Drives the object directly, without web_request, so only the headers set here and Host reach the
// server.
TEST_F(RequestObjectTest, LaterHeaderReplacesEarlierAndEmptyValuesGoOut) {
  TestServer server([](const ReceivedRequest&) { return ok_reply(); });
  auto object = create_request_object();
  ASSERT_NE(object, nullptr);
  object->Open("GET", Text(server.base_url() + "/h"), false);
  object->SetRequestHeader("X-Token", "first");
  object->SetRequestHeader("Cookie", "");
  // This replaces X-Token in its first slot under the new spelling, which the expected order below
  // checks.
  object->SetRequestHeader("x-token", "second");
  object->SetRequestHeader("Accept", "text/html");
  object->Send(Text());
  EXPECT_EQ(object->Status(), 200);
  ASSERT_EQ(server.requests().size(), 1u);
  const Headers expect = {{"Host", "127.0.0.1:" + std::to_string(server.port())},
                          {"x-token", "second"},
                          {"Cookie", ""},
                          {"Accept", "text/html"}};
  EXPECT_EQ(server.requests()[0].headers, expect) << server.requests()[0].head;
}

// Only lines spelled exactly "Set-Cookie" are harvested, and each keeps just its name=value part
// before the first ';'. The header text keeps every line, including the lower-case one and the
// Content-Length the server adds, each ending in CR LF.
TEST_F(RequestObjectTest, HarvestsSetCookieLinesOfTheReply) {
  TestServer server([](const ReceivedRequest&) {
    return ok_reply("", {{"Set-Cookie", "sid=abc; path=/; HttpOnly"},
                         {"Set-Cookie", "theme=dark"},
                         {"set-cookie", "lower=1"}});
  });
  WebReply reply = web_request({.url = Text(server.base_url() + "/")});
  EXPECT_EQ(reply.cookies, Text("sid=abc; theme=dark"));
  EXPECT_EQ(reply.headers, Text("Set-Cookie: sid=abc; path=/; HttpOnly\r\nSet-Cookie: theme=dark\r\n"
                                "set-cookie: lower=1\r\nContent-Length: 0\r\n"));
}

// Header values beyond ASCII (code page 936 text, any byte above 0x7f) go
// out and come back byte for byte, in both directions.
TEST_F(RequestObjectTest, HeaderBytesBeyondAsciiCrossUnchanged) {
  // Under Wine the byte-for-byte round trip does not hold, so the test is skipped there rather
  // than failing.
  if (testing::running_under_wine()) {
    GTEST_SKIP() << "Wine's WinHTTP converts header text as UTF-8 both ways: bytes above 0x7f go out as "
                    "two-byte sequences and come back as '?'";
  }
  // "中文" in code page 936, then every byte from 0x80 to 0xff.
  std::string value = "\xd6\xd0\xce\xc4 ";
  // Appends all 128 bytes above 0x7f, so any byte that gets converted or dropped shows up.
  for (int byte = 0x80; byte <= 0xff; ++byte) value.push_back(static_cast<char>(byte));
  TestServer server([&](const ReceivedRequest& request) {
    // The server echoes the received value in a reply header, which tests the return direction as
    // well.
    return ok_reply("ok", {{"X-Echo", request.header("X-Name")}});
  });
  auto object = create_request_object();
  ASSERT_NE(object, nullptr);
  object->Open("GET", Text(server.base_url() + "/h"), false);
  object->SetRequestHeader("X-Name", Text(std::string_view(value)));
  object->Send(Text());
  EXPECT_EQ(object->Status(), 200);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("X-Name"), value);
  const std::string headers = object->GetAllResponseHeaders().str();
  EXPECT_NE(headers.find("X-Echo: " + value + "\r\n"), std::string::npos) << headers;
}

TEST_F(RequestObjectTest, RedirectFollowedOrReturned) {
  TestServer server([](const ReceivedRequest& request) {
    if (request.target == "/start") {
      Reply reply = ok_reply("moved", {{"Location", "/final"}, {"Set-Cookie", "step=1; path=/"}});
      reply.status = 302;
      reply.reason = "Found";
      return reply;
    }
    return ok_reply("final page", {{"Set-Cookie", "done=2"}});
  });
  struct Case {
    bool no_redirect;
    std::int32_t status;
    const char* body;
    const char* cookies;
    std::vector<std::string> targets;
  } cases[] = {
      {false, 200, "final page", "done=2", {"/start", "/final"}},
      {true, 302, "moved", "step=1", {"/start"}},
  };
  // With redirects on, the client follows Location to /final, and only that reply's cookie and
  // headers come back. With no_redirect, the 302 itself is returned with its Location header and
  // its cookie.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.no_redirect);
    server.clear_requests();
    WebReply reply = web_request({.url = Text(server.base_url() + "/start"), .no_redirect = c.no_redirect});
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body.str(), c.body);
    EXPECT_EQ(reply.cookies, Text(c.cookies));
    // Only the final reply's headers come back.
    EXPECT_EQ(reply.headers.str().find("Location:") != std::string::npos, c.no_redirect)
        << reply.headers.str();
    std::vector<std::string> targets;
    for (const auto& request : server.requests()) targets.push_back(request.target);
    EXPECT_EQ(targets, c.targets);
  }
}

TEST_F(RequestObjectTest, CompressedBodyComesBackUndecoded) {
  // A gzip stream labelled with Content-Encoding gzip must come back as the same 31 bytes, and the
  // request must not ask for any encoding.
  const std::string gzip_body(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x48\xcd\xc9\xc9\xd7\x51\x48\xaf\xca\x2c\x00"
      "\x00\x4a\x9b\xb1\x5c\x0b\x00\x00\x00",
      31);
  TestServer server([&](const ReceivedRequest&) {
    return ok_reply(gzip_body, {{"Content-Encoding", "gzip"}, {"Content-Type", "text/plain"}});
  });
  WebReply reply = web_request({.url = Text(server.base_url() + "/upload")});
  EXPECT_EQ(reply.body.str(), gzip_body);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header_count("Accept-Encoding"), 0);
}

TEST_F(RequestObjectTest, HeadAsksForNoBody) {
  TestServer server([](const ReceivedRequest&) { return ok_reply("0123456789"); });
  // Method 2 makes a HEAD. The reply announces 10 bytes, but no body is read, so the call must not
  // wait for one; timeout_seconds 5 bounds it if it does.
  WebReply reply = web_request({.url = Text(server.base_url() + "/h"), .method = 2, .timeout_seconds = 5});
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.body.empty());
  EXPECT_EQ(reply.headers, Text("Content-Length: 10\r\n"));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "HEAD");
}

TEST_F(RequestObjectTest, TlsWithSelfSignedCertificate) {
  TestServer server([](const ReceivedRequest& request) { return ok_reply("secure " + request.body); },
                    {.tls = true});
  // web_request sets the option that ignores certificate errors, so the self-signed server is
  // accepted.
  WebReply reply = web_request({.url = Text(server.base_url() + "/s"), .method = 1, .post_text = "x"});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.str(), "secure x");

  // Without the certificate option the same exchange is refused, so it is
  // that option, not a lax default, that lets the call through.
  auto object = create_request_object();
  ASSERT_NE(object, nullptr);
  object->Open("GET", Text(server.base_url() + "/s"), false);
  object->Send(Text());
  EXPECT_EQ(object->Status(), 0);
  EXPECT_TRUE(object->ResponseBody().empty());
  EXPECT_EQ(object->Failure(), ExchangeFailure::kTlsFailed);
}

// Each way an exchange can fail without a reply, against a loopback case that
// produces it: everything comes back empty and the reason is told apart.
TEST_F(RequestObjectTest, FailuresLeaveEverythingEmptyAndSayWhy) {
  // Each server stays up for the whole loop, so every case reaches its failure the same way.
  const testing::FailingServers servers;
  struct Case {
    const char* name;
    std::string url;
    std::int32_t timeout_seconds;
    ExchangeFailure expect;
  } cases[] = {
      {"refused", "http://127.0.0.1:" + std::to_string(refused_port()) + "/", 0,
       ExchangeFailure::kConnectionRefused},
      {"unresolvable name", "http://no-such-host.invalid/", 5, ExchangeFailure::kCannotResolve},
      {"silent server", servers.silent.base_url() + "/", 1, ExchangeFailure::kTimedOut},
      {"TLS to a plain port", "https://127.0.0.1:" + std::to_string(servers.plain.port()) + "/", 5,
       ExchangeFailure::kTlsFailed},
      {"reply over the ceiling", servers.oversized.base_url() + "/", 5, ExchangeFailure::kReplyTooLarge},
      {"closed mid-reply", servers.closing.base_url() + "/", 5, ExchangeFailure::kConnectionClosed},
      {"not http", "ftp://127.0.0.1:" + std::to_string(servers.silent.port()) + "/", 1, ExchangeFailure::kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    WebReply reply = web_request({.url = Text(c.url), .timeout_seconds = c.timeout_seconds});
    // Loose bound: the call must end by itself well before the 15 s default.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(reply.body.empty());
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.headers, Text(""));
    EXPECT_EQ(reply.cookies, Text(""));
    // object_made stays true because the object was created and only the exchange failed.
    EXPECT_TRUE(reply.object_made);
    EXPECT_EQ(reply.failure, c.expect);
  }
}

TEST_F(RequestObjectTest, SlowReplyWithinTheLimitArrives) {
  TestServer server([](const ReceivedRequest&) {
    Reply reply = ok_reply("late");
    // A 400 ms delay is well inside the 2 s limit, so the reply must still arrive whole.
    reply.delay = std::chrono::milliseconds(400);
    return reply;
  });
  WebReply reply = web_request({.url = Text(server.base_url() + "/"), .timeout_seconds = 2});
  EXPECT_EQ(reply.body.str(), "late");
}

// The proxy credentials go to Proxy-Authorization when no target is given. With target 0 they go
// to Authorization instead, and Proxy-Authorization is absent.
TEST_F(RequestObjectTest, ProxyAndCredentialTargets) {
  // The test server stands in for the proxy: it sees the absolute address.
  TestServer proxy([](const ReceivedRequest&) { return ok_reply("via proxy"); });
  struct Case {
    std::optional<std::int32_t> target;
    const char* proxy_authorization;
    const char* authorization;
  } cases[] = {
      {std::nullopt, "Basic dXNlcjpwYXNz", ""},
      {0, "", "Basic dXNlcjpwYXNz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.value_or(-1));
    proxy.clear_requests();
    // The host name under .invalid never resolves, so the request can only succeed through the
    // proxy.
    WebReply reply = web_request({.url = "http://forum.invalid/page",
                                  .proxy = Text(proxy.base_url()),
                                  .proxy_user = "user",
                                  .proxy_password = "pass",
                                  .credential_target = c.target,
                                  .complete_headers = false});
    EXPECT_EQ(reply.body.str(), "via proxy");
    auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Wine's WinHTTP names the default port in the absolute address; both
    // forms name the same resource.
    EXPECT_TRUE(requests[0].target == "http://forum.invalid/page" ||
                requests[0].target == "http://forum.invalid:80/page")
        << requests[0].target;
    EXPECT_EQ(requests[0].header("Proxy-Authorization"), c.proxy_authorization);
    EXPECT_LE(requests[0].header_count("Proxy-Authorization"), 1);
    EXPECT_EQ(requests[0].header("Authorization"), c.authorization);
  }
}

// Both exchanges use one object. Open empties the headers, so the X-Once header from the first
// call must not reach the second request.
TEST_F(RequestObjectTest, ReusedObjectStartsEachExchangeAfresh) {
  TestServer server([](const ReceivedRequest& request) { return ok_reply("to " + request.target); });
  auto object = create_request_object();
  ASSERT_NE(object, nullptr);
  web_request({.url = Text(server.base_url() + "/one"), .extra_headers = "X-Once: 1",
               .request_object = object});
  WebReply second = web_request({.url = Text(server.base_url() + "/two"), .request_object = object});
  EXPECT_EQ(second.body.str(), "to /two");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header_count("X-Once"), 0);
}

// A streamed body reaches the wire byte for byte as a POST with an exact
// Content-Length, neither chunked nor announced with "Expect", whatever the
// size of the pieces the source gives.
TEST_F(RequestObjectTest, StreamedBodyGoesOnTheWireAsGiven) {
  TestServer server([](const ReceivedRequest& request) { return ok_reply("got " + std::to_string(request.body.size())); });
  std::string data(3 * 1024 * 1024 + 17, '\0');
  // Mixes the index into varied byte values, so a lost, repeated or reordered piece changes the
  // body the server sees.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
  struct Case {
    const char* name;
    std::string data;
    std::size_t piece;
    std::int32_t method;
  } cases[] = {
      {"large, big pieces", data, 1 << 20, 1},
      {"large, odd small pieces", data, 1000, 1},
      {"one byte", "x", 1, 1},
      {"empty", "", 1, 1},
      {"PUT", "put body", 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clear_requests();
    StringSource source(c.data, c.piece);
    // post_text and post_bytes are given as well, but the expected body is the source's data, so
    // the source wins.
    WebReply reply = web_request({.url = Text(server.base_url() + "/upload"),
                                  .method = c.method,
                                  .post_text = "ignored",
                                  .post_bytes = Bytes(std::string_view("ignored too")),
                                  .post_source = &source});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.str(), "got " + std::to_string(c.data.size()));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].body == c.data);
    EXPECT_EQ(requests[0].header("Content-Length"), std::to_string(c.data.size()));
    EXPECT_EQ(requests[0].header_count("Transfer-Encoding"), 0);
    EXPECT_EQ(requests[0].header_count("Expect"), 0);
    // No redirect happens here, so the source must be read once without being rewound.
    EXPECT_EQ(source.rewinds, 0);
  }
}

// A source that fails or ends before its size ends the exchange; the server
// never sees a whole request.
TEST_F(RequestObjectTest, UnreadableSourceEndsTheExchange) {
  TestServer server([](const ReceivedRequest&) { return ok_reply(); });
  const std::string data(2 * 1024 * 1024, 'd');
  struct Case {
    const char* name;
    StringSource::Fault fault;
    std::size_t at;
  } cases[] = {
      {"fails at once", StringSource::Fault::kFails, 0},
      {"fails half-way", StringSource::Fault::kFails, data.size() / 2},
      {"ends half-way", StringSource::Fault::kEndsEarly, data.size() / 2},
      {"ends one byte short", StringSource::Fault::kEndsEarly, data.size() - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clear_requests();
    StringSource source(data, 1 << 16, c.fault, c.at);
    WebReply reply =
        web_request({.url = Text(server.base_url() + "/upload"), .method = 1, .timeout_seconds = 5, .post_source = &source});
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_EQ(reply.failure, ExchangeFailure::kBodyUnreadable);
    EXPECT_TRUE(server.requests().empty());
  }
}

// A redirect that keeps the method (307) sends the body again from its start.
TEST_F(RequestObjectTest, StreamedBodyIsRewoundForARedirect) {
  // A 307 keeps the method and body, so the second request must carry the body again. This needs
  // exactly one rewind of the source.
  TestServer server([](const ReceivedRequest& request) {
    if (request.target == "/first") {
      Reply reply = ok_reply("", {{"Location", "/second"}});
      reply.status = 307;
      reply.reason = "Temporary Redirect";
      return reply;
    }
    return ok_reply("second got " + request.body);
  });
  StringSource source("the body", 3);
  WebReply reply = web_request({.url = Text(server.base_url() + "/first"), .method = 1, .post_source = &source});
  EXPECT_EQ(reply.body.str(), "second got the body");
  EXPECT_EQ(source.rewinds, 1);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, "the body");
  EXPECT_EQ(requests[1].body, "the body");
}

// Progress of a slow upload: sent never goes back, the reports come no more
// often than asked, and the last one tells the whole body.
TEST_F(RequestObjectTest, ProgressIsToldAtMostAtTheAskedRate) {
  // The server reads the 4 MiB body through a 64 KiB receive buffer before it replies, so the
  // upload moves in steps that produce several progress reports.
  constexpr std::size_t kBody = 4 << 20;
  testing::ScriptedServer server(
      [](testing::ScriptedConnection& c) {
        const std::string head = c.read_head();
        if (head.empty() || !c.read_body(testing::head_content_length(head), 4 << 20)) return;
        c.write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
      },
      {.receive_buffer = 64 * 1024});
  struct Report {
    std::int64_t sent, total;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<Report> reports;
  const auto interval = std::chrono::milliseconds(100);
  StringSource source(std::string(kBody, 'p'));
  const auto start = std::chrono::steady_clock::now();
  WebReply reply = web_request({.url = Text(server.base_url() + "/upload"),
                                .method = 1,
                                .post_source = &source,
                                .on_progress =
                                    [&](std::int64_t sent, std::int64_t total) {
                                      reports.push_back({sent, total, std::chrono::steady_clock::now()});
                                    },
                                .progress_interval = interval});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(reply.body.str(), "ok");
  ASSERT_GE(reports.size(), 3u) << "a one-second upload tells its progress several times";
  EXPECT_EQ(reports.back().sent, static_cast<std::int64_t>(kBody));
  for (std::size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reports[i].total, static_cast<std::int64_t>(kBody));
    EXPECT_LE(reports[i].sent, reports[i].total);
    if (i == 0) continue;
    // The sent count must rise strictly. Every gap except the one before the final report must be
    // at least the interval.
    EXPECT_GT(reports[i].sent, reports[i - 1].sent);
    // Only the report of the whole body may follow sooner.
    if (i + 1 < reports.size()) {
      EXPECT_GE(reports[i].at - reports[i - 1].at, interval);
    }
  }
  // The report count is bounded by the elapsed time over the interval, plus one for the first
  // report and one for the whole-body report. For example, 1.05 s at 100 ms allows 12.
  EXPECT_LE(reports.size(), static_cast<std::size_t>(took / interval) + 2);
}

}  // namespace
}  // namespace quillon
