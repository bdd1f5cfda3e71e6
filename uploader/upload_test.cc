#include "uploader/upload.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "http/request_object.h"
#include "http/testing/capped_timeouts.h"
#include "http/testing/fake_request_object.h"
#include "http/testing/failing_servers.h"
#include "http/testing/test_server.h"
#include "text/encoders.h"
#include "text/primitives.h"
#include "uploader/controls.h"
#include "uploader/cookie_jar.h"
#include "uploader/login.h"
#include "uploader/testing/fake_window.h"
#include "uploader/testing/forum_fixture.h"
#include "uploader/testing/platform_files.h"
#include "uploader/testing/temp_dir.h"
#include "uploader/testing/test_forum.h"

namespace quillon {
namespace {

using testing::FakeRequestObject;
using testing::FakeWindow;
using testing::ForumUpload;
using testing::gzip_compress;
using testing::ReceivedRequest;
using testing::Reply;
using testing::TempDir;
using testing::TestForum;
using testing::TestServer;
using testing::write_file_bytes;

// The code page 936 form of a UTF-8 literal, so that expected texts read as
// the user sees them.
Text cp936(const std::string& utf8) { return utf8_to_ansi(Text(utf8)); }

const std::string kDelimiter = "------WebKitFormBoundaryWBNVTBKnAlTkF5H4";
// 文件在读取时被修改：
const std::string kChangedWhileRead =
    "\xCE\xC4\xBC\xFE\xD4\xDA\xB6\xC1\xC8\xA1\xCA\xB1\xB1\xBB\xD0\xDE\xB8\xC4\xA3\xBA";
const char kProfileTarget[] = "/profile.php?section=uploads&id=2";

// The body as the upload must send it, put together from its lines.
std::string expected_body(const std::string& encoded_name, const std::string& ticket,
                          const std::string& extension, const std::string& image) {
  return kDelimiter + "\r\n" +
         "Content-Disposition: form-data; name=\"method\"\r\n\r\nupload.userfile\r\n" + kDelimiter +
         "\r\n" + "Content-Disposition: form-data; name=\"token\"\r\n\r\n" + ticket + "\r\n" +
         kDelimiter + "\r\n" + "Content-Disposition: form-data; name=\"files[]\"; filename=\"" +
         encoded_name + "\"\r\nContent-Type: image/" + extension + "\r\n\r\n" + image + "\r\n" +
         kDelimiter;
}

const ReceivedRequest* find_request(const std::vector<ReceivedRequest>& requests,
                                    const std::string& target) {
  for (const ReceivedRequest& request : requests) {
    if (request.target == target) return &request;
  }
  return nullptr;
}

class UploadImage : public testing::ForumFixture {
 protected:
  void log_in_to_forum() {
    log_in(window_, dir_.text("config.ini"));
    ASSERT_EQ(window_.statuses().back(), kLoginSucceeded);
  }

  // Writes the image under its name (given in UTF-8; on disk in the
  // platform's own form) and puts the 936 path in the field.
  void choose_file(const std::string& utf8_name, const Text& name936, const std::string& data) {
    write_file_bytes(dir_.native(utf8_name), data);
    window_.set_field_text(kFileBox, Text(dir_.path() + TempDir::kSeparator + name936.str()));
  }

};

TEST_F(UploadImage, SendsTheExactBodyAndPutsTheAddressOnTheClipboard) {
  const std::string with_placeholder("GIF\xCD\xBC\x00\xCD\xBC", 8);
  const struct {
    std::string utf8_name;
    Text name936;
    std::string encoded;
    std::string extension;
    std::string image;
  } cases[] = {
      {"a b.png", Text("a b.png"), "%61+%62%2E%70%6E%67", "png", "\x89PNG data"},
      {"photo.jpg", Text("photo.jpg"), "%70%68%6F%74%6F%2E%6A%70%67", "jpeg", "jpg data"},
      {"photo.JPG", Text("photo.JPG"), "%70%68%6F%74%6F%2E%4A%50%47", "JPG", "JPG data"},
      {"photo.jpeg", Text("photo.jpeg"), "%70%68%6F%74%6F%2E%6A%70%65%67", "jpeg", "jpeg data"},
      {"noext", Text("noext"), "%6E%6F%65%78%74", "", "raw"},
      // 图.png: UTF-8 on disk, code page 936 in the field and in the name.
      {"\xE5\x9B\xBE.png", Text("\xCD\xBC.png"), "%CD%BC%2E%70%6E%67", "png", "pixels"},
      {"holds.gif", Text("holds.gif"), "%68%6F%6C%64%73%2E%67%69%66", "gif", with_placeholder},
  };
  log_in_to_forum();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8_name);
    choose_file(c.utf8_name, c.name936, c.image);
    const std::size_t requests_before = forum_.requests().size();
    upload_image(window_);

