// The form framework's behaviour that every toolkit shares: the application's
// life, forms and their components, focus and tab order. The drawing is the
// backend's (native.h).
#include "forms/forms.h"

#include <algorithm>
#include <cstdlib>

#include "forms/native.h"
#include "platform/program_path.h"

namespace forms {

// Set by the TApplication constructor and null again once that object is gone, so the functions
// here test it before use.
TApplication* Application = nullptr;

// An empty handler does nothing. Exceptions derived from std::exception stop here, since handlers
// run from toolkit callbacks, which they must not unwind through.
void Dispatch(const TNotifyEvent& handler, TObject* sender) {
  if (!handler) return;
  try {
    handler(sender);
  } catch (const std::exception& exception) {
    if (Application != nullptr) Application->ShowException(exception);
  }
}

// ---- What the backends share -------------------------------------------------

void NativeDeleter::operator()(NativeWindow* window) const noexcept {
  delete window;
}
void NativeDeleter::operator()(NativeControl* control) const noexcept {
  delete control;
}

// Needs a control whose native part has been made; there is no null test.
NativeAccess::Handle NativeAccess::Widget(const TControl& control) {
  return control.native_->handle;
}
NativeAccess::Handle NativeAccess::Window(const TForm& form) {
  return form.window_->handle;
}

namespace native {

// Rounds to the nearest whole number, halves away from zero, and multiplies in long long so that
// the product does not overflow int. At 3/2, 5 gives (15 + 1) / 2 = 8 and -5 gives -8. The
// denominator must be positive.
int Scale::operator()(int value) const {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>((product >= 0 ? product + half : product - half) / denominator);
}

TBounds Scale::operator()(const TBounds& bounds) const {
  return {(*this)(bounds.Left), (*this)(bounds.Top), (*this)(bounds.Width), (*this)(bounds.Height)};
}

// A height of -11 laid out at 96 per inch gives (11 * 144 + 48) / 96 = 17 at 144 dpi. The lower
// bound of 1 keeps it a size a font can have.
int FontPixelHeight(const TFormProperties& properties, int dpi) {
  return std::max(1, Scale{dpi, properties.PixelsPerInch}(std::abs(properties.FontHeight)));
}

// Follows the height of the text rather than the dpi, so controls grow with the font really found.
// A measured height of 0 or less gives a scale of 1.
Scale LayoutScale(const TFormProperties& properties, int measured_text_height) {
  return {measured_text_height > 0 ? measured_text_height : properties.TextHeight, properties.TextHeight};
}

void DropFiles(TForm& form, const std::vector<std::string>& paths) {
  if (!form.OnDropFiles) return;
  try {
    form.OnDropFiles(&form, paths);
  } catch (const std::exception& exception) {
    if (Application != nullptr) Application->ShowException(exception);
  }
}

void PressArrow(TForm& form, Arrow arrow) {
  form.FocusNextButton(arrow == Arrow::Right || arrow == Arrow::Down);
}

std::vector<FileFilter> ParseFilter(std::string_view filter) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t bar = filter.find('|', start);
    // With no bar left, bar - start is larger than what remains, and substr stops at the end.
    parts.push_back(filter.substr(start, bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  std::vector<FileFilter> filters;
  // Takes the parts in pairs: a last name without patterns is dropped, and an empty filter, being
  // one part, gives no filters.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileFilter& added = filters.emplace_back(FileFilter{std::string(parts[i]), {}});
    for (std::size_t start = 0; start <= parts[i + 1].size();) {
      const std::size_t semicolon = std::min(parts[i + 1].find(';', start), parts[i + 1].size());
      // Empty patterns are skipped, so *.a;;*.b gives two.
      if (semicolon > start) added.patterns.emplace_back(parts[i + 1].substr(start, semicolon - start));
      start = semicolon + 1;
    }
  }
  return filters;
}

}  // namespace native

// ---- Controls -----------------------------------------------------------------

TControl::TControl(ComponentKey, TForm& form, NativePtr<NativeControl> native)
    : form_(form), native_(std::move(native)) {}
TControl::~TControl() = default;

bool TButton::Enabled() const {
  return native::IsEnabled(*native_);
}

void TButton::SetEnabled(bool enabled) {
  // Asked before disabling, because the toolkit may move the focus as soon as the button is
  // disabled.
  if (!enabled && native::HasFocus(*native_)) {
    // Kept on the window rather than left to jump to the next button, or
    // to nowhere, which would leave the keyboard dead.
    native::FocusWindow(*form_.window_);
    form_.parked_focus_ = this;
  }
  native::SetEnabled(*native_, enabled);
  // The claim is used up here even when the user has moved to another button, which then keeps the
  // focus. One button is remembered at a time; parking another replaces it.
  if (enabled && form_.parked_focus_ == this) {
    form_.parked_focus_ = nullptr;
    if (native::WindowHasFocus(*form_.window_)) native::Focus(*native_);
  }
}

std::string TButton::Caption() const {
  return native::Text(*native_);
}

void TButton::SetCaption(const std::string& caption) {
  native::SetText(*native_, caption);
}

bool TOpenDialog::Execute() {
  return native::ShowOpenDialog(owner_.window_.get(), *this, FileName, last_folder_);
}

void ShowMessage(const std::string& text) {
  TForm* main_form = Application != nullptr ? Application->MainForm() : nullptr;
  native::ShowMessageBox(main_form != nullptr ? main_form->window_.get() : nullptr,
                         Application != nullptr ? Application->Title() : std::string(), text);
}

// ---- Forms -------------------------------------------------------------------

TForm::TForm(TComponent*) {}
// Members are destroyed in reverse order, so components_ go before the window_ they are drawn on.
TForm::~TForm() = default;

void TForm::ApplyProperties(const TFormProperties& properties) {
  window_ = native::NewWindow(*this, properties);
}

TLabel& TForm::AddLabel(const TLabelProperties& properties) {
  auto label = std::make_unique<TLabel>(ComponentKey{}, *this, native::NewLabel(*window_, properties));
  TLabel& added = *label;
  components_.push_back(std::move(label));
  return added;
}

TButton& TForm::AddButton(const TButtonProperties& properties) {
  // Made without its native part first, because NewButton needs the component that clicks are sent
  // to.
  auto button = std::make_unique<TButton>(ComponentKey{}, *this, nullptr);
  button->native_ = native::NewButton(*window_, properties, *button);
  TButton& added = *button;
  components_.push_back(std::move(button));
  tab_order_.emplace_back(properties.TabOrder, &added);
  return added;
}

TOpenDialog& TForm::AddOpenDialog(const TOpenDialogProperties& properties) {
  auto dialog = std::make_unique<TOpenDialog>(ComponentKey{}, *this);
  dialog->Filter = properties.Filter;
  TOpenDialog& added = *dialog;
  components_.push_back(std::move(dialog));
  return added;
}

void TForm::FinishReading() {
  // Stable, so buttons with an equal TabOrder keep their creation order.
  std::stable_sort(tab_order_.begin(), tab_order_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<NativeControl*> in_order;
  for (const auto& [order, button] : tab_order_) in_order.push_back(button->native_.get());
  native::SetTabOrder(*window_, in_order);
  // Tested once: a handler assigned after the form has been read does not switch dropping on.
  if (OnDropFiles) native::AcceptDroppedFiles(*window_);
}

void TForm::Show() {
  native::Show(*window_, !shown_);
  shown_ = true;
  for (const auto& [order, button] : tab_order_) {
    if (button->Enabled()) {
      native::Focus(*button->native_);
      break;
    }
  }
}

void TForm::FocusNextButton(bool forward) {
  const auto count = static_cast<std::ptrdiff_t>(tab_order_.size());
  std::ptrdiff_t at = -1;
  for (std::ptrdiff_t i = 0; i < count; ++i)
    if (native::HasFocus(*tab_order_[static_cast<std::size_t>(i)].second->native_)) at = i;
  // With no button focused, start where one step reaches the right end: of 3, forward from 2 lands
  // on 0, backward from 0 on 2.
  if (at < 0) at = forward ? count - 1 : 0;
  for (std::ptrdiff_t step = 1; step <= count; ++step) {
    // A negative remainder stays negative, so count is added: from 0 back by 1 of 3, (-1 + 3) % 3
    // = 2. The last step returns to the start, so a sole enabled button keeps the focus.
    const std::ptrdiff_t next = ((at + (forward ? step : -step)) % count + count) % count;
    TButton& button = *tab_order_[static_cast<std::size_t>(next)].second;
    if (button.Enabled()) {
      native::Focus(*button.native_);
      return;
    }
  }
}

// ---- The application object ---------------------------------------------------

TApplication::TApplication() {
  Application = this;
}

// Forms go before the toolkit, which their widgets need, and Application stays set until the end
// so that an exception from OnDestroy can still be shown.
TApplication::~TApplication() {
  DestroyForms();
  native::StopToolkit();
  if (Application == this) Application = nullptr;
}

// Must run before forms are created, as their windows need the toolkit. The title comes first
// because the toolkit is started with it.
void TApplication::Initialize() {
  title_ = platform::ProgramName();
  native::StartToolkit(title_, ProgramResources.MainIcon);
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  if (main_form_ == nullptr) main_form_ = form.get();
  forms_.push_back(std::move(form));
}

void TApplication::DestroyForms() {
  // OnDestroy runs while the form and its controls are whole.
  while (!forms_.empty()) {
    // Taken off the list before its handler runs, newest first, so the main form, adopted first,
    // goes last.
    std::unique_ptr<TForm> form = std::move(forms_.back());
    forms_.pop_back();
    Dispatch(form->OnDestroy, form.get());
    if (form.get() == main_form_) main_form_ = nullptr;
  }
}

void TApplication::ShowMainForm() {
  if (main_form_ != nullptr) main_form_->Show();
}

void TApplication::Run() {
  ShowMainForm();
  ProcessMessages();
  // Leaves here when a handler has already called Terminate, or when there is no main form whose
  // closing could end the loop.
  if (terminated_ || main_form_ == nullptr) return;
  running_ = true;
  native::RunLoop();
  running_ = false;
}

void TApplication::ProcessMessages() {
  if (!native::ProcessMessages()) terminated_ = true;
}

void TApplication::Terminate() {
  terminated_ = true;
  stop_requested_ = true;
  // Outside the loop, Run sees terminated_; a quit asked of the toolkit then
  // would end the next modal window's loop instead.
  if (running_) native::Quit();
}

void TApplication::ShowException(const std::exception& exception) {
  ShowMessage(exception.what());
}

}  // namespace forms
