// The platform's request object (libcurl, or WinHTTP on Windows), driven
// through web_request, against servers that misbehave: endless or oversized
// replies, trickling and silent servers, request bodies read slowly or not at
// all, a reply that sets thousands of cookies. Every case must end, fail
// cleanly (empty body, status 0) where it is hostile, and keep its memory
// bounded. Each case prints how long the call took and, where the system
// tells (Linux's /proc), the peak resident memory of the process while it ran.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "http/request_object.h"
#include "http/testing/host_system.h"
#include "http/testing/process_status.h"
#include "http/testing/scripted_server.h"
#include "http/testing/test_server.h"
#include "http/web_request.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;
using testing::kFillerBlock;
using testing::ScriptedConnection;
using testing::ScriptedServer;
using testing::status_mib;
using testing::write_forever;
using Clock = std::chrono::steady_clock;

constexpr auto kCeiling = static_cast<std::size_t>(kMaxReplyBody);

// Starts a new peak of resident memory (Linux 4.0 and later); false when the
// system does not allow it, and the peak then covers the whole run.
bool reset_resident_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// What one exchange gave back and what it cost.
struct Outcome {
  WebReply reply;
  double seconds = 0;
};

Outcome measured(const std::string& label, const WebRequestOptions& options) {
  const double before = status_mib("VmRSS:");
  const bool reset = reset_resident_peak();
  Outcome outcome;
  const auto start = Clock::now();
  outcome.reply = web_request(options);
  outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("[measure] %-40s returned after %6.2f s, peak resident %6.1f MiB%s (%.1f MiB before)\n",
              label.c_str(), outcome.seconds, status_mib("VmHWM:"), reset ? "" : " over the run", before);
  return outcome;
}

void expect_failed(const Outcome& outcome, ExchangeFailure why) {
  EXPECT_EQ(outcome.reply.status, 0);
  EXPECT_TRUE(outcome.reply.body.empty()) << outcome.reply.body.size() << " bytes";
  EXPECT_TRUE(outcome.reply.headers.empty()) << outcome.reply.headers.str().substr(0, 200);
  EXPECT_EQ(outcome.reply.failure, why);
}

