/*
 * Builds and runs the program's single top-level Win32 window. create registers the window class
 * and makes the window with a pointer to the MainWindow as its creation parameter; the static
 * window procedure stores that pointer in the window's user data so that later messages reach
 * handle_message. On WM_CREATE, build_controls makes one native child per control-table entry,
 * with id kFirstControlId plus its index, then the status bar and the services over the edit
 * boxes, and handle_created follows. Button clicks return as WM_COMMAND and are mapped by id back
 * to the table entry's click action. The destructor clears the user-data pointer before destroying
 * the window, so the procedure stops reaching the dying object.
 */
#include "shell/main_window_win32.h"

#include <commctrl.h>

#include <string>

#include "shell/control_skin_win32.h"
#include "shell/control_table.h"
#include "uploader/controls.h"

namespace quillon {
namespace {

// register_window_class and CreateWindowExW in create must use the same class name, so both read
// it from here.
constexpr wchar_t kWindowClass[] = L"QuillonMainWindow";
// Control ids: the control's position in the table plus this.
constexpr int kFirstControlId = 100;

// wchar_t is 16 bits on Windows, so the code units pass unchanged. The Win32 calls read up to a
// terminating null, so the view's data must be followed by one, as std::u16string storage always
// is.
const wchar_t* wide(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }

// The font of message boxes, the system's usual text font for dialogs; null
// leaves the system font.
HFONT make_default_font() {
  NONCLIENTMETRICSW metrics{};
  // SystemParametersInfoW checks cbSize against the structure it fills, so it is set before the
  // call.
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    return nullptr;
  }
  // The caller owns the returned font; the MainWindow keeps it in font_ and deletes it in the
  // destructor.
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

void register_window_class(WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  // The large and small icons are loaded separately so that each comes at its own system size
  // rather than being scaled from one image.
  window_class.hIcon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), L"DEFAULT_ICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  window_class.hIconSm = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), L"DEFAULT_ICON", IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The button face, the usual dialog background.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);  // fails harmlessly when already registered
}

}  // namespace

MainWindow::MainWindow(const MainWindowOptions& options) : options_(options) {}

