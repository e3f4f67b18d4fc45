// The form framework on the Win32 API: a window with a dialog frame, BUTTON
// and STATIC child controls, the common open dialog and the message box.
// Text is UTF-8 inside the program and UTF-16 at every call.
// clang-format off
#include <windows.h>  // before the headers that build on it
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "forms/native.h"
#include "forms/native_access.h"
#include "platform/windows_text.h"

namespace forms {

namespace {

constexpr wchar_t kWindowClass[] = L"carcolorForm";
constexpr int kFirstControlId = 100;

using platform::Narrow;
using platform::Widen;

std::wstring WideWindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string WindowText(HWND window) {
  return Narrow(WideWindowText(window));
}

// A child control, destroyed with its window.
struct Win32Control final : NativeControl {
  Win32Control(HWND child, TButton* for_button, UINT format, const TBounds& layout)
      : button(for_button), text_format(format), bounds(layout) {
    handle = child;
  }

  TButton* button;   // for buttons
  UINT text_format;  // for labels: how DrawText places the line
  TBounds bounds;    // as the layout has it, before scaling
};

struct Win32Window final : NativeWindow {
  explicit Win32Window(TForm& owner) : form(owner) {}
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  TForm& form;
  TFormProperties properties{};
  HFONT font = nullptr;
  native::Scale scale;
  std::vector<Win32Control*> controls;
  HWND saved_focus = nullptr;  // the control that had the focus when another window took it

  ~Win32Window() override {
    if (handle != nullptr) ::DestroyWindow(handle);
    if (font != nullptr) ::DeleteObject(font);
  }

  Win32Control* ControlOf(HWND child) const {
    for (Win32Control* control : controls)
      if (control->handle == child) return control;
    return nullptr;
  }
  Win32Control* ButtonOf(HWND child) const {
    Win32Control* control = ControlOf(child);
    return control != nullptr && control->button != nullptr ? control : nullptr;
  }

  RECT Scaled(const TBounds& bounds) const {
    const TBounds place = scale(bounds);
    return RECT{place.Left, place.Top, place.Left + place.Width, place.Top + place.Height};
  }

  // The font, the client size and every control's place at `dpi`: the
  // font's pixel height follows the resolution, the layout the height the
  // font then really measures, against the one it was made for.
  void Layout(int dpi);

