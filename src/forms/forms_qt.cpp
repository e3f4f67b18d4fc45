// The form framework drawn with Qt Widgets.
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "forms/native.h"
#include "forms/native_access.h"

namespace forms {

namespace {

QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string FromQt(const QString& text) {
  return text.toUtf8().toStdString();
}

// Faces with the metrics of the classic Windows dialog font, for systems that
// lack it; after them the toolkit's own sans-serif choice applies.
QStringList FontFamilies(std::string_view name) {
  QStringList families{ToQt(name)};
  if (name == "MS Sans Serif")
    families << "Microsoft Sans Serif"
             << "Liberation Sans"
             << "Arimo"
             << "Arial";
  return families;
}

// A push button whose arrow keys move along the form's tab order and whose
// command runs on Enter as well as on Space.
class PushButton final : public QPushButton {
 public:
  PushButton(const QString& text, QWidget* parent, TForm& form) : QPushButton(text, parent), form_(form) {}

 protected:
  // Arrow and Enter keys return without the base class, whose own arrow handling would otherwise
  // move the focus too. Space is left to the base class. Holding Enter clicks once, as its repeats
  // are swallowed.
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Right: native::PressArrow(form_, native::Arrow::Right); return;
      case Qt::Key_Down: native::PressArrow(form_, native::Arrow::Down); return;
      case Qt::Key_Left: native::PressArrow(form_, native::Arrow::Left); return;
      case Qt::Key_Up: native::PressArrow(form_, native::Arrow::Up); return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (!event->isAutoRepeat()) click();
        return;
      default: QPushButton::keyPressEvent(event);
    }
  }

 private:
  TForm& form_;
};

// Notes the quit requests the application is sent, such as the session's
// end, and the last window closed, whose request comes a turn later.
class QuitWatch final : public QObject {
 public:
  QuitWatch() {
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] {
      if (QGuiApplication::quitOnLastWindowClosed()) requested = true;
    });
  }
  bool requested = false;

 protected:
  // A filter on the application object sees the events of other objects as well, so the receiver
  // is tested too. Returning false lets the event go on to it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) requested = true;
    return false;
  }
};

std::unique_ptr<QApplication> made_application;  // when the framework made it
std::unique_ptr<QuitWatch> quit_watch;
// QApplication keeps references to argc and argv, so these must outlive it and cannot be locals of
// StartToolkit.
std::string application_name;
int application_argc = 1;
std::array<char*, 2> application_argv{};

QWidget* MainWindowWidget() {
  return Application != nullptr && Application->MainForm() != nullptr ? NativeAccess::Window(*Application->MainForm())
                                                                      : nullptr;
}

QRect ToQt(const TBounds& bounds) {
  return QRect(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
}

// A window uncovered by a closed dialog is drawn again before the caller's
// next, possibly long, work.
void RepaintMainWindow() {
  // repaint draws now; update would wait for the event loop, which the caller may not reach for a
  // while.
  if (QWidget* window = MainWindowWidget(); window != nullptr && window->isVisible()) window->repaint();
}

// The form's window. Files dropped on it go to the form once the drop is
// over, so that the drag's source is not kept waiting on what they start.
class FormWidget final : public QWidget {
 public:
  explicit FormWidget(TForm& form) : form_(form) {}

 protected:
  // A drag without URLs is left unaccepted, so the widget gets no drop from it.
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    if (!event->mimeData()->hasUrls()) return;
    // Copied out now, as the event and its mime data are gone when the timer fires.
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())  // what is not a local file keeps its address
      paths.push_back(FromQt(url.isLocalFile() ? url.toLocalFile() : url.toString()));
    event->acceptProposedAction();
    // With the widget as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this, paths = std::move(paths)] { native::DropFiles(form_, paths); });
  }

 private:
  TForm& form_;
};

// handle points at the widget member, so the object must stay where it was made. Destroying it
// destroys the widget, and with it the labels and buttons parented to it.
struct QtWindow final : NativeWindow {
  explicit QtWindow(TForm& owner) : form(owner), widget(owner) { handle = &widget; }

  TForm& form;
  FormWidget widget;
  native::Scale scale;
};

QtWindow& Of(NativeWindow& window) {
  return static_cast<QtWindow&>(window);
}
const QtWindow& Of(const NativeWindow& window) {
  return static_cast<const QtWindow&>(window);
}