    const auto requests = forum_.requests();
    ASSERT_EQ(requests.size(), requests_before + 2);
    const ReceivedRequest& post = requests.back();
    ASSERT_EQ(post.target, "/upload");
    const std::vector<ForumUpload> uploads = forum_.uploads();
    ASSERT_FALSE(uploads.empty());
    const ForumUpload& taken = uploads.back();
    EXPECT_EQ(taken.error, "");
    EXPECT_EQ(post.body, expected_body(c.encoded, taken.token, c.extension, c.image));
    EXPECT_EQ(post.body.size(), 382 - (4 + 4 + 3 + 2) + c.encoded.size() + taken.token.size() +
                                    c.extension.size() + c.image.size());
    EXPECT_EQ(taken.data, c.image);

    EXPECT_EQ(window_.statuses().back(), kUploadSucceeded);
    EXPECT_EQ(window_.clipboard_writes().back(),
              text_concat(image_host_base, Text("/u/demo/"), Text(taken.stored_name)));
  }
  EXPECT_TRUE(window_.notices().empty());
}

TEST_F(UploadImage, HeadersAsTheForumReceivesThem) {
  log_in_to_forum();
  choose_file("h.png", Text("h.png"), "img");
  upload_image(window_);
  const auto requests = forum_.requests();

  const ReceivedRequest* profile = find_request(requests, kProfileTarget);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->method, "GET");
  const std::pair<const char*, std::string> profile_headers[] = {
      {"Accept", "*/*"},
      {"Referer", forum_.base_url() + kProfileTarget},
      {"Accept-Language", "zh-cn"},
      {"User-Agent", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"},
  };
  for (const auto& [name, value] : profile_headers) {
    SCOPED_TRACE(name);
    EXPECT_EQ(profile->header(name), value);
    EXPECT_EQ(profile->header_count(name), 1);
  }
  EXPECT_EQ(profile->header_count("Content-Type"), 0);

  const ReceivedRequest* post = find_request(requests, "/upload");
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->method, "POST");
  const std::pair<const char*, std::string> post_headers[] = {
      {"Accept", "*/*"},
      {"Accept-Encoding", "gzip, deflate"},
      {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6"},
      {"Content-Type", "multipart/form-data; boundary=----WebKitFormBoundaryWBNVTBKnAlTkF5H4"},
      {"Proxy-Connection", "keep-alive"},
      {"User-Agent",
       "Mozilla/5.0 (Linux; Android 6.0; Nexus 5 Build/MRA58N) AppleWebKit/537.36 (KHTML, like "
       "Gecko) Chrome/102.0.5005.40 Mobile Safari/537.36 Edg/102.0.1245.12"},
      {"X-Requested-With", "XMLHttpRequest"},
      {"Referer", forum_.base_url() + "/upload"},
  };
  for (const auto& [name, value] : post_headers) {
    SCOPED_TRACE(name);
    EXPECT_EQ(post->header(name), value);
    EXPECT_EQ(post->header_count(name), 1);
  }
  EXPECT_EQ(post->header("Content-Length"), std::to_string(post->body.size()));
}

