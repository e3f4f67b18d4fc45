// What each toolkit does for the form framework: it draws windows and
// controls, shows dialogs and runs the event loop. The policy on top
// (focus, tab order, the application's life) is forms.cpp's.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "forms/forms.h"

namespace forms::native {

// What a backend makes goes out in the pointer that its own deleter frees.
template <class Native, class... Arguments>
NativePtr<Native> Make(Arguments&&... arguments) {
  return NativePtr<Native>(new Native{std::forward<Arguments>(arguments)...});
}

// The toolkit's application, made once before the first window.
void StartToolkit(const std::string& title, TIconData main_icon);
void StopToolkit();

// Dispatches events until Quit is called or the main window is gone.
void RunLoop();
// Dispatches every pending event; false when a quit request was among them.
bool ProcessMessages();
void Quit();

// A hidden window with the form's caption, icon, font and client size,
// scaled from the layout's resolution and text height to the screen's.
NativePtr<NativeWindow> NewWindow(TForm& form, const TFormProperties& properties);
// Shows the window, at the centre of the screen when asked, and activates it.
void Show(NativeWindow& window, bool centre);
// The keyboard focus on the window itself, on none of its controls.
void FocusWindow(NativeWindow& window);
// True when the focus is on the window itself, or nowhere in it.
bool WindowHasFocus(const NativeWindow& window);

NativePtr<NativeControl> NewLabel(NativeWindow& window, const TLabelProperties& properties);
// Clicks, and Enter or Space while it has the focus, run the button's
// OnClick; the arrow keys ask the form for the next or previous button.
NativePtr<NativeControl> NewButton(NativeWindow& window, const TButtonProperties& properties, TButton& button);
// Tab and Shift+Tab follow this order.
void SetTabOrder(NativeWindow& window, std::span<NativeControl* const> in_order);

bool IsEnabled(const NativeControl& control);
void SetEnabled(NativeControl& control, bool enabled);
std::string Text(const NativeControl& control);
void SetText(NativeControl& control, const std::string& text);
bool HasFocus(const NativeControl& control);
void Focus(NativeControl& control);

// A modal open dialog over `owner` (if any); true with `file_name` set to the
// chosen path when the user confirmed one.
bool ShowOpenDialog(NativeWindow* owner, const TOpenDialog& dialog, std::string& file_name, std::string& folder);
// A modal box with `text` and an OK button.
void ShowMessageBox(NativeWindow* owner, const std::string& title, const std::string& text);

}  // namespace forms::native
