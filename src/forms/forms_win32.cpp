// The form framework on the Win32 API: a window with a dialog frame, BUTTON
// and STATIC child controls, the common open dialog and the message box.
// clang-format off
#include <windows.h>  // before the headers that build on it
#include <commdlg.h>
// clang-format on
#undef GetModuleFileName

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "forms/forms.h"
#include "platform/program_path.h"

namespace forms {

namespace {

constexpr char kWindowClass[] = "carcolorForm";
constexpr int kFirstControlId = 100;

std::string WindowText(HWND window) {
  std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// What the window procedure needs of a form.
struct FormState {
  HWND handle = nullptr;
  std::vector<std::pair<HWND, TButton*>> buttons;
  HWND saved_focus = nullptr;  // the control that had the focus when another window took it

  TButton* ButtonOf(HWND control) const {
    for (const auto& [native, button] : buttons)
      if (native == control) return button;
    return nullptr;
  }
};

}  // namespace

struct TControl::Native {
  HWND handle;            // destroyed with the form's window
  TForm::Window* window;  // the form's window
};

TControl::TControl(std::unique_ptr<Native> native) : native_(std::move(native)) {}
TControl::~TControl() = default;

struct TForm::Window : FormState {
  HFONT font = nullptr;
  HICON icon = nullptr;
  TFormProperties properties{};
  int scale_numerator = 1, scale_denominator = 1;
  bool shown = false;
  std::vector<std::pair<int, HWND>> tab_stops;
  // The button that held the focus when it was disabled; it gets the focus
  // back when it is enabled again, unless the user has moved on.
  HWND parked_focus = nullptr;

  ~Window() {
    if (handle != nullptr) ::DestroyWindow(handle);
    if (font != nullptr) ::DeleteObject(font);
    if (icon != nullptr) ::DestroyIcon(icon);
  }

  RECT Scaled(const TBounds& bounds) const {
    const int left = ::MulDiv(bounds.Left, scale_numerator, scale_denominator);
    const int top = ::MulDiv(bounds.Top, scale_numerator, scale_denominator);
    return RECT{left, top, left + ::MulDiv(bounds.Width, scale_numerator, scale_denominator),
                top + ::MulDiv(bounds.Height, scale_numerator, scale_denominator)};
  }

