/*
 * Checks web_request against FakeRequestObject, a fake request object. The fake comes in through
 * the create_object factory (via run) or through request_object. It records each call it receives
 * as a string in calls, the header pairs in headers, and the body it was sent. Its Reply value
 * supplies the body, headers, status and failure that web_request reads back. The tests pin the
 * order of calls into the request object, the method table, the timeout mapping, header
 * completion, case normalisation and filtering, cookie prefix removal, harvesting and merging, the
 * choice between body sources, proxy credentials, the handling of failures, and who holds the
 * request object afterwards.
 */
#include "http/web_request.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "http/testing/fake_request_object.h"

namespace quillon {
namespace {

using testing::FakeRequestObject;
using Headers = std::vector<std::pair<std::string, std::string>>;

// This URL also becomes the value of the default Referer line, so tests can predict that header.
const char kUrl[] = "http://forum.test/login.php?action=in";
// This must equal the default User-Agent line in web_request's table, or the default-header cases
// fail.
const char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// Runs web_request with a fresh fake made through the factory seam and hands
// the fake back for inspection.
std::shared_ptr<FakeRequestObject> run(WebRequestOptions options, FakeRequestObject::Reply reply = {},
                                       WebReply* result = nullptr) {
  // The factory lambda captures the shared fake, so run keeps a reference to inspect after
  // web_request has dropped its own.
  auto fake = std::make_shared<FakeRequestObject>(std::move(reply));
  options.create_object = [fake] { return fake; };
  // An empty URL is replaced so that Open and the Referer default always carry kUrl.
  if (options.url.empty()) options.url = kUrl;
  WebReply got = web_request(options);
  if (result) *result = got;
  return fake;
}

// The GET defaults in table order. Content-Type is missing because it is added only for method 1.
const Headers kGetDefaults = {{"Accept", "*/*"},
                              {"Referer", kUrl},
                              {"Accept-Language", "zh-cn"},
                              {"User-Agent", kUserAgent}};

// With default options, timeout 0 yields 15000 ms for all four limits. No proxy means no SetProxy
// call. The header lines come after Open and the options, the empty text body is sent, and then
// the four reply reads follow.
TEST(WebRequest, PlainGetCallsTheRequestObjectInOrder) {
  auto fake = run({});
  const std::vector<std::string> expect = {
      "SetTimeouts(15000, 15000, 15000, 15000)",
      std::string("Open(GET, ") + kUrl + ", false)",
      "Option(4, 13056)",
      "SetRequestHeader(Accept, */*)",
      std::string("SetRequestHeader(Referer, ") + kUrl + ")",
      "SetRequestHeader(Accept-Language, zh-cn)",
      std::string("SetRequestHeader(User-Agent, ") + kUserAgent + ")",
      "Send(Text, )",
      "ResponseBody()",
      "GetAllResponseHeaders()",
      "Status()",
      "StatusText()",
  };
  EXPECT_EQ(fake->calls, expect);
}

// The options run first (timeouts, proxy, Open, no-redirect option, certificate option), then
// credentials, Proxy-Authorization and Cookie. The working header text comes last, with the extra
// line ahead of the defaults appended after it. The Basic value is base64_encode of "user:pass" as
// web_request builds it.
TEST(WebRequest, FullCallSetsEverythingBeforeTheHeaderLines) {
  Text cookies = "a=1";
  auto fake = run({.method = 1,
                   .post_text = "x=1",
                   .cookies = &cookies,
                   .extra_headers = "X-One: 1",
                   .no_redirect = true,
                   .proxy = "proxy.test:8080",
                   .timeout_seconds = 30,
                   .proxy_user = "user",
                   .proxy_password = "pass"});
  const std::vector<std::string> expect = {
      "SetTimeouts(30000, 30000, 30000, 30000)",
      "SetProxy(2, proxy.test:8080)",
      std::string("Open(POST, ") + kUrl + ", false)",
      "Option(6, 0)",
      "Option(4, 13056)",
      "SetCredentials(user, pass, 1)",
      "SetRequestHeader(Proxy-Authorization, Basic dXNlcjpwYXNz)",
      "SetRequestHeader(Cookie, a=1)",
      "SetRequestHeader(X-One, 1)",
      "SetRequestHeader(Accept, */*)",
      std::string("SetRequestHeader(Referer, ") + kUrl + ")",
      "SetRequestHeader(Accept-Language, zh-cn)",
      std::string("SetRequestHeader(User-Agent, ") + kUserAgent + ")",
      "SetRequestHeader(Content-Type, application/x-www-form-urlencoded)",
      "Send(Text, x=1)",
      "ResponseBody()",
      "GetAllResponseHeaders()",
      "Status()",
      "StatusText()",
  };
  EXPECT_EQ(fake->calls, expect);
}

// web_request maps anything outside 0..7 to 0, so -1, 8, 100 and INT32_MIN all open with GET.
TEST(WebRequest, MethodOutsideTheTableCountsAsGet) {
  struct Case {
    std::int32_t method;
    const char* name;
  } cases[] = {{-1, "GET"},     {0, "GET"},    {1, "POST"},  {2, "HEAD"},
               {3, "PUT"},      {4, "OPTIONS"}, {5, "DELETE"}, {6, "TRACE"},
               {7, "CONNECT"},  {8, "GET"},    {100, "GET"}, {INT32_MIN, "GET"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    auto fake = run({.method = c.method});
    // Index 1 holds Open because timeout 0 makes SetTimeouts the first call.
    EXPECT_EQ(fake->calls.at(1), std::string("Open(") + c.name + ", " + kUrl + ", false)");
    // Only the normalised POST gets the default Content-Type line.
    bool has_content_type = false;
    // The Content-Type default is marked post_only, so only method 1 gets it.
    for (const auto& header : fake->headers) has_content_type |= header.first == "Content-Type";
    EXPECT_EQ(has_content_type, c.method == 1);
  }
}

// Seconds are multiplied in 64 bits and clamped. 2147483 * 1000 = 2147483000 fits, while 2147484 *
// 1000 = 2147484000 exceeds 2147483647 and is held at it. -1 skips SetTimeouts, so Open comes
// first; other values at or below 0 give 15000.
TEST(WebRequest, TimeOutValues) {
  struct Case {
    std::int32_t seconds;
    const char* call;  // null: no SetTimeouts at all
  } cases[] = {
      {-1, nullptr},
      {0, "SetTimeouts(15000, 15000, 15000, 15000)"},
      {-5, "SetTimeouts(15000, 15000, 15000, 15000)"},
      {1, "SetTimeouts(1000, 1000, 1000, 1000)"},
      {30, "SetTimeouts(30000, 30000, 30000, 30000)"},
      {2147483, "SetTimeouts(2147483000, 2147483000, 2147483000, 2147483000)"},
      // Beyond the documented range the limit is held at the largest value.
      {2147484, "SetTimeouts(2147483647, 2147483647, 2147483647, 2147483647)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    auto fake = run({.timeout_seconds = c.seconds});
    if (c.call) {
      EXPECT_EQ(fake->calls.front(), c.call);
    } else {
      EXPECT_EQ(fake->calls.front().rfind("Open(", 0), 0u) << fake->calls.front();
    }
  }
}

// A default line is skipped when its name with colon appears anywhere in the extra text, ignoring
// ASCII case. So "accept:" and even "X-Accept:" suppress the default Accept. Extra lines come
// first, and the remaining defaults follow in table order.
TEST(WebRequest, HeaderLinesFromExtraHeadersAndDefaults) {
  struct Case {
    const char* name;
    std::int32_t method;
    const char* extra;
    bool complete;
    bool normalise;
    // Without completion, a single line with no CR LF still goes through the one-line path. Only a
    // line whose name is exactly "Connection" and value exactly "keep-alive" is dropped, and the
    // match is case-sensitive, so normalising "connection" first makes it match. Empty lines and
    // lines with an empty name, such as "junk" or ": empty name", add nothing, and "B:  2 "
    // arrives trimmed.
    Headers expect;
  } cases[] = {
      {"get defaults", 0, "", true, true, kGetDefaults},
      {"get defaults, not normalised", 0, "", true, false, kGetDefaults},
      {"post defaults",
       1,
       "",
       true,
       true,
       {{"Accept", "*/*"},
        {"Referer", kUrl},
        {"Accept-Language", "zh-cn"},
        {"User-Agent", kUserAgent},
        {"Content-Type", "application/x-www-form-urlencoded"}}},
      {"lower-case accept suppresses the default and is capitalised",
       0,
       "accept: text/html",
       true,
       true,
       {{"Accept", "text/html"}, {"Referer", kUrl}, {"Accept-Language", "zh-cn"}, {"User-Agent", kUserAgent}}},
      {"lower-case accept kept as written without normalising",
       0,
       "accept: text/html",
       true,
       false,
       {{"accept", "text/html"}, {"Referer", kUrl}, {"Accept-Language", "zh-cn"}, {"User-Agent", kUserAgent}}},
      {"X-Accept also suppresses the default Accept",
       0,
       "X-Accept: 1",
       true,
       true,
       {{"X-Accept", "1"}, {"Referer", kUrl}, {"Accept-Language", "zh-cn"}, {"User-Agent", kUserAgent}}},
      {"own Content-Type and User-Agent win",
       1,
       "Content-Type: multipart/form-data; boundary=b\r\nuser-agent: Q",
       true,
       true,
       {{"Content-Type", "multipart/form-data; boundary=b"},
        {"User-Agent", "Q"},
        {"Accept", "*/*"},
        {"Referer", kUrl},
        {"Accept-Language", "zh-cn"}}},
      {"no completion, no extra headers", 0, "", false, true, {}},
      {"no completion, one line without CR LF", 0, "x-one: 1", false, true, {{"X-One", "1"}}},
      {"no completion, one line without a colon", 0, "junk", false, false, {}},
      {"keep-alive Connection skipped, others applied",
       0,
       "Connection: keep-alive\r\nConnection: close\r\nProxy-Connection: keep-alive\r\nA: 1",
       false,
       true,
       {{"Connection", "close"}, {"Proxy-Connection", "keep-alive"}, {"A", "1"}}},
      {"keep-alive test is case-sensitive",
       0,
       "connection: keep-alive\r\nConnection: Keep-Alive\r\n",
       false,
       false,
       {{"connection", "keep-alive"}, {"Connection", "Keep-Alive"}}},
      {"normalising lets the keep-alive test see the name",
       0,
       "connection: keep-alive\r\nA: 1",
       false,
       true,
       {{"A", "1"}}},
      {"lines without a name add nothing",
       0,
       "junk\r\n: empty name\r\n\r\nB:  2 ",
       false,
       false,
       {{"B", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fake = run({.method = c.method,
                     .extra_headers = c.extra,
                     .complete_headers = c.complete,
                     .normalise_header_case = c.normalise});
    // headers keeps the order of SetRequestHeader calls, so these comparisons also check order.
    EXPECT_EQ(fake->headers, c.expect);
  }
}

// Every "Cookie:" is removed, ignoring case, and the result is written back into the caller's text
// before it is sent. The blank after the prefix stays unless merging rebuilds the text.
TEST(WebRequest, CookieHeaderAndPrefixRemoval) {
  struct Case {
    const char* given;
    bool merge;
    const char* sent;
    const char* after;
  } cases[] = {
      // The prefix goes, the blank behind it stays in the caller's text.
      {"Cookie: a=1", false, " a=1", " a=1"},
      // Merging then trims it.
      {"Cookie: a=1", true, " a=1", "a=1"},
      {"cookie:a=1; COOKIE:b=2", false, "a=1; b=2", "a=1; b=2"},
      {"a=1; b=2", false, "a=1; b=2", "a=1; b=2"},
      {"", false, "", ""},
      {"", true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    Text cookies(c.given);
    // Completion is off so that the Cookie line is the only header recorded.
    auto fake = run({.cookies = &cookies, .auto_merge_cookies = c.merge, .complete_headers = false});
    EXPECT_EQ(fake->headers, (Headers{{"Cookie", c.sent}}));
    EXPECT_EQ(cookies, Text(c.after));
  }

  // Without a cookies pointer, no Cookie header is set at all, not even an empty one.
  auto fake = run({.complete_headers = false});
  EXPECT_TRUE(fake->headers.empty()) << "no Cookie header when cookies are not given";
}

// A line counts only when its text before ": " is exactly "Set-Cookie". The item is the text from
// "Set-Cookie:" up to the first ";" (or the rest of the line), trimmed, and the items are joined
// by "; ". Lines with other names, in any case, are skipped.
TEST(WebRequest, HarvestsSetCookieLinesWithoutAttributes) {
  struct Case {
    const char* headers;
    const char* harvested;
  } cases[] = {
      {"Set-Cookie: a=1; path=/; HttpOnly\r\nSet-Cookie: b=2\r\n", "a=1; b=2"},
      {"HTTP/1.1 302 Found\r\nLocation: /\r\nSet-Cookie: b=2\r\nSet-Cookie: a=1; expires=x\r\n",
       "b=2; a=1"},
      // Only the exact name counts.
      {"set-cookie: a=1\r\nSET-COOKIE: b=2\r\nX-Set-Cookie: c=3\r\nSet-Cookie: d=4", "d=4"},
      // No ": " after the name: not a Set-Cookie line.
      {"Set-Cookie:a=1\r\n", ""},
      {"Set-Cookie:   spaced=1   \r\n", "spaced=1"},
      {"Set-Cookie: a=1;\r\n", "a=1"},
      {"Set-Cookie: a=deleted; path=/\r\n", "a=deleted"},
      {"Content-Type: text/html\r\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers);
    WebReply reply;
    // No cookies pointer is given, so no merging runs and reply.cookies is exactly the harvested
    // text.
    run({}, {.body = "ok", .headers = c.headers, .status = 200}, &reply);
    EXPECT_EQ(reply.cookies, Text(c.harvested));
    // The reply's header text is handed back unchanged, whatever was harvested from it.
    EXPECT_EQ(reply.headers, Text(c.headers));
  }
}

// The test expects merging to replace b with the reply's value, drop c because its value is
// "deleted", and put the reply's items before the remaining old ones. nullopt behaves like true
// because merging defaults on.
TEST(WebRequest, MergesReplyCookiesIntoTheSentOnes) {
  const FakeRequestObject::Reply reply = {
      .headers = "Set-Cookie: b=3; path=/\r\nSet-Cookie: c=deleted\r\n", .status = 200};
  struct Case {
    std::optional<bool> merge;
    const char* cookies_after;
    // With merging off, the caller's text stays as sent and the reply keeps only its harvested
    // items.
    const char* reply_cookies_after;
  } cases[] = {
      {std::nullopt, "b=3; a=1", "b=3; a=1"},
      {true, "b=3; a=1", "b=3; a=1"},
      {false, "a=1; b=2; c=4", "b=3; c=deleted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cookies_after);
    Text cookies = "a=1; b=2; c=4";
    WebReply got;
    run({.cookies = &cookies, .auto_merge_cookies = c.merge}, reply, &got);
    EXPECT_EQ(cookies, Text(c.cookies_after));
    EXPECT_EQ(got.cookies, Text(c.reply_cookies_after));
  }
}

TEST(WebRequest, SendsPostBytesOverPostTextFromTheCallersBuffer) {
  // The length is explicit because the data contains NUL bytes.
  const std::string binary("\x89PNG\r\n\x1a\n\0\0\xff", 11);
  WebRequestOptions options{.method = 1, .post_text = "text body", .post_bytes = Bytes(binary)};
  auto fake = run(options);
  EXPECT_TRUE(fake->sent_as_bytes);
  EXPECT_EQ(fake->sent_body, binary);

  // web_request hands over the caller's own Bytes, not a copy: run() copies
  // the options once, so check with a request object given directly.
  auto direct = std::make_shared<FakeRequestObject>();
  options.url = kUrl;
  options.request_object = direct;
  web_request(options);
  // The fake must see the same buffer address as options.post_bytes, so the test expects
  // web_request to hand over the caller's Bytes rather than a copy.
  EXPECT_EQ(direct->sent_bytes_address, static_cast<const void*>(options.post_bytes.data()));

  // Empty post_bytes falls back to post_text.
  fake = run({.method = 1, .post_text = "text body", .post_bytes = Bytes()});
  EXPECT_FALSE(fake->sent_as_bytes);
  EXPECT_EQ(fake->sent_body, "text body");
}

// Credentials are set only when both proxy and user are non-empty. The target defaults to 1, and
// any other value, such as 3, is passed through as given. The Proxy-Authorization header is added
// only for target 1.
TEST(WebRequest, ProxyCredentials) {
  struct Case {
    const char* name;
    const char* proxy;
    const char* user;
    std::optional<std::int32_t> target;
    const char* credentials_call;  // null: none
    bool authorization_header;
  } cases[] = {
      {"default target is the proxy", "p:1", "user", std::nullopt, "SetCredentials(user, pass, 1)", true},
      {"explicit proxy target", "p:1", "user", 1, "SetCredentials(user, pass, 1)", true},
      {"server target", "p:1", "user", 0, "SetCredentials(user, pass, 0)", false},
      {"other target", "p:1", "user", 3, "SetCredentials(user, pass, 3)", false},
      {"no proxy", "", "user", std::nullopt, nullptr, false},
      {"no user", "p:1", "", std::nullopt, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fake = run({.proxy = c.proxy,
                     .proxy_user = c.user,
                     .proxy_password = "pass",
                     .credential_target = c.target,
                     .complete_headers = false});
    int credential_calls = 0;
    for (const auto& call : fake->calls) {
      if (call.rfind("SetCredentials(", 0) == 0) {
        ++credential_calls;
        // A credentials call when none is expected is compared against "(none)", so it fails the
        // test.
        EXPECT_EQ(call, c.credentials_call ? c.credentials_call : "(none)");
      }
    }
    EXPECT_EQ(credential_calls, c.credentials_call ? 1 : 0);
    Headers expect_headers;
    if (c.authorization_header) expect_headers = {{"Proxy-Authorization", "Basic dXNlcjpwYXNz"}};
    EXPECT_EQ(fake->headers, expect_headers);
  }
}

// The binary body comes back byte for byte, even though it is labelled gzip, and status_text has
// no field in WebReply.
TEST(WebRequest, HandsBackTheReply) {
  WebReply reply;
  const std::string binary("\x1f\x8b\x08\0gz", 6);
  run({}, {.body = binary, .headers = "Content-Encoding: gzip\r\n", .status = 201, .status_text = "Created"},
      &reply);
  EXPECT_EQ(reply.body.str(), binary);
  EXPECT_EQ(reply.headers, Text("Content-Encoding: gzip\r\n"));
  EXPECT_EQ(reply.status, 201);
  EXPECT_TRUE(reply.object_made);
  EXPECT_EQ(reply.failure, ExchangeFailure::kNone);
}

// The fake reports only a failure, so status stays 0. A report of kNone with status 0 is turned
// into kOther. The test expects merging with the empty harvest to drop d=deleted and the later
// a=2, leaving "a=1; b=2" in both places.
TEST(WebRequest, FailedExchangeGivesEmptyReplyAndKeepsOldCookies) {
  struct Case {
    const char* name;
    ExchangeFailure reported;  // by the request object
    ExchangeFailure expect;
  } cases[] = {
      {"reason given", ExchangeFailure::kTimedOut, ExchangeFailure::kTimedOut},
      {"no reason given", ExchangeFailure::kNone, ExchangeFailure::kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Text cookies = "a=1; d=deleted; a=2; b=2";
    WebReply reply;
    run({.cookies = &cookies}, {.failure = c.reported}, &reply);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_EQ(reply.headers, Text(""));
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(reply.object_made);
    EXPECT_EQ(reply.failure, c.expect);
    EXPECT_EQ(cookies, Text("a=1; b=2"));
    EXPECT_EQ(reply.cookies, Text("a=1; b=2"));
  }
}

// A factory that returns null is called once, and web_request returns before the cookie prefix is
// removed, so the caller's text keeps "Cookie:".
TEST(WebRequest, CreationFailureWritesNothing) {
  Text cookies = "Cookie: a=1";
  int factory_calls = 0;
  WebReply reply = web_request({.url = kUrl,
                                .cookies = &cookies,
                                .create_object = [&]() -> std::shared_ptr<RequestObject> {
                                  ++factory_calls;
                                  return nullptr;
                                }});
  EXPECT_EQ(factory_calls, 1);
  EXPECT_TRUE(reply.body.empty());
  EXPECT_FALSE(reply.object_made);
  EXPECT_EQ(reply.failure, ExchangeFailure::kNoRequestObject);
  EXPECT_EQ(reply.status, 0);
  EXPECT_EQ(reply.cookies, Text(""));
  EXPECT_EQ(cookies, Text("Cookie: a=1"));
}

// A given request object bypasses the factory. After the call, the test's own copy of the pointer
// is the only reference left.
TEST(WebRequest, UsesAGivenRequestObjectAndLeavesItToTheCaller) {
  auto given = std::make_shared<FakeRequestObject>(FakeRequestObject::Reply{.body = "b", .status = 200});
  bool factory_called = false;
  WebReply reply = web_request({.url = kUrl,
                                .request_object = given,
                                .create_object = [&]() -> std::shared_ptr<RequestObject> {
                                  factory_called = true;
                                  return nullptr;
                                }});
  EXPECT_FALSE(factory_called);
  EXPECT_EQ(reply.body.str(), "b");
  EXPECT_EQ(given.use_count(), 1);  // web_request dropped its own reference
  EXPECT_FALSE(given->calls.empty());
}

// A body source over a string that may fail after its first piece.
class PieceSource final : public BodySource {
 public:
  PieceSource(std::string data, bool fails) : data_(std::move(data)), fails_(fails) {}
  std::int64_t size() const override { return static_cast<std::int64_t>(data_.size()); }
  std::int64_t read(char* dest, std::size_t n) override {
    if (fails_ && at_ > 0) return -1;
    const std::size_t count = std::min(n, data_.size() - at_);
    data_.copy(dest, count, at_);
    at_ += count;
    return static_cast<std::int64_t>(count);
  }
  bool rewind() override {
    at_ = 0;
    return true;
  }

 private:
  std::string data_;
  bool fails_;
  std::size_t at_ = 0;
};

// The fake reads the source in 5-byte pieces. The failing source therefore delivers "strea" and
// then -1, which gives kBodyUnreadable and status 0. The whole 13-byte "streamed body" gives one
// progress report of {13, 13}. The source wins over post_bytes and post_text.
TEST(WebRequest, StreamedBodyWinsOverTheOthersAndProgressIsPassedOn) {
  struct Case {
    const char* name;
    bool fails;
    ExchangeFailure expect;
    std::int32_t status;
  } cases[] = {
      {"source read whole", false, ExchangeFailure::kNone, 200},
      {"source fails", true, ExchangeFailure::kBodyUnreadable, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PieceSource source("streamed body", c.fails);
    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    WebReply reply;
    auto fake = std::make_shared<FakeRequestObject>(FakeRequestObject::Reply{.body = "ok", .status = 200});
    fake->source_piece = 5;
    run({.method = 1,
         .post_text = "text body",
         .post_bytes = Bytes(std::string_view("byte body")),
         .request_object = fake,
         .post_source = &source,
         .on_progress = [&](std::int64_t sent, std::int64_t total) { told.emplace_back(sent, total); },
         .progress_interval = std::chrono::milliseconds(250)},
        {}, &reply);
    const std::size_t send = std::find(fake->calls.begin(), fake->calls.end(),
                                       c.fails ? "Send(Source, strea)" : "Send(Source, streamed body)") -
                             fake->calls.begin();
    ASSERT_LT(send, fake->calls.size());
    // SetProgress must come directly before Send and carry the interval of 250 ms.
    EXPECT_EQ(fake->calls[send - 1], "SetProgress(250)");
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.failure, c.expect);
    if (!c.fails) {
      EXPECT_EQ(told, (std::vector<std::pair<std::int64_t, std::int64_t>>{{13, 13}}));
    }
  }
}

}  // namespace
}  // namespace quillon
