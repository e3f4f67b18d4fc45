// The main window with real widgets, keys, mouse clicks and dialogs.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QFontInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>

#include "broken_sets.h"
#include "forms/native.h"
#include "platform/program_path.h"
#include "set_builder.h"
#include "test_files.h"
#include "window_common.h"
#include "window_harness.h"

namespace carcolor {

// What is on the screen, not what the component remembers.
testing::ButtonState testing::StateOf(forms::TButton* button) {
  const QPushButton* native = WindowHarness::Native(button);
  return {native->isEnabled(), native->text().toStdString(), button->Tag};
}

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

using testing::ReadFile;
using testing::SourcePath;
using testing::TempDir;
using testing::WindowHarness;
using testing::WriteFile;

class Window : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove(kReportPath); }
  void TearDown() override { std::filesystem::remove(kReportPath); }

  void LoadAll(const std::vector<std::string>& inputs = {kText, kData, kInfo}) {
    ui.Load(Form1->Button1, inputs[0]);
    ui.Load(Form1->Button2, inputs[1]);
    ui.Load(Form1->Button3, inputs[2]);
    ASSERT_TRUE(Form1->Button4->Enabled());
  }

  WindowHarness ui;
};

TEST_F(Window, StartsAsLaidOut) {
  QWidget* window = ui.window();
  EXPECT_EQ(window->windowTitle().toStdString(), " Zolvar carcolor extractor");
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(window->minimumSize(), window->maximumSize());  // not resizable
  EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  // The dialog font's stand-in at 96 dots per inch measures 13 pixels, as
  // the layout was made for: every number as the layout has it.
  ASSERT_EQ(QFontInfo(window->font()).family().toStdString(), "Liberation Sans")
      << "the window tests need fonts-liberation, which ./dev installs";
  EXPECT_EQ(window->size(), QSize(203, 90));

  struct Expected {
    forms::TButton* button;
    QRect bounds;
    ButtonState state;
  } const buttons[] = {
      {Form1->Button1, {16, 8, 81, 25}, {true, "Pick textfile", 0}},
      {Form1->Button2, {104, 8, 83, 25}, {true, "Pick datafile", 0}},
      {Form1->Button4, {104, 40, 83, 25}, {false, "Extract Colors", 0}},
      {Form1->Button3, {16, 40, 81, 25}, {true, "Pick carinfo", 0}},
  };
  for (const Expected& expected : buttons) {
    SCOPED_TRACE(expected.state.caption);
    EXPECT_EQ(StateOf(expected.button), expected.state);
    const QRect bounds = WindowHarness::Native(expected.button)->geometry();
    EXPECT_EQ(bounds, expected.bounds);
    // Every caption fits its button in the font in use.
    EXPECT_LE(QFontMetrics(window->font()).horizontalAdvance(QString::fromStdString(expected.state.caption)),
              bounds.width() - 4);
  }
  auto* label = static_cast<QLabel*>(forms::NativeAccess::Widget(*Form1->Label1));
  EXPECT_EQ(label->geometry(), QRect(0, 72, 203, 17));
  EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
  EXPECT_LE(QFontMetrics(window->font()).horizontalAdvance(label->text()), label->width());
  EXPECT_FALSE(label->text().isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), WindowHarness::Native(Form1->Button1));
}

// A font that measures other than the layout's 13 pixels scales every
// number of it, each worked out by hand: times the height over 13, to the
// nearest.
TEST(LayoutScale, FollowsTheMeasuredTextHeight) {
  const forms::TFormProperties& form = TForm1::Resource().Properties;
  struct Case {
    int measured;
    int width, height, label_top, button_left;
  } const cases[] = {
      {13, 203, 90, 72, 104},
      {12, 187, 83, 66, 96},
      {20, 312, 138, 111, 160},
      {0, 203, 90, 72, 104},  // a font that measures nothing leaves the layout as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.measured);
    const forms::native::Scale scale = forms::native::LayoutScale(form, c.measured);
    EXPECT_EQ(scale(form.ClientWidth), c.width);
    EXPECT_EQ(scale(form.ClientHeight), c.height);
    EXPECT_EQ(scale(72), c.label_top);
    EXPECT_EQ(scale(104), c.button_left);
  }
  // The font follows the screen: 11 pixels at 96 dots per inch, 14 at 120,
  // 17 at 144.
  EXPECT_EQ(forms::native::FontPixelHeight(form, 96), 11);
  EXPECT_EQ(forms::native::FontPixelHeight(form, 120), 14);
  EXPECT_EQ(forms::native::FontPixelHeight(form, 144), 17);
}

