// The form framework drawn with Qt Widgets.
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>

#include "forms/forms.h"
#include "forms/native_access.h"
#include "platform/program_path.h"

namespace forms {

namespace {

QString ToQt(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
std::string FromQt(const QString& text) {
  return text.toLocal8Bit().toStdString();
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

// Rounds as the layout's scaling always has: value * numerator / denominator.
int MulDiv(int value, int numerator, int denominator) {
  return static_cast<int>((static_cast<long long>(value) * numerator + denominator / 2) / denominator);
}

// A push button that moves the focus along the tab order with the arrow keys
// and runs its command on Enter as well as on Space.
class PushButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Right:
      case Qt::Key_Down: focusNextPrevChild(true); return;
      case Qt::Key_Left:
      case Qt::Key_Up: focusNextPrevChild(false); return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (!event->isAutoRepeat()) click();
        return;
      default: QPushButton::keyPressEvent(event);
    }
  }
};

}  // namespace

struct TControl::Native {
  QWidget* widget;        // owned by the form's window
  TForm::Window* window;  // the form's window
};

TControl::TControl(std::unique_ptr<Native> native) : native_(std::move(native)) {}
TControl::~TControl() = default;

struct TForm::Window {
  QWidget widget;
  TFormProperties properties;
  int scale_numerator = 1, scale_denominator = 1;
  bool shown = false;
  std::vector<std::pair<int, QWidget*>> tab_stops;
  // The button that held the focus when it was disabled; it gets the focus
  // back when it is enabled again, unless the user has moved on.
  QWidget* parked_focus = nullptr;

  QRect Scaled(const TBounds& bounds) const {
    return QRect(MulDiv(bounds.Left, scale_numerator, scale_denominator),
                 MulDiv(bounds.Top, scale_numerator, scale_denominator),
                 MulDiv(bounds.Width, scale_numerator, scale_denominator),
                 MulDiv(bounds.Height, scale_numerator, scale_denominator));
  }
};

// ---- Buttons and labels ---------------------------------------------------------

bool TButton::Enabled() const {
  return native_->widget->isEnabled();
}

void TButton::SetEnabled(bool enabled) {
  QWidget* button = native_->widget;
  TForm::Window& window = *native_->window;
  if (!enabled && window.widget.focusWidget() == button) {
    // Keep the focus on the window rather than let it jump to the next button.
    window.widget.setFocus(Qt::OtherFocusReason);
    window.parked_focus = button;
  }
  button->setEnabled(enabled);
  if (enabled && window.parked_focus == button) {
    window.parked_focus = nullptr;
    QWidget* focus = window.widget.focusWidget();
    if (focus == nullptr || focus == &window.widget) button->setFocus(Qt::OtherFocusReason);
  }
  button->repaint();
}

std::string TButton::Caption() const {
  return FromQt(static_cast<QPushButton*>(native_->widget)->text());
}

void TButton::SetCaption(const std::string& caption) {
  static_cast<QPushButton*>(native_->widget)->setText(ToQt(caption));
  native_->widget->repaint();
}

std::string TLabel::Caption() const {
  return FromQt(static_cast<QLabel*>(native_->widget)->text());
}

// ---- Forms -----------------------------------------------------------------

TForm::TForm(TComponent*) : window_(std::make_unique<Window>()) {}
TForm::~TForm() = default;

std::string TForm::Caption() const {
  return FromQt(window_->widget.windowTitle());
}
int TForm::ClientWidth() const {
  return window_->widget.width();
}
int TForm::ClientHeight() const {
  return window_->widget.height();
}

void TForm::ApplyProperties(const TFormProperties& properties) {
  QWidget& widget = window_->widget;
  window_->properties = properties;
  widget.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  widget.setWindowTitle(ToQt(properties.Caption));
  if (!properties.Icon.empty()) widget.setWindowIcon(QIcon(QPixmap(properties.Icon.data())));

  // The font's pixel height follows the screen's resolution; the layout then
  // follows the height the font really measures.
  const int dpi = widget.screen() != nullptr ? qRound(widget.screen()->logicalDotsPerInchY()) : 96;
  QFont font;
  font.setFamilies(FontFamilies(properties.FontName));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, MulDiv(properties.FontHeight < 0 ? -properties.FontHeight : properties.FontHeight, dpi,
                                       properties.PixelsPerInch)));
  widget.setFont(font);
  // The text height as the layout's home platform measures it: ascent and
  // descent each rounded up.
  const QFontMetricsF metrics(font);
  window_->scale_numerator = static_cast<int>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()));
  window_->scale_denominator = properties.TextHeight;
  widget.setFixedSize(MulDiv(properties.ClientWidth, window_->scale_numerator, window_->scale_denominator),
                      MulDiv(properties.ClientHeight, window_->scale_numerator, window_->scale_denominator));
  widget.setFocusPolicy(Qt::NoFocus);
}

