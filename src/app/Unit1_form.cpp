// The main window's form description and the program's resources.
#include "app/Unit1.h"
#include "app/icons.h"

using namespace forms;

// Describes the main window as data: captions, bounds and tab order stand beside pointers to the
// TForm1 members that hold the components and the methods that answer their events. The pointers
// name members of the class, not of one object, so the description can be built before a window
// exists. Resource hands out one shared description by reference.
const TResources forms::ProgramResources{kMainIcon};

const TFormResource<TForm1>& TForm1::Resource() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Bounds run left, top, width, height: Button2 ends at 104 + 83 = 187, which leaves 16 of
  // the 203 wide client area, the margin Button1 has on the left. Button4 starts disabled because
  // LoadFrom enables it only once all three load buttons carry Tag 1.
  static const TFormResource<TForm1> resource{
      .Properties = {.Caption = " Zolvar carcolor extractor",
                     .ClientWidth = 203,
                     .ClientHeight = 90,
                     .FontName = "MS Sans Serif",
                     .FontHeight = -11,
                     .PixelsPerInch = 96,
                     .TextHeight = 13,
                     .Position = TPosition::poScreenCenter,
                     .Icon = kWindowIcon},
      .OnCreate = &TForm1::FormCreate,
      .OnDestroy = &TForm1::FormDestroy,
      .Components =
          {
              TLabelResource<TForm1>{&TForm1::Label1,
                                     {.Bounds = {0, 72, 203, 17},
                                      .Caption = "Writes colors.txt beside the program",
                                      .Alignment = TAlignment::taCenter,
                                      .AutoSize = false}},
              TButtonResource<TForm1>{&TForm1::Button1,
                                      {.Bounds = {16, 8, 81, 25}, .Caption = "Pick textfile", .TabOrder = 0},
                                      &TForm1::Button1Click},
              TButtonResource<TForm1>{&TForm1::Button2,
                                      {.Bounds = {104, 8, 83, 25}, .Caption = "Pick datafile", .TabOrder = 1},
                                      &TForm1::Button2Click},
              TButtonResource<TForm1>{
                  &TForm1::Button4,
                  {.Bounds = {104, 40, 83, 25}, .Caption = "Extract Colors", .TabOrder = 2, .Enabled = false},
                  &TForm1::Button4Click},
              TButtonResource<TForm1>{&TForm1::Button3,
                                      {.Bounds = {16, 40, 81, 25}, .Caption = "Pick carinfo", .TabOrder = 3},
                                      &TForm1::Button3Click},
              TOpenDialogResource<TForm1>{&TForm1::OpenDialog1, {.Filter = "All Files|*.*"}},
          },
      .OnDropFiles = &TForm1::FormDropFiles};
  return resource;
}