// Login cookies go to the profile GET; its reply's cookies are merged in
// (deleted ones dropping out) and go to the upload POST, whose reply overrides
// the cookie of the same name.
TEST_F(UploadImage, CookiesFlowFromLoginThroughBothRequests) {
  log_in_to_forum();
  EXPECT_EQ(cookie_jar.get(), Text("forum_session=s1; forum_user=demo; forum_guest=deleted"));
  choose_file("c.png", Text("c.png"), "img");
  upload_image(window_);

  const auto requests = forum_.requests();
  const ReceivedRequest* profile = find_request(requests, kProfileTarget);
  const ReceivedRequest* post = find_request(requests, "/upload");
  ASSERT_NE(profile, nullptr);
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(profile->header("Cookie"), "forum_session=s1; forum_user=demo; forum_guest=deleted");
  EXPECT_EQ(post->header("Cookie"), "forum_last=profile; forum_session=s1; forum_user=demo");
  EXPECT_EQ(cookie_jar.get(), Text("forum_last=upload; forum_session=s1; forum_user=demo"));
}

TEST_F(UploadImage, RefusedUploadShowsTheReplyAndEmptiesTheClipboard) {
  // Not logged in: the profile page has no markers, the token goes out empty.
  choose_file("r.png", Text("r.png"), "img");
  upload_image(window_);
  ASSERT_EQ(forum_.uploads().size(), 1u);
  EXPECT_EQ(forum_.uploads()[0].token, "");
  EXPECT_EQ(window_.notices(),
            TextList{text_concat(kUploadFailed, Text("{\"success\":false,\"error\":\"not logged in\"}"))});
  EXPECT_EQ(window_.clipboard_writes(), TextList{Text()});
  EXPECT_TRUE(window_.statuses().empty());
  // The clipboard is emptied first: a notice closed late never wipes the
  // address a later upload put there.
  EXPECT_EQ(window_.calls(), (std::vector<std::string>{"set_clipboard_text", "show_notice"}));
}

// Only a regular, non-empty, readable file is sent. Anything else stops the
// upload before any request: the clipboard is emptied, then a notice says why.
TEST_F(UploadImage, UnsendableFileStopsTheUploadBeforeAnyRequest) {
  log_in_to_forum();
  write_file_bytes(dir_.file("empty.png"), "");
  const bool pipe_made = testing::make_named_pipe(dir_.file("pipe.png"));
  std::filesystem::create_directory(dir_.file("folder.png"));
  const std::string cannot_read = "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1\xCE\xC4\xBC\xFE\xA3\xBA";  // 无法读取文件：
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {"", "\xC3\xBB\xD3\xD0\xD1\xA1\xD4\xF1\xCD\xBC\xC6\xAC\xCE\xC4\xBC\xFE"},  // 没有选择图片文件
      {dir_.file("missing.png"),
       cannot_read + dir_.file("missing.png") + "\xA3\xA8\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA\xA3\xA9"},  // （文件不存在）
      {dir_.file("folder.png"),
       cannot_read + dir_.file("folder.png") +
           "\xA3\xA8\xD5\xE2\xCA\xC7\xD2\xBB\xB8\xF6\xCE\xC4\xBC\xFE\xBC\xD0\xA3\xA9"},  // （这是一个文件夹）
      {dir_.file("pipe.png"),
       cannot_read + dir_.file("pipe.png") + "\xA3\xA8\xB2\xBB\xCA\xC7\xC6\xD5\xCD\xA8\xCE\xC4\xBC\xFE\xA3\xA9"},  // （不是普通文件）
      {dir_.file("empty.png"),
       cannot_read + dir_.file("empty.png") + "\xA3\xA8\xCE\xC4\xBC\xFE\xCA\xC7\xBF\xD5\xB5\xC4\xA3\xA9"},  // （文件是空的）
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.path == dir_.file("pipe.png") && !pipe_made) continue;  // no pipes in this file system
    FakeWindow window;
    window.set_field_text(kSiteBox, Text(forum_.base_url()));
    window.set_field_text(kFileBox, Text(c.path));
    const std::size_t requests_before = forum_.requests().size();
    upload_image(window);
    EXPECT_EQ(forum_.requests().size(), requests_before);
    EXPECT_EQ(window.notices(), TextList{text_concat(kUploadFailed, Text(c.reason))});
    EXPECT_EQ(window.clipboard_writes(), TextList{Text()});
    EXPECT_EQ(window.calls(), (std::vector<std::string>{"set_clipboard_text", "show_notice"}));
  }
  EXPECT_TRUE(forum_.uploads().empty());
}