MainWindow::~MainWindow() {
  if (window_ != nullptr && IsWindow(window_)) {
    // The user data is cleared first: WM_DESTROY and the messages after it then find null and go
    // to DefWindowProcW. As a result, handle_message's WM_DESTROY branch and its PostQuitMessage
    // do not run when the window is destroyed from here.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  // The font is deleted only after the window, because the children use it until they are
  // destroyed with their parent.
  if (font_ != nullptr) DeleteObject(font_);
}

std::unique_ptr<MainWindow> MainWindow::create(const MainWindowOptions& options) {
  // A function-local static runs InitCommonControlsEx once per process, however often create is
  // called. ICC_BAR_CLASSES provides the status bar class.
  static const bool common_controls = [] {
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    return InitCommonControlsEx(&init) != FALSE;
  }();
  (void)common_controls;
  // This runs on each call; a second registration fails, and its result is ignored.
  register_window_class(&MainWindow::window_procedure);

  // new is used instead of make_unique because the constructor is private.
  std::unique_ptr<MainWindow> main(new MainWindow(options));
  const WindowOrigin origin =
      centred_origin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  // A fixed frame: a title bar with the system menu and the minimise button,
  // no sizing border and no maximise button. Children are not clipped out of
  // the window's painting, so its background lies under the transparent
  // labels' letters.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // main.get() travels as lpCreateParams. WM_NCCREATE and WM_CREATE, and with them build_controls
  // and handle_created, all run inside this call, before it returns.
  HWND window = CreateWindowExW(0, kWindowClass, wide(kWindowTitle), style, origin.left,
                                origin.top, kWindowOuterWidth, kWindowOuterHeight, nullptr,
                                nullptr, GetModuleHandleW(nullptr), main.get());
  // On failure, the unique_ptr frees the object as the function returns.
  if (window == nullptr) return nullptr;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  return main;
}

LRESULT CALLBACK MainWindow::window_procedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  // WM_NCCREATE is the first message that carries the creation parameters. Messages before it,
  // such as WM_GETMINMAXINFO, find no pointer and get default handling.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* main = static_cast<MainWindow*>(create->lpCreateParams);
    main->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(main));
  }
  auto* main = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (main == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  // No exception may leave a window procedure.
  try {
    return main->handle_message(message, wparam, lparam);
  } catch (...) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT MainWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      // The controls and services must exist before handle_created's skin, hook and actions use
      // them.
      build_controls();
      handle_created();
      return 0;
    case WM_SIZE:
      // The status bar docks itself along the bottom edge.
      if (status_bar_ != nullptr) SendMessageW(status_bar_, WM_SIZE, 0, 0);
      return 0;
    case WM_CTLCOLORSTATIC: {
      // The labels have no background of their own: the window shows around
      // the letters.
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      // The null brush paints nothing, so the label's area keeps the parent's background.
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) {
        // Ids are kFirstControlId plus the table index, so id 103 gives index 3, the fourth entry.
        // An id below 100 gives a negative index and falls through to DefWindowProcW.
        const int index = LOWORD(wparam) - kFirstControlId;
        const auto controls = main_window_controls();
        if (index >= 0 && static_cast<std::size_t>(index) < controls.size()) {
          switch (controls[static_cast<std::size_t>(index)].click) {
            case ClickAction::kLogIn: handle_login_click(); break;
            case ClickAction::kChooseImage: handle_image_click(); break;
            case ClickAction::kUpload: handle_upload_click(); break;
            case ClickAction::kNone: break;
          }
          return 0;
        }
      }
      break;
    case WM_DESTROY:
      // The children are destroyed with the parent, so their handles are dropped, and control()
      // then returns null for every name.
      controls_.clear();
      status_bar_ = nullptr;
      // The quit message carries code 0, which run_message_loop returns.
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void MainWindow::build_controls() {
  // The font is made before the children so that each can be given it as it is created.
  font_ = make_default_font();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const auto table = main_window_controls();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ControlDefinition& control = table[i];
    const wchar_t* class_name = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD extended = 0;
    switch (control.kind) {
      case ControlKind::kTransparentLabel:
        class_name = L"STATIC";
        style |= SS_LEFT | SS_NOPREFIX;
        break;
      case ControlKind::kEditBox:
        // Sunken, single line, aligned left, scrolled sideways as text grows;
        // the selection is hidden while the box lacks the focus.
        class_name = L"EDIT";
        style |= WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | (control.password ? ES_PASSWORD : 0);
        extended = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::kPushButton:
        class_name = L"BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER;
        break;
    }
    // The start text is copied into a std::u16string so that wide() gets storage ending in a null.
    const std::u16string start_text(control.start_text);
    HWND child = CreateWindowExW(
        extended, class_name, wide(start_text), style, control.place.left, control.place.top,
        control.place.width, control.place.height, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + static_cast<int>(i))),
        instance, nullptr);
    // A child that fails to be created is skipped and never enters controls_, so control() returns
    // null for its name.
    if (child == nullptr) continue;
    // FALSE asks for no redraw, because the window is not shown yet.
    if (font_ != nullptr) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (control.kind == ControlKind::kEditBox) {
      // With 0, the edit box's limit becomes its maximum instead of the default.
      SendMessageW(child, EM_SETLIMITTEXT, 0, 0);  // no limit
      if (control.password) SendMessageW(child, EM_SETPASSWORDCHAR, kPasswordMask, 0);
    }
    controls_.push_back({control.name, child});
  }

  // Docked along the bottom edge over the whole width, without a size grip.
  status_bar_ = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                window_, nullptr, instance, nullptr);
  if (status_bar_ != nullptr) {
    if (font_ != nullptr) {
      SendMessageW(status_bar_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    // The first pane ends kStatePaneRight pixels from the left; -1 makes the second pane reach the
    // right edge.
    int right_edges[2] = {kStatePaneRight, -1};
    SendMessageW(status_bar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(right_edges));
    const std::u16string state(kStatePaneText);
    SendMessageW(status_bar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(wide(state)));
    // Pane 1 starts empty; the services write their messages there, while pane 0 keeps
    // kStatePaneText.
    SendMessageW(status_bar_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L""));
    // The status bar is added after the table loop so that control(kStatusBar) finds it like any
    // other control.
    controls_.push_back({kStatusBar, status_bar_});
  }

  std::vector<Win32WindowServices::EditBox> boxes;
  // The services get the edit boxes in edit_box_definition_order, each looked up by name. A box
  // whose creation failed is passed as null.
  for (const Text& name : edit_box_definition_order()) boxes.push_back({name, control(name)});
  services_ = std::make_unique<Win32WindowServices>(std::move(boxes), status_bar_);
}

HWND MainWindow::control(const Text& name) const {
  // A linear search; with duplicate names, the first entry wins.
  for (const Control& known : controls_) {
    if (known.name == name) return known.window;
  }
  return nullptr;
}

void MainWindow::handle_created() {
  // The skin goes on first so that the hook and the actions already see skinned controls.
  apply_control_skin();
  if (options_.attach_drop_target) options_.attach_drop_target(*this);
  if (options_.actions != nullptr) options_.actions->created(*services_);
}

void MainWindow::handle_login_click() {
  if (options_.actions != nullptr) options_.actions->log_in_clicked(*services_);
}

void MainWindow::handle_upload_click() {
  if (options_.actions != nullptr) options_.actions->upload_clicked(*services_);
}

void MainWindow::handle_image_click() {
  // Without a chooser, the image button does nothing.
  if (options_.file_chooser == nullptr) return;
  const std::optional<std::u16string> chosen = options_.file_chooser->choose(window_, dialog_settings_);
  if (!chosen) return;
  // The dialog has left the process in the chosen file's folder: the next
  // opening starts there.
  dialog_settings_ = settings_after_choice(dialog_settings_, *chosen, current_directory());
  // The file box shows the file name taken from the updated settings, not the raw answer.
  SetWindowTextW(control(kFileBox), wide(dialog_settings_.file_name));
}

std::u16string current_directory() {
  // With a zero-size buffer, the call returns the length needed including the null; the filling
  // call returns the length without it. For example, C:\a needs 5 and returns 4. A result of
  // needed or more means the directory grew between the two calls.
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring directory(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, directory.data());
  if (length == 0 || length >= needed) return {};
  directory.resize(length);
  return std::u16string(directory.begin(), directory.end());
}

int run_message_loop(HWND main_window) {
  MSG message{};
  while (true) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT, whose wParam holds PostQuitMessage's code, and -1 on an
    // error, which is reported as 1.
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    // Tab and Shift+Tab move between the main window's controls.
    if (main_window != nullptr && IsWindow(main_window) && IsDialogMessageW(main_window, &message)) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace quillon
