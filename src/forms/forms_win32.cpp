// The form framework on the Win32 API: a window with a dialog frame, BUTTON
// and STATIC child controls, the common open dialog and the message box.
// Text is UTF-8 inside the program and UTF-16 at every call.
// clang-format off
#include <windows.h>  // before the headers that build on it
#include <commdlg.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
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

std::string WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

}  // namespace

struct NativeControl {
  HWND handle;      // destroyed with its window
  TButton* button;  // for buttons
};

struct NativeWindow {
  explicit NativeWindow(TForm& owner) : form(owner) {}
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  TForm& form;
  HWND handle = nullptr;
  HFONT font = nullptr;
  HICON icon = nullptr;
  int scale_numerator = 1, scale_denominator = 1;
  std::vector<NativeControl*> buttons;
  HWND saved_focus = nullptr;  // the control that had the focus when another window took it

  ~NativeWindow() {
    if (handle != nullptr) ::DestroyWindow(handle);
    if (font != nullptr) ::DeleteObject(font);
    if (icon != nullptr) ::DestroyIcon(icon);
  }

  NativeControl* ButtonOf(HWND control) const {
    for (NativeControl* button : buttons)
      if (button->handle == control) return button;
    return nullptr;
  }

  RECT Scaled(const TBounds& bounds) const {
    const int left = ::MulDiv(bounds.Left, scale_numerator, scale_denominator);
    const int top = ::MulDiv(bounds.Top, scale_numerator, scale_denominator);
    return RECT{left, top, left + ::MulDiv(bounds.Width, scale_numerator, scale_denominator),
                top + ::MulDiv(bounds.Height, scale_numerator, scale_denominator)};
  }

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

void NativeDeleter::operator()(NativeWindow* window) const noexcept {
  delete window;
}
void NativeDeleter::operator()(NativeControl* control) const noexcept {
  delete control;
}

NativeAccess::Handle NativeAccess::Widget(const TControl& control) {
  return control.native_->handle;
}
NativeAccess::Handle NativeAccess::Window(const TForm& form) {
  return form.window_->handle;
}

namespace {

// An icon from the XPM pictures of the form descriptions: one character per
// pixel, colours as "#RRGGBB" or None for transparent.
HICON IconFromXpm(TIconData xpm) {
  int width = 0, height = 0, colours = 0, chars_per_pixel = 0;
  if (xpm.empty() || std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &chars_per_pixel) != 4 ||
      chars_per_pixel != 1 || width <= 0 || height <= 0 || xpm.size() < 1u + colours + height)
    return nullptr;
  std::array<std::uint32_t, 256> palette{};  // 0xAARRGGBB by character
  for (int i = 1; i <= colours; ++i) {
    unsigned rgb = 0;
    const auto key = static_cast<unsigned char>(xpm[i][0]);
    if (std::sscanf(xpm[i] + 1, " c #%6x", &rgb) == 1) palette[key] = 0xFF000000u | rgb;
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const char* row = xpm[1 + colours + y];
    for (int x = 0; x < width && row[x] != '\0'; ++x)
      pixels[static_cast<std::size_t>(y) * width + x] = palette[static_cast<unsigned char>(row[x])];
  }
  HBITMAP colour = ::CreateBitmap(width, height, 1, 32, pixels.data());
  HBITMAP mask = ::CreateBitmap(width, height, 1, 1, nullptr);  // unused with an alpha channel
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = colour != nullptr && mask != nullptr ? ::CreateIconIndirect(&info) : nullptr;
  if (colour != nullptr) ::DeleteObject(colour);
  if (mask != nullptr) ::DeleteObject(mask);
  return icon;
}

HICON main_icon = nullptr;  // the application's

LRESULT CALLBACK FormProc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* window = reinterpret_cast<NativeWindow*>(::GetWindowLongPtrW(handle, GWLP_USERDATA));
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
        if (NativeControl* button = window->ButtonOf(control); button != nullptr && ::IsWindowEnabled(control))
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
    // The application's icon, for the task bar and the window switcher.
    form_class.hIcon = main_icon;
    form_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form_class.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&form_class) != 0;
  }();
  if (!registered) throw Exception("Cannot register the window class");
}

