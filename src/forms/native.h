// What each toolkit does for the form framework: it draws windows and
// controls, shows dialogs and runs the event loop. The policy on top
// (focus, tab order, the application's life) is forms.cpp's, and so is what
// every backend needs besides: the layout's scaling, the alignment, the
// dialog's filters and the ownership of what a backend makes.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/forms.h"
#include "forms/native_access.h"

namespace forms {

// What a backend draws a form or a control with: a type of its own built on
// these, freed through them, and the toolkit's handle to it.
struct NativeWindow {
  virtual ~NativeWindow() = default;
  NativeAccess::Handle handle = nullptr;
};
struct NativeControl {
  virtual ~NativeControl() = default;
  NativeAccess::Handle handle = nullptr;
};

}  // namespace forms

namespace forms::native {

// What a backend makes goes out in the pointer that frees it.
template <class Native, class... Arguments>
NativePtr<Native> Make(Arguments&&... arguments) {
  return NativePtr<Native>(new Native(std::forward<Arguments>(arguments)...));
}

// The layout's numbers as the screen has them: times the numerator over the
// denominator, rounded to the nearest as the layout's home platform rounds.
struct Scale {
  int numerator = 1, denominator = 1;
  int operator()(int value) const;
  TBounds operator()(const TBounds& bounds) const;
};

// The window font's height in pixels on a screen of `dpi` dots per inch.
int FontPixelHeight(const TFormProperties& properties, int dpi);

// The layout's scale once the window font is made: its height as the
// toolkit measures it (the layout's home platform measures ascent and
// descent, each rounded up) against the text height the layout was made
// with. A font that measures nothing leaves the layout as it is.
Scale LayoutScale(const TFormProperties& properties, int measured_text_height);

// The arrow keys on a button, as a backend hands them over: the form moves
// the focus along its tab order, Right and Down forward, Left and Up back.
enum class Arrow { Right, Down, Left, Up };
void PressArrow(TForm& form, Arrow arrow);

// The toolkit's flag for a horizontal alignment.
template <class Flag>
Flag Aligned(TAlignment alignment, Flag left, Flag centre, Flag right) {
  switch (alignment) {
    case TAlignment::taCenter: return centre;
    case TAlignment::taRightJustify: return right;
    case TAlignment::taLeftJustify: break;
  }
  return left;
}

// One filter of an open dialog: its name and its patterns.
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};
// "All Files|*.*|Texts|*.txt;*.text" as name and patterns in turn.
std::vector<FileFilter> ParseFilter(std::string_view filter);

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
// Files and folders dropped on the window are handed to DropFiles.
void AcceptDroppedFiles(NativeWindow& window);
// What a backend calls with the paths of a drop, once it is over.
void DropFiles(TForm& form, const std::vector<std::string>& paths);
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
