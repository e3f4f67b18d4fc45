// The main window on the Win32 API, its commands run by button clicks and
// the system's own open dialog and message box answered as a person would:
// every failure gives its button back, and a retry then works.
#include <gtest/gtest.h>
#include <windows.h>
// clang-format off
#include <shlobj.h>  // DROPFILES
// clang-format on

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "broken_sets.h"
#include "forms/native_access.h"
#include "platform/program_path.h"
#include "platform/windows_text.h"
#include "set_builder.h"
#include "test_files.h"
#include "window_common.h"

namespace carcolor {

namespace {

using testing::AllButtons;
using testing::ButtonState;
using testing::kData;
using testing::kInfo;
using testing::kReportPath;
using testing::kText;
using testing::SampleReport;
using testing::StateOf;
using testing::StateOfAll;

using forms::NativeAccess;
using platform::Narrow;
using platform::Widen;
using testing::ReadFile;
using testing::SourcePath;
using testing::TempDir;
using testing::WriteFile;

// The buffer has one place more than the reported length, because GetWindowTextW also writes a
// terminating zero; resizing to the count it returns drops that zero again. An untitled window
// gives an empty string.
std::string Text(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

// One modal window as it stood when its action ran. It is recorded before the closing command is
// posted, so a test can still check it once the window is gone.
struct ModalSeen {
  std::string kind;  // "dialog" or "message"
  std::string title;
  std::string text;                  // the message
  std::vector<std::string> filters;  // what the dialog's file type box offers
};

// The items of a dialog's combo box.
std::vector<std::string> ComboItems(HWND dialog, int id) {
  std::vector<std::string> items;
  const LRESULT count = ::SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // CB_GETLBTEXTLEN counts without the terminating zero that CB_GETLBTEXT writes, hence the
    // extra place. The resize below then cuts the item to its real length.
    std::wstring item(static_cast<std::size_t>(::SendDlgItemMessageW(dialog, id, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
    item.resize(static_cast<std::size_t>(
        ::SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
    items.push_back(Narrow(item));
  }
  return items;
}

// The modal windows the next commands open, answered in order from a timer
// that their own message loops run.
class Answers {
 public:
  using Action = std::function<void(HWND modal)>;

  Answers() {
    // A timer callback gets no pointer of the caller's, so Poll finds its object through this
    // static. Only one Answers may live at a time: the destructor clears the pointer whichever
    // object set it.
    current_ = this;
    // With no window given, the ticks go to this thread's message queue, so whichever loop is
    // running dispatches them, a modal window's own loop included. The system chooses the id,
    // which is kept for KillTimer.
    timer_ = ::SetTimer(nullptr, 0, 20, &Answers::Poll);
  }
  ~Answers() {
    ::KillTimer(nullptr, timer_);
    current_ = nullptr;
  }

  // Types `path`, made full in the system's own form, into the open dialog's
  // name box and confirms it.
  void Pick(const std::string& path) {
    // Turns forward slashes into backslashes, so "folder/missing" is typed as "folder\missing",
    // and a message that names the path shows it that way too.
    const std::wstring full = std::filesystem::absolute(std::filesystem::path(Widen(path))).make_preferred().wstring();
    // The action runs long after Pick has returned, so it holds its own copy of the path. OK is
    // posted, not sent, so that the timer callback returns before the dialog acts on it.
    actions_.push_back([this, full](HWND dialog) {
      seen.push_back({"dialog", Text(dialog), "", ComboItems(dialog, 0x470)});  // the file type box
      HWND name = ::GetDlgItem(dialog, 0x47C);                                  // the file name box
      if (name == nullptr) name = ::GetDlgItem(dialog, 0x480);
      ASSERT_NE(name, nullptr) << "no file name box";
      ::SetWindowTextW(name, full.c_str());
      ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
  }

  // Reads the message box and presses its OK button.
  void DismissMessage() {
    actions_.push_back([this](HWND box) {
      std::wstring text(4096, L'\0');
      text.resize(static_cast<std::size_t>(::GetDlgItemTextW(box, 0xFFFF, text.data(), 4096)));
      seen.push_back({"message", Text(box), Narrow(text), {}});
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
  }

  // An action leaves the queue when its window appears, so this stays false when an expected
  // window never came. Check it before reading seen.back(), which would otherwise be an earlier
  // window.
  bool AllAnswered() const { return actions_.empty(); }

  // In order of appearance, over the life of this object. Start makes a new Answers, which empties
  // the list.
  std::vector<ModalSeen> seen;

 private:
  static BOOL CALLBACK FindModal(HWND window, LPARAM found) {
    wchar_t name[64];
    // #32770 is the system's class for dialogs, shared by the open dialog and the message box. One
    // that is not yet visible is left for a later tick.
    if (::IsWindowVisible(window) && ::GetClassNameW(window, name, 64) > 0 && std::wstring(name) == L"#32770") {
      *reinterpret_cast<HWND*>(found) = window;
      // FALSE ends the enumeration at the first match; TRUE below goes on to the next window.
      return FALSE;
    }
    return TRUE;
  }

  static void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {
    Answers* answers = current_;
    if (answers == nullptr) return;
    HWND modal = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &Answers::FindModal, reinterpret_cast<LPARAM>(&modal));
    // A window stays up for some ticks after it was answered, until its posted command is handled.
    // Without the check against last_, the next action would be spent on the same window.
    if (modal == nullptr || modal == answers->last_) return;
    answers->last_ = modal;
    if (answers->actions_.empty()) {
      // Nobody expected it: said, and closed, so that the test goes on.
      std::wstring text(4096, L'\0');
      text.resize(static_cast<std::size_t>(::GetDlgItemTextW(modal, 0xFFFF, text.data(), 4096)));
      ADD_FAILURE() << "unexpected window \"" << Text(modal) << "\": " << Narrow(text);
      ::PostMessageW(modal, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    // Taken out of the queue before it runs, so each action is used for one window only.
    Action action = std::move(answers->actions_.front());
    answers->actions_.pop_front();
    action(modal);
  }

  static inline Answers* current_ = nullptr;
  UINT_PTR timer_ = 0;
  std::deque<Action> actions_;
  HWND last_ = nullptr;
};

class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    // A report left by an earlier run could pass for this test's own. A missing file is no error
    // here.
    std::filesystem::remove(kReportPath);
    Start();
  }
  void TearDown() override {
    answers_.reset();
    application_.reset();
    std::error_code ignored;
    // remove_all, since a test may have left a folder of that name; an error here must not fail
    // the test.
    std::filesystem::remove_all(kReportPath, ignored);
  }

  // Also called in the middle of a test, for a form with nothing loaded. The old Answers and
  // application go before their successors are made: assigning a new Answers over a living one
  // would let the old destructor clear current_ after the new constructor had set it.
  void Start() {
    answers_.reset();
    application_.reset();
    application_ = std::make_unique<forms::TApplication>();
    forms::Application->Initialize();
    forms::Application->CreateForm(Form1);
    forms::Application->ShowMainForm();
    forms::Application->ProcessMessages();
    answers_ = std::make_unique<Answers>();
  }

  // SendMessageW returns only when the click has been handled, with any modal window it opened
  // already closed. The answers must therefore be queued before the click.
  void Click(forms::TButton* button) { ::SendMessageW(NativeAccess::Widget(*button), BM_CLICK, 0, 0); }

  void Load(forms::TButton* button, const std::string& path) {
    answers_->Pick(path);
    Click(button);
  }

  void LoadAll(const std::vector<std::string>& inputs = {kText, kData, kInfo}) {
    Load(Form1->Button1, inputs[0]);
    Load(Form1->Button2, inputs[1]);
    Load(Form1->Button3, inputs[2]);
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(Form1->Button4->Enabled());
  }

  std::unique_ptr<Answers> answers_;
  std::unique_ptr<forms::TApplication> application_;
};

TEST_F(Win32Window, LoadsThroughTheSystemsDialogAndWritesTheReportBesideTheProgram) {
  LoadAll();
  Click(Form1->Button4);
  EXPECT_EQ(ReadFile(kReportPath), SampleReport());
  // Three dialogs and nothing more: the extraction opened no window of its own.
  ASSERT_EQ(answers_->seen.size(), 3u);
  EXPECT_EQ(answers_->seen[0].title, "Pick colortext file");
  EXPECT_EQ(answers_->seen[1].title, "Pick colordata file");
  EXPECT_EQ(answers_->seen[2].title, "Pick carinfo file");
  for (const ModalSeen& dialog : answers_->seen) EXPECT_EQ(dialog.filters, std::vector<std::string>{"All Files"});
  // The last number is the button's Tag: 1 on each button whose file is loaded, 0 on Extract
  // Colors even when it is enabled.
  EXPECT_EQ(StateOfAll(), (AllButtons{{true, "Pick textfile", 1},
                                      {true, "Pick datafile", 1},
                                      {true, "Pick carinfo", 1},
                                      {true, "Extract Colors", 0}}));
}

TEST_F(Win32Window, TheDialogGivesPathsInAnyScript) {
  TempDir dir;
  const std::vector<std::string> folders = {dir / "日本", dir / "Ελληνικά", dir / "Café"};
  std::vector<std::string> inputs;
  const char* const names[] = {"sample.cclatain", "sample.carcolor", "sample.carinfo"};
  for (std::size_t i = 0; i < 3; ++i) {
    std::filesystem::create_directories(testing::FsPath(folders[i]));
    inputs.push_back(folders[i] + "/" + names[i]);
    WriteFile(inputs.back(), ReadFile(SourcePath(std::string("examples/") + names[i])));
  }
  LoadAll(inputs);
  Click(Form1->Button4);
  EXPECT_EQ(ReadFile(kReportPath), SampleReport());
  // A message names the path as the dialog gave it.
  answers_->Pick(folders[0] + "/missing");
  answers_->DismissMessage();
  Click(Form1->Button1);
  // Only the end is compared, as the temporary folder's name differs from run to run.
  const std::string shown = answers_->seen.back().text;
  EXPECT_TRUE(shown.ends_with("日本\\missing - File Open Error")) << shown;
}

TEST_F(Win32Window, FailedLoadGivesItsButtonBackAndChangesNothingElse) {
  TempDir dir;
  WriteFile(dir / "huge", std::string());
  // 2^31 is 2147483648 bytes, one more than a signed 32-bit offset can hold.
  std::filesystem::resize_file(dir / "huge", std::uintmax_t{1} << 31);
  // The length is given because the last of the 8 bytes is a zero, where a plain C string would
  // end after 7.
  WriteFile(dir / "wrong", std::string("CCOL00x\0", 8));
  struct Case {
    std::string path;
    std::string suffix;
  } const cases[] = {
      {dir / "missing", " - File Open Error"},
      {dir / "huge", " - File Seek Error"},
      {dir / "wrong", " - Unknown File Type"},
  };
  // Without an earlier load the failure must leave Extract Colors disabled; with one, the earlier
  // file must still count and the button stay enabled.
  for (const bool loaded_before : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path + (loaded_before ? ", after a load" : ", first load"));
      Start();
      Load(Form1->Button1, kText);
      Load(Form1->Button3, kInfo);
      if (loaded_before) Load(Form1->Button2, kData);
      const AllButtons before = StateOfAll();
      answers_->Pick(c.path);
      answers_->DismissMessage();
      Click(Form1->Button2);
      ASSERT_TRUE(answers_->AllAnswered());
      EXPECT_EQ(answers_->seen.back().text, c.path + c.suffix);
      EXPECT_EQ(answers_->seen.back().title, "win32_window_test");
      EXPECT_EQ(StateOfAll(), before);
    }
  }
  // A retry of the same button that works enables Extract Colors.
  Start();
  // With the other two files loaded, Extract Colors depends on the colordata file alone.
  Load(Form1->Button1, kText);
  Load(Form1->Button3, kInfo);
  answers_->Pick(dir / "wrong");
  answers_->DismissMessage();
  Click(Form1->Button2);
  EXPECT_FALSE(Form1->Button4->Enabled());
  Load(Form1->Button2, kData);
  EXPECT_EQ(StateOf(Form1->Button4), (ButtonState{true, "Extract Colors", 0}));
}

TEST_F(Win32Window, FailedReportGivesItsButtonBackAndCanBeTriedAgain) {
  TempDir dir;
  auto inconsistent = testing::BuildSet({"Red"}, {{1, {{0, 0, 0}}, false, "Fine"}, {2, {{0, 0, 0}}, false, "Broken"}});
  // Sets a 16-bit value in carinfo to 65520, far beyond this small file, so that the second car's
  // colour block falls outside it while the first car stays readable.
  testing::PutU16(inconsistent.carinfo, 20, 0xFFF0);
  struct Case {
    const char* why;
    std::vector<std::string> inputs;
    // Runs after the set is loaded and just before Extract Colors is clicked, so that only the
    // extraction meets the obstacle.
    std::function<void()> before;
    std::string message;
  } const cases[] = {
      {"colors.txt is a folder",
       {kText, kData, kInfo},
       [] { std::filesystem::create_directory(kReportPath); },
       kReportPath + " - File Create Error"},
      {"an inconsistent set", testing::WriteSet(dir, inconsistent), [] {},
       "The carinfo file is inconsistent at car 2 of 2: the car's colour block lies outside the file. colors.txt "
       "holds the car before it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Start();
    LoadAll(c.inputs);
    const AllButtons before = StateOfAll();
    c.before();
    answers_->DismissMessage();
    Click(Form1->Button4);
    ASSERT_TRUE(answers_->AllAnswered());
    EXPECT_EQ(answers_->seen.back().text, c.message);
    EXPECT_EQ(StateOfAll(), before);
    std::filesystem::remove_all(kReportPath);
  }

  // The folder in the way, then gone: the next click writes the report.
  Start();
  LoadAll();
  std::filesystem::create_directory(kReportPath);
  answers_->DismissMessage();
  Click(Form1->Button4);
  std::filesystem::remove(kReportPath);
  // No answer is queued, so a message box here would be reported as an unexpected window.
  Click(Form1->Button4);
  EXPECT_EQ(ReadFile(kReportPath), SampleReport());
  EXPECT_EQ(StateOf(Form1->Button4), (ButtonState{true, "Extract Colors", 0}));
}

// The program folder's colors.txt picked as an input is never written over.
TEST_F(Win32Window, ExtractNeverWritesOverALoadedInput) {
  // The report's own path now holds a valid colortext file, which can be loaded like any other.
  WriteFile(kReportPath, ReadFile(kText));
  LoadAll({kReportPath, kData, kInfo});
  const AllButtons before = StateOfAll();
  answers_->DismissMessage();
  Click(Form1->Button4);
  ASSERT_TRUE(answers_->AllAnswered());
  EXPECT_EQ(answers_->seen.back().text, kReportPath + " is the colortext input file; nothing was written");
  EXPECT_EQ(ReadFile(kReportPath), ReadFile(kText));
  EXPECT_EQ(StateOfAll(), before);
  // Once the colortext comes from elsewhere, the path is no longer an input and the report may
  // replace what is there.
  Load(Form1->Button1, kText);
  Click(Form1->Button4);
  EXPECT_EQ(ReadFile(kReportPath), SampleReport());
}

// What the shell posts when files are dropped on a window that takes them:
// a DROPFILES block of wide, zero-ended paths, the window's to free.
void DropOn(HWND window, const std::vector<std::string>& paths) {
  std::wstring names;
  for (const std::string& path : paths)
    names += std::filesystem::absolute(std::filesystem::path(Widen(path))).make_preferred().wstring() + L'\0';
  // A second zero ends the list. "C:\a" and "C:\b" make 4 + 1 + 4 + 1 + 1 = 11 wide characters, 22
  // bytes after the header.
  names += L'\0';
  const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  // GHND gives a movable, zeroed block, so the drop point and the other header fields not set
  // below are 0.
  HGLOBAL block = ::GlobalAlloc(GHND, size);
  ASSERT_NE(block, nullptr);
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
  // The offset of the names from the start of the block, not a pointer.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  ::GlobalUnlock(block);
  // Posted as the shell does, then handled by ProcessMessages before this function returns. A
  // message box the drop causes opens in there, so its answer must be queued beforehand.
  ASSERT_TRUE(::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0));
  forms::Application->ProcessMessages();
}

// The window asks the shell for drops; a set's folder or its files dropped
// load as the buttons would, in any script; anything else says why.
TEST_F(Win32Window, DroppedSetLoadsAsTheButtonsWould) {
  HWND window = NativeAccess::Window(*Form1);
  EXPECT_TRUE(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  TempDir dir;
  const std::string folder = dir / "日本 set";
  std::filesystem::create_directories(testing::FsPath(folder));
  for (const std::string& input : {kText, kData, kInfo})
    WriteFile(folder + "/" + std::filesystem::path(input).filename().string(), ReadFile(input));
  // The files come in another order than the buttons', so each must be recognised by more than its
  // place in the list; the second round drops the folder alone.
  for (const std::vector<std::string>& paths : {std::vector<std::string>{kInfo, kText, kData}, {folder}}) {
    Start();
    // Removed so that the comparison below can only pass on a report written in this round.
    std::filesystem::remove(kReportPath);
    DropOn(NativeAccess::Window(*Form1), paths);
    EXPECT_TRUE(answers_->seen.empty());
    EXPECT_EQ(StateOfAll(), (AllButtons{{true, "Pick textfile", 1},
                                        {true, "Pick datafile", 1},
                                        {true, "Pick carinfo", 1},
                                        {true, "Extract Colors", 0}}));
    Click(Form1->Button4);
    EXPECT_EQ(ReadFile(kReportPath), SampleReport());
  }

  Start();
  answers_->DismissMessage();
  // The same file twice counts as two colordata files, and neither is loaded.
  DropOn(NativeAccess::Window(*Form1), {kData, kData});
  ASSERT_TRUE(answers_->AllAnswered());
  EXPECT_EQ(answers_->seen.back().text,
            "Not one set: 2 colordata files. Found: colordata sample.carcolor, sample.carcolor.");
  EXPECT_EQ(StateOfAll(), (AllButtons{{true, "Pick textfile", 0},
                                      {true, "Pick datafile", 0},
                                      {true, "Pick carinfo", 0},
                                      {false, "Extract Colors", 0}}));
}

}  // namespace

// What is on the screen, not what the component remembers.
testing::ButtonState testing::StateOf(forms::TButton* button) {
  // The enabled state and the caption are asked of the native control. Tag has no counterpart
  // there and comes from the component.
  HWND native = forms::NativeAccess::Widget(*button);
  return {::IsWindowEnabled(native) != FALSE, Text(native), button->Tag};
}

}  // namespace carcolor
