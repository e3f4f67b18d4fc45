// A fresh main window per test, driven with real key and mouse events, and
// the modal dialogs it opens answered as a person would.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "forms/native_access.h"

namespace carcolor::testing {

// What a test saw of one modal window.
struct ModalSeen {
  std::string kind;  // "dialog" or "message"
  std::string title;
  std::string text;                  // the message, or the file name the dialog offered
  std::vector<std::string> filters;  // what the dialog's file type choice offers
};

class WindowHarness {
 public:
  using ModalAction = std::function<void(QWidget* modal)>;

  WindowHarness() { Start(); }
  ~WindowHarness() { Stop(); }

  void Start() {
    application_ = std::make_unique<forms::TApplication>();
    forms::Application->Initialize();
    forms::Application->CreateForm(Form1);
    forms::Application->ShowMainForm();
    window_ = forms::NativeAccess::Window(*Form1);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_));
    // Watches for modal windows from the start: one that no test asked to
    // answer would otherwise wait for a person forever.
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Poll(); });
    timer_->start(5);
  }

  // The exit processing: destroys the window, which frees its images.
  void Stop() {
    timer_.reset();
    application_.reset();
  }

  QWidget* window() const { return window_; }
  static QPushButton* Native(forms::TButton* button) {
    return static_cast<QPushButton*>(forms::NativeAccess::Widget(*button));
  }

  // Queues answers for the modal windows that the next commands open, in order.
  void Then(ModalAction action) { actions_.push_back(std::move(action)); }

  // Pastes `path` into the open dialog's name field and presses Enter. Typed
  // a key at a time, each leading part that names a folder is selected in
  // the dialog's list, and one can stay selected beside the file, which
  // leaves Open disabled and the dialog waiting.
  void ThenPick(const std::string& path) {
    Then([this, path](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr) << "expected an open dialog";
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      std::vector<std::string> filters;
      for (const QString& filter : dialog->nameFilters()) filters.push_back(filter.toStdString());
      seen.push_back({"dialog", dialog->windowTitle().toStdString(), name->text().toStdString(), filters});
      QGuiApplication::clipboard()->setText(QString::fromStdString(path));
      name->selectAll();
      QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
      EXPECT_EQ(name->text().toStdString(), path) << "the paste did not reach the name field";
      QTest::keyClick(name, Qt::Key_Return);
    });
  }

  void ThenCancel() {
    Then([this](QWidget* modal) {
      seen.push_back({"dialog", modal->windowTitle().toStdString(), "", {}});
      QTest::keyClick(modal, Qt::Key_Escape);
    });
  }

  // Reads the message box and clicks its OK button.
  void ThenDismissMessage() {
    Then([this](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr) << "expected a message box";
      seen.push_back({"message", box->windowTitle().toStdString(), box->text().toStdString(), {}});
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
  }

  void Click(forms::TButton* button) { QTest::mouseClick(Native(button), Qt::LeftButton); }

  // Picks `path` with `button`'s command and answers any message.
  void Load(forms::TButton* button, const std::string& path) {
    ThenPick(path);
    Click(button);
  }

  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A window manager gives the focus back to the window once its dialogs close.
    if (QApplication::activeWindow() == nullptr) {
      QApplication::setActiveWindow(window_);
      (void)QTest::qWaitForWindowActive(window_);
    }
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window_;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }

  bool AllAnswered() const { return actions_.empty(); }

  std::vector<ModalSeen> seen;

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    if (answered_.contains(modal)) {
      // An answer that did not close its window would leave it waiting for
      // a person just the same.
      if (modal == last_answered_ && since_answer_.hasExpired(10'000)) {
        ADD_FAILURE() << "a modal window stayed open 10 s after its answer: \"" << modal->windowTitle().toStdString()
                      << "\"" << DialogState(modal);
        last_answered_ = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      }
      return;
    }
    answered_.push_back(modal);
    last_answered_ = modal;
    since_answer_.start();
    if (actions_.empty()) {
      // Said and closed, so that the test fails where it is instead of hanging.
      const auto* box = qobject_cast<QMessageBox*>(modal);
      ADD_FAILURE() << "a modal window no test step answers: \"" << modal->windowTitle().toStdString() << "\""
                    << (box != nullptr ? ", saying \"" + box->text().toStdString() + "\"" : std::string());
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    // As a window manager would; the offscreen platform leaves the owner active.
    QApplication::setActiveWindow(modal);
    if (!QTest::qWaitForWindowActive(modal)) ADD_FAILURE() << "the modal window never became active";
    ModalAction action = std::move(actions_.front());
    actions_.pop_front();
    action(modal);
  }

  // What a file dialog shows: the name typed, where it looks, whether it
  // would open.
  static std::string DialogState(QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) return {};
    const auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    const auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    const QPushButton* open = buttons != nullptr ? buttons->button(QDialogButtonBox::Open) : nullptr;
    return ", its name field \"" + (name != nullptr ? name->text().toStdString() : "") + "\", in \"" +
           dialog->directory().absolutePath().toStdString() + "\", its Open button " +
           (open == nullptr     ? "missing"
            : open->isEnabled() ? "enabled"
                                : "disabled");
  }

  std::unique_ptr<forms::TApplication> application_;
  QWidget* window_ = nullptr;
  std::unique_ptr<QTimer> timer_;
  std::deque<ModalAction> actions_;
  QList<QPointer<QWidget>> answered_;
  QPointer<QWidget> last_answered_;
  QElapsedTimer since_answer_;
};

}  // namespace carcolor::testing
