#include "app/Unit1.h"

#include <string>

#include "files/input_file.h"
#include "files/report_file.h"
#include "files/set_folder.h"
#include "platform/program_path.h"

using forms::Application;
using forms::ShowMessage;
using forms::TButton;
using forms::TObject;

TForm1* Form1 = nullptr;

TForm1::TForm1(forms::TComponent* Owner) : TForm(Owner) {}

void TForm1::FormCreate(TObject*) {
  if (platform::ExecutablePath(ProgramPath) == 0) {
    ShowMessage("Can't Get Path");
    Application->Terminate();
    return;
  }
  platform::CutAfterLastSeparator(ProgramPath);
}

void TForm1::FormDestroy(TObject*) {
  TextData.reset();
  ColorData.reset();
  CarInfoData.reset();
}

// ---- Loading the three inputs -----------------------------------------------

struct TForm1::LoadCommand {
  TButton* TForm1::*button;
  const char* dialog_title;
  const char* default_file_name;
  std::optional<carcolor::Image> TForm1::*image;
  std::int32_t TForm1::*size;
  std::size_t input;  // in the order of the three inputs
  carcolor::InputKind kind;
  bool processes_pending_messages;
  TButton* TForm1::*other_buttons[2];  // whose loaded flags enable "Extract Colors"
};

const TForm1::LoadCommand TForm1::kLoadCommands[3] = {
    {&TForm1::Button1,
     "Pick colortext file",
     ".cclatain",
     &TForm1::TextData,
     &TForm1::TextSize,
     0,
     carcolor::InputKind::ColorText,
     true,
     {&TForm1::Button2, &TForm1::Button3}},
    {&TForm1::Button2,
     "Pick colordata file",
     ".carcolor",
     &TForm1::ColorData,
     &TForm1::ColorSize,
     1,
     carcolor::InputKind::ColorData,
     false,
     {&TForm1::Button1, &TForm1::Button3}},
    {&TForm1::Button3,
     "Pick carinfo file",
     ".carinfo",
     &TForm1::CarInfoData,
     &TForm1::CarInfoSize,
     2,
     carcolor::InputKind::CarInfo,
     false,
     {&TForm1::Button1, &TForm1::Button2}},
};

void TForm1::Button1Click(TObject*) {
  Load(kLoadCommands[0]);
}
void TForm1::Button2Click(TObject*) {
  Load(kLoadCommands[1]);
}
void TForm1::Button3Click(TObject*) {
  Load(kLoadCommands[2]);
}

void TForm1::Load(const LoadCommand& command) {
  ++RunningCommands;
  OpenDialog1->Title = command.dialog_title;
  OpenDialog1->FileName = command.default_file_name;
  if (OpenDialog1->Execute()) LoadFrom(command, OpenDialog1->FileName);
  --RunningCommands;
}

bool TForm1::LoadFrom(const LoadCommand& command, const std::string& chosen) {
  TButton& button = *(this->*command.button);
  button.SetEnabled(false);
  const std::string saved_caption = button.Caption();
  button.SetCaption("Doing");
  // Taken before pending messages run: a nested load reuses the dialog.
  const std::string path = chosen;
  if (command.processes_pending_messages) Application->ProcessMessages();

  // The previous image stays in place until the new one is whole and valid.
  carcolor::InputFile loaded = carcolor::LoadInputFile(path, command.kind, path);
  if (loaded.failure == carcolor::Failure::Allocation) {
    ShowMessage(loaded.message);
    Application->Terminate();
    return false;
  }
  if (loaded.ok()) {
    this->*command.size = loaded.image->file_size();
    this->*command.image = std::move(loaded.image);
    LoadedFiles[command.input] = loaded.identity;
  } else {
    ShowMessage(loaded.message);
  }

  // After a failure too: the button is the user's way to try again, and the
  // input stays as it was.
  button.SetEnabled(true);
  button.SetCaption(saved_caption);
  if (!loaded.ok()) return true;
  button.Tag = 1;
  if ((this->*command.other_buttons[0])->Tag == 1 && (this->*command.other_buttons[1])->Tag == 1)
    Button4->SetEnabled(true);
  return true;
}

// ---- Files dropped on the window ------------------------------------------------

// A set's folder, or some of its files, each loaded as its button would load
// it; anything else is said in one message and changes nothing.
void TForm1::FormDropFiles(TObject*, const std::vector<std::string>& Paths) {
  if (RunningCommands > 0) return;
  const std::string report[] = {std::string(ProgramPath.data()) + "colors.txt"};
  const auto placed = carcolor::PlaceDropped(Paths, report, carcolor::AsItIs);
  if (const auto* failed = std::get_if<carcolor::Outcome>(&placed)) {
    ShowMessage(failed->message);
    return;
  }
  ++RunningCommands;
  for (const LoadCommand& command : kLoadCommands) {
    const auto& path = std::get<std::array<std::optional<std::string>, 3>>(placed)[command.input];
    if (path && !LoadFrom(command, *path)) break;
  }
  --RunningCommands;
}

// ---- Extract Colors -----------------------------------------------------------

void TForm1::Button4Click(TObject*) {
  ++RunningCommands;
  Button4->SetEnabled(false);
  const std::string saved_caption = Button4->Caption();
  Button4->SetCaption("Doing");

  const std::string report_path = std::string(ProgramPath.data()) + "colors.txt";
  const auto view = [](const std::optional<carcolor::Image>& image) {
    return image ? image->view() : carcolor::ImageView();
  };
  const carcolor::CarSet set{view(TextData), view(ColorData), view(CarInfoData)};
  const carcolor::Outcome written =
      carcolor::WriteReport(set, LoadedFiles, carcolor::DocumentKind::Text, carcolor::Destination::File(report_path),
                            carcolor::OutputSink::kEachPiece);
  // After a failure too, so that the user can put its cause right and try
  // again.
  if (!written.ok()) ShowMessage(written.message);
  Button4->SetEnabled(true);
  Button4->SetCaption(saved_caption);
  --RunningCommands;
}
