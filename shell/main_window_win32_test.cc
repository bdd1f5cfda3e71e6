// The Windows main window with its controls and services, on a real display:
// the control table as built, the status bar, the file dialog's state rules
// through a chooser that stands in for the user, the handlers, and the
// services called from workers while this thread runs the window.
#include "shell/main_window_win32.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/control_skin_win32.h"
#include "shell/control_table.h"
#include "shell/testing/message_pump_win32.h"
#include "shell/testing/own_window_win32.h"
#include "shell/testing/win32_clipboard_data.h"
#include "text/encoders.h"
#include "uploader/controls.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;
using testing::clipboard_bytes;
using testing::pump_until;

// Runs work on a new thread while this thread keeps the window going; true
// when it finished within the limit (the thread is left detached otherwise).
bool run_on_worker(std::function<void()> work, std::chrono::milliseconds limit = 10s) {
  // The flag is shared so that it stays alive for a thread left detached after the limit runs out.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([work = std::move(work), done] {
    work();
    *done = true;
  }).detach();
  // This thread keeps processing messages while it waits, so work that the services hand to the
  // window's thread can finish.
  return pump_until([&] { return done->load(); }, limit);
}

std::u16string text_of(HWND window) {
  const std::wstring text = window_text(window);
  // Each wchar_t becomes one char16_t; both are UTF-16 code units here.
  return std::u16string(text.begin(), text.end());
}

std::wstring class_of(HWND window) {
  wchar_t name[64] = {};
  // Names longer than the 64-character buffer are cut off; the class names compared here fit.
  GetClassNameW(window, name, 64);
  return name;
}

ControlPlace place_in_parent(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  // The two points of the screen rectangle are mapped into the parent's client coordinates, giving
  // the position as the control table states it.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

std::u16string pane_text(HWND status_bar, int pane) {
  // The low word of the reply is the pane's text length; the high word holds its drawing type.
  const LRESULT length = LOWORD(SendMessageW(status_bar, SB_GETTEXTLENGTHW, pane, 0));
  // The extra character makes room for the null that SB_GETTEXTW writes.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(status_bar, SB_GETTEXTW, pane, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return std::u16string(text.begin(), text.end());
}

// Records what the handlers asked for.
struct RecordingActions : WindowActions {
  int creations = 0;
  int log_ins = 0;
  int uploads = 0;
  TextList boxes_at_creation;
  void created(WindowServices& window) override {
    ++creations;
    // This records which edit boxes the services report at the moment created runs.
    boxes_at_creation = window.edit_boxes();
  }
  void log_in_clicked(WindowServices&) override { ++log_ins; }
  void upload_clicked(WindowServices&) override { ++uploads; }
};

// Stands in for the user at the file dialog: answers in turn (nullopt is a
// cancel, as is running out of answers), recording each opening's settings.
struct ScriptedChooser : FileChooser {
  std::deque<std::optional<std::u16string>> answers;
  std::vector<DialogSettings> openings;
  std::optional<std::u16string> choose(HWND, const DialogSettings& settings) override {
    openings.push_back(settings);
    std::optional<std::u16string> answer;
    if (!answers.empty()) {
      // swap takes the front answer and leaves an empty optional there, which pop_front then
      // removes.
      answer.swap(answers.front());
      answers.pop_front();
    }
    return answer;
  }
};

class MainWindowWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    MainWindowOptions options;
    options.actions = &actions;
    options.file_chooser = &chooser;
    options.attach_drop_target = [this](MainWindow& window) {
      attached_to = window.window();
      // The skin state is sampled inside the hook to show that the skin is already on when the
      // hook runs.
      skin_on_at_attach = has_control_skin(window.control(kUploadButton));
      file_box_at_attach = window.control(kFileBox);
      boxes_at_attach = window.services().edit_boxes();
    };
    main = MainWindow::create(options);
    ASSERT_NE(main, nullptr);
    // The window is shown by create, but the test waits, processing messages, until it reports
    // visible.
    ASSERT_TRUE(pump_until([&] { return IsWindowVisible(main->window()) != FALSE; }));
  }

  void TearDown() override {
    // Workers that the test started must be gone before the window.
    EXPECT_TRUE(pump_until([&] { return main == nullptr || main->services().running_workers() == 0; }));
    main.reset();
  }

  HWND control(const Text& name) { return main->control(name); }

  RecordingActions actions;
  ScriptedChooser chooser;
  HWND attached_to = nullptr;
  bool skin_on_at_attach = false;
  HWND file_box_at_attach = nullptr;
  TextList boxes_at_attach;
  std::unique_ptr<MainWindow> main;
};

