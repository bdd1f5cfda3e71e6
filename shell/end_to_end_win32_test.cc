// The real Windows program against the loopback test forum: quillon.exe runs
// as its own process from a fresh folder; the test types into its fields,
// clicks its buttons, reads its status bar, its config.ini and the clipboard,
// as a user and the programs beside it would.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "shell/control_table.h"
#include "uploader/controls.h"
#include "uploader/testing/test_forum.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kRunTimeout = std::chrono::seconds(30);

// Polls condition every 20 ms until it holds or timeout passes.
bool wait_until(const std::function<bool()>& condition, Clock::duration timeout) {
  const auto end = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::filesystem::path this_program_folder() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return std::filesystem::path(path).parent_path();
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// quillon.exe copied into a fresh folder (so that its config.ini starts
// absent) and started there; ended and removed afterwards.
class RunningProgram {
 public:
  RunningProgram() {
    folder_ = std::filesystem::temp_directory_path() /
              (L"quillon-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(GetTickCount64()));
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(this_program_folder() / L"quillon.exe", folder_ / L"quillon.exe");
    std::wstring command = L"\"" + (folder_ / L"quillon.exe").wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(),
                       &startup, &process_)) {
      CloseHandle(process_.hThread);
    } else {
      process_ = {};
    }
  }
  ~RunningProgram() {
    if (process_.hProcess != nullptr) {
      if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 10000);
      }
      CloseHandle(process_.hProcess);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return process_.hProcess != nullptr; }
  const std::filesystem::path& folder() const { return folder_; }

  // The program's visible main window, waited for; null when it did not come.
  HWND wait_for_window() {
    wait_until([this] { return (window_ = find_window()) != nullptr; }, kStartTimeout);
    return window_;
  }

  // The control at the place the control table gives it.
  HWND control(const Text& name) const {
    const ControlDefinition* definition = find_control(name);
    if (definition == nullptr) return nullptr;
    const POINT inside{definition->place.left + definition->place.width / 2,
                       definition->place.top + definition->place.height / 2};
    HWND found = ChildWindowFromPointEx(window_, inside, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    return found == window_ ? nullptr : found;
  }

  // The text of the status bar's message pane (pane 1), read through memory
  // in the program's own process, since the status bar's messages carry
  // pointers that only mean something there.
  std::wstring message_pane() const {
    HWND bar = FindWindowExW(window_, nullptr, STATUSCLASSNAMEW, nullptr);
    if (bar == nullptr) return L"(no status bar)";
    const auto length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, 1, 0));
    const SIZE_T bytes = (length + 1) * sizeof(wchar_t);
    void* remote = VirtualAllocEx(process_.hProcess, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
    if (remote == nullptr) return L"(no memory)";
    std::wstring text(length + 1, L'\0');
    SendMessageW(bar, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(remote));
    SIZE_T read = 0;
    ReadProcessMemory(process_.hProcess, remote, text.data(), bytes, &read);
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
    text.resize(wcsnlen(text.c_str(), length));
    return text;
  }

 private:
  struct Search {
    DWORD process;
    HWND found;
  };
  static BOOL CALLBACK match(HWND window, LPARAM search_ptr) {
    auto* search = reinterpret_cast<Search*>(search_ptr);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[16] = {};
    GetWindowTextW(window, title, 16);
    if (process == search->process && IsWindowVisible(window) && std::wstring(title) == L"Quillon") {
      search->found = window;
      return FALSE;
    }
    return TRUE;
  }
  HWND find_window() const {
    Search search{process_.dwProcessId, nullptr};
    EnumWindows(match, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  std::filesystem::path folder_;
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

// Types text into an edit box of another process, one character at a time.
void type(HWND box, const std::wstring& text) {
  SendMessageW(box, EM_SETSEL, 0, -1);
  for (wchar_t c : text) SendMessageW(box, WM_CHAR, c, 1);
}

void click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

std::wstring clipboard_text() {
  std::wstring text = L"(clipboard busy)";
  if (!OpenClipboard(nullptr)) return text;
  text = L"(no text)";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void put_text_on_clipboard(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (memory != nullptr) {
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
  }
  CloseClipboard();
}

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(EndToEndWin32, TypeLogInUploadAndFindTheAddressOnTheClipboard) {
  testing::TestForum forum;
  ASSERT_NE(forum.port(), 0);
  put_text_on_clipboard(L"before the upload");

  RunningProgram program;
  ASSERT_TRUE(program.started());
  ASSERT_NE(program.wait_for_window(), nullptr);
  HWND site = program.control(kSiteBox);
  HWND account = program.control(kAccountBox);
  HWND password = program.control(kPasswordBox);
  HWND file = program.control(kFileBox);
  HWND login = program.control(kLoginButton);
  HWND upload = program.control(kUploadButton);
  for (HWND control : {site, account, password, file, login, upload}) ASSERT_NE(control, nullptr);

  type(site, widen(forum.base_url()));
  type(account, L"demo");
  type(password, L"demo");
  click(login);
  EXPECT_TRUE(wait_until([&] { return program.message_pane() == L"登陆成功"; }, kRunTimeout))
      << "the message pane reads: " << ::testing::PrintToString(program.message_pane());
  EXPECT_EQ(forum.logins(), 1);

  // The login saved the four fields beside the program, in code page 936
  // (the worker may still be writing when the pane shows the outcome).
  const std::filesystem::path settings_file = program.folder() / L"config.ini";
  const std::string saved[] = {
      "[\xB1\xE0\xBC\xAD\xBF\xF2]\r\n",  // [编辑框]
      kSiteBox.str() + "=" + forum.base_url() + "\r\n",
      kAccountBox.str() + "=demo\r\n",
      kPasswordBox.str() + "=demo\r\n",
  };
  auto all_saved = [&] {
    const std::string settings = read_file(settings_file);
    for (const std::string& line : saved) {
      if (settings.find(line) == std::string::npos) return false;
    }
    return true;
  };
  EXPECT_TRUE(wait_until(all_saved, kRunTimeout)) << read_file(settings_file);

  // A picture whose name lies outside code page 936.
  const std::filesystem::path picture = program.folder() / L"\u56FE\U0001F600.png";
  std::ofstream(picture, std::ios::binary) << "\x89PNG picture bytes";
  SendMessageW(file, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(picture.c_str()));
  click(upload);
  EXPECT_TRUE(wait_until([&] { return forum.uploads().size() == 1; }, kRunTimeout));
  const auto uploads = forum.uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].data, "\x89PNG picture bytes");
  ASSERT_FALSE(uploads[0].stored_name.empty()) << uploads[0].error;

  const std::wstring address =
      widen(QUILLON_IMAGE_HOST_BASE "/u/demo/" + uploads[0].stored_name);
  EXPECT_TRUE(wait_until([&] { return clipboard_text() == address; }, kRunTimeout))
      << "the clipboard holds: " << ::testing::PrintToString(clipboard_text());
  EXPECT_TRUE(wait_until([&] { return program.message_pane() == L"上传成功，已经复制"; }, kRunTimeout));
}

}  // namespace
}  // namespace quillon
