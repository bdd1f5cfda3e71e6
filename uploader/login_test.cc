#include "uploader/login.h"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http/request_object.h"
#include "http/testing/capped_timeouts.h"
#include "http/testing/failing_servers.h"
#include "http/testing/test_server.h"
#include "text/encoders.h"
#include "text/primitives.h"
#include "uploader/controls.h"
#include "uploader/cookie_jar.h"
#include "uploader/profile_ini.h"
#include "uploader/settings_file.h"
#include "uploader/testing/fake_window.h"
#include "uploader/testing/forum_fixture.h"
#include "uploader/testing/temp_dir.h"
#include "uploader/testing/test_forum.h"

namespace quillon {
namespace {

using testing::FakeWindow;
using testing::ReceivedRequest;
using testing::refused_port;
using testing::Reply;
using testing::TempDir;
using testing::TestForum;
using testing::TestServer;

const char kLoggedInJar[] = "forum_session=s1; forum_user=demo; forum_guest=deleted";

// The code page 936 form of a UTF-8 literal, so that expected texts read as
// the user sees them.
Text cp936(const std::string& utf8) { return utf8_to_ansi(Text(utf8)); }

// A fake window that also notes, for each status text, how many runs the
// message pane showed when it was set.
class StatusRunsWindow : public FakeWindow {
 public:
  void set_status_text(const Text& text) override {
    {
      std::lock_guard lock(mutex_);
      runs_at_statuses_.push_back(running_activities());
    }
    FakeWindow::set_status_text(text);
  }
  std::vector<int> runs_at_statuses() const {
    std::lock_guard lock(mutex_);
    return runs_at_statuses_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> runs_at_statuses_;
};

// The run services' calls as "begin login", "end": what the pane was told.
std::vector<std::string> runs_of(const FakeWindow& window) {
  std::vector<std::string> out;
  for (const auto& event : window.activities()) {
    if (event.type == FakeWindow::ActivityEvent::kBegin) {
      out.push_back(event.kind == ActivityKind::kLogin ? "begin login" : "begin upload");
    } else if (event.type == FakeWindow::ActivityEvent::kEnd) {
      out.push_back("end");
    }
  }
  return out;
}

class LogIn : public testing::ForumFixture {
 protected:
  Text settings() const { return dir_.text("config.ini"); }
};

TEST_F(LogIn, SucceedsKeepsReplyCookiesAndSavesTheBoxes) {
  window_.set_field_text(kFileBox, Text("/tmp/a.png"));
  log_in(window_, settings());

  EXPECT_EQ(window_.statuses(), TextList{kLoginSucceeded});
  // Exactly the reply's items, the deleted one included: no merge ran.
  EXPECT_EQ(cookie_jar.get(), Text(kLoggedInJar));

  const auto requests = forum_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const ReceivedRequest& sent = requests[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, "/login.php?action=in");
  EXPECT_EQ(sent.body, "form_sent=1&redirect_url=&req_username=demo&req_password=demo&login=Login");
  EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(sent.header("Referer"), forum_.base_url() + "/login.php?action=in");
  EXPECT_EQ(sent.header_count("Cookie"), 0);

  // The settings file did not exist: it starts with 10240 zero bytes, then the
  // four boxes in their order, the password in plain text.
  const std::string file = testing::read_file_bytes(dir_.file("config.ini"));
  EXPECT_EQ(file, std::string(10240, '\0') + "[" + kSettingsSection.str() + "]\r\n" +
                      kPasswordBox.str() + "=demo\r\n" + kAccountBox.str() + "=demo\r\n" +
                      kSiteBox.str() + "=" + forum_.base_url() + "\r\n" + kFileBox.str() +
                      "=/tmp/a.png\r\n");
}

TEST_F(LogIn, ExistingSettingsFileIsNotRecreated) {
  const std::string before = "[Other]\r\nkeep=1\r\n";
  testing::write_file_bytes(dir_.file("config.ini"), before);
  log_in(window_, settings());
  const std::string file = testing::read_file_bytes(dir_.file("config.ini"));
  EXPECT_EQ(file.substr(0, before.size()), before);
  EXPECT_EQ(read_profile_string(kSettingsSection, kAccountBox, settings()), Text("demo"));
}

// Account and password go out unescaped; the forum's form decoding shows what
// that does to them, and none of these is a known account.
TEST_F(LogIn, FormTextCarriesFieldsUnescaped) {
  const struct {
    std::string account;
    std::string password;
    std::string body;
  } cases[] = {
      {"", "", "form_sent=1&redirect_url=&req_username=&req_password=&login=Login"},
      {"a&b=c", "x", "form_sent=1&redirect_url=&req_username=a&b=c&req_password=x&login=Login"},
      {"demo", "de+m%6F", "form_sent=1&redirect_url=&req_username=demo&req_password=de+m%6F&login=Login"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    window_.set_field_text(kAccountBox, Text(c.account));
    window_.set_field_text(kPasswordBox, Text(c.password));
    log_in(window_, settings());
    ASSERT_FALSE(forum_.requests().empty());
    EXPECT_EQ(forum_.requests().back().body, c.body);
    EXPECT_EQ(window_.statuses().back(), kLoginFailed);
  }
  EXPECT_EQ(forum_.logins(), 0);
  EXPECT_FALSE(is_existing_file(settings()));
}

TEST_F(LogIn, FailureAfterSuccessKeepsOnlyTheFailedReplysCookies) {
  log_in(window_, settings());
  ASSERT_EQ(cookie_jar.get(), Text(kLoggedInJar));
  window_.set_field_text(kPasswordBox, Text("wrong"));
  log_in(window_, settings());
  EXPECT_EQ(window_.statuses(), (TextList{kLoginSucceeded, kLoginFailed}));
  EXPECT_EQ(cookie_jar.get(), Text("forum_guest=1"));
}

TEST_F(LogIn, UnreachableSiteEmptiesTheJar) {
  const std::string port = std::to_string(refused_port());
  cookie_jar.set(Text("old=1"));
  window_.set_field_text(kSiteBox, Text("http://127.0.0.1:" + port));
  log_in(window_, settings());
  EXPECT_EQ(window_.statuses(),
            TextList{cp936("登陆失败：无法连接到 127.0.0.1:" + port + "（连接被拒绝）")});
  EXPECT_EQ(cookie_jar.get(), Text());
}

TEST_F(LogIn, NoRequestObjectLeavesTheJarAlone) {
  cookie_jar.set(Text("old=1"));
  log_in({window_, [] { return std::shared_ptr<RequestObject>(); }}, settings());
  EXPECT_EQ(window_.statuses(), TextList{cp936("登陆失败：无法创建网络请求对象")});
  EXPECT_EQ(cookie_jar.get(), Text("old=1"));
  EXPECT_TRUE(forum_.requests().empty());
}

// The pane says "登陆中…" while the request is on the wire, and the final
// text is set while the run still shows, so the pane never falls back to an
// older text in between.
TEST_F(LogIn, PaneShowsTheRunWhileTheRequestGoesOn) {
  StatusRunsWindow window;
  std::mutex seen_mutex;
  std::vector<Text> panes_seen;
  TestServer site([&](const ReceivedRequest&) {
    {
      std::lock_guard lock(seen_mutex);
      panes_seen.push_back(window.pane());
    }
    Reply reply;
    reply.body = "Logged in successfully";
    return reply;
  });
  window.set_status_text(Text("before"));
  window.set_field_text(kSiteBox, Text(site.base_url()));
  log_in(window, settings());

  {
    std::lock_guard lock(seen_mutex);
    EXPECT_EQ(panes_seen, std::vector<Text>{cp936("登陆中…")});
  }
  EXPECT_EQ(window.statuses(), (TextList{Text("before"), kLoginSucceeded}));
  EXPECT_EQ(window.runs_at_statuses(), (std::vector<int>{0, 1}));
  EXPECT_EQ(runs_of(window), (std::vector<std::string>{"begin login", "end"}));
  EXPECT_EQ(window.pane(), kLoginSucceeded);
}

// Each way the exchange can end without a reply, produced on the loopback
// interface, reaches the status bar as "登陆失败：" and its reason, set while
// the run shows. The time limits are held at one second so that the silent
// server ends the exchange soon.
TEST_F(LogIn, ExchangeWithoutAReplySaysWhy) {
  const testing::FailingServers servers;
  const std::string refused = std::to_string(refused_port());
  const auto port_of = [](int port) { return std::to_string(port); };
  const struct {
    const char* name;
    std::string site;
    std::string status;  // UTF-8
  } cases[] = {
      {"refused", "http://127.0.0.1:" + refused,
       "登陆失败：无法连接到 127.0.0.1:" + refused + "（连接被拒绝）"},
      {"unresolvable name", "http://no-such-forum.invalid",
       "登陆失败：无法连接到 no-such-forum.invalid:80（无法解析主机名）"},
      {"silent server", servers.silent.base_url(),
       "登陆失败：等待 127.0.0.1:" + port_of(servers.silent.port()) + " 的应答超时"},
      {"TLS to a plain port", "https://127.0.0.1:" + port_of(servers.plain.port()),
       "登陆失败：与 127.0.0.1:" + port_of(servers.plain.port()) + " 的安全连接（TLS 握手）失败"},
      {"reply over the ceiling", servers.oversized.base_url(),
       "登陆失败：127.0.0.1:" + port_of(servers.oversized.port()) + " 的应答太大"},
      {"closed mid-reply", servers.closing.base_url(),
       "登陆失败：127.0.0.1:" + port_of(servers.closing.port()) + " 在应答完成前关闭了连接"},
      // The address is then "/login.php?action=in", which names no host.
      {"empty site", "", "登陆失败：与服务器通信失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatusRunsWindow window;
    window.set_field_text(kSiteBox, Text(c.site));
    cookie_jar.set(Text("old=1"));
    log_in({window, testing::CappedTimeouts::factory(1000)}, settings());
    EXPECT_EQ(window.statuses(), TextList{cp936(c.status)});
    EXPECT_EQ(window.runs_at_statuses(), std::vector<int>{1});
    EXPECT_EQ(runs_of(window), (std::vector<std::string>{"begin login", "end"}));
    EXPECT_EQ(window.pane(), cp936(c.status));
    // The exchange ran, so the jar holds its (empty) cookies.
    EXPECT_EQ(cookie_jar.get(), Text());
  }
  EXPECT_FALSE(is_existing_file(settings()));
}

// Replies from a site other than the forum: the marker must match in case,
// and a redirect is not followed (its own cookies and body are the reply).
TEST_F(LogIn, JudgesTheReplyAsReceived) {
  const struct {
    const char* label;
    Reply reply;
    Text status;
    Text jar;
  } cases[] = {
      {"marker in other case", {200, "OK", {{"Set-Cookie", "a=1"}}, "logged in successfully"},
       kLoginFailed, Text("a=1")},
      {"marker after a NUL", {200, "OK", {}, std::string("x\0Logged in successfully", 24)},
       kLoginFailed, Text()},
      {"redirect carrying the marker",
       {302, "Found", {{"Location", "/elsewhere"}, {"Set-Cookie", "r=1; path=/"}},
        "Logged in successfully"},
       kLoginSucceeded, Text("r=1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeWindow window;
    TestServer site([&c](const ReceivedRequest&) { return c.reply; });
    window.set_field_text(kSiteBox, Text(site.base_url()));
    log_in(window, settings());
    EXPECT_EQ(window.statuses(), TextList{c.status});
    EXPECT_EQ(cookie_jar.get(), c.jar);
    EXPECT_EQ(site.requests().size(), 1u);
  }
}

}  // namespace
}  // namespace quillon