TEST_F(Window, LoadsInEveryOrderEnableExtractAtTheThird) {
  std::array<int, 3> order = {0, 1, 2};
  do {
    SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2]);
    ui.Stop();
    ui.Start();
    forms::TButton* const buttons[] = {Form1->Button1, Form1->Button2, Form1->Button3};
    const std::string paths[] = {kText, kData, kInfo};
    const char* const captions[] = {"Pick textfile", "Pick datafile", "Pick carinfo"};
    for (int step = 0; step < 3; ++step) {
      const int input = order[static_cast<std::size_t>(step)];
      ui.Load(buttons[input], paths[input]);
      EXPECT_EQ(StateOf(buttons[input]), (ButtonState{true, captions[input], 1}));
      EXPECT_EQ(Form1->Button4->Enabled(), step == 2);
    }
    EXPECT_TRUE(ui.seen.empty() || ui.seen.back().kind == "dialog");  // no message on the way
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(Window, DialogsOfferTheirTitlesAndDefaultNames) {
  ui.ThenCancel();
  ui.Click(Form1->Button1);
  ui.Load(Form1->Button1, kText);
  ui.Load(Form1->Button2, kData);
  ui.Load(Form1->Button3, kInfo);
  ASSERT_EQ(ui.seen.size(), 4u);
  EXPECT_EQ(ui.seen[0].title, "Pick colortext file");
  EXPECT_EQ(ui.seen[1].title, "Pick colortext file");
  EXPECT_EQ(ui.seen[1].text, ".cclatain");
  EXPECT_EQ(ui.seen[2].title, "Pick colordata file");
  EXPECT_EQ(ui.seen[2].text, ".carcolor");
  EXPECT_EQ(ui.seen[3].title, "Pick carinfo file");
  EXPECT_EQ(ui.seen[3].text, ".carinfo");
  // One filter, that lists every file, with or without a dot in its name.
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(ui.seen[i].filters, std::vector<std::string>{"All Files (*)"});
}

TEST_F(Window, CancelChangesNothing) {
  ui.Load(Form1->Button1, kText);
  ui.ThenCancel();
  ui.Click(Form1->Button1);
  ui.ThenCancel();
  ui.Click(Form1->Button2);
  EXPECT_EQ(StateOf(Form1->Button1), (ButtonState{true, "Pick textfile", 1}));
  EXPECT_EQ(StateOf(Form1->Button2), (ButtonState{true, "Pick datafile", 0}));
  EXPECT_FALSE(Form1->Button4->Enabled());
  EXPECT_TRUE(ui.AllAnswered());
}

struct BadInput {
  std::string path;
  std::string suffix;
};

std::vector<BadInput> BadInputs(const TempDir& dir) {
  WriteFile(dir / "huge", std::string());
  EXPECT_EQ(::truncate((dir / "huge").c_str(), off_t{1} << 31), 0);
  WriteFile(dir / "wrong", std::string("CCOL00x\0", 8));
  std::vector<BadInput> inputs = {
      {dir / "missing", " - File Open Error"},
      {dir / "huge", " - File Seek Error"},
      {dir / "wrong", " - Unknown File Type"},
  };
  if (::access("/sys/devices/system/cpu/online", R_OK) == 0)
    inputs.push_back({"/sys/devices/system/cpu/online", " - File Read Error"});  // reads shorter than it measures
  return inputs;
}

