// The toolkit widgets behind components, for tests that drive them with real
// input events.
#pragma once

#include "forms/forms.h"

class QWidget;

namespace forms {

struct NativeAccess {
  static QWidget* Widget(const TControl& control);
  static QWidget* Window(const TForm& form);
};

}  // namespace forms