std::string chunk_of(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

// Wine's WinHTTP reads a reply's header section inside one call with no
// ceiling of its own (it does not know WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE)
// and, unlike Windows, does not end that call when its request handle is
// closed, so a header section that never ends, or trickles, holds the call
// until the server stops.
constexpr const char* kWineHeadersUnbounded =
    "Wine's WinHTTP neither caps a header section nor ends a call whose handle is closed";

// Replies whose size or pace is hostile, each to a plain GET.
TEST(HostileServer, RepliesFailWithinTheirLimits) {
  struct Case {
    const char* label;
    std::function<void(ScriptedConnection&)> reply;  // after the request head was read
    std::int32_t timeout_seconds;
    std::size_t expect_body;  // 0: the exchange must fail
    ExchangeFailure why;
    std::chrono::milliseconds bound;
    // Why the case cannot end in time under Wine; null when it can.
    const char* not_under_wine = nullptr;
  } cases[] = {
      {"endless body without a length",
       [](ScriptedConnection& c) {
         if (c.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) write_forever(c, kFillerBlock);
       },
       30, 0, ExchangeFailure::kReplyTooLarge, 20s},
      {"endless chunked body",
       [](ScriptedConnection& c) {
         if (c.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) write_forever(c, chunk_of(kFillerBlock));
       },
       30, 0, ExchangeFailure::kReplyTooLarge, 20s},
      {"length announced beyond the ceiling",
       [](ScriptedConnection& c) {
         if (c.write("HTTP/1.1 200 OK\r\nContent-Length: 68719476736\r\n\r\n")) write_forever(c, kFillerBlock);
       },
       30, 0, ExchangeFailure::kReplyTooLarge, 20s},
      {"one byte over the ceiling",
       [](ScriptedConnection& c) {
         if (!c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kCeiling + 1) + "\r\n\r\n")) return;
         for (std::size_t sent = 0; sent < kCeiling; sent += kFillerBlock.size()) {
           if (!c.write(kFillerBlock)) return;
         }
         c.write("x");
       },
       30, 0, ExchangeFailure::kReplyTooLarge, 20s},
      {"body at the ceiling, chunked",
       [](ScriptedConnection& c) {
         if (!c.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
         for (std::size_t sent = 0; sent < kCeiling; sent += kFillerBlock.size()) {
           if (!c.write(chunk_of(kFillerBlock))) return;
         }
         c.write("0\r\n\r\n");
       },
       30, kCeiling, ExchangeFailure::kNone, 20s},
      {"endless header section",
       [](ScriptedConnection& c) {
         if (c.write("HTTP/1.1 200 OK\r\n")) write_forever(c, "X-Filler: " + std::string(1000, 'h') + "\r\n");
       },
       30, 0, ExchangeFailure::kReplyTooLarge, 20s, kWineHeadersUnbounded},
      {"trickling body",
       [](ScriptedConnection& c) {
         if (!c.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")) return;
         while (c.write("zz") && c.pause(500ms)) {
         }
       },
       2, 0, ExchangeFailure::kTimedOut, 3s},
      {"trickling header section",
       [](ScriptedConnection& c) {
         const std::string head = "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(100, 's');
         for (char byte : head) {
           if (!c.write(std::string(1, byte)) || !c.pause(200ms)) return;
         }
       },
       1, 0, ExchangeFailure::kTimedOut, 2s, kWineHeadersUnbounded},
      {"silent server", [](ScriptedConnection& c) { c.wait_for_stop(); }, 2, 0, ExchangeFailure::kTimedOut, 3s},
      {"late but whole reply",
       [](ScriptedConnection& c) {
         if (c.pause(1200ms)) c.write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nlate");
       },
       2, 4, ExchangeFailure::kNone, 3s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.not_under_wine && testing::running_under_wine()) {
      std::printf("[not under Wine] %s: %s\n", c.label, c.not_under_wine);
      continue;
    }
    ScriptedServer server([&c](ScriptedConnection& connection) {
      if (!connection.read_head().empty()) c.reply(connection);
    });
    ASSERT_NE(server.port(), 0);
    const Outcome outcome =
        measured(c.label, {.url = Text(server.base_url() + "/"), .timeout_seconds = c.timeout_seconds});
    if (c.expect_body == 0) {
      expect_failed(outcome, c.why);
    } else {
      EXPECT_EQ(outcome.reply.status, 200);
      EXPECT_EQ(static_cast<std::size_t>(outcome.reply.body.size()), c.expect_body);
      EXPECT_EQ(outcome.reply.failure, ExchangeFailure::kNone);
    }
    EXPECT_LT(outcome.seconds, std::chrono::duration<double>(c.bound).count());
  }
}

// A large header section still arrives whole. (libcurl itself refuses a
// header section over 300 KiB, below the request object's own ceiling.)
TEST(HostileServer, LargeHeaderSectionArrives) {
  const std::string line = "X-Filler: " + std::string(1000, 'h') + "\r\n";
  const std::size_t lines = 250;
  ScriptedServer server([&](ScriptedConnection& c) {
    if (c.read_head().empty()) return;
    std::string reply = "HTTP/1.1 200 OK\r\n";
    for (std::size_t i = 0; i < lines; ++i) reply += line;
    c.write(reply + "Content-Length: 2\r\n\r\nok");
  });
  const Outcome outcome = measured("header section of 250 KB", {.url = Text(server.base_url() + "/")});
  EXPECT_EQ(outcome.reply.status, 200);
  EXPECT_EQ(outcome.reply.body.str(), "ok");
  EXPECT_EQ(static_cast<std::size_t>(outcome.reply.headers.size()), lines * line.size() + 19);
}

// Sending the request body has a stall limit only: a reader that keeps taking
// bytes, however slowly, gets the whole body even when sending takes several
// times the time-out; a reader that takes nothing ends the exchange.
TEST(HostileServer, SlowUploadGoesThroughStalledUploadFails) {
  constexpr std::size_t kBody = 8 << 20;
  struct Case {
    const char* label;
    std::uint64_t read_rate;  // bytes per second; 0: never reads the body
    bool expect_ok;
    std::chrono::milliseconds at_least;  // shows that sending outlasted the time-out
    std::chrono::milliseconds bound;
    const char* not_under_wine = nullptr;  // why the case cannot pass under Wine
  } cases[] = {
      // Under Wine, Linux's socket send buffer (autotuned up to megabytes)
      // still holds the end of the body after WinHTTP has taken all of it;
      // WinHTTP cannot tell how much is queued, so the reply deadline starts
      // while that tail drains at the reader's pace. Windows keeps the send
      // backlog small.
      {"8 MiB upload read at 2 MiB/s", 2 << 20, true, 3s, 20s,
       "Linux's send buffer under Wine holds seconds of this upload after WinHTTP took it"},
      // The stall limit counts from the last byte the peer took; a receiver
      // that frees a little room once more restarts it.
      {"upload never read", 0, false, 1s, 4s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.not_under_wine && testing::running_under_wine()) {
      std::printf("[not under Wine] %s: %s\n", c.label, c.not_under_wine);
      continue;
    }
    ScriptedServer server(
        [&c](ScriptedConnection& connection) {
          const std::string head = connection.read_head();
          if (head.empty()) return;
          if (c.read_rate == 0) return connection.wait_for_stop();
          const std::uint64_t length = testing::head_content_length(head);
          if (!connection.read_body(length, c.read_rate)) return;
          const std::string body = "got " + std::to_string(length);
          connection.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        },
        {.receive_buffer = 64 * 1024});
    const Outcome outcome = measured(c.label, {.url = Text(server.base_url() + "/upload"),
                                               .method = 1,
                                               .post_bytes = Bytes(std::string(kBody, 'u')),
                                               .timeout_seconds = 1});
    if (c.expect_ok) {
      EXPECT_EQ(outcome.reply.status, 200);
      EXPECT_EQ(outcome.reply.body.str(), "got " + std::to_string(kBody));
    } else {
      expect_failed(outcome, ExchangeFailure::kTimedOut);
    }
    EXPECT_GE(outcome.seconds, std::chrono::duration<double>(c.at_least).count());
    EXPECT_LT(outcome.seconds, std::chrono::duration<double>(c.bound).count());
  }
}

// A reply that sets 5,000 cookies over a jar of 5,000: merged in one pass.
TEST(HostileServer, FiveThousandCookiesMergeQuickly) {
  constexpr int kCookies = 5000;
  testing::Reply reply;
  std::string jar_text;
  std::string expect;
  for (int i = 0; i < kCookies; ++i) {
    const std::string n = std::to_string(i);
    reply.headers.emplace_back("Set-Cookie", "n" + n + "=v" + n + "; path=/");
    expect += (i ? "; n" : "n") + n + "=v" + n;
  }
  for (int i = kCookies / 2; i < kCookies + kCookies / 2; ++i) {
    const std::string n = std::to_string(i);
    jar_text += (jar_text.empty() ? "n" : "; n") + n + "=old";
    if (i >= kCookies) expect += "; n" + n + "=old";
  }
  testing::TestServer server([&](const testing::ReceivedRequest&) { return reply; });
  Text jar(jar_text);
  const Outcome outcome =
      measured("5,000 Set-Cookie lines merged", {.url = Text(server.base_url() + "/"), .cookies = &jar});
  EXPECT_EQ(outcome.reply.status, 200);
  EXPECT_TRUE(jar == Text(expect)) << jar.str().substr(0, 200);
  // Generous: the quadratic merge took about ten seconds here.
  EXPECT_LT(outcome.seconds, 5.0);
}

}  // namespace
}  // namespace quillon
