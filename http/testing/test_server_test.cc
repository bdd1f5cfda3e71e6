/*
 * Drives TestServer over real loopback sockets through RawClient. Each test starts a server with a
 * handler, which is either echo_body or a lambda that builds a Reply. It then writes literal
 * HTTP/1.1 bytes and reads the reply head up to the blank line, followed by an exact count of body
 * bytes. Afterwards it checks what the server recorded through requests(). The server's records
 * are shared between its connection threads and the test, so the tests read them after the reply
 * arrives, after a bounded wait, or once the server is destroyed.
 */
#include "http/testing/test_server.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <string>

#include <gtest/gtest.h>

#include "http/testing/echo_body.h"
#include "http/testing/raw_client.h"

namespace quillon::testing {
namespace {

TEST(TestServer, DecodesRequestBodiesOfEveryFraming) {
  // The binary case gives its length explicitly because the literal holds a NUL: 17 bytes of
  // request line, 19 of Content-Length line and 2 of blank line make 38, plus 4 body bytes make
  // 42.
  struct Case {
    const char* name;
    std::string request;
    // In the chunked case the sizes are hex: 3 bytes "abc" (its extension ignored), then A = 10
    // bytes. That gives the 13-byte body, and the trailer line must not appear in it.
    std::string method, target, body;
  } cases[] = {
      {"no body", "GET /a?b=1 HTTP/1.1\r\nHost: x\r\n\r\n", "GET", "/a?b=1", ""},
      {"content-length", "POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", "POST", "/p",
       "hello"},
      {"binary content-length",
       std::string("PUT /b HTTP/1.1\r\nContent-Length: 4\r\n\r\n\0\r\n\xff", 42), "PUT", "/b",
       std::string("\0\r\n\xff", 4)},
      {"chunked with extension and trailer",
       "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
       "3;ext=1\r\nabc\r\nA\r\n0123456789\r\n0\r\nX-Trailer: t\r\n\r\n",
       "POST", "/c", "abc0123456789"},
  };
  TestServer server(echo_body);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One server serves every case, so its records are cleared first; otherwise requests() would
    // hold earlier cases too and the size check would fail.
    server.clear_requests();
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send_all(c.request));
    std::string head = client.read_until("\r\n\r\n");
    // rfind with position 0 only matches at the start, so this checks the status line is the first
    // line of the reply.
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
    std::string length = "Content-Length: " + std::to_string(c.body.size()) + "\r\n";
    EXPECT_NE(head.find(length), std::string::npos) << head;
    EXPECT_EQ(client.read_count(c.body.size()), c.body);

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].target, c.target);
    EXPECT_EQ(requests[0].body, c.body);
    // The recorded head is the raw text up to and including the first blank line, which is why 4
    // is added past the found separator.
    EXPECT_EQ(requests[0].head, c.request.substr(0, c.request.find("\r\n\r\n") + 4));
  }
}