// 😀.png shows whole in the field, but its code page 936 text reads ?.png
// (??.png where the platform gives a "?" per UTF-16 unit): the file opened is
// the one shown, and only the name in the body is the code page 936 text.
TEST_F(UploadImage, NameOutsideTheCodePageOpensTheFileShown) {
  log_in_to_forum();
  const std::string emoji = "\xF0\x9F\x98\x80";
  const Text name936 = text_concat(utf8_to_ansi(Text(emoji)), Text(".png"));
  ASSERT_EQ(name936.str().find_first_not_of('?'), name936.str().find(".png"));
  write_file_bytes(dir_.native(emoji + ".png"), "the emoji picture");
  // The file the 936 text names (Windows allows no "?" in a name: there it
  // is not made, and the 936 text would open nothing).
  write_file_bytes(dir_.file(name936.str()), "a different file");
  window_.set_field_native_text(kFileBox, dir_.file(emoji + ".png"));
  ASSERT_EQ(window_.field_text(kFileBox), Text(dir_.file(name936.str())));
  upload_image(window_);
  const std::vector<ForumUpload> uploads = forum_.uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].data, "the emoji picture");
  EXPECT_EQ(uploads[0].filename, url_encode(name936).str());
  EXPECT_EQ(window_.statuses().back(), kUploadSucceeded);
}

TEST_F(UploadImage, SiteWithTrailingSlashDoublesTheSlash) {
  log_in_to_forum();
  window_.set_field_text(kSiteBox, Text(forum_.base_url() + "/"));
  choose_file("s.png", Text("s.png"), "img");
  upload_image(window_);
  const auto requests = forum_.requests();
  EXPECT_NE(find_request(requests, std::string("/") + kProfileTarget), nullptr);
  EXPECT_NE(find_request(requests, "//upload"), nullptr);
  // The forum knows neither address; its plain 404 page is the reply text.
  EXPECT_EQ(window_.notices(),
            TextList{text_concat(kUploadFailed, Text("<html><body>No such page</body></html>"))});
  EXPECT_EQ(window_.clipboard_writes(), TextList{Text()});
}

TEST_F(UploadImage, FileTooLargeIsRefusedBeforeTheUpload) {
  log_in_to_forum();
  const std::string name = dir_.file("huge.png");
  write_file_bytes(name, "");
  std::filesystem::resize_file(name, 5LL << 29);  // 2.5 GiB, sparse where it can be
  window_.set_field_text(kFileBox, Text(name));
  upload_image(window_);
  // 上传失败，文件太大
  EXPECT_EQ(window_.notices(), TextList{text_concat(kUploadFailed, Text("\xCE\xC4\xBC\xFE\xCC\xAB\xB4\xF3"))});
  EXPECT_EQ(window_.clipboard_writes(), TextList{Text()});
  EXPECT_EQ(find_request(forum_.requests(), "/upload"), nullptr);
  EXPECT_NE(find_request(forum_.requests(), kProfileTarget), nullptr);
}

TEST_F(UploadImage, NoRequestObjectStopsAtTheProfilePage) {
  cookie_jar.set(Text("kept=1"));
  choose_file("n.png", Text("n.png"), "img");
  upload_image({window_, [] { return std::shared_ptr<RequestObject>(); }});
  EXPECT_EQ(window_.notices(), TextList{cp936("上传失败，获取个人资料页失败：无法创建网络请求对象")});
  EXPECT_EQ(window_.clipboard_writes(), TextList{Text()});
  EXPECT_EQ(cookie_jar.get(), Text("kept=1"));
  EXPECT_TRUE(forum_.requests().empty());
}