// A control is its widget, which its window owns.
NativePtr<NativeControl> ControlOf(QWidget* widget) {
  auto control = native::Make<NativeControl>();
  // Not an owning pointer: freeing the control leaves the widget to its parent.
  control->handle = widget;
  return control;
}

}  // namespace

namespace native {

// ---- The application ------------------------------------------------------------

void StartToolkit(const std::string& title, TIconData main_icon) {
  // An application object that already exists is used, and left alone at the end, since
  // made_application stays empty.
  if (QCoreApplication::instance() == nullptr) {
    application_name = title.empty() ? "application" : title;
    application_argv = {application_name.data(), nullptr};
    made_application = std::make_unique<QApplication>(application_argc, application_argv.data());
  }
  quit_watch = std::make_unique<QuitWatch>();
  QCoreApplication::instance()->installEventFilter(quit_watch.get());
  if (!main_icon.empty()) QApplication::setWindowIcon(QIcon(QPixmap(main_icon.data())));
}

void StopToolkit() {
  quit_watch.reset();  // which takes its filter out
  // Does nothing if the application was not made here. Widgets must be gone by now, which is why
  // TApplication destroys its forms first.
  made_application.reset();
}

void RunLoop() {
  QApplication::exec();
}

bool ProcessMessages() {
  if (quit_watch == nullptr) return true;
  // Cleared first, so the answer covers requests met during this call and not earlier ones.
  quit_watch->requested = false;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return !quit_watch->requested;
}

void Quit() {
  QCoreApplication::exit(0);
}

// ---- Windows --------------------------------------------------------------------

NativePtr<NativeWindow> NewWindow(TForm& form, const TFormProperties& properties) {
  auto window = Make<QtWindow>(form);
  QWidget& widget = window->widget;
  widget.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  widget.setWindowTitle(ToQt(properties.Caption));
  if (!properties.Icon.empty()) widget.setWindowIcon(QIcon(QPixmap(properties.Icon.data())));

  const int dpi = widget.screen() != nullptr ? qRound(widget.screen()->logicalDotsPerInchY()) : 96;
  QFont font;
  font.setFamilies(FontFamilies(properties.FontName));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(FontPixelHeight(properties, dpi));
  // Child widgets inherit this font, so labels and buttons have the text height that the scale is
  // measured from.
  widget.setFont(font);
  const QFontMetricsF metrics(font);
  // The order is font, metrics, scale, size, each needing the one before. With a TextHeight of 13,
  // an ascent of 14.2 and a descent of 3.1 give 15 + 4 = 19, so a ClientWidth of 300 becomes (5700
  // + 6) / 13 = 438. NewLabel and NewButton place controls by the same scale.
  window->scale = LayoutScale(properties, static_cast<int>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent())));
  widget.setFixedSize(window->scale(properties.ClientWidth), window->scale(properties.ClientHeight));
  // Keeps Tab and clicks from focusing the window itself; FocusWindow still can, as setFocus
  // ignores the policy.
  widget.setFocusPolicy(Qt::NoFocus);
  return window;
}

void Show(NativeWindow& window, bool centre) {
  QWidget& widget = Of(window).widget;
  // Centred in the screen area free of panels: a 400 x 200 window on 1920 x 1040 goes to 760, 420.
  // Later showings do not move it.
  if (centre && widget.screen() != nullptr) {
    QRect frame(QPoint(0, 0), widget.size());
    frame.moveCenter(widget.screen()->availableGeometry().center());
    widget.move(frame.topLeft());
  }
  widget.show();
  widget.raise();
  widget.activateWindow();
}

void AcceptDroppedFiles(NativeWindow& window) {
  Of(window).widget.setAcceptDrops(true);
}

void FocusWindow(NativeWindow& window) {
  Of(window).widget.setFocus(Qt::OtherFocusReason);
}

bool WindowHasFocus(const NativeWindow& window) {
  // focusWidget gives the child last focused even while the window is inactive, so the answer does
  // not change when the user switches programs. Null, or the window itself, means that no control
  // holds the focus.
  const QWidget* focus = Of(window).widget.focusWidget();
  return focus == nullptr || focus == &Of(window).widget;
}

// ---- Controls -------------------------------------------------------------------