  HWND Child(const wchar_t* window_class, std::string_view text, DWORD style, const TBounds& bounds, int id) {
    const RECT place = Scaled(bounds);
    HWND child =
        ::CreateWindowExW(0, window_class, Widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                          place.right - place.left, place.bottom - place.top, handle,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (child == nullptr) throw Exception("Cannot create a control");
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
  }
};

Win32Window& Of(NativeWindow& window) {
  return static_cast<Win32Window&>(window);
}

// The application's icon: the program's MAINICON, which Explorer shows for
// the file too. The system asks the window for it (WM_GETICON) where it shows
// the program, in the task bar and the window switcher; the window never sets
// it, so the dialog frame draws no icon in the title bar. The form's own
// icon has nowhere to show under a dialog frame.
struct ApplicationIcons {
  HICON big = nullptr;
  HICON small = nullptr;
} application_icons;

void DrawLabel(const DRAWITEMSTRUCT& item, const Win32Control& label, HFONT font) {
  ::FillRect(item.hDC, &item.rcItem, ::GetSysColorBrush(COLOR_BTNFACE));
  const std::wstring text = WideWindowText(item.hwndItem);
  HGDIOBJ previous = ::SelectObject(item.hDC, font);
  ::SetBkMode(item.hDC, TRANSPARENT);
  ::SetTextColor(item.hDC, ::GetSysColor(COLOR_WINDOWTEXT));
  RECT box = item.rcItem;
  ::DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &box, label.text_format);
  ::SelectObject(item.hDC, previous);
}

constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// The per-monitor resolution calls, where the system has them.
struct DpiCalls {
  UINT(WINAPI* for_window)(HWND) = nullptr;
  BOOL(WINAPI* adjust_rect)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
};

const DpiCalls& Dpi() {
  static const DpiCalls calls = [] {
    DpiCalls found;
    if (HMODULE user32 = ::GetModuleHandleW(L"user32.dll"); user32 != nullptr) {
      const auto lookup = [user32](auto& call, const char* name) {
        using Call = std::remove_reference_t<decltype(call)>;
        call = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(::GetProcAddress(user32, name)));
      };
      lookup(found.for_window, "GetDpiForWindow");
      lookup(found.adjust_rect, "AdjustWindowRectExForDpi");
    }
    return found;
  }();
  return calls;
}

int WindowDpi(HWND window) {
  if (Dpi().for_window != nullptr) {
    if (const UINT dpi = Dpi().for_window(window); dpi != 0) return static_cast<int>(dpi);
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

}  // namespace

void Win32Window::Layout(int dpi) {
  HFONT old_font = font;
  font = ::CreateFontW(-native::FontPixelHeight(properties, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, Widen(properties.FontName).c_str());
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(screen, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(screen, &metrics);
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  scale = native::LayoutScale(properties, metrics.tmHeight);

  RECT frame{0, 0, scale(properties.ClientWidth), scale(properties.ClientHeight)};
  // The frame as the system draws it, at the resolution it has for the window.
  if (Dpi().adjust_rect != nullptr)
    Dpi().adjust_rect(&frame, kFormStyle, FALSE, kFormExStyle, static_cast<UINT>(WindowDpi(handle)));
  else
    ::AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  ::SetWindowPos(handle, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (Win32Control* control : controls) {
    const RECT place = Scaled(control->bounds);
    ::SetWindowPos(control->handle, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(control->handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (old_font != nullptr) ::DeleteObject(old_font);
}

namespace {

LRESULT CALLBACK FormProc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* window = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(handle, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_COMMAND: {
      if (window == nullptr) break;
      HWND control = reinterpret_cast<HWND>(lparam);
      // Enter comes as IDOK from the dialog keys: it runs the focused button.
      if (LOWORD(wparam) == IDOK && control == nullptr) control = ::GetFocus();
      if (HIWORD(wparam) == BN_CLICKED || LOWORD(wparam) == IDOK) {
        if (Win32Control* button = window->ButtonOf(control); button != nullptr && ::IsWindowEnabled(control))
          Dispatch(button->button->OnClick, button->button);
      }
      return 0;
    }
    case WM_ACTIVATE:
      // As a dialog does: the control that had the focus gets it back when
      // the window is active again, after a dialog or a message box.
      if (window == nullptr) break;
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(handle, focus)) window->saved_focus = focus;
      } else if (window->saved_focus != nullptr && ::IsWindowEnabled(window->saved_focus)) {
        ::SetFocus(window->saved_focus);
        return 0;
      }
      break;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      const Win32Control* label = window != nullptr ? window->ControlOf(item.hwndItem) : nullptr;
      if (label == nullptr || label->button != nullptr) break;
      DrawLabel(item, *label, window->font);
      return TRUE;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: laid out anew for it, where the
      // system suggests.
      if (window == nullptr) break;
      const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
      window->Layout(HIWORD(wparam));
      ::SetWindowPos(handle, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DROPFILES: {
      // Posted once the drop is over; the paths are the drop's to free.
      const auto drop = reinterpret_cast<HDROP>(wparam);
      std::vector<std::string> paths;
      const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        std::wstring path(::DragQueryFileW(drop, i, nullptr, 0), L'\0');
        ::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
        paths.push_back(Narrow(path));
      }
      ::DragFinish(drop);
      if (window != nullptr) native::DropFiles(window->form, paths);
      return 0;
    }
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(wparam == ICON_BIG ? application_icons.big : application_icons.small);
    case WM_NEXTDLGCTL: {
      // The dialog keys ask for the next control as they ask a dialog.
      HWND target =
          LOWORD(lparam) != 0 ? reinterpret_cast<HWND>(wparam) : ::GetNextDlgTabItem(handle, ::GetFocus(), wparam != 0);
      if (target != nullptr) ::SetFocus(target);
      return 0;
    }
    case WM_CLOSE: ::DestroyWindow(handle); return 0;
    case WM_DESTROY:
      if (window != nullptr) window->handle = nullptr;
      if (Application != nullptr && Application->MainForm() != nullptr) ::PostQuitMessage(0);
      return 0;
    default: break;
  }
  return ::DefWindowProcW(handle, message, wparam, lparam);
}

void RegisterFormClass() {
  static const bool registered = [] {
    WNDCLASSEXW form_class{};
    form_class.cbSize = sizeof form_class;
    form_class.lpfnWndProc = FormProc;
    form_class.hInstance = ::GetModuleHandleW(nullptr);
    form_class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    form_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form_class.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&form_class) != 0;
  }();
  if (!registered) throw Exception("Cannot register the window class");
}

Win32Window* FormWindow(HWND top) {
  if (top == nullptr || ::GetWindowLongPtrW(top, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(FormProc)) return nullptr;
  return reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(top, GWLP_USERDATA));
}

// The arrow key a virtual key is, if it is one.
std::optional<native::Arrow> ArrowOf(WPARAM key) {
  switch (key) {
    case VK_RIGHT: return native::Arrow::Right;
    case VK_DOWN: return native::Arrow::Down;
    case VK_LEFT: return native::Arrow::Left;
    case VK_UP: return native::Arrow::Up;
    default: return std::nullopt;
  }
}

// The arrow keys on a button go to the form; the dialog keys (Tab, Enter,
// Space) go to the window that has them as they go in a dialog; everything
// else is dispatched as usual.
void Deliver(MSG& message) {
  HWND top = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (message.message == WM_KEYDOWN) {
    Win32Window* window = FormWindow(top);
    if (const auto arrow = ArrowOf(message.wParam); arrow && window != nullptr && window->ButtonOf(message.hwnd)) {
      native::PressArrow(window->form, *arrow);
      return;
    }
  }
  if (top != nullptr && ::IsDialogMessageW(top, &message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

// The filters as the dialog wants them: name and patterns, each ended by a
// zero, and a zero after the last.
std::wstring DialogFilter(const std::string& filter) {
  std::wstring result;
  for (const native::FileFilter& each : native::ParseFilter(filter)) {
    result += Widen(each.name) + L'\0';
    for (std::size_t i = 0; i < each.patterns.size(); ++i) result += (i > 0 ? L";" : L"") + Widen(each.patterns[i]);
    result += L'\0';
  }
  return result + L'\0';
}

}  // namespace

namespace native {

// ---- The application ------------------------------------------------------------

void StartToolkit(const std::string&, TIconData) {
  // The buttons of the common controls the manifest asks for: drawn in the
  // system's theme.
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  if (application_icons.big != nullptr) return;
  const HINSTANCE program = ::GetModuleHandleW(nullptr);
  const auto load = [program](int size_metric) {
    const int size = ::GetSystemMetrics(size_metric);
    return static_cast<HICON>(::LoadImageW(program, L"MAINICON", IMAGE_ICON, size, size, LR_SHARED));
  };
  application_icons.big = load(SM_CXICON);
  application_icons.small = load(SM_CXSMICON);
}

void StopToolkit() {}

void RunLoop() {
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) Deliver(message);
}

bool ProcessMessages() {
  MSG message{};
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the run loop, which ends on it.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    Deliver(message);
  }
  return true;
}

void Quit() {
  ::PostQuitMessage(0);
}

// ---- Windows --------------------------------------------------------------------

NativePtr<NativeWindow> NewWindow(TForm& form, const TFormProperties& properties) {
  RegisterFormClass();
  auto window = Make<Win32Window>(form);
  window->properties = properties;
  window->handle = ::CreateWindowExW(kFormExStyle, kWindowClass, Widen(properties.Caption).c_str(), kFormStyle,
                                     CW_USEDEFAULT, CW_USEDEFAULT, properties.ClientWidth, properties.ClientHeight,
                                     nullptr, nullptr, ::GetModuleHandleW(nullptr), window.get());
  if (window->handle == nullptr) throw Exception("Cannot create the window");
  window->Layout(WindowDpi(window->handle));

  // Move and Close are all the system menu offers.
  HMENU menu = ::GetSystemMenu(window->handle, FALSE);
  for (const UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) ::DeleteMenu(menu, command, MF_BYCOMMAND);
  return window;
}

void Show(NativeWindow& shown, bool centre) {
  Win32Window& window = Of(shown);
  if (centre) {
    RECT work{}, frame{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ::GetWindowRect(window.handle, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    ::SetWindowPos(window.handle, nullptr, work.left + (work.right - work.left - width) / 2,
                   work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  ::ShowWindow(window.handle, SW_SHOW);
  ::SetForegroundWindow(window.handle);
  ::UpdateWindow(window.handle);
}

void AcceptDroppedFiles(NativeWindow& window) {
  ::DragAcceptFiles(window.handle, TRUE);
}

void FocusWindow(NativeWindow& window) {
  ::SetFocus(Of(window).handle);
}

bool WindowHasFocus(const NativeWindow& window) {
  HWND focus = ::GetFocus();
  return focus == nullptr || focus == window.handle;
}

// ---- Controls -------------------------------------------------------------------

NativePtr<NativeControl> NewLabel(NativeWindow& parent, const TLabelProperties& properties) {
  Win32Window& window = Of(parent);
  // Drawn by the form: a static control's own centred text wraps where it
  // does not fit, and a label is one line, clipped at its edges.
  const UINT alignment = Aligned<UINT>(properties.Alignment, DT_LEFT, DT_CENTER, DT_RIGHT);
  TBounds bounds = properties.Bounds;
  if (properties.AutoSize) {
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ previous = ::SelectObject(screen, window.font);
    const std::wstring text = Widen(properties.Caption);
    SIZE extent{};
    ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &extent);
    ::SelectObject(screen, previous);
    ::ReleaseDC(nullptr, screen);
    const Scale to_layout{window.scale.denominator, window.scale.numerator};
    bounds.Width = to_layout(extent.cx);
    bounds.Height = to_layout(extent.cy);
  }
  HWND label = window.Child(L"STATIC", properties.Caption, SS_OWNERDRAW, bounds, 0xFFFF);
  auto control = Make<Win32Control>(label, nullptr, alignment | DT_TOP | DT_SINGLELINE | DT_NOPREFIX, bounds);
  window.controls.push_back(control.get());
  return control;
}

NativePtr<NativeControl> NewButton(NativeWindow& parent, const TButtonProperties& properties, TButton& button) {
  Win32Window& window = Of(parent);
  const int id = kFirstControlId + static_cast<int>(window.controls.size());
  HWND handle = window.Child(L"BUTTON", properties.Caption, BS_PUSHBUTTON | WS_TABSTOP, properties.Bounds, id);
  ::EnableWindow(handle, properties.Enabled ? TRUE : FALSE);
  auto control = Make<Win32Control>(handle, &button, 0u, properties.Bounds);
  window.controls.push_back(control.get());
  return control;
}

void SetTabOrder(NativeWindow&, std::span<NativeControl* const> in_order) {
  // The dialog keys follow the order of the children: tab order, one group,
  // so that the arrow keys go round it as Tab does.
  HWND previous = HWND_TOP;
  for (NativeControl* control : in_order) {
    ::SetWindowPos(control->handle, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = control->handle;
  }
  if (!in_order.empty())
    ::SetWindowLongPtrW(in_order.front()->handle, GWL_STYLE,
                        ::GetWindowLongPtrW(in_order.front()->handle, GWL_STYLE) | WS_GROUP);
}

bool IsEnabled(const NativeControl& control) {
  return ::IsWindowEnabled(control.handle) != FALSE;
}

void SetEnabled(NativeControl& control, bool enabled) {
  ::EnableWindow(control.handle, enabled ? TRUE : FALSE);
  ::UpdateWindow(control.handle);
}

std::string Text(const NativeControl& control) {
  return WindowText(control.handle);
}

void SetText(NativeControl& control, const std::string& text) {
  ::SetWindowTextW(control.handle, Widen(text).c_str());
  ::UpdateWindow(control.handle);
}

bool HasFocus(const NativeControl& control) {
  return ::GetFocus() == control.handle;
}

void Focus(NativeControl& control) {
  ::SetFocus(control.handle);
}

// ---- The open dialog and the message box ----------------------------------------

bool ShowOpenDialog(NativeWindow* owner, const TOpenDialog& request, std::string& file_name, std::string& folder) {
  // Room for the longest path the system has.
  std::wstring file(32768, L'\0');
  const std::wstring default_name = Widen(file_name);
  default_name.copy(file.data(), std::min(default_name.size(), file.size() - 1));
  const std::wstring filter = DialogFilter(request.Filter);
  const std::wstring title = Widen(request.Title);
  const std::wstring initial_folder = Widen(folder);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner != nullptr ? Of(*owner).handle : nullptr;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = initial_folder.empty() ? nullptr : initial_folder.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  // A typed name of a file that does not exist is let through.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  if (!::GetOpenFileNameW(&dialog)) {
    // Zero is a cancel; anything else is the dialog failing.
    if (const DWORD error = ::CommDlgExtendedError(); error != 0) {
      char text[64];
      std::snprintf(text, sizeof text, "The open dialog failed (error 0x%04lX).", static_cast<unsigned long>(error));
      ShowMessageBox(owner, Application != nullptr ? Application->Title() : std::string(), text);
    }
    return false;
  }
  const std::wstring chosen(file.c_str());
  file_name = Narrow(chosen);
  folder = Narrow(chosen.substr(0, dialog.nFileOffset));
  return true;
}

void ShowMessageBox(NativeWindow* owner, const std::string& title, const std::string& text) {
  ::MessageBoxW(owner != nullptr ? Of(*owner).handle : nullptr, Widen(text).c_str(), Widen(title).c_str(), MB_OK);
}

}  // namespace native
}  // namespace forms