  HWND Child(const char* window_class, std::string_view text, DWORD style, const TBounds& bounds, int id) {
    const RECT place = Scaled(bounds);
    HWND child =
        ::CreateWindowExA(0, window_class, std::string(text).c_str(), WS_CHILD | WS_VISIBLE | style, place.left,
                          place.top, place.right - place.left, place.bottom - place.top, handle,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleA(nullptr), nullptr);
    if (child == nullptr) throw Exception("Cannot create a control");
    ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
  }
};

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

LRESULT CALLBACK FormProc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* window = reinterpret_cast<FormState*>(::GetWindowLongPtrA(handle, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      ::SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_COMMAND: {
      if (window == nullptr) break;
      HWND control = reinterpret_cast<HWND>(lparam);
      // Enter comes as IDOK from the dialog keys: it runs the focused button.
      if (LOWORD(wparam) == IDOK && control == nullptr) control = ::GetFocus();
      if (HIWORD(wparam) == BN_CLICKED || LOWORD(wparam) == IDOK) {
        if (TButton* button = window->ButtonOf(control); button != nullptr && ::IsWindowEnabled(control))
          Dispatch(button->OnClick, button);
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
  return ::DefWindowProcA(handle, message, wparam, lparam);
}

void RegisterFormClass() {
  static const bool registered = [] {
    WNDCLASSEXA form_class{};
    form_class.cbSize = sizeof form_class;
    form_class.lpfnWndProc = FormProc;
    form_class.hInstance = ::GetModuleHandleA(nullptr);
    form_class.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    // The application's icon, for the task bar and the window switcher.
    form_class.hIcon = IconFromXpm(ProgramResources.MainIcon);
    form_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form_class.lpszClassName = kWindowClass;
    return ::RegisterClassExA(&form_class) != 0;
  }();
  if (!registered) throw Exception("Cannot register the window class");
}

}  // namespace

// ---- Buttons and labels ------------------------------------------------------

bool TButton::Enabled() const {
  return ::IsWindowEnabled(native_->handle) != FALSE;
}

void TButton::SetEnabled(bool enabled) {
  HWND button = native_->handle;
  TForm::Window& window = *native_->window;
  if (!enabled && ::GetFocus() == button) {
    // A disabled control with the focus would leave the keyboard dead.
    ::SetFocus(window.handle);
    window.parked_focus = button;
  }
  ::EnableWindow(button, enabled ? TRUE : FALSE);
  if (enabled && window.parked_focus == button) {
    window.parked_focus = nullptr;
    if (::GetFocus() == window.handle || ::GetFocus() == nullptr) ::SetFocus(button);
  }
  ::UpdateWindow(button);
}

std::string TButton::Caption() const {
  return WindowText(native_->handle);
}

void TButton::SetCaption(const std::string& caption) {
  ::SetWindowTextA(native_->handle, caption.c_str());
  ::UpdateWindow(native_->handle);
}

std::string TLabel::Caption() const {
  return WindowText(native_->handle);
}

// ---- Forms -------------------------------------------------------------------

TForm::TForm(TComponent*) : window_(std::make_unique<Window>()) {}
TForm::~TForm() = default;

std::string TForm::Caption() const {
  return WindowText(window_->handle);
}

int TForm::ClientWidth() const {
  RECT client{};
  ::GetClientRect(window_->handle, &client);
  return client.right;
}

int TForm::ClientHeight() const {
  RECT client{};
  ::GetClientRect(window_->handle, &client);
  return client.bottom;
}

void TForm::ApplyProperties(const TFormProperties& properties) {
  RegisterFormClass();
  Window& window = *window_;
  window.properties = properties;

  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  const int height = properties.FontHeight < 0 ? -properties.FontHeight : properties.FontHeight;
  window.font = ::CreateFontA(-::MulDiv(height, dpi, properties.PixelsPerInch), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_SWISS, std::string(properties.FontName).c_str());
  // The layout follows the height the font really measures.
  HGDIOBJ previous = ::SelectObject(screen, window.font);
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(screen, &metrics);
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  window.scale_numerator = metrics.tmHeight > 0 ? metrics.tmHeight : properties.TextHeight;
  window.scale_denominator = properties.TextHeight;

  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT frame{0, 0, ::MulDiv(properties.ClientWidth, window.scale_numerator, window.scale_denominator),
             ::MulDiv(properties.ClientHeight, window.scale_numerator, window.scale_denominator)};
  ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  window.handle = ::CreateWindowExA(kExStyle, kWindowClass, std::string(properties.Caption).c_str(), kStyle,
                                    CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                    nullptr, nullptr, ::GetModuleHandleA(nullptr), static_cast<FormState*>(&window));
  if (window.handle == nullptr) throw Exception("Cannot create the window");
  ::SendMessageA(window.handle, WM_SETFONT, reinterpret_cast<WPARAM>(window.font), FALSE);

  window.icon = IconFromXpm(properties.Icon);
  if (window.icon != nullptr) {
    ::SendMessageA(window.handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window.icon));
    ::SendMessageA(window.handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window.icon));
  }

  // Move and Close are all the system menu offers.
  HMENU menu = ::GetSystemMenu(window.handle, FALSE);
  for (const UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) ::DeleteMenu(menu, command, MF_BYCOMMAND);
}

TLabel& TForm::AddLabel(const TLabelProperties& properties) {
  const DWORD alignment = properties.Alignment == TAlignment::taCenter         ? SS_CENTER
                          : properties.Alignment == TAlignment::taRightJustify ? SS_RIGHT
                                                                               : SS_LEFT;
  HWND label = window_->Child("STATIC", properties.Caption, alignment | SS_NOPREFIX, properties.Bounds, 0xFFFF);
  auto* component = new TLabel(std::make_unique<TControl::Native>(TControl::Native{label, window_.get()}));
  components_.emplace_back(component);
  component->Name = properties.Name;
  return *component;
}

TButton& TForm::AddButton(const TButtonProperties& properties) {
  const int id = kFirstControlId + static_cast<int>(window_->buttons.size());
  HWND button = window_->Child("BUTTON", properties.Caption, BS_PUSHBUTTON | WS_TABSTOP, properties.Bounds, id);
  ::EnableWindow(button, properties.Enabled ? TRUE : FALSE);
  auto* component = new TButton(std::make_unique<TControl::Native>(TControl::Native{button, window_.get()}));
  components_.emplace_back(component);
  component->Name = properties.Name;
  window_->buttons.emplace_back(button, component);
  window_->tab_stops.emplace_back(properties.TabOrder, button);
  return *component;
}

void TForm::FinishReading() {
  auto& stops = window_->tab_stops;
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The dialog keys follow the order of the children: tab order, one group,
  // so that the arrow keys go round it as Tab does.
  HWND previous = HWND_TOP;
  for (const auto& [order, control] : stops) {
    ::SetWindowPos(control, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = control;
  }
  if (!stops.empty())
    ::SetWindowLongPtrA(stops.front().second, GWL_STYLE,
                        ::GetWindowLongPtrA(stops.front().second, GWL_STYLE) | WS_GROUP);
}

void TForm::Show() {
  Window& window = *window_;
  if (!window.shown && window.properties.Position == TPosition::poScreenCenter) {
    RECT work{}, frame{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    ::GetWindowRect(window.handle, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    ::SetWindowPos(window.handle, nullptr, work.left + (work.right - work.left - width) / 2,
                   work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  window.shown = true;
  ::ShowWindow(window.handle, SW_SHOW);
  ::SetForegroundWindow(window.handle);
  for (const auto& [order, control] : window.tab_stops) {
    if (::IsWindowEnabled(control)) {
      ::SetFocus(control);
      break;
    }
  }
  ::UpdateWindow(window.handle);
}

// ---- The open dialog and the message box --------------------------------------

namespace {

// "Name|pattern|Name|pattern" as the dialog wants it: zeros between, two at
// the end.
std::string DialogFilter(const std::string& filter) {
  std::string result = filter;
  std::replace(result.begin(), result.end(), '|', '\0');
  return result + std::string(2, '\0');
}

}  // namespace

bool TOpenDialog::Execute() {
  std::array<char, platform::kPathCapacity> file{};
  FileName.copy(file.data(), file.size() - 1);
  const std::string filter = DialogFilter(Filter);
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_.window_->handle;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = last_folder_.empty() ? nullptr : last_folder_.c_str();
  dialog.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
  // A typed name of a file that does not exist is let through.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  if (!::GetOpenFileNameA(&dialog)) return false;
  FileName = file.data();
  last_folder_ = FileName.substr(0, dialog.nFileOffset);
  return true;
}

void ShowMessage(const std::string& text) {
  const std::string title = Application != nullptr ? Application->Title() : std::string();
  TForm* main_form = Application != nullptr ? Application->MainForm() : nullptr;
  ::MessageBoxA(main_form != nullptr ? main_form->window_->handle : nullptr, text.c_str(), title.c_str(), MB_OK);
}

// ---- The application object ---------------------------------------------------

struct TApplication::Toolkit {};

TApplication::TApplication() : toolkit_(std::make_unique<Toolkit>()) {
  Application = this;
}

TApplication::~TApplication() {
  DestroyForms();
  toolkit_.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  title_ = platform::ProgramName();
}

namespace {

// The dialog keys (Tab, the arrows, Enter, Space) go to the window that has
// them; everything else is dispatched as usual.
void Deliver(MSG& message) {
  HWND top = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (top != nullptr && ::IsDialogMessageA(top, &message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageA(&message);
}

}  // namespace

void TApplication::Run() {
  ShowMainForm();
  ProcessMessages();
  MSG message{};
  while (!terminated_ && main_form_ != nullptr) {
    const BOOL got = ::GetMessageA(&message, nullptr, 0, 0);
    if (got <= 0) break;  // the quit message, or an error
    Deliver(message);
  }
  terminated_ = true;
}

void TApplication::ProcessMessages() {
  MSG message{};
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    Deliver(message);
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  ::PostQuitMessage(0);
}

}  // namespace forms