// The upload runs in the message pane from its start to its end; the POST's
// progress reaches the pane from the worker, ending with all of the body, and
// the pane then shows the success text.
TEST_F(UploadImage, ProgressOfThePostReachesThePane) {
  log_in_to_forum();
  choose_file("p.png", Text("p.png"), std::string(3 << 20, 'p'));
  window_.start_worker([this] { upload_image(window_); });
  window_.join_workers();
  ASSERT_EQ(window_.statuses().back(), kUploadSucceeded);
  const auto requests = forum_.requests();  // find_request points into it
  const ReceivedRequest* post = find_request(requests, "/upload");
  ASSERT_NE(post, nullptr);
  const auto total = static_cast<std::int64_t>(post->body.size());

  using Event = FakeWindow::ActivityEvent;
  std::vector<Event> upload;
  ActivityId id = 0;
  for (const Event& event : window_.activities()) {
    if (event.type == Event::kBegin && event.kind == ActivityKind::kUpload) id = event.id;
    if (id != 0 && event.id == id) upload.push_back(event);
  }
  ASSERT_GE(upload.size(), 3u);
  EXPECT_EQ(upload.front().type, Event::kBegin);
  EXPECT_EQ(upload.back().type, Event::kEnd);
  std::int64_t last_sent = 0;
  for (std::size_t i = 1; i + 1 < upload.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(upload[i].type, Event::kProgress);
    EXPECT_EQ(upload[i].total, total);
    EXPECT_GE(upload[i].sent, last_sent);
    last_sent = upload[i].sent;
  }
  EXPECT_EQ(last_sent, total);
  EXPECT_EQ(window_.running_activities(), 0);
  EXPECT_EQ(window_.pane(), kUploadSucceeded);
}