TEST_F(MainWindowWin32, FrameIsFixedCentredAndTitled) {
  HWND window = main->window();
  // Checks the title, the outer size, the centred origin, the fixed-frame style bits, the class
  // background and the icon.
  EXPECT_EQ(text_of(window), kWindowTitle);
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.right - rect.left, kWindowOuterWidth);
  EXPECT_EQ(rect.bottom - rect.top, kWindowOuterHeight);
  const WindowOrigin origin =
      centred_origin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(rect.left, origin.left);
  EXPECT_EQ(rect.top, origin.top);

  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
  EXPECT_NE(GetClassLongPtrW(window, GCLP_HICON), 0u) << "the DEFAULT_ICON resource";
}

TEST_F(MainWindowWin32, EveryControlHasItsKindTextPlaceAndSize) {
  for (const ControlDefinition& definition : main_window_controls()) {
    SCOPED_TRACE(definition.name.str());
    HWND child = control(definition.name);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), main->window());
    // Each child must sit exactly where its table entry places it, in parent coordinates.
    EXPECT_EQ(place_in_parent(child), definition.place);
    EXPECT_EQ(text_of(child), definition.start_text);
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    switch (definition.kind) {
      case ControlKind::kTransparentLabel:
        EXPECT_EQ(_wcsicmp(class_of(child).c_str(), L"Static"), 0);
        break;
      case ControlKind::kEditBox:
        EXPECT_EQ(_wcsicmp(class_of(child).c_str(), L"Edit"), 0);
        EXPECT_FALSE(style & (ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_UPPERCASE | ES_LOWERCASE));
        EXPECT_FALSE(style & ES_NOHIDESEL);
        EXPECT_EQ(static_cast<bool>(style & ES_PASSWORD), definition.password);
        EXPECT_EQ(SendMessageW(child, EM_GETPASSWORDCHAR, 0, 0),
                  definition.password ? LRESULT{'*'} : LRESULT{0});
        // This is the maximum that build_controls set by sending EM_SETLIMITTEXT with 0.
        EXPECT_GE(SendMessageW(child, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
        EXPECT_TRUE(has_control_skin(child));
        break;
      case ControlKind::kPushButton:
        EXPECT_EQ(_wcsicmp(class_of(child).c_str(), L"Button"), 0);
        EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON) << "no default button";
        EXPECT_TRUE(has_control_skin(child));
        break;
    }
  }
  // An unknown name gives null.
  EXPECT_EQ(control(Text("nothing")), nullptr);
}

TEST_F(MainWindowWin32, LabelsLetTheWindowShowThrough) {
  // This relies on the table's first entry being a label; the ASSERT stops the test if it is not.
  const ControlDefinition& first = main_window_controls()[0];
  ASSERT_EQ(first.kind, ControlKind::kTransparentLabel);
  HWND label = control(first.name);
  ASSERT_NE(label, nullptr);
  HDC dc = GetDC(label);
  // WM_CTLCOLORSTATIC is sent directly, as a label would, to check the transparent mode and the
  // null brush the handler returns.
  const LRESULT brush = SendMessageW(main->window(), WM_CTLCOLORSTATIC,
                                     reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  ReleaseDC(label, dc);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), GetStockObject(NULL_BRUSH));
  EXPECT_FALSE(has_control_skin(label));
}

