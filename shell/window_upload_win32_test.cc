// The Windows window with the program's handlers against the loopback test
// forum: fields typed, 登陆 clicked, then an upload whose picture address
// lands on the clipboard in both of its formats, and a refused upload whose
// notice leaves the clipboard holding an empty text in both.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "shell/main_window_win32.h"
#include "shell/testing/message_pump_win32.h"
#include "shell/testing/own_window_win32.h"
#include "shell/testing/win32_clipboard_data.h"
#include "shell/window_actions.h"
#include "uploader/controls.h"
#include "uploader/testing/test_forum.h"
#include "uploader/upload.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;
using testing::clipboard_bytes;
using testing::pump_until;

// Logins and uploads against the forum get longer than the pump's default.
constexpr std::chrono::milliseconds kForumLimit = 20s;

// Reads pane 1 of the status bar, the pane that write_pane fills, into a zeroed 512-unit buffer;
// the returned string ends at the first zero unit.
std::wstring pane_text(HWND status_bar) {
  wchar_t text[512] = {};
  SendMessageW(status_bar, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text));
  return text;
}

// Yields the CF_TEXT bytes up to their first NUL, or "(none)" when the format is absent, so an
// absent format never matches an expected empty string.
std::string clipboard_text() {
  const std::optional<std::string> bytes = clipboard_bytes(CF_TEXT);
  return bytes ? std::string(bytes->c_str()) : std::string("(none)");
}

// Fewer than two bytes cannot hold even a terminating unit, so that counts as absent; otherwise
// the string runs to the first zero unit.
std::wstring clipboard_unicode() {
  const std::optional<std::string> bytes = clipboard_bytes(CF_UNICODETEXT);
  if (!bytes || bytes->size() < 2) return L"(none)";
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes->data()));
}