// A failed upload sets no status text: once its run ends the pane shows what
// it showed before, and the run has ended before the notice opens.
TEST_F(UploadImage, FailedUploadLeavesThePaneAsItWas) {
  log_in_to_forum();
  write_file_bytes(dir_.file("ok.png"), "img");
  const std::string huge = dir_.file("huge.png");
  write_file_bytes(huge, "");
  std::filesystem::resize_file(huge, 5ULL << 29);  // 2.5 GiB, sparse
  const struct {
    const char* label;
    std::string site_suffix;
    std::string file;
  } cases[] = {
      {"missing file", "", dir_.file("missing.png")},
      {"file too large", "", huge},
      {"reply without a stored name", "/", dir_.file("ok.png")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeWindow window;
    window.set_status_text(kLoginSucceeded);
    window.set_field_text(kSiteBox, Text(forum_.base_url() + c.site_suffix));
    window.set_field_text(kFileBox, Text(c.file));
    upload_image(window);
    ASSERT_EQ(window.notices().size(), 1u);
    EXPECT_EQ(window.runs_at_notices(), std::vector<int>{0});
    EXPECT_EQ(window.statuses(), TextList{kLoginSucceeded});
    EXPECT_EQ(window.pane(), kLoginSucceeded);
    const auto events = window.activities();
    // Only a body that was sent reports progress.
    const bool sent = !c.site_suffix.empty();
    if (sent) {
      ASSERT_GE(events.size(), 3u);
    } else {
      ASSERT_EQ(events.size(), 2u);
    }
    EXPECT_EQ(events.front().type, FakeWindow::ActivityEvent::kBegin);
    EXPECT_EQ(events.front().kind, ActivityKind::kUpload);
    EXPECT_EQ(events.back().type, FakeWindow::ActivityEvent::kEnd);
  }
}

// Replies of a site other than the forum, each decoded and judged as received.
TEST(UploadReply, EachReplyTakesItsPath) {
  const std::string page =
      "<script>var UserUploadsDir = '/u/ab'; var Ticket = 'tk';</script>";
  std::string long_page;
  while (long_page.size() < (1u << 20)) long_page += "<p>error page</p>\n";
  std::string long_wide;  // 3000 times 图 in UTF-8
  std::string repeat_wide;  // 1995 times 图 in code page 936
  for (int i = 0; i < 3000; ++i) long_wide += "\xE5\x9B\xBE";
  for (int i = 0; i < 1995; ++i) repeat_wide += "\xCD\xBC";
  const struct {
    const char* label;
    std::string profile_page;
    std::string upload_body;
    Text notice;     // empty: success expected
    Text clipboard;  // after the host base (success) or the whole write (failure)
  } cases[] = {
      {"stored name", page, gzip_compress("{\"filename\":\"abc.png\"}"), Text(), Text("/u/ab/abc.png")},
      {"escaped slash kept", page, gzip_compress("{\"filename\":\"a\\/b.png\"}"), Text(),
       Text("/u/ab/a\\/b.png")},
      // UTF-8 图.png comes out in code page 936.
      {"utf-8 name", page, gzip_compress("{\"filename\":\"\xE5\x9B\xBE.png\"}"), Text(),
       Text("/u/ab/\xCD\xBC.png")},
      {"no markers on the profile page", "<p>login first</p>",
       gzip_compress("{\"filename\":\"x.png\"}"), Text(), Text("/x.png")},
      {"empty reply", page, "", kUploadFailed, Text()},
      // A reply that is not compressed is read as it is.
      {"plain reply, not gzip", page, "{\"filename\":\"x.png\"}", Text(), Text("/u/ab/x.png")},
      {"plain reply without a stored name", page, "<p>denied</p>",
       text_concat(kUploadFailed, Text("<p>denied</p>")), Text()},
      {"marker behind a NUL", page, gzip_compress(std::string("err\0\"filename\":\"x\"", 19)),
       text_concat(kUploadFailed, Text("err")), Text()},
      {"invalid utf-8, no marker", page, gzip_compress("bad \xFF\xFE reply"),
       text_concat(kUploadFailed, Text("bad ?? reply")), Text()},
      {"no stored name", page, gzip_compress("{\"error\":\"denied\"}"),
       text_concat(kUploadFailed, Text("{\"error\":\"denied\"}")), Text()},
      // The notice shows the first 2000 characters ("上传失败，" counts five),
      // then "…".
      // Invalid bytes around the markers neither hide them nor take their quotes.
      {"invalid bytes by the markers", page,
       gzip_compress("\xE5\"filename\":\"\xE5\x9B\xBE\xFF.png\xE5\"}"), Text(),
       Text("/u/ab/\xCD\xBC?.png?")},
      {"long double-byte reply", page, gzip_compress(long_wide),
       text_concat(kUploadFailed, Text(repeat_wide + "\xA1\xAD")), Text()},
      {"1 MiB error page", page, gzip_compress(long_page),
       text_concat(kUploadFailed, Text(long_page.substr(0, 1995) + "\xA1\xAD")), Text()},
  };
  TempDir dir;
  write_file_bytes(dir.file("i.png"), "img");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    cookie_jar.clear();
    TestServer site([&c](const ReceivedRequest& request) {
      Reply reply;
      reply.body = request.target == kProfileTarget ? c.profile_page : c.upload_body;
      return reply;
    });
    FakeWindow window;
    window.set_field_text(kSiteBox, Text(site.base_url()));
    window.set_field_text(kFileBox, dir.text("i.png"));
    upload_image(window);
    if (c.notice.empty()) {
      EXPECT_TRUE(window.notices().empty());
      EXPECT_EQ(window.statuses(), TextList{kUploadSucceeded});
      EXPECT_EQ(window.clipboard_writes(), TextList{text_concat(image_host_base, c.clipboard)});
    } else {
      EXPECT_EQ(window.notices(), TextList{c.notice});
      EXPECT_TRUE(window.statuses().empty());
      EXPECT_EQ(window.clipboard_writes(), TextList{Text()});
    }
  }
}

