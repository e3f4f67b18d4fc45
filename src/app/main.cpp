// carcolor: the desktop program.
#include "app/Unit1.h"

using forms::Application;

int main() {
  forms::TApplication application;  // its end is the exit processing that destroys the window
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const forms::Exception& exception) {
    Application->ShowException(exception);
  }
  return 0;
}