// Every way a load command can fail, before and after its input was loaded:
// the message, then every button as it was before the click, the failing
// one enabled with its own caption.
TEST_F(Window, FailedLoadGivesItsButtonBackAndChangesNothingElse) {
  TempDir dir;
  for (const bool loaded_before : {false, true}) {
    for (const BadInput& input : BadInputs(dir)) {
      SCOPED_TRACE(input.path + (loaded_before ? ", after a load" : ", first load"));
      ui.Stop();
      ui.Start();
      ui.Load(Form1->Button1, kText);
      ui.Load(Form1->Button3, kInfo);
      if (loaded_before) ui.Load(Form1->Button2, kData);
      const AllButtons before = StateOfAll();
      ui.seen.clear();
      ui.ThenPick(input.path);
      ui.ThenDismissMessage();
      ui.Click(Form1->Button2);
      ASSERT_EQ(ui.seen.size(), 2u);
      EXPECT_EQ(ui.seen[1].text, input.path + input.suffix);
      EXPECT_EQ(ui.seen[1].title, "window_test");  // the executable's name
      EXPECT_EQ(StateOfAll(), before);
      // The input stays as it was: with the earlier load, the report is the
      // sample's.
      if (loaded_before) {
        ui.Click(Form1->Button4);
        EXPECT_EQ(ReadFile(kReportPath), SampleReport());
      }
    }
  }
}

TEST_F(Window, FailedLoadThenRetryOfTheSameButtonEnablesExtract) {
  TempDir dir;
  WriteFile(dir / "wrong", ReadFile(kInfo));
  ui.Load(Form1->Button1, kText);
  ui.Load(Form1->Button3, kInfo);
  ui.ThenPick(dir / "wrong");
  ui.ThenDismissMessage();
  ui.Click(Form1->Button2);
  EXPECT_EQ(ui.seen.back().text, dir / "wrong" + " - Unknown File Type");
  EXPECT_EQ(StateOf(Form1->Button2), (ButtonState{true, "Pick datafile", 0}));
  EXPECT_FALSE(Form1->Button4->Enabled());

  ui.Load(Form1->Button2, kData);
  EXPECT_EQ(StateOf(Form1->Button2), (ButtonState{true, "Pick datafile", 1}));
  EXPECT_EQ(StateOf(Form1->Button4), (ButtonState{true, "Extract Colors", 0}));
  ui.Click(Form1->Button4);
  EXPECT_EQ(ReadFile(kReportPath), SampleReport());
}

TEST_F(Window, ExtractWritesTheReportBesideTheProgramEveryTime) {
  WriteFile(kReportPath, std::string(5000, 'x'));  // an earlier, longer report
  LoadAll();
  ui.Click(Form1->Button4);
  EXPECT_EQ(ReadFile(kReportPath), SampleReport());
  WriteFile(kReportPath, std::string("scribbled over"));
  ui.Key(Qt::Key_Space);  // the focus came back to Extract Colors
  EXPECT_EQ(ReadFile(kReportPath), SampleReport());
  EXPECT_EQ(StateOf(Form1->Button4), (ButtonState{true, "Extract Colors", 0}));
  EXPECT_TRUE(ui.seen.size() == 3u);  // three dialogs, no message
}