// The file is cut short after it was opened and before it is sent (while the
// profile page is fetched): the upload's request ends unsent.
TEST(UploadChangingFile, FileCutShortBeforeItIsSentFailsTheUpload) {
  // Where the held image keeps writers out (Windows), the cut is refused and
  // the whole file goes up instead.
  const bool refused = testing::held_image_refuses_writers();
  TempDir dir;
  const std::string name = dir.file("growing.png");
  write_file_bytes(name, std::string(64 * 1024, 'p'));
  bool upload_seen = false;
  bool cut = false;
  TestServer site([&](const ReceivedRequest& request) {
    Reply reply;
    if (request.target == kProfileTarget) {
      std::error_code error;
      std::filesystem::resize_file(name, 1000, error);
      cut = !error;
      reply.body = "var UserUploadsDir = '/u/ab'; var Ticket = 'tk';";
    } else {
      upload_seen = true;
      reply.body = gzip_compress("{\"filename\":\"x.png\"}");
    }
    return reply;
  });
  FakeWindow window;
  window.set_field_text(kSiteBox, Text(site.base_url()));
  window.set_field_text(kFileBox, Text(name));
  upload_image(window);
  EXPECT_EQ(cut, !refused);
  if (refused) {
    EXPECT_TRUE(upload_seen);
    EXPECT_TRUE(window.notices().empty());
    EXPECT_EQ(window.statuses(), TextList{kUploadSucceeded});
    return;
  }
  EXPECT_FALSE(upload_seen);
  EXPECT_EQ(window.notices(), TextList{text_concat(kUploadFailed, Text(kChangedWhileRead + name))});
  EXPECT_EQ(window.clipboard_writes(), TextList{Text()});
  EXPECT_TRUE(window.statuses().empty());
}

// A request object that reads the first piece of the body, lets the test
// change the file, then reads on as the fake does.
class ChangeWhileSending : public FakeRequestObject {
 public:
  ChangeWhileSending(Reply reply, std::function<void()> change)
      : FakeRequestObject(std::move(reply)), change_(std::move(change)) {
    source_piece = 64 * 1024;
  }
  void Send(BodySource& source) override {
    std::string first(source_piece, '\0');
    first_read = source.read(first.data(), first.size());
    change_();
    FakeRequestObject::Send(source);
  }
  std::int64_t first_read = 0;

 private:
  std::function<void()> change_;
};