// The dialog keys (Tab, the arrows, Enter, Space) go to the window that has
// them; everything else is dispatched as usual.
void Deliver(MSG& message) {
  HWND top = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (top != nullptr && ::IsDialogMessageW(top, &message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

// "Name|pattern|Name|pattern" as the dialog wants it: zeros between, two at
// the end.
std::wstring DialogFilter(const std::string& filter) {
  std::wstring result = Widen(filter);
  std::replace(result.begin(), result.end(), L'|', L'\0');
  return result + std::wstring(2, L'\0');
}

}  // namespace

namespace native {

// ---- The application ------------------------------------------------------------

void StartToolkit(const std::string&, TIconData icon) {
  if (main_icon == nullptr) main_icon = IconFromXpm(icon);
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
  auto window = Make<NativeWindow>(form);

  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  window->font = ::CreateFontW(-::MulDiv(std::abs(properties.FontHeight), dpi, properties.PixelsPerInch), 0, 0, 0,
                               FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, Widen(properties.FontName).c_str());
  // The layout follows the height the font really measures.
  HGDIOBJ previous = ::SelectObject(screen, window->font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(screen, &metrics);
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  window->scale_numerator = metrics.tmHeight > 0 ? metrics.tmHeight : properties.TextHeight;
  window->scale_denominator = properties.TextHeight;

  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT frame{0, 0, ::MulDiv(properties.ClientWidth, window->scale_numerator, window->scale_denominator),
             ::MulDiv(properties.ClientHeight, window->scale_numerator, window->scale_denominator)};
  ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  window->handle = ::CreateWindowExW(kExStyle, kWindowClass, Widen(properties.Caption).c_str(), kStyle, CW_USEDEFAULT,
                                     CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                     nullptr, ::GetModuleHandleW(nullptr), window.get());
  if (window->handle == nullptr) throw Exception("Cannot create the window");
  ::SendMessageW(window->handle, WM_SETFONT, reinterpret_cast<WPARAM>(window->font), FALSE);

  window->icon = IconFromXpm(properties.Icon);
  if (window->icon != nullptr) {
    ::SendMessageW(window->handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window->icon));
    ::SendMessageW(window->handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window->icon));
  }

  // Move and Close are all the system menu offers.
  HMENU menu = ::GetSystemMenu(window->handle, FALSE);
  for (const UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) ::DeleteMenu(menu, command, MF_BYCOMMAND);
  return window;
}

void Show(NativeWindow& window, bool centre) {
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

void FocusWindow(NativeWindow& window) {
  ::SetFocus(window.handle);
}

bool WindowHasFocus(const NativeWindow& window) {
  HWND focus = ::GetFocus();
  return focus == nullptr || focus == window.handle;
}

// ---- Controls -------------------------------------------------------------------

NativePtr<NativeControl> NewLabel(NativeWindow& window, const TLabelProperties& properties) {
  const DWORD alignment = properties.Alignment == TAlignment::taCenter         ? SS_CENTER
                          : properties.Alignment == TAlignment::taRightJustify ? SS_RIGHT
                                                                               : SS_LEFT;
  HWND label = window.Child(L"STATIC", properties.Caption, alignment | SS_NOPREFIX, properties.Bounds, 0xFFFF);
  return Make<NativeControl>(label, nullptr);
}

NativePtr<NativeControl> NewButton(NativeWindow& window, const TButtonProperties& properties, TButton& button) {
  const int id = kFirstControlId + static_cast<int>(window.buttons.size());
  HWND handle = window.Child(L"BUTTON", properties.Caption, BS_PUSHBUTTON | WS_TABSTOP, properties.Bounds, id);
  ::EnableWindow(handle, properties.Enabled ? TRUE : FALSE);
  auto control = Make<NativeControl>(handle, &button);
  window.buttons.push_back(control.get());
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
  std::wstring file(4096, L'\0');
  const std::wstring default_name = Widen(file_name);
  default_name.copy(file.data(), std::min(default_name.size(), file.size() - 1));
  const std::wstring filter = DialogFilter(request.Filter);
  const std::wstring title = Widen(request.Title);
  const std::wstring initial_folder = Widen(folder);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner != nullptr ? owner->handle : nullptr;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = initial_folder.empty() ? nullptr : initial_folder.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  // A typed name of a file that does not exist is let through.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  if (!::GetOpenFileNameW(&dialog)) return false;
  const std::wstring chosen(file.c_str());
  file_name = Narrow(chosen);
  folder = Narrow(chosen.substr(0, dialog.nFileOffset));
  return true;
}

void ShowMessageBox(NativeWindow* owner, const std::string& title, const std::string& text) {
  ::MessageBoxW(owner != nullptr ? owner->handle : nullptr, Widen(text).c_str(), Widen(title).c_str(), MB_OK);
}

}  // namespace native
}  // namespace forms