// Every way the report can fail: the message, what colors.txt holds after it,
// and every button as before the click, Extract Colors enabled with its
// caption.
TEST_F(Window, FailedReportGivesItsButtonBackWithItsMessage) {
  TempDir dir;
  auto inconsistent = testing::BuildSet({"Red"}, {{1, {{0, 0, 0}}, false, "Fine"}, {2, {{0, 0, 0}}, false, "Broken"}});
  testing::PutU16(inconsistent.carinfo, 20, 0xFFF0);
  const auto broken_inputs = testing::WriteSet(dir, inconsistent);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct Case {
    const char* why;
    std::function<void()> before, after;
    std::vector<std::string> inputs;
    std::string message;
    std::optional<std::string> report;  // what colors.txt holds afterwards; none when it is no file
  } const cases[] = {
      {"colors.txt is a folder",
       [] { std::filesystem::create_directory(kReportPath); },
       [] { std::filesystem::remove(kReportPath); },
       {kText, kData, kInfo},
       kReportPath + " - File Create Error",
       std::nullopt},
      {"a full disk",
       [] { std::filesystem::create_symlink("/dev/full", kReportPath); },
       [] { std::filesystem::remove(kReportPath); },
       {kText, kData, kInfo},
       kReportPath + " - File Write Error",
       std::nullopt},
      // Within the sample report's third line: every line before the failed
      // one, and the part of it that fitted.
      {"the file-size limit",
       [&] {
         const rlimit low{100, old_limit.rlim_max};
         ::setrlimit(RLIMIT_FSIZE, &low);
       },
       [&] { ::setrlimit(RLIMIT_FSIZE, &old_limit); },
       {kText, kData, kInfo},
       kReportPath + " - File Write Error",
       SampleReport().substr(0, 100)},
      {"an inconsistent set", [] {}, [] {}, broken_inputs,
       "The carinfo file is inconsistent at car 2 of 2: the car's colour block lies outside the file. colors.txt "
       "holds the car before it.",
       "0000 0001    Fine\r\n               00 (R:000 G:000 B:000) Red\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ui.Stop();
    ui.Start();
    LoadAll(c.inputs);
    const AllButtons before = StateOfAll();
    c.before();
    ui.ThenDismissMessage();
    ui.Click(Form1->Button4);
    EXPECT_EQ(ui.seen.back().kind, "message");
    EXPECT_EQ(ui.seen.back().text, c.message);
    EXPECT_EQ(std::filesystem::is_regular_file(kReportPath), c.report.has_value());
    if (c.report) {
      EXPECT_EQ(ReadFile(kReportPath), *c.report);
    }
    c.after();
    EXPECT_EQ(StateOfAll(), before);
    std::filesystem::remove(kReportPath);
  }
}

// The program folder's colors.txt picked as an input is never written over.
TEST_F(Window, ExtractNeverWritesOverALoadedInput) {
  WriteFile(kReportPath, ReadFile(kText));
  LoadAll({kReportPath, kData, kInfo});
  const AllButtons before = StateOfAll();
  ui.ThenDismissMessage();
  ui.Click(Form1->Button4);
  EXPECT_EQ(ui.seen.back().kind, "message");
  EXPECT_EQ(ui.seen.back().text, kReportPath + " is the colortext input file; nothing was written");
  EXPECT_EQ(ReadFile(kReportPath), ReadFile(kText));
  EXPECT_EQ(StateOfAll(), before);
  // Once the colour names come from elsewhere, the report is written.
  ui.Load(Form1->Button1, kText);
  ui.Click(Form1->Button4);
  EXPECT_EQ(ReadFile(kReportPath), SampleReport());
}

TEST_F(Window, FailedReportThenTheCauseRemovedThenItWorks) {
  LoadAll();
  std::filesystem::create_directory(kReportPath);  // the report cannot be created
  ui.ThenDismissMessage();
  ui.Click(Form1->Button4);
  EXPECT_EQ(ui.seen.back().text, kReportPath + " - File Create Error");
  EXPECT_EQ(StateOf(Form1->Button4), (ButtonState{true, "Extract Colors", 0}));

  std::filesystem::remove(kReportPath);
  ui.Key(Qt::Key_Space);  // Extract Colors has the focus again
  EXPECT_EQ(ReadFile(kReportPath), SampleReport());
  EXPECT_EQ(StateOf(Form1->Button4), (ButtonState{true, "Extract Colors", 0}));
  EXPECT_EQ(ui.seen.size(), 4u);  // no second message
}

TEST_F(Window, HostileSetsGiveTheirMessageAndOnlyCompleteLines) {
  TempDir dir;
  for (const testing::BrokenCase& c : testing::BrokenCases()) {
    SCOPED_TRACE(c.why);
    LoadAll(testing::WriteSet(dir, c.set));
    ui.ThenDismissMessage();
    ui.Click(Form1->Button4);
    EXPECT_TRUE(ui.seen.back().text.starts_with(c.message + " colors.txt ")) << ui.seen.back().text;
    const std::string report = ReadFile(kReportPath);
    EXPECT_EQ(testing::CountLines(report), c.lines_before);
    EXPECT_TRUE(report.empty() || report.ends_with("\r\n"));
    EXPECT_EQ(StateOf(Form1->Button4), (ButtonState{true, "Extract Colors", 0}));
  }
}

TEST_F(Window, KeyboardFollowsTheTabOrder) {
  QPushButton* const b1 = WindowHarness::Native(Form1->Button1);
  QPushButton* const b2 = WindowHarness::Native(Form1->Button2);
  QPushButton* const b3 = WindowHarness::Native(Form1->Button3);
  QPushButton* const b4 = WindowHarness::Native(Form1->Button4);
  struct Step {
    int key;
    Qt::KeyboardModifiers modifiers;
    QPushButton* focus;
  };
  const auto walk = [&](const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(i);
      ui.Key(steps[i].key, steps[i].modifiers);
      EXPECT_EQ(QApplication::focusWidget(), steps[i].focus);
    }
  };
  ASSERT_EQ(QApplication::focusWidget(), b1);
  // Extract Colors is skipped while it is disabled.
  walk({{Qt::Key_Tab, {}, b2},
        {Qt::Key_Tab, {}, b3},
        {Qt::Key_Tab, {}, b1},
        {Qt::Key_Backtab, Qt::ShiftModifier, b3},
        {Qt::Key_Right, {}, b1},
        {Qt::Key_Down, {}, b2},
        {Qt::Key_Left, {}, b1},
        {Qt::Key_Up, {}, b3}});

  LoadAll();
  ui.Key(Qt::Key_Tab);  // wakes the window up after the dialogs
  walk({{Qt::Key_Tab, {}, b2},
        {Qt::Key_Tab, {}, b4},
        {Qt::Key_Tab, {}, b3},
        {Qt::Key_Tab, {}, b1},
        {Qt::Key_Backtab, Qt::ShiftModifier, b3},
        {Qt::Key_Up, {}, b4},
        {Qt::Key_Left, {}, b2},
        {Qt::Key_Down, {}, b4},
        {Qt::Key_Right, {}, b3}});
}