// The file changes while the body goes out: the upload fails with the
// changed-file notice, the clipboard emptied and the pane as it was.
TEST(UploadChangingFile, FileChangedWhileItIsSentFailsTheUpload) {
  TempDir dir;
  const std::string name = dir.file("image.png");
  const struct {
    const char* label;
    std::function<void()> change;
    bool writes_data;  // refused where the held image keeps writers out
  } cases[] = {
      {"appended to", [&] { std::ofstream(name, std::ios::binary | std::ios::app) << "more"; }, true},
      {"cut short", [&] { std::filesystem::resize_file(name, 1000); }, true},
      {"rewritten in place", [&] { ASSERT_TRUE(testing::move_write_time_back(name)); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.writes_data && testing::held_image_refuses_writers()) continue;
    write_file_bytes(name, std::string(256 * 1024, 'p'));
    FakeRequestObject::Reply profile;
    profile.status = 200;
    profile.body = "var UserUploadsDir = '/u/ab'; var Ticket = 'tk';";
    FakeRequestObject::Reply stored;
    stored.status = 200;
    stored.body = "{\"filename\":\"x.png\"}";
    auto profile_object = std::make_shared<FakeRequestObject>(profile);
    auto upload_object = std::make_shared<ChangeWhileSending>(stored, c.change);
    std::vector<std::shared_ptr<RequestObject>> objects = {profile_object, upload_object};
    std::size_t made = 0;
    FakeWindow window;
    window.set_status_text(Text("before"));
    window.set_field_text(kSiteBox, Text("http://127.0.0.1:9"));
    window.set_field_text(kFileBox, Text(name));
    upload_image({window, [&]() -> std::shared_ptr<RequestObject> {
                    return made < objects.size() ? objects[made++] : nullptr;
                  }});
    ASSERT_EQ(made, 2u);
    EXPECT_EQ(upload_object->first_read, 64 * 1024);
    EXPECT_TRUE(upload_object->source_failed);
    EXPECT_EQ(window.notices(), TextList{text_concat(kUploadFailed, Text(kChangedWhileRead + name))});
    EXPECT_EQ(window.calls(),
              (std::vector<std::string>{"set_status_text", "set_clipboard_text", "show_notice"}));
    EXPECT_EQ(window.runs_at_notices(), std::vector<int>{0});
    EXPECT_EQ(window.pane(), Text("before"));
  }
}

// A request that ends without a reply stops the upload with a notice naming
// that request and the reason; after a failed profile page nothing more is
// sent. Time limits are held at one second so that silence ends soon.
TEST(UploadWithoutAReply, NoticeNamesTheRequestAndTheReason) {
  const std::string page = "var UserUploadsDir = '/u/ab'; var Ticket = 'tk';";
  enum class Fault { kNone, kStall, kClose, kOversize };
  const auto answer = [&page](Fault fault) {
    switch (fault) {
      case Fault::kStall:
        return testing::stalled_reply();
      case Fault::kClose:  // announces more than it sends, then closes
        return testing::cut_short_reply();
      case Fault::kOversize:
        return testing::oversized_reply();
      case Fault::kNone:
        break;
    }
    Reply reply;
    reply.body = page;
    return reply;
  };
  const int refused_port = testing::refused_port();
  const struct {
    const char* name;
    bool refused;  // the site's port has nothing listening
    Fault profile;
    Fault upload;
    const char* notice;  // UTF-8; <host> stands for 127.0.0.1:port
    std::vector<std::string> targets;  // what reached the site
  } cases[] = {
      {"refused", true, Fault::kNone, Fault::kNone,
       "上传失败，获取个人资料页失败：无法连接到 <host>（连接被拒绝）", {}},
      {"silent profile page", false, Fault::kStall, Fault::kNone,
       "上传失败，获取个人资料页失败：等待 <host> 的应答超时", {kProfileTarget}},
      {"oversized profile page", false, Fault::kOversize, Fault::kNone,
       "上传失败，获取个人资料页失败：<host> 的应答太大", {kProfileTarget}},
      {"silent upload", false, Fault::kNone, Fault::kStall,
       "上传失败，发送图片失败：等待 <host> 的应答超时", {kProfileTarget, "/upload"}},
      {"upload closed mid-reply", false, Fault::kNone, Fault::kClose,
       "上传失败，发送图片失败：<host> 在应答完成前关闭了连接", {kProfileTarget, "/upload"}},
  };
  TempDir dir;
  write_file_bytes(dir.file("i.png"), "img");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cookie_jar.clear();
    TestServer site([&](const ReceivedRequest& request) {
      return answer(request.target == kProfileTarget ? c.profile : c.upload);
    });
    const int port = c.refused ? refused_port : site.port();
    FakeWindow window;
    window.set_status_text(kLoginSucceeded);
    window.set_field_text(kSiteBox, Text("http://127.0.0.1:" + std::to_string(port)));
    window.set_field_text(kFileBox, dir.text("i.png"));
    upload_image({window, testing::CappedTimeouts::factory(1000)});

    std::string notice = c.notice;
    notice.replace(notice.find("<host>"), 6, "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(window.notices(), TextList{cp936(notice)});
    EXPECT_EQ(window.calls(),
              (std::vector<std::string>{"set_status_text", "set_clipboard_text", "show_notice"}));
    EXPECT_EQ(window.clipboard_writes(), TextList{Text()});
    // The run has ended before the notice, and the pane shows what it did before.
    EXPECT_EQ(window.runs_at_notices(), std::vector<int>{0});
    EXPECT_EQ(window.pane(), kLoginSucceeded);
    std::vector<std::string> targets;
    for (const ReceivedRequest& request : site.requests()) targets.push_back(request.target);
    EXPECT_EQ(targets, c.targets);
  }
}

}  // namespace
}  // namespace quillon
