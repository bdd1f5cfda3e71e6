/*
 * Draws the calling thread's push buttons and edit boxes in the flat skin by subclassing each one.
 * apply_control_skin walks the thread's existing windows and installs a CBT hook, so every window,
 * existing or created later, passes through skin_window. skin_window checks the window class,
 * subclasses the window with skin_procedure and stores its kind (1 for a Button, 2 for an Edit)
 * both as the subclass data and as a window property. skin_procedure paints push buttons itself in
 * WM_PAINT; for edit boxes it lets the box draw first and then paints the border over it. The
 * property blocks a second subclass, is removed on WM_NCDESTROY and is what has_control_skin
 * reads.
 */
#include "shell/control_skin_win32.h"

#include <commctrl.h>

#include <cwchar>

namespace quillon {
namespace {

constexpr UINT_PTR kSkinId = 0x51534B4E;  // any number unique to this subclass
// Marks a control that the skin draws.
constexpr wchar_t kSkinProperty[] = L"QuillonControlSkin";

// The buffer keeps at most 31 characters plus the terminator, and the comparison ignores case, so
// "button" matches L"Button".
bool is_class(HWND window, const wchar_t* name) {
  wchar_t class_name[32] = {};
  GetClassNameW(window, class_name, 32);
  return _wcsicmp(class_name, name) == 0;
}

bool is_push_button(HWND button) {
  // Checkboxes, radio buttons and group boxes also have the Button class; masking with BS_TYPEMASK
  // keeps only the type, so those fail this test.
  const LONG_PTR type = GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Fills rect with a vertical gradient from top to bottom colour.
void fill_gradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
  const int height = rect.bottom - rect.top;
  for (int row = 0; row < height; ++row) {
    // The first row gets exactly the top colour and the last row exactly the bottom one. With
    // height 3, rows 0, 1 and 2 get weights 0, 127 (255/2 truncated) and 255; a one-row rect is
    // painted in the top colour.
    const int weight = height > 1 ? row * 255 / (height - 1) : 0;
    auto mix = [weight](int from, int to) { return from + (to - from) * weight / 255; };
    const COLORREF colour = RGB(mix(GetRValue(top), GetRValue(bottom)),
                                mix(GetGValue(top), GetGValue(bottom)),
                                mix(GetBValue(top), GetBValue(bottom)));
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT line{rect.left, rect.top + row, rect.right, rect.top + row + 1};
    FillRect(dc, &line, brush);
    DeleteObject(brush);
  }
}

void frame(HDC dc, const RECT& rect) {
  HBRUSH brush = CreateSolidBrush(kSkinFrameColour);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

void paint_button(HWND button) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(button, &paint);
  RECT rect;
  GetClientRect(button, &rect);
  // BST_PUSHED is set while the button is held down by mouse or keyboard, which reverses the
  // gradient and nudges the text.
  const LRESULT state = SendMessageW(button, BM_GETSTATE, 0, 0);
  const bool pressed = (state & BST_PUSHED) != 0;
  const bool enabled = IsWindowEnabled(button) != FALSE;
  // Light at the top, darker at the bottom; reversed while pressed.
  const COLORREF light = RGB(255, 255, 255);
  const COLORREF dark = RGB(214, 226, 238);
  fill_gradient(dc, rect, pressed ? dark : light, pressed ? light : dark);
  frame(dc, rect);

  wchar_t text[256] = {};
  GetWindowTextW(button, text, 256);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
  // A font is selected only when the button has one; otherwise the DC's default font draws the
  // text. The old font is put back before EndPaint.
  HGDIOBJ old_font = font != nullptr ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  RECT text_rect = rect;
  if (pressed) OffsetRect(&text_rect, 1, 1);
  DrawTextW(dc, text, -1, &text_rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The focus rectangle is drawn only when the button has focus and its UI state does not hide
  // focus cues.
  if (GetFocus() == button && (SendMessageW(button, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0) {
    RECT focus = rect;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
  if (old_font != nullptr) SelectObject(dc, old_font);
  EndPaint(button, &paint);
}

// Draws the edit box's border: the frame colour outside, the box's own
// background inside, over whatever border the box drew itself.
void paint_edit_border(HWND edit) {
  HDC dc = GetWindowDC(edit);
  if (dc == nullptr) return;
  RECT window_rect;
  GetWindowRect(edit, &window_rect);
  // GetWindowDC's origin is the window's top-left corner, so the rectangle covers the whole
  // window, non-client border included.
  RECT rect{0, 0, window_rect.right - window_rect.left, window_rect.bottom - window_rect.top};
  RECT client;
  GetClientRect(edit, &client);
  POINT origin{0, 0};
  ClientToScreen(edit, &origin);
  // Border width is the gap between the window's left edge and the client area's left edge. With a
  // 2-pixel border, the outer ring gets the frame colour and the loop paints one inner ring in the
  // background; with 1 pixel, only the frame is drawn.
  const int border = origin.x - window_rect.left;
  frame(dc, rect);
  // GetSysColorBrush hands out a shared system brush, so it is not deleted here.
  HBRUSH inside = GetSysColorBrush(IsWindowEnabled(edit) ? COLOR_WINDOW : COLOR_BTNFACE);
  for (int ring = 1; ring < border; ++ring) {
    InflateRect(&rect, -1, -1);
    FrameRect(dc, &rect, inside);
  }
  ReleaseDC(edit, dc);
}

LRESULT CALLBACK skin_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                UINT_PTR, DWORD_PTR kind) {
  // kind is the reference data given to SetWindowSubclass by skin_window: 1 for Button class, 2
  // for Edit.
  const bool button = kind == 1;
  if (message == WM_NCDESTROY) {
    // WM_NCDESTROY is the last message a window gets, so the subclass and the marker property are
    // removed here before default handling.
    RemoveWindowSubclass(window, &skin_procedure, kSkinId);
    RemovePropW(window, kSkinProperty);
    return DefSubclassProc(window, message, wparam, lparam);
  }
  if (button) {
    // Non-push Button styles stay subclassed but are handled entirely by default processing.
    if (!is_push_button(window)) return DefSubclassProc(window, message, wparam, lparam);
    switch (message) {
      case WM_PAINT:
        paint_button(window);
        return 0;
      case WM_ERASEBKGND:
        // Reporting the background as erased avoids a flash, since paint_button fills the whole
        // client area anyway.
        return 1;
      case BM_SETSTATE:
      case BM_SETSTYLE:
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
      case WM_ENABLE:
      case WM_SETTEXT:
      case WM_UPDATEUISTATE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP: {
        // The button draws some state changes straight away, outside
        // WM_PAINT: draw over them with the skin.
        const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
        // FALSE skips erasing; the queued WM_PAINT then repaints the skin over whatever the
        // default handling drew.
        InvalidateRect(window, nullptr, FALSE);
        return result;
      }
      default:
        return DefSubclassProc(window, message, wparam, lparam);
    }
  }
  // An edit box.
  const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
  // The border is painted after default processing, because the box's own non-client drawing on
  // these messages would otherwise cover it.
  if (message == WM_NCPAINT || message == WM_ENABLE || message == WM_SETFOCUS ||
      message == WM_KILLFOCUS) {
    paint_edit_border(window);
  }
  return result;
}

// Puts the skin on window when it is a control the skin draws.
void skin_window(HWND window) {
  // Kind 0 means the window is not skinned; only Button and Edit classes go further.
  DWORD_PTR kind = 0;
  if (is_class(window, L"Button")) {
    kind = 1;
  } else if (is_class(window, L"Edit")) {
    // Not the fields of an IP-address control, which draws its own.
    HWND parent = GetParent(window);
    if (parent != nullptr && is_class(parent, WC_IPADDRESSW)) return;
    kind = 2;
  } else {
    return;
  }
  // The property marks windows that are already subclassed, so a window reached both by
  // enumeration and by the hook is subclassed only once.
  if (GetPropW(window, kSkinProperty) != nullptr) return;
  if (SetWindowSubclass(window, &skin_procedure, kSkinId, kind)) {
    // The property is set only when subclassing succeeded; its value, 1 or 2, is never null.
    SetPropW(window, kSkinProperty, reinterpret_cast<HANDLE>(kind));
  }
}

LRESULT CALLBACK creation_hook(int code, WPARAM wparam, LPARAM lparam) {
  // HCBT_CREATEWND arrives before the window receives WM_NCCREATE, so the subclass sees the
  // window's creation messages. The call chains on without blocking creation.
  if (code == HCBT_CREATEWND) skin_window(reinterpret_cast<HWND>(wparam));
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

BOOL CALLBACK skin_child(HWND child, LPARAM) {
  skin_window(child);
  return TRUE;
}

BOOL CALLBACK skin_top_level(HWND window, LPARAM) {
  skin_window(window);
  // EnumChildWindows reaches all descendants, not just direct children, so controls nested in
  // child dialogs are covered too.
  EnumChildWindows(window, &skin_child, 0);
  return TRUE;
}

}  // namespace

void apply_control_skin() {
  // The flag is per thread because a hook given a thread id sees only windows created on that
  // thread.
  thread_local bool applied = false;
  if (applied) return;
  applied = true;
  EnumThreadWindows(GetCurrentThreadId(), &skin_top_level, 0);
  // Controls created later on this thread; the hook stays for the thread's life.
  SetWindowsHookExW(WH_CBT, &creation_hook, nullptr, GetCurrentThreadId());
}

bool has_control_skin(HWND control) {
  // True for every Button or Edit window skin_window subclassed, including Button styles the skin
  // leaves to default drawing.
  return GetPropW(control, kSkinProperty) != nullptr;
}

}  // namespace quillon