// Seeds the clipboard with UTF-16 text only, so a later match in both formats shows the program
// replaced it rather than leaving old contents.
void put_clipboard_text(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

// Each test gets its own temporary folder with a config.ini path for the actions, a main window
// built on those actions, and a running test forum.
class WindowUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    // Process id plus a per-process serial, raised on every SetUp, keeps each test and each
    // concurrent test process in a separate folder.
    folder = std::filesystem::path(base) /
             ("quillon-upload-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(++serial));
    std::filesystem::create_directories(folder);
    actions = uploader_actions(to_text((folder / "config.ini").wstring()));
    MainWindowOptions options;
    options.actions = actions.get();
    main = MainWindow::create(options);
    ASSERT_NE(main, nullptr);
    // A nonzero port shows the forum came up before any test talks to it.
    ASSERT_NE(forum.port(), 0);
  }

  void TearDown() override {
    // Workers may still call into the window's services, so the window is destroyed only after
    // every worker has returned or the limit has passed.
    EXPECT_TRUE(pump_until([&] { return main->services().running_workers() == 0; }, kForumLimit));
    main.reset();
    std::error_code ignored;
    // The error_code overload keeps a folder that cannot be removed from throwing out of TearDown.
    std::filesystem::remove_all(folder, ignored);
  }

  // Clears the box, then sends one WM_CHAR per UTF-16 unit, so the edit control receives the text
  // as keystrokes instead of a direct SetWindowTextW.
  void type(const Text& box, const std::wstring& text) {
    HWND edit = main->control(box);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    for (wchar_t typed : text) SendMessageW(edit, WM_CHAR, typed, 0);
  }

  void log_in_by_typing() {
    const std::string site = forum.base_url();
    // Widens one byte to one unit, which keeps the text intact only while the address is ASCII.
    type(kSiteBox, std::wstring(site.begin(), site.end()));
    type(kAccountBox, L"demo");
    type(kPasswordBox, L"demo");
    SendMessageW(main->control(kLoginButton), BM_CLICK, 0, 0);
    // On failure the message shows only the pane's length, as a run of '#'.
    ASSERT_TRUE(pump_until([&] { return pane_text(main->control(kStatusBar)) == L"登陆成功"; }, kForumLimit))
        << "pane: " << std::string(pane_text(main->control(kStatusBar)).size(), '#');
    // Waiting for the login worker means a later count of running workers covers only what the
    // test starts next.
    ASSERT_TRUE(pump_until([&] { return main->services().running_workers() == 0; }, kForumLimit));
    EXPECT_EQ(forum.logins(), 1);
  }

  // Binary mode writes NUL and high bytes unchanged; the temporary stream closes at the end of the
  // statement, so the file is complete before the path is used.
  std::filesystem::path write_file(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static inline int serial = 0;
  testing::TestForum forum;
  std::filesystem::path folder;
  std::unique_ptr<WindowActions> actions;
  std::unique_ptr<MainWindow> main;
};

// Expects the address to replace the seeded text in both clipboard formats and no notice to remain
// open.
TEST_F(WindowUpload, AddressLandsOnTheClipboardInBothFormats) {
  ASSERT_NO_FATAL_FAILURE(log_in_by_typing());
  // The explicit count of 22 keeps the embedded NUL: 8 signature bytes, the NUL, and 13 for
  // "picture bytes".
  const std::string picture("\x89PNG\r\n\x1a\n\0picture bytes", 22);
  // A Chinese file name: it must open as shown.
  const std::filesystem::path path = write_file("\xE7\x8C\xAB.png", picture);  // 猫.png
  // The file box is set directly in UTF-16, so the path reaches the control without a code page
  // conversion.
  SetWindowTextW(main->control(kFileBox), path.c_str());
  put_clipboard_text(L"before");
  SendMessageW(main->control(kUploadButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(pump_until([&] { return pane_text(main->control(kStatusBar)) == L"上传成功，已经复制"; }, kForumLimit));
  ASSERT_TRUE(pump_until([&] { return main->services().running_workers() == 0; }, kForumLimit));

  const auto uploads = forum.uploads();
  ASSERT_EQ(uploads.size(), 1u);
  // The forum received every byte of the picture unchanged, the NUL included.
  EXPECT_EQ(uploads[0].data, picture);
  ASSERT_FALSE(uploads[0].stored_name.empty());
  // The account typed at login, demo, is part of the address path.
  const std::string address = image_host_base.str() + "/u/demo/" + uploads[0].stored_name;
  EXPECT_EQ(clipboard_text(), address);
  // Widening byte by byte matches the UTF-16 form only because the address is ASCII.
  EXPECT_EQ(clipboard_unicode(), std::wstring(address.begin(), address.end()));
  // A dialog-class window with the notice caption would mean a notice was shown.
  EXPECT_EQ(testing::find_own_window(L"#32770", L"提示"), nullptr);
}

// An empty file is refused; expects a notice, a window that stays usable while it is open, and
// both clipboard formats left empty.
TEST_F(WindowUpload, RefusedUploadLeavesAnEmptyTextInBothFormats) {
  ASSERT_NO_FATAL_FAILURE(log_in_by_typing());
  // An empty file is refused before anything is sent.
  SetWindowTextW(main->control(kFileBox), write_file("empty.png", "").c_str());
  put_clipboard_text(L"before");
  SendMessageW(main->control(kUploadButton), BM_CLICK, 0, 0);
  HWND notice = nullptr;
  // Polls until the notice exists and is visible, keeping its handle for closing it later.
  ASSERT_TRUE(pump_until([&] {
    notice = testing::find_own_window(L"#32770", L"提示");
    return notice != nullptr && IsWindowVisible(notice);
  }, kForumLimit));
  // The worker waits on its notice while the window goes on.
  EXPECT_EQ(main->services().running_workers(), 1);
  // The task-modal box shown from the worker thread must leave the main window enabled.
  EXPECT_TRUE(IsWindowEnabled(main->window()));
  // Posting IDOK acts as the OK button without blocking the test thread on the dialog.
  PostMessageW(notice, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(pump_until([&] { return main->services().running_workers() == 0; }, kForumLimit));
  // An empty string, not "(none)", shows the format is present but empty, and that "before" is
  // gone.
  EXPECT_EQ(clipboard_text(), "");
  EXPECT_EQ(clipboard_unicode(), L"");
  // The refusal happens before any upload reaches the forum.
  EXPECT_TRUE(forum.uploads().empty());
}

}  // namespace
}  // namespace quillon
