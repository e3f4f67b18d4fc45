// The main window: three load commands and "Extract Colors".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/car_files.h"
#include "core/image.h"
#include "files/report_file.h"
#include "forms/forms.h"
#include "platform/program_path.h"

struct TForm1WorkingState;  // what the window tests read of the working state

class TForm1 : public forms::TForm {
 public:  // components and handlers bound by the form description
  forms::TLabel* Label1 = nullptr;
  forms::TButton* Button1 = nullptr;
  forms::TOpenDialog* OpenDialog1 = nullptr;
  forms::TButton* Button2 = nullptr;
  forms::TButton* Button4 = nullptr;
  forms::TButton* Button3 = nullptr;
  void FormCreate(forms::TObject* Sender);
  void FormDestroy(forms::TObject* Sender);
  void Button1Click(forms::TObject* Sender);
  void Button2Click(forms::TObject* Sender);
  void Button3Click(forms::TObject* Sender);
  void Button4Click(forms::TObject* Sender);
  void FormDropFiles(forms::TObject* Sender, const std::vector<std::string>& Paths);

 private:
  // The program folder, with its trailing separator; empty if there is none.
  std::array<char, platform::kPathCapacity> ProgramPath{};
  // Each image holds its whole file followed by a zero byte, or is absent.
  std::optional<carcolor::Image> TextData;
  std::optional<carcolor::Image> ColorData;
  std::optional<carcolor::Image> CarInfoData;
  // The file sizes as their loaders last measured them.
  std::int32_t TextSize = 0;
  std::int32_t ColorSize = 0;
  std::int32_t CarInfoSize = 0;
  // The files the images were loaded from, so that the report is never
  // written over one of them.
  carcolor::SetFiles LoadedFiles;

  struct LoadCommand;
  static const LoadCommand kLoadCommands[3];
  void Load(const LoadCommand& command);
  // False once the program is to stop.
  bool LoadFrom(const LoadCommand& command, const std::string& path);
  // How many commands are running, nested in each other's pending messages;
  // a drop then is refused as a click on a disabled button is.
  int RunningCommands = 0;

  friend struct TForm1WorkingState;

 public:
  explicit TForm1(forms::TComponent* Owner);
  static const forms::TFormResource<TForm1>& Resource();
};

extern TForm1* Form1;