TEST_F(Window, EnterAndSpaceRunTheFocusedCommandEscapeAndAltDoNot) {
  ui.Key(Qt::Key_Escape);
  ui.Key(Qt::Key_P, Qt::AltModifier);
  ui.Key(Qt::Key_E, Qt::AltModifier);
  EXPECT_TRUE(ui.seen.empty());

  ui.ThenPick(kText);
  ui.Key(Qt::Key_Return);
  ASSERT_EQ(ui.seen.size(), 1u);
  EXPECT_EQ(ui.seen[0].title, "Pick colortext file");

  ui.Key(Qt::Key_Tab);
  ui.ThenPick(kData);
  ui.Key(Qt::Key_Space);
  ASSERT_EQ(ui.seen.size(), 2u);
  EXPECT_EQ(ui.seen[1].title, "Pick colordata file");

  ui.Key(Qt::Key_Tab);  // to Pick carinfo, past the disabled Extract Colors
  ui.ThenPick(kInfo);
  ui.Key(Qt::Key_Enter);
  ASSERT_EQ(ui.seen.size(), 3u);
  EXPECT_EQ(ui.seen[2].title, "Pick carinfo file");
  EXPECT_TRUE(Form1->Button4->Enabled());
  EXPECT_EQ(ui.window()->focusWidget(), WindowHarness::Native(Form1->Button3));
}

