// carcolor: the desktop program.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "app/Unit1.h"

using forms::Application;

namespace {

// 0 once the window has been closed; 1 when the program had to stop on its
// own ("Can't Get Path", memory that ran out) or the form layer failed.
int RunProgram() {
  forms::TApplication application;  // its end is the exit processing that destroys the window
  try {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const forms::Exception& exception) {
    Application->ShowException(exception);
    return 1;
  }
  return Application->StopRequested() ? 1 : 0;
}

}  // namespace

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunProgram();
}
#else
int main() {
  return RunProgram();
}
#endif