TEST_F(MainWindowWin32, StatusBarHasTwoPanesAlongTheBottomWithoutGrip) {
  HWND bar = control(kStatusBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(_wcsicmp(class_of(bar).c_str(), STATUSCLASSNAMEW), 0);
  EXPECT_FALSE(GetWindowLongPtrW(bar, GWL_STYLE) & SBARS_SIZEGRIP);
  int edges[4] = {};
  // The buffer has room for four edges, but the reply counts only the two parts that were set.
  ASSERT_EQ(SendMessageW(bar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 2);
  EXPECT_EQ(edges[0], kStatePaneRight);
  EXPECT_EQ(edges[1], -1);
  EXPECT_EQ(pane_text(bar, 0), kStatePaneText);
  EXPECT_EQ(pane_text(bar, 1), u"");

  RECT client;
  GetClientRect(main->window(), &client);
  const ControlPlace place = place_in_parent(bar);
  EXPECT_EQ(place.left, 0);
  EXPECT_EQ(place.width, client.right);
  // The bar spans the full client width and ends at the client's bottom edge.
  EXPECT_EQ(place.top + place.height, client.bottom);
  // The controls stay clear of it.
  EXPECT_GE(place.top, 258);
}

TEST_F(MainWindowWin32, HandleCreatedSkinsThenAttachesThenLoads) {
  EXPECT_EQ(attached_to, main->window());
  EXPECT_TRUE(skin_on_at_attach);
  EXPECT_EQ(file_box_at_attach, control(kFileBox));
  EXPECT_EQ(boxes_at_attach.size(), 4u);
  EXPECT_EQ(actions.creations, 1);
  // The edit boxes come in the definition order: password, account, site, file.
  EXPECT_EQ(actions.boxes_at_creation,
            (TextList{kPasswordBox, kAccountBox, kSiteBox, kFileBox}));
}

TEST_F(MainWindowWin32, SkinCoversEditsAndButtonsMadeLaterOnThisThreadOnly) {
  // A window made after the skin is on, as the file dialog is: its edit box
  // and push button are skinned, its label is not.
  HWND later = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(later, nullptr);
  auto child = [later](const wchar_t* kind, DWORD style) {
    return CreateWindowExW(0, kind, L"x", WS_CHILD | style, 0, 0, 10, 10, later, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  };
  EXPECT_TRUE(has_control_skin(child(L"EDIT", 0)));
  EXPECT_TRUE(has_control_skin(child(L"BUTTON", BS_PUSHBUTTON)));
  EXPECT_FALSE(has_control_skin(child(L"STATIC", 0)));
  DestroyWindow(later);
  // Another thread has no skin until it switches it on itself.
  bool skinned_elsewhere = true;
  // The worker creates its edit box on its own thread, which never switched the skin on.
  ASSERT_TRUE(run_on_worker([&] {
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    skinned_elsewhere = has_control_skin(edit);
    DestroyWindow(edit);
  }));
  EXPECT_FALSE(skinned_elsewhere);
}

TEST_F(MainWindowWin32, ButtonsRunTheirHandlers) {
  // BM_CLICK makes the button notify the window with BN_CLICKED, so the counts change before each
  // call returns.
  SendMessageW(control(kLoginButton), BM_CLICK, 0, 0);
  SendMessageW(control(kUploadButton), BM_CLICK, 0, 0);
  SendMessageW(control(kUploadButton), BM_CLICK, 0, 0);
  EXPECT_EQ(actions.log_ins, 1);
  EXPECT_EQ(actions.uploads, 2);
  // Neither the login nor the upload click opens the file dialog.
  EXPECT_TRUE(chooser.openings.empty());
}

TEST_F(MainWindowWin32, ImageDialogKeepsItsStateAcrossOpenings) {
  HWND file_box = control(kFileBox);
  SetWindowTextW(file_box, L"before");
  // A cancel changes nothing, neither the field nor the next opening.
  chooser.answers = {std::nullopt, u"C:\\pictures\\a.png", u"C:\\other\\b.gif"};
  SendMessageW(control(kImageButton), BM_CLICK, 0, 0);
  EXPECT_EQ(text_of(file_box), u"before");
  EXPECT_EQ(main->dialog_settings(), DialogSettings{});

  SendMessageW(control(kImageButton), BM_CLICK, 0, 0);
  EXPECT_EQ(text_of(file_box), u"C:\\pictures\\a.png");
  // After a choice: the image filter, the process's current directory, and the chosen path.
  const DialogSettings after_first{std::u16string(kImageFilterText), current_directory(),
                                   u"C:\\pictures\\a.png"};
  EXPECT_EQ(main->dialog_settings(), after_first);

  SendMessageW(control(kImageButton), BM_CLICK, 0, 0);
  EXPECT_EQ(text_of(file_box), u"C:\\other\\b.gif");
  ASSERT_EQ(chooser.openings.size(), 3u);
  EXPECT_EQ(chooser.openings[0], DialogSettings{});
  EXPECT_EQ(chooser.openings[1], DialogSettings{});  // the cancel left it as it was
  EXPECT_EQ(chooser.openings[2], after_first);       // image types, from the last choice
}

TEST_F(MainWindowWin32, FieldServicesFromAWorkerRunOnTheWindowsThread) {
  Win32WindowServices& services = main->services();
  EXPECT_EQ(services.edit_boxes(), (TextList{kPasswordBox, kAccountBox, kSiteBox, kFileBox}));

  // Typed into the password box: the box shows "*", field_text gives the text.
  HWND password = control(kPasswordBox);
  // The characters are typed through WM_CHAR, as the keyboard would deliver them.
  for (wchar_t typed : std::wstring(L"pa55")) SendMessageW(password, WM_CHAR, typed, 0);

  const Text site("http://\xCD\xF8\xD5\xBE.example/");  // 网站
  Text password_text, site_text, unknown_text;
  std::filesystem::path wide_path;
  Text wide_path_text;
  // Every service call below runs on a worker while this thread processes the window's messages.
  ASSERT_TRUE(run_on_worker([&] {
    services.set_field_text(kSiteBox, site);
    site_text = services.field_text(kSiteBox);
    password_text = services.field_text(kPasswordBox);
    // An unknown name reads as empty text; setting its text changes nothing.
    unknown_text = services.field_text(Text("nothing"));
    services.set_field_text(Text("nothing"), Text("x"));
    // Korean is outside code page 936: the box and the native path keep it.
    services.field_window(kFileBox)->set_wide_text(u"C:\\\uD55C\\a.png");
    wide_path = services.field_native_path(kFileBox);
    wide_path_text = services.field_text(kFileBox);
    services.set_status_text(Text("\xB5\xC7\xC2\xBD\xB3\xC9\xB9\xA6"));  // 登陆成功
  }));
  EXPECT_EQ(site_text, site);
  EXPECT_EQ(text_of(control(kSiteBox)), u"http://网站.example/");
  EXPECT_EQ(password_text, Text("pa55"));
  EXPECT_EQ(unknown_text, Text());
  EXPECT_EQ(services.field_window(Text("nothing")), nullptr);
  EXPECT_EQ(wide_path.wstring(), L"C:\\\uD55C\\a.png");
  // The narrow text holds '?' where its code page lacks the character, while the native path keeps
  // it.
  EXPECT_EQ(wide_path_text, Text("C:\\?\\a.png"));
  EXPECT_EQ(pane_text(control(kStatusBar), 1), u"登陆成功");
  // Status text goes to pane 1 only; pane 0 keeps its starting text.
  EXPECT_EQ(pane_text(control(kStatusBar), 0), kStatePaneText);
}

TEST_F(MainWindowWin32, ActivitiesShowInTheMessagePaneThenTheStatusTextReturns) {
  Win32WindowServices& services = main->services();
  HWND bar = control(kStatusBar);
  ActivityId id = 0;
  ASSERT_TRUE(run_on_worker([&] {
    services.set_status_text(Text("ready"));
    id = services.begin_activity(ActivityKind::kLogin);
  }));
  // The pane is updated through the window's thread, so the test waits for it. On failure, the
  // pane's current text is printed.
  EXPECT_TRUE(pump_until([&] { return pane_text(bar, 1) == u"登陆中…"; }))
      << std::string(pane_text(bar, 1).begin(), pane_text(bar, 1).end());
  ASSERT_TRUE(run_on_worker([&] { services.end_activity(id); }));
  // Once the activity ends, the pane shows the last status text again.
  EXPECT_TRUE(pump_until([&] { return pane_text(bar, 1) == u"ready"; }));
}

TEST_F(MainWindowWin32, NoticeBlocksOnlyItsWorker) {
  Win32WindowServices& services = main->services();
  auto closed = std::make_shared<std::atomic<bool>>(false);
  // The notice is shown from a worker that start_worker runs; only that worker waits for it.
  services.start_worker([&services, closed] {
    services.show_notice(Text("\xC9\xCF\xB4\xAB\xCA\xA7\xB0\xDC"));  // 上传失败
    *closed = true;
  });
  HWND notice = nullptr;
  ASSERT_TRUE(pump_until([&] {
    // The test waits until the notice appears and is visible, because the worker creates it at its
    // own pace.
    notice = testing::find_own_window(L"#32770", L"提示");
    return notice != nullptr && IsWindowVisible(notice);
  }));
  // No owner, and the window is still usable while the notice is open.
  EXPECT_EQ(GetWindow(notice, GW_OWNER), nullptr);
  EXPECT_TRUE(IsWindowEnabled(main->window()));
  // The click is posted rather than sent, so the window handles it from its own queue while the
  // notice stays open.
  PostMessageW(control(kUploadButton), BM_CLICK, 0, 0);
  EXPECT_TRUE(pump_until([&] { return actions.uploads == 1; }));
  EXPECT_FALSE(closed->load());
  // The notice's text, and only an OK button.
  EXPECT_NE(FindWindowExW(notice, nullptr, L"Static", L"上传失败"), nullptr);
  EXPECT_NE(GetDlgItem(notice, IDOK), nullptr);
  EXPECT_EQ(GetDlgItem(notice, IDCANCEL), nullptr);

  // Posting IDOK closes the notice, and the blocked worker then sets closed.
  PostMessageW(notice, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(pump_until([&] { return closed->load(); }));
}

TEST_F(MainWindowWin32, ClipboardHoldsTheTextInBothFormats) {
  Win32WindowServices& services = main->services();
  const struct {
    const char* what;
    Text text;
    std::u16string wide;
  } cases[] = {
      // An address after a success, then the empty text after a failure.
      {"address", Text("http://images.example.com/\xCD\xBC/a.png"), u"http://images.example.com/图/a.png"},
      {"empty", Text(), u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool written = false;
    // The clipboard is written from a worker; the result tells whether both formats were placed.
    ASSERT_TRUE(run_on_worker([&] { written = services.set_clipboard_text(c.text); }));
    EXPECT_TRUE(written);
    const std::optional<std::string> narrow = clipboard_bytes(CF_TEXT);
    ASSERT_TRUE(narrow.has_value());
    // c_str stops at the first null, so the terminator and anything after it are not compared.
    EXPECT_EQ(std::string(narrow->c_str()), c.text.str());
    const std::optional<std::string> wide = clipboard_bytes(CF_UNICODETEXT);
    ASSERT_TRUE(wide.has_value());
    // Even the empty text must leave at least one null code unit, which takes two bytes.
    ASSERT_GE(wide->size(), 2u);
    // The code units are read up to the first null.
    const std::u16string units(reinterpret_cast<const char16_t*>(wide->data()));
    EXPECT_EQ(units, c.wide);
  }
}

}  // namespace
}  // namespace quillon