TEST_F(Window, CompletionPopupConfirmedWithEnterLeavesTheWindowWorking) {
  TempDir dir;
  WriteFile(dir / "colours.cclatain", ReadFile(kText));
  // Typing a prefix opens the name completion; Enter confirms through it.
  for (int round = 0; round < 2; ++round) {
    ui.Then([&](QWidget* modal) {
      auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->selectAll();
      QTest::keyClicks(name, QString::fromStdString(dir / "colours.cc"));
      ASSERT_TRUE(QTest::qWaitFor(
          [name] { return name->completer() != nullptr && name->completer()->popup()->isVisible(); }, 10'000))
          << "the name completion never opened";
      QTest::keyClicks(name, "latain");
      QTest::keyClick(name, Qt::Key_Return);
    });
    ui.Click(Form1->Button1);
    EXPECT_EQ(StateOf(Form1->Button1), (ButtonState{true, "Pick textfile", 1}));
  }
  // The window still takes clicks and keys.
  ui.Load(Form1->Button2, kData);
  ui.ThenPick(kInfo);
  ui.Key(Qt::Key_Tab);  // from Pick datafile past the disabled Extract Colors
  ui.Key(Qt::Key_Space);
  EXPECT_TRUE(Form1->Button4->Enabled());
  EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(Window, ColortextLoadRunsAQueuedClickOnTheOldImages) {
  TempDir dir;
  WriteFile(dir / "other.cclatain", std::string("\x04\0\x08\0Zzz\0Yyy\0", 12));
  LoadAll();
  ui.Then([&](QWidget* modal) {
    auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->selectAll();
    QTest::keyClicks(name, QString::fromStdString(dir / "other.cclatain"));
    // A click on Extract Colors waits in the queue until the command, busy
    // once its dialog has closed, lets pending messages run.
    static std::function<void()> click_when_busy;
    click_when_busy = [] {
      if (WindowHarness::Native(Form1->Button1)->isEnabled()) {
        QTimer::singleShot(1, click_when_busy);
        return;
      }
      QTest::mouseClick(WindowHarness::Native(Form1->Button4), Qt::LeftButton);
    };
    QTimer::singleShot(0, click_when_busy);
    QTest::keyClick(name, Qt::Key_Return);
  });
  ui.Click(Form1->Button1);
  // The nested report ran before the new colour names were loaded.
  EXPECT_EQ(ReadFile(kReportPath), SampleReport());
  EXPECT_EQ(StateOf(Form1->Button1), (ButtonState{true, "Pick textfile", 1}));
  ui.Click(Form1->Button4);
  EXPECT_NE(ReadFile(kReportPath).find(") Yyy\r\n"), std::string::npos);
}

// The window closed while a command lets pending events run: the run stops,
// though the program asked for nothing.
TEST_F(Window, TheWindowClosedAmongPendingEventsStopsTheRun) {
  bool terminated = false;
  QTimer::singleShot(0, [&] {
    QMetaObject::invokeMethod(ui.window(), &QWidget::close, Qt::QueuedConnection);
    forms::Application->ProcessMessages();
    terminated = forms::Application->Terminated();
  });
  QTimer::singleShot(10'000, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QApplication::exec(), 0) << "closing the window did not end the event loop";
  EXPECT_TRUE(terminated);
  EXPECT_FALSE(forms::Application->StopRequested());
}

TEST_F(Window, AllocationFailureEndsTheProgram) {
  TempDir dir;
  WriteFile(dir / "big", std::string());
  ASSERT_EQ(::truncate((dir / "big").c_str(), off_t{3} << 29), 0);  // 1.5 GiB, sparse
#if !defined(__SANITIZE_ADDRESS__)
  // Room for what the process has, not for the image.
  rlimit saved{};
  ::getrlimit(RLIMIT_AS, &saved);
  const std::string status = ReadFile("/proc/self/statm");
  const rlimit limit{(std::stoull(status) * static_cast<rlim_t>(::getpagesize())) + (rlim_t{512} << 20),
                     saved.rlim_max};
  ::setrlimit(RLIMIT_AS, &limit);
#endif
  ui.ThenPick(dir / "big");
  ui.ThenDismissMessage();
  ui.Click(Form1->Button1);
#if !defined(__SANITIZE_ADDRESS__)
  ::setrlimit(RLIMIT_AS, &saved);
#endif
  ASSERT_EQ(ui.seen.size(), 2u);
  EXPECT_EQ(ui.seen[1].text, "Memory allocation Error");
  EXPECT_TRUE(forms::Application->Terminated());
  EXPECT_TRUE(forms::Application->StopRequested());
}

}  // namespace
}  // namespace carcolor

// The window's images as its working state holds them: each file's bytes,
// or none.
struct TForm1WorkingState {
  using Images = std::array<std::optional<std::string>, 3>;
  static Images Of(const TForm1& form) {
    const auto bytes = [](const std::optional<carcolor::Image>& image) -> std::optional<std::string> {
      if (!image) return std::nullopt;
      const carcolor::ImageView view = image->view();
      return std::string(*view.reader().Chars(0, view.file_size()));
    };
    return {bytes(form.TextData), bytes(form.ColorData), bytes(form.CarInfoData)};
  }
};

namespace carcolor {
namespace {

// Each load replaces its own image; the window's end frees whatever it holds
// (the sanitizer build sees that each is freed once and none is lost).
TEST_F(Window, EachLoadReplacesItsImageAndTheEndFreesThemAll) {
  using Images = TForm1WorkingState::Images;
  const auto freed_at_the_end = [&] {
    Images after_destroy{"not destroyed", "", ""};
    const forms::TNotifyEvent destroy = Form1->OnDestroy;
    Form1->OnDestroy = [&](forms::TObject* sender) {
      destroy(sender);
      after_destroy = TForm1WorkingState::Of(*Form1);
    };
    ui.Stop();
    ui.Start();
    return after_destroy;
  };
  EXPECT_EQ(TForm1WorkingState::Of(*Form1), Images{});
  EXPECT_EQ(freed_at_the_end(), Images{});  // closing before any load frees nothing

  TempDir dir;
  const std::string other("\x02\0Zzz", 6);
  WriteFile(dir / "other.cclatain", other);
  ui.Load(Form1->Button1, kText);
  EXPECT_EQ(TForm1WorkingState::Of(*Form1), (Images{ReadFile(kText), std::nullopt, std::nullopt}));
  ui.Load(Form1->Button1, dir / "other.cclatain");
  ui.Load(Form1->Button2, kData);
  ui.Load(Form1->Button3, kInfo);
  EXPECT_EQ(TForm1WorkingState::Of(*Form1), (Images{other, ReadFile(kData), ReadFile(kInfo)}));
  EXPECT_EQ(freed_at_the_end(), Images{});
}

// ---- Files dropped on the window ----------------------------------------------

// Drops `paths` on the window as a file manager's drag ends over it: the
// drag entering, then the drop; the window's command runs once it is over.
void Drop(QWidget* window, const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
  data.setUrls(urls);
  const QPoint at = window->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  ASSERT_TRUE(enter.isAccepted()) << "the window refused the drag";
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  ASSERT_TRUE(drop.isAccepted()) << "the window refused the drop";
  QCoreApplication::processEvents();
}

// The sample set copied into a folder of its own.
std::string SampleFolder(const TempDir& dir) {
  const std::string folder = dir / "sample set";
  std::filesystem::create_directory(folder);
  for (const std::string& input : {kText, kData, kInfo})
    std::filesystem::copy_file(input, folder + "/" + std::filesystem::path(input).filename().string());
  return folder;
}

// The three files in each order, or their folder: each goes to its button,
// loaded as a pick of it loads it, and the report is the sample's.
TEST_F(Window, DroppedSetLoadsEachFileWhereItsButtonWould) {
  TempDir dir;
  std::vector<std::vector<std::string>> drops;
  std::vector<std::string> files = {kData, kInfo, kText};
  std::sort(files.begin(), files.end());
  do drops.push_back(files);
  while (std::next_permutation(files.begin(), files.end()));
  drops.push_back({SampleFolder(dir)});
  for (const auto& paths : drops) {
    SCOPED_TRACE(::testing::PrintToString(paths));
    ui.Stop();
    ui.Start();
    std::filesystem::remove(kReportPath);
    Drop(ui.window(), paths);
    EXPECT_TRUE(ui.seen.empty()) << "a message: " << (ui.seen.empty() ? "" : ui.seen.front().text);
    EXPECT_EQ(StateOfAll(), (testing::AllButtons{{true, "Pick textfile", 1},
                                                 {true, "Pick datafile", 1},
                                                 {true, "Pick carinfo", 1},
                                                 {true, "Extract Colors", 0}}));
    ui.Click(Form1->Button4);
    EXPECT_EQ(ReadFile(kReportPath), SampleReport());
  }
}

// Some of the files: those dropped are loaded, the rest wait for their
// buttons or the next drop.
TEST_F(Window, DroppedFilesLoadOnlyThemselves) {
  Drop(ui.window(), {kInfo, kText});
  EXPECT_EQ(StateOfAll(), (testing::AllButtons{{true, "Pick textfile", 1},
                                               {true, "Pick datafile", 0},
                                               {true, "Pick carinfo", 1},
                                               {false, "Extract Colors", 0}}));
  Drop(ui.window(), {kData});
  EXPECT_TRUE(Form1->Button4->Enabled());
  ui.Click(Form1->Button4);
  EXPECT_EQ(ReadFile(kReportPath), SampleReport());
  EXPECT_TRUE(ui.seen.empty());
}

// What is not a set, or not only one, says why in one message and changes
// nothing; a file gone before it is read fails as its pick would.
TEST_F(Window, DropOfAnythingElseSaysWhyAndChangesNothing) {
  TempDir dir;
  const std::string folder = SampleFolder(dir);
  std::filesystem::copy_file(kInfo, dir / "second.carinfo");
  std::filesystem::create_directory(dir / "empty");
  const struct {
    std::vector<std::string> paths;
    std::string message;
  } cases[] = {
      {{kInfo, dir / "second.carinfo"}, "Not one set: 2 carinfo files. Found: carinfo sample.carinfo, second.carinfo."},
      {{folder, kText}, folder + " is a folder: drop a set's folder alone, or its files"},
      {{dir / "empty"},
       dir / "empty" +
           " - not a set: no colortext file (a file without a signature), no colordata file (none begins with "
           "CCOL00), no carinfo file (none begins with CAR). Found: nothing."},
      {{dir / "gone"}, dir / "gone" + " - File Open Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ui.Stop();
    ui.Start();
    ui.Load(Form1->Button2, kData);
    const testing::AllButtons before = StateOfAll();
    ui.seen.clear();
    ui.ThenDismissMessage();
    Drop(ui.window(), c.paths);
    ASSERT_EQ(ui.seen.size(), 1u);
    EXPECT_EQ(ui.seen[0].text, c.message);
    EXPECT_EQ(StateOfAll(), before);
    EXPECT_TRUE(ui.AllAnswered());
  }
}

// A file of no kind the set has goes where the colortext file goes, as
// what has no signature does; the report then says what is wrong with it.
TEST_F(Window, DroppedFileWithoutASignatureIsTheColortext) {
  TempDir dir;
  WriteFile(dir / "notes.txt", std::string("\x02\0Zzz", 6));
  Drop(ui.window(), {kData, dir / "notes.txt", kInfo});
  EXPECT_TRUE(ui.seen.empty());
  EXPECT_EQ(StateOf(Form1->Button1), (ButtonState{true, "Pick textfile", 1}));
  EXPECT_EQ(TForm1WorkingState::Of(*Form1)[0], std::string("\x02\0Zzz", 6));
}

// A drop while a command runs is refused, as a click on its disabled button
// is: here, while the colortext load lets pending messages run.
TEST_F(Window, DropWhileACommandRunsIsRefused) {
  ui.Then([&](QWidget* modal) {
    auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->selectAll();
    QTest::keyClicks(name, QString::fromStdString(kText));
    static std::function<void()> drop_when_busy;
    drop_when_busy = [] {
      if (WindowHarness::Native(Form1->Button1)->isEnabled()) {
        QTimer::singleShot(1, drop_when_busy);
        return;
      }
      Drop(forms::NativeAccess::Window(*Form1), {kData, kInfo});
    };
    QTimer::singleShot(0, drop_when_busy);
    QTest::keyClick(name, Qt::Key_Return);
  });
  ui.Click(Form1->Button1);
  QCoreApplication::processEvents();
  EXPECT_EQ(StateOfAll(), (testing::AllButtons{{true, "Pick textfile", 1},
                                               {true, "Pick datafile", 0},
                                               {true, "Pick carinfo", 0},
                                               {false, "Extract Colors", 0}}));
  EXPECT_TRUE(ui.AllAnswered());
}

}  // namespace
}  // namespace carcolor

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
