// FileDropTarget on a real Win32 window with controls: WM_DROPFILES messages
// carrying drop handles made as the shell makes them, over the background and
// over the controls; the message filter; attach and detach.
#include "shell/file_drop_target_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/file_dropped.h"
#include "shell/testing/edit_box_services_win32.h"
#include "shell/testing/win32_clipboard_data.h"

namespace quillon {
namespace {

constexpr UINT kPing = WM_APP + 1;  // the test window answers 42

// What the test window's own procedure saw of the drop message.
int g_drops_seen_by_window = 0;

// Counts the drop messages that get past the subclass and releases each drop itself, so drop_onto
// still reports a release when no target handled it.
LRESULT CALLBACK test_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kPing) return 42;
  if (message == WM_DROPFILES) {
    ++g_drops_seen_by_window;
    DragFinish(reinterpret_cast<HDROP>(wparam));
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A top-level window with an edit box, a button, and a panel that holds a
// second edit box.
class SmallWindow {
 public:
  // The controls use the system's own classes; the STATIC panel is the parent of inner_edit, which
  // therefore sits two levels below the window.
  SmallWindow() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = test_window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"QuillonDropTest";
    RegisterClassW(&window_class);  // fails harmlessly when already registered
    window = CreateWindowExW(0, L"QuillonDropTest", L"drop", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                             nullptr, nullptr, window_class.hInstance, nullptr);
    edit = child(window, L"EDIT", 10, 10);
    button = child(window, L"BUTTON", 10, 50);
    panel = child(window, L"STATIC", 10, 90);
    inner_edit = child(panel, L"EDIT", 5, 5);
  }
  // Destroying the top-level window destroys its controls too; each then gets WM_NCDESTROY, where
  // handle_message removes its subclass and forgets it.
  ~SmallWindow() { DestroyWindow(window); }
  SmallWindow(const SmallWindow&) = delete;
  SmallWindow& operator=(const SmallWindow&) = delete;

  HWND window, edit, button, panel, inner_edit;

 private:
  // Each control is a visible 100 by 24 child placed at x, y in its parent's client area.
  static HWND child(HWND parent, const wchar_t* kind, int x, int y) {
    return CreateWindowExW(0, kind, L"", WS_CHILD | WS_VISIBLE, x, y, 100, 24, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }
};

// DragAcceptFiles sets or clears WS_EX_ACCEPTFILES, so this style bit shows whether a window
// accepts dropped files.
bool accepts_files(HWND window) {
  return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

// Sends a drop of paths to window as the shell does; true when the handler
// released the drop (its memory is gone afterwards).
bool drop_onto(HWND window, const std::vector<std::wstring>& paths, LRESULT* result = nullptr) {
  HDROP drop = testing::make_drop_handle(paths);
  const LRESULT r = SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  if (result != nullptr) *result = r;
  // Relies on GlobalSize returning 0 once DragFinish has freed the handle.
  return GlobalSize(drop) == 0;
}

std::vector<std::wstring> as_wide(const std::vector<std::u16string>& paths) {
  std::vector<std::wstring> out;
  // wchar_t is 16 bits on Windows, so copying unit by unit keeps surrogate pairs intact.
  for (const auto& p : paths) out.emplace_back(p.begin(), p.end());
  return out;
}

TEST(FileDropTargetWin32, DropsAnywhereOnTheWindowReachTheCallbackWhole) {
  SmallWindow w;
  ASSERT_NE(w.window, nullptr);
  std::vector<std::u16string> got;
  FileDropTarget target;
  target.attach(w.window, [&got](const char16_t* path) { got.emplace_back(path); });
  ASSERT_TRUE(target.attached());

  // 600 x's between a drive prefix and an extension.
  const std::wstring long_path = L"C:\\" + std::wstring(600, L'x') + L".png";
  const std::vector<std::wstring> three = {L"C:\\a\\one.png", L"C:\\b\\two.jpg", L"D:\\three.gif"};
  // Outside code page 936: an emoji (a surrogate pair) and Hangul.
  const std::wstring outside_936 = L"C:\\pictures\\\U0001F600\uD55C.png";
  struct {
    const char* where;
    HWND window;
    std::vector<std::wstring> paths;
  } cases[] = {
      {"background, one file", w.window, {L"C:\\pictures\\a.png"}},
      {"background, three files", w.window, three},
      {"edit box, one file", w.edit, {L"C:\\pictures\\b.png"}},
      {"edit box, three files", w.edit, three},
      {"button", w.button, {L"C:\\c.bmp"}},
      {"edit box inside a panel", w.inner_edit, {L"C:\\d.jpeg"}},
      {"path outside code page 936", w.edit, {outside_936}},
      {"path of 606 characters", w.window, {long_path}},
      {"long path among short ones", w.button, {L"C:\\e.png", long_path, L"C:\\f.png"}},
  };
  // Each case expects the drop released, a result of 0, and exactly the dropped paths in their
  // order.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    got.clear();
    LRESULT result = -1;
    EXPECT_TRUE(drop_onto(c.window, c.paths, &result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(as_wide(got), c.paths);
  }
  // The subclass returns on WM_DROPFILES without calling DefSubclassProc, so the window's own
  // procedure saw none of these drops.
  EXPECT_EQ(g_drops_seen_by_window, 0);
}

TEST(FileDropTargetWin32, ADropOfNoFilesCallsNothingAndIsReleased) {
  SmallWindow w;
  std::vector<std::u16string> got;
  FileDropTarget target;
  target.attach(w.window, [&got](const char16_t* path) { got.emplace_back(path); });
  // An empty drop must still be released, whether it comes to the window or to a control.
  EXPECT_TRUE(drop_onto(w.window, {}));
  EXPECT_TRUE(drop_onto(w.edit, {}));
  EXPECT_TRUE(got.empty());
}

TEST(FileDropTargetWin32, TheLastFileOfADropFillsTheFileBox) {
  // The main window's callback over window services whose file box is a
  // real edit box.
  SmallWindow w;
  testing::EditBoxServices services(w.edit);
  FileDropTarget target;
  // The callback runs once per file, and each call overwrites the box's text.
  target.attach(w.window, [&services](const char16_t* path) { handle_file_dropped(services, path); });
  const std::wstring emoji = L"C:\\\u56FE\U0001F600.png";  // 图😀.png
  struct {
    const char* name;
    HWND where;
    std::vector<std::wstring> paths;
    std::wstring expect;
  } cases[] = {
      {"one file over the button", w.button, {L"C:\\x.png"}, L"C:\\x.png"},
      {"three files over the panel", w.inner_edit, {L"C:\\1.png", L"C:\\2.png", L"C:\\3.png"}, L"C:\\3.png"},
      {"outside code page 936, over the box itself", w.edit, {emoji}, emoji},
      {"long path", w.window, {L"C:\\" + std::wstring(700, L'y')}, L"C:\\" + std::wstring(700, L'y')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drop_onto(c.where, c.paths);
    EXPECT_EQ(testing::window_text(w.edit), c.expect);
  }
}

TEST(FileDropTargetWin32, OtherMessagesReachTheWindowsAsBefore) {
  SmallWindow w;
  FileDropTarget target;
  target.attach(w.window, [](const char16_t*) {});
  // A message other than a drop passes through DefSubclassProc to test_window_procedure, which
  // answers 42.
  EXPECT_EQ(SendMessageW(w.window, kPing, 0, 0), 42);
  SetWindowTextW(w.edit, L"typed text");
  EXPECT_EQ(testing::window_text(w.edit), L"typed text");
  SetWindowTextW(w.window, L"title");
  EXPECT_EQ(testing::window_text(w.window), L"title");
}

TEST(FileDropTargetWin32, AttachMakesEveryControlAcceptFilesAndDetachUndoesIt) {
  SmallWindow w;
  const HWND all[] = {w.window, w.edit, w.button, w.panel, w.inner_edit};
  // Nothing accepts files before attach, so the later checks show attach's effect.
  for (HWND h : all) ASSERT_FALSE(accepts_files(h));
  {
    FileDropTarget target;
    target.attach(w.window, [](const char16_t*) {});
    // EnumChildWindows also lists descendants, so inner_edit inside panel accepts files too.
    for (HWND h : all) EXPECT_TRUE(accepts_files(h));
    target.detach();
    EXPECT_FALSE(target.attached());
    for (HWND h : all) EXPECT_FALSE(accepts_files(h));
    // The window's own procedure gets the drop again.
    g_drops_seen_by_window = 0;
    // With the subclass removed, the drop reaches test_window_procedure, which counts it once.
    drop_onto(w.window, {L"C:\\a.png"});
    EXPECT_EQ(g_drops_seen_by_window, 1);
    // A second detach and the destructor's change nothing.
    target.detach();
  }
  // After the destructor, the window's own procedure still answers the ping.
  EXPECT_EQ(SendMessageW(w.window, kPing, 0, 0), 42);
  // Reset so that this count does not carry into later tests.
  g_drops_seen_by_window = 0;
}

TEST(FileDropTargetWin32, SecondAttachChangesNothing) {
  SmallWindow first, second;
  std::vector<int> calls;
  FileDropTarget target;
  target.attach(first.window, [&calls](const char16_t*) { calls.push_back(1); });
  target.attach(second.window, [&calls](const char16_t*) { calls.push_back(2); });
  // attach returned early for second, so DragAcceptFiles never ran on it.
  EXPECT_FALSE(accepts_files(second.window));
  drop_onto(first.edit, {L"C:\\a.png"});
  // Only the first callback ran, for a drop over first's edit box.
  EXPECT_EQ(calls, std::vector<int>{1});
}

TEST(FileDropTargetWin32, DestroyingTheWindowFirstLeavesNothingToUndo) {
  auto w = std::make_unique<SmallWindow>();
  FileDropTarget target;
  target.attach(w->window, [](const char16_t*) {});
  // Destroying the window sends WM_NCDESTROY to it and to its controls; handle_message releases
  // each one, emptying the target's window list.
  w.reset();
  // attached() is false because the list is empty, and the detach that follows has nothing to
  // undo.
  EXPECT_FALSE(target.attached());
  target.detach();
}

// What the fake filter calls were asked, in order.
std::vector<std::pair<HWND, UINT>> g_per_window_calls;
std::vector<UINT> g_process_wide_calls;
BOOL WINAPI fake_per_window(HWND window, UINT message, DWORD action, void* status) {
  // Checks that each call passes the same action value and no status structure.
  EXPECT_EQ(action, 1u);
  EXPECT_EQ(status, nullptr);
  g_per_window_calls.emplace_back(window, message);
  return TRUE;
}
BOOL WINAPI fake_process_wide(UINT message, DWORD action) {
  EXPECT_EQ(action, 1u);
  g_process_wide_calls.push_back(message);
  return FALSE;  // a refusal changes nothing
}

TEST(FileDropTargetWin32, OpensTheMessageFilterWithWhatTheSystemHas) {
  SmallWindow w;
  // The three messages that attach is expected to open, in this order, either for the window or
  // for the process.
  const std::vector<UINT> drop_messages = {0x0233, 0x004A, 0x0049};
  struct {
    const char* name;
    MessageFilterCalls calls;
    bool per_window;
    bool process_wide;
  } cases[] = {
      {"both: the window's own filter", {fake_per_window, fake_process_wide}, true, false},
      {"process-wide only", {nullptr, fake_process_wide}, false, true},
      {"neither", {nullptr, nullptr}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_per_window_calls.clear();
    g_process_wide_calls.clear();
    std::vector<std::u16string> got;
    FileDropTarget target;
    target.attach(w.window, [&got](const char16_t* path) { got.emplace_back(path); }, c.calls);
    std::vector<std::pair<HWND, UINT>> expect_per_window;
    if (c.per_window) {
      for (UINT m : drop_messages) expect_per_window.emplace_back(w.window, m);
    }
    // Expected: when a per-window call exists only it is used, once per message for the window;
    // the process-wide call is used only when the per-window one is missing; with neither, nothing
    // is called.
    EXPECT_EQ(g_per_window_calls, expect_per_window);
    EXPECT_EQ(g_process_wide_calls, c.process_wide ? drop_messages : std::vector<UINT>{});
    // Drops arrive whatever the filter did.
    drop_onto(w.window, {L"C:\\a.png"});
    EXPECT_EQ(got.size(), 1u);
  }
  // Windows 7 and later have both calls.
  const MessageFilterCalls system = MessageFilterCalls::from_system();
  EXPECT_NE(system.per_window, nullptr);
  EXPECT_NE(system.process_wide, nullptr);
}

}  // namespace
}  // namespace quillon