// The sizes 4 and 6 give the echoed Content-Length of 10.
TEST(TestServer, ReassemblesARequestArrivingInSmallPieces) {
  TestServer server(echo_body);
  RawClient client(server.port());
  const std::string request =
      "POST /piece HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
      "4\r\nwire\r\n6\r\n-bytes\r\n0\r\n\r\n";
  // Three bytes at a time, so every separator is cut somewhere.
  for (std::size_t at = 0; at < request.size(); at += 3) {
    ASSERT_TRUE(client.send_all(request.substr(at, 3)));
    // The pause makes it likelier that each piece arrives as its own read, so the server has to
    // keep partial lines between reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(client.read_until("\r\n\r\n"), "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
  EXPECT_EQ(client.read_count(10), "wire-bytes");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/piece");
}

// The reply's headers, two Set-Cookie spellings among them, must go out in the given order and
// case, followed by the server's Content-Length.
TEST(TestServer, KeepsHeadersAsSentAndAnswersInOrderOnOneConnection) {
  TestServer server([](const ReceivedRequest& request) {
    Reply reply;
    reply.status = 302;
    reply.reason = "Found";
    reply.headers = {{"Set-Cookie", "a=1; path=/"}, {"Location", "/next"}, {"set-cookie", "b=2"}};
    reply.body = "to " + request.target;
    return reply;
  });
  RawClient client(server.port());
  ASSERT_TRUE(client.connected());
  // Both requests go in one write, so the server must split pipelined requests and answer them in
  // order. The padded "host:  x " checks that the value is recorded trimmed.
  ASSERT_TRUE(client.send_all("GET /one HTTP/1.1\r\nhost:  x \r\nX-Dup: 1\r\nx-dup: 2\r\n\r\n"
                              "GET /two HTTP/1.1\r\nHost: x\r\n\r\n"));
  for (std::string target : {"/one", "/two"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(client.read_until("\r\n\r\n"),
              "HTTP/1.1 302 Found\r\nSet-Cookie: a=1; path=/\r\nLocation: /next\r\n"
              "set-cookie: b=2\r\nContent-Length: " +
                  std::to_string(3 + target.size()) + "\r\n\r\n");
    EXPECT_EQ(client.read_count(3 + target.size()), "to " + target);
  }
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/one");
  EXPECT_EQ(requests[1].target, "/two");
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // headers keeps names as sent, duplicates included. header() matches ignoring case and gives the
  // first value ("1", not "2"), and header_count counts every match.
  EXPECT_EQ(requests[0].headers, (Headers{{"host", "x"}, {"X-Dup", "1"}, {"x-dup", "2"}}));
  EXPECT_EQ(requests[0].header("X-DUP"), "1");
  EXPECT_EQ(requests[0].header_count("x-dup"), 2);
  EXPECT_EQ(requests[0].header("Absent"), "");
  EXPECT_EQ(requests[0].header_count("Absent"), 0);
}

TEST(TestServer, HeadReplyCarriesLengthButNoBody) {
  TestServer server([](const ReceivedRequest&) {
    Reply reply;
    reply.body = "0123456789";
    return reply;
  });
  RawClient client(server.port());
  ASSERT_TRUE(client.send_all("HEAD / HTTP/1.1\r\nHost: x\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\n"));
  // The HEAD reply still states the 10-byte length of the handler's body.
  EXPECT_EQ(client.read_until("\r\n\r\n"), "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
  // The next bytes belong to the second reply, not to a body of the first.
  EXPECT_EQ(client.read_until("\r\n\r\n"), "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
  EXPECT_EQ(client.read_count(10), "0123456789");
}

// port() is 0 when the asked port could not be had; with default options a nonzero port is
// expected.
TEST(TestServer, ListensOnTheGivenPortOrNotAtAll) {
  auto answer = [](const ReceivedRequest&) {
    Reply reply;
    reply.body = "here";
    return reply;
  };
  int freed_port = 0;
  {
    TestServer first(answer);
    ASSERT_NE(first.port(), 0);
    freed_port = first.port();
    // A port that is taken cannot be had.
    ServerOptions same;
    same.port = static_cast<std::uint16_t>(first.port());
    TestServer second(answer, same);
    EXPECT_EQ(second.port(), 0);
  }
  // Once free, the same port can be asked for and is served.
  ServerOptions fixed;
  fixed.port = static_cast<std::uint16_t>(freed_port);
  TestServer server(answer, fixed);
  ASSERT_EQ(server.port(), freed_port);
  EXPECT_EQ(server.base_url(), "http://127.0.0.1:" + std::to_string(freed_port));
  RawClient client(server.port());
  ASSERT_TRUE(client.send_all("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(client.read_until("\r\n\r\n"), "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n");
  EXPECT_EQ(client.read_count(4), "here");
}

TEST(TestServer, ClosesAfterConnectionClose) {
  TestServer server(echo_body);
  RawClient client(server.port());
  // "Close" is capitalised, so the server has to match the token without regard to case.
  ASSERT_TRUE(client.send_all("GET / HTTP/1.1\r\nConnection: Close\r\n\r\n"));
  EXPECT_FALSE(client.read_until("Content-Length: 0\r\n\r\n").empty());
  EXPECT_TRUE(client.sees_close());
}

TEST(TestServer, AnswersExpectContinueBeforeTheBody) {
  TestServer server(echo_body);
  RawClient client(server.port());
  // Only the head is sent; the server must send the interim 100 reply before waiting for the 3
  // body bytes.
  ASSERT_TRUE(client.send_all("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n"));
  EXPECT_EQ(client.read_until("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(client.send_all("abc"));
  EXPECT_EQ(client.read_until("\r\n\r\n"), "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n");
  EXPECT_EQ(client.read_count(3), "abc");
}

TEST(TestServer, ReadsWholeBodyButKeepsOnlyTheLimit) {
  // 3 * 1024 * 1024 + 17 = 3145745 bytes, whose hex size line is "300011". The body is sent once
  // with Content-Length and once as a single chunk.
  const std::string body(3 * 1024 * 1024 + 17, 'z');
  char size_line[32];
  std::snprintf(size_line, sizeof size_line, "%zx\r\n", body.size());
  struct Case {
    ServerOptions options;
    std::size_t kept_records;
  } cases[] = {{{.record_body_limit = 10}, 2}, {{.record_body_limit = 0, .record = false}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.record_body_limit);
    std::vector<std::size_t> seen_by_handler;
    std::vector<ReceivedRequest> requests;
    {
      TestServer server(
          [&](const ReceivedRequest& request) {
            seen_by_handler.push_back(request.body.size());  // one connection: one thread
            return Reply{};
          },
          c.options);
      RawClient client(server.port());
      ASSERT_TRUE(client.send_all("POST /l HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                                  "\r\n\r\n"));
      ASSERT_TRUE(client.send_all(body));
      EXPECT_EQ(client.read_until("\r\n\r\n"), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
      ASSERT_TRUE(client.send_all(std::string("POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") +
                                  size_line));
      ASSERT_TRUE(client.send_all(body));
      ASSERT_TRUE(client.send_all("\r\n0\r\n\r\n"));
      EXPECT_EQ(client.read_until("\r\n\r\n"), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
      requests = server.requests();
    }  // joining the server's threads orders their writes before the checks
    ASSERT_EQ(requests.size(), c.kept_records);
    for (const auto& request : requests) EXPECT_EQ(request.body, body.substr(0, 10));
    // The handler is expected to see the body cut to the same limit, 10 or 0 bytes, for both
    // requests.
    EXPECT_EQ(seen_by_handler, std::vector<std::size_t>(2, c.options.record_body_limit));
  }
}

TEST(TestServer, WaitsTheDelayBeforeAnswering) {
  TestServer server([](const ReceivedRequest&) {
    Reply reply;
    reply.delay = std::chrono::milliseconds(300);
    return reply;
  });
  RawClient client(server.port());
  // The clock starts before sending, so a reply read sooner than 300 ms would show the delay was
  // skipped.
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.send_all("GET / HTTP/1.1\r\n\r\n"));
  EXPECT_FALSE(client.read_until("\r\n\r\n").empty());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

// One connection's handler never answers and the other connection never sends a request, yet the
// server's destructor must still return.
TEST(TestServer, StopsWhileAConnectionStallsOrIsIdle) {
  std::unique_ptr<RawClient> stalled_client;
  {
    TestServer server([](const ReceivedRequest&) {
      Reply reply;
      reply.stall = true;
      return reply;
    });
    // The stalled client is held outside the block so it outlives the server and can observe the
    // close afterwards.
    stalled_client = std::make_unique<RawClient>(server.port());
    ASSERT_TRUE(stalled_client->send_all("GET / HTTP/1.1\r\n\r\n"));
    RawClient idle(server.port());
    ASSERT_TRUE(idle.connected());
    // Wait (bounded) until the stalled request has been received.
    for (int i = 0; i < 200 && server.requests().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(server.requests().size(), 1u);
  }  // the destructor must return although both clients keep their sockets open
  // The stalled connection must have been closed by the server's shutdown, not left open.
  EXPECT_TRUE(stalled_client->sees_close());
}

}  // namespace
}  // namespace quillon::testing