NativePtr<NativeControl> NewLabel(NativeWindow& window, const TLabelProperties& properties) {
  auto* label = new QLabel(ToQt(properties.Caption), &Of(window).widget);  // owned by the window
  // Left to itself, Qt guesses the format and could read a caption with tags as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  label->setAutoFillBackground(true);
  label->setAlignment(Aligned(properties.Alignment, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight) | Qt::AlignTop);
  QRect bounds = ToQt(Of(window).scale(properties.Bounds));
  // Left and Top stay scaled while the size follows the text, so its format and wrapping must be
  // set before this.
  if (properties.AutoSize) bounds.setSize(label->sizeHint());
  label->setGeometry(bounds);
  return ControlOf(label);
}

NativePtr<NativeControl> NewButton(NativeWindow& window, const TButtonProperties& properties, TButton& component) {
  // Owned by the window.
  auto* button = new PushButton(ToQt(properties.Caption), &Of(window).widget, Of(window).form);
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setGeometry(ToQt(Of(window).scale(properties.Bounds)));
  button->setEnabled(properties.Enabled);
  // The component keeps its address because the form holds it by unique_ptr. OnClick is read at
  // the click, so ReadResource can assign it after the button is made.
  QObject::connect(button, &QPushButton::clicked, button, [&component] { Dispatch(component.OnClick, &component); });
  return ControlOf(button);
}

void SetTabOrder(NativeWindow&, std::span<NativeControl* const> in_order) {
  // Links neighbours: a, b, c makes a to b, then b to c. With fewer than two buttons there is
  // nothing to link.
  for (std::size_t i = 1; i < in_order.size(); ++i) QWidget::setTabOrder(in_order[i - 1]->handle, in_order[i]->handle);
}

bool IsEnabled(const NativeControl& control) {
  return control.handle->isEnabled();
}

void SetEnabled(NativeControl& control, bool enabled) {
  control.handle->setEnabled(enabled);
  // Drawn at once, since the caller may start long work before events are handled again.
  control.handle->repaint();
}

std::string Text(const NativeControl& control) {
  // The cast holds for buttons, whose Caption calls this; a label's widget is no QPushButton.
  return FromQt(static_cast<const QPushButton*>(control.handle)->text());
}

void SetText(NativeControl& control, const std::string& text) {
  static_cast<QPushButton*>(control.handle)->setText(ToQt(text));
  control.handle->repaint();
}

bool HasFocus(const NativeControl& control) {
  // Asks the window rather than the widget's hasFocus, which is false while another window is
  // active; TButton::SetEnabled would then miss a focus it has to park.
  return control.handle->window()->focusWidget() == control.handle;
}

void Focus(NativeControl& control) {
  control.handle->setFocus(Qt::OtherFocusReason);
}

// ---- The open dialog and the message box ----------------------------------------

namespace {

// "*.*" means every file, with or without a dot in its name.
QStringList NameFilters(const std::string& filter) {
  QStringList filters;
  // Images|*.bmp;*.png|All|*.* becomes "Images (*.bmp *.png)" and "All (*)".
  for (const FileFilter& each : ParseFilter(filter)) {
    QStringList patterns;
    for (const std::string& pattern : each.patterns)
      patterns << (ToQt(pattern).trimmed() == "*.*" ? "*" : ToQt(pattern));
    filters << ToQt(each.name) + " (" + patterns.join(' ') + ")";
  }
  if (filters.isEmpty()) filters << "(*)";
  return filters;
}

}  // namespace

bool ShowOpenDialog(NativeWindow* owner, const TOpenDialog& request, std::string& file_name, std::string& folder) {
  // A fresh dialog for every showing: a kept one, confirmed while its name
  // completion was open, has been seen to leave its owner deaf to input.
  QFileDialog dialog(owner != nullptr ? &Of(*owner).widget : nullptr, ToQt(request.Title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDot);
  dialog.setNameFilters(NameFilters(request.Filter));
  if (!folder.empty()) dialog.setDirectory(ToQt(folder));
  dialog.selectFile(ToQt(file_name));
  const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  // A cancelled dialog leaves both strings as they were, so the next showing starts from the same
  // place.
  if (confirmed) {
    file_name = FromQt(dialog.selectedFiles().constFirst());
    folder = FromQt(dialog.directory().absolutePath());
  }
  RepaintMainWindow();
  return confirmed;
}

void ShowMessageBox(NativeWindow* owner, const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, ToQt(title), ToQt(text), QMessageBox::Ok,
                  owner != nullptr ? &Of(*owner).widget : nullptr);
  // Exception messages come through here, and a piece of one that looks like a tag must show as
  // text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
  RepaintMainWindow();
}

}  // namespace native
}  // namespace forms