TLabel& TForm::AddLabel(const TLabelProperties& properties) {
  auto* label = new QLabel(ToQt(properties.Caption), &window_->widget);  // owned by the window
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  label->setAutoFillBackground(true);
  const Qt::Alignment horizontal = properties.Alignment == TAlignment::taCenter         ? Qt::AlignHCenter
                                   : properties.Alignment == TAlignment::taRightJustify ? Qt::AlignRight
                                                                                        : Qt::AlignLeft;
  label->setAlignment(horizontal | Qt::AlignTop);
  QRect bounds = window_->Scaled(properties.Bounds);
  if (properties.AutoSize) bounds.setSize(label->sizeHint());
  label->setGeometry(bounds);
  auto* component = new TLabel(std::make_unique<TControl::Native>(TControl::Native{label, window_.get()}));
  components_.emplace_back(component);
  component->Name = properties.Name;
  return *component;
}

TButton& TForm::AddButton(const TButtonProperties& properties) {
  auto* button = new PushButton(ToQt(properties.Caption), &window_->widget);  // owned by the window
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setGeometry(window_->Scaled(properties.Bounds));
  button->setEnabled(properties.Enabled);
  auto* component = new TButton(std::make_unique<TControl::Native>(TControl::Native{button, window_.get()}));
  components_.emplace_back(component);
  component->Name = properties.Name;
  QObject::connect(button, &QPushButton::clicked, button, [component] { Dispatch(component->OnClick, component); });
  window_->tab_stops.emplace_back(properties.TabOrder, button);
  return *component;
}

void TForm::FinishReading() {
  auto& stops = window_->tab_stops;
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1].second, stops[i].second);
}

void TForm::Show() {
  QWidget& widget = window_->widget;
  if (!window_->shown && window_->properties.Position == TPosition::poScreenCenter && widget.screen() != nullptr) {
    QRect frame(QPoint(0, 0), widget.size());
    frame.moveCenter(widget.screen()->availableGeometry().center());
    widget.move(frame.topLeft());
  }
  window_->shown = true;
  widget.show();
  widget.raise();
  widget.activateWindow();
  // The first enabled stop in tab order takes the focus.
  for (const auto& stop : window_->tab_stops) {
    if (stop.second->isEnabled()) {
      stop.second->setFocus(Qt::ActiveWindowFocusReason);
      break;
    }
  }
}

QWidget* NativeAccess::Widget(const TControl& control) {
  return control.native_->widget;
}
QWidget* NativeAccess::Window(const TForm& form) {
  return &form.window_->widget;
}

// ---- The open dialog and the message box ------------------------------------

namespace {

// "All Files|*.*" names a filter and its patterns; "*.*" means every file,
// with or without a dot in its name.
QStringList NameFilters(const std::string& filter) {
  QStringList parts = ToQt(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern.trimmed() == "*.*") pattern = "*";
    }
    filters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  if (filters.isEmpty()) filters << "(*)";
  return filters;
}

QWidget* MainWindow() {
  return Application != nullptr && Application->MainForm() != nullptr ? NativeAccess::Window(*Application->MainForm())
                                                                      : nullptr;
}

// A window uncovered by a closed dialog is drawn again before the caller's
// next, possibly long, work.
void RepaintMainWindow() {
  if (QWidget* window = MainWindow(); window != nullptr && window->isVisible()) window->repaint();
}

}  // namespace

bool TOpenDialog::Execute() {
  // A fresh dialog for every showing: a kept one, confirmed while its name
  // completion was open, has been seen to leave its owner deaf to input.
  QFileDialog dialog(NativeAccess::Window(owner_), ToQt(Title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDot);
  dialog.setNameFilters(NameFilters(Filter));
  if (!last_folder_.empty()) dialog.setDirectory(ToQt(last_folder_));
  dialog.selectFile(ToQt(FileName));
  const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  if (confirmed) {
    FileName = FromQt(dialog.selectedFiles().constFirst());
    last_folder_ = FromQt(dialog.directory().absolutePath());
  }
  RepaintMainWindow();
  return confirmed;
}

void ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, ToQt(Application != nullptr ? Application->Title() : std::string()), ToQt(text),
                  QMessageBox::Ok, MainWindow());
  box.setTextFormat(Qt::PlainText);
  box.exec();
  RepaintMainWindow();
}

// ---- The application object -------------------------------------------------

struct TApplication::Toolkit {
  std::string program_name;
  int argc = 1;
  std::array<char*, 2> argv{};
  std::unique_ptr<QApplication> application;  // when this object made it
};

TApplication::TApplication() : toolkit_(std::make_unique<Toolkit>()) {
  Application = this;
}

TApplication::~TApplication() {
  DestroyForms();
  toolkit_.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  title_ = platform::ProgramName();
  if (QCoreApplication::instance() == nullptr) {
    toolkit_->program_name = title_.empty() ? "application" : title_;
    toolkit_->argv = {toolkit_->program_name.data(), nullptr};
    toolkit_->application = std::make_unique<QApplication>(toolkit_->argc, toolkit_->argv.data());
  }
  if (!ProgramResources.MainIcon.empty()) QApplication::setWindowIcon(QIcon(QPixmap(ProgramResources.MainIcon.data())));
}

void TApplication::Run() {
  ShowMainForm();
  ProcessMessages();
  if (terminated_ || main_form_ == nullptr) return;
  QApplication::exec();
}

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate() {
  terminated_ = true;
  QCoreApplication::exit(0);
}

}  // namespace forms
