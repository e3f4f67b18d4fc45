// The toolkit's window and widgets behind forms and controls, for tests that
// drive them with real input events.
#pragma once

#include "forms/forms.h"

#ifdef _WIN32
struct HWND__;
#else
class QWidget;
#endif

namespace forms {

struct NativeAccess {
#ifdef _WIN32
  using Handle = HWND__*;
#else
  using Handle = QWidget*;
#endif
  static Handle Widget(const TControl& control);
  static Handle Window(const TForm& form);
};

}  // namespace forms
