// The parts of the form framework that no toolkit draws.
#include "forms/forms.h"

namespace forms {

TApplication* Application = nullptr;

TOpenDialog& TForm::AddOpenDialog(const TOpenDialogProperties& properties) {
  auto* dialog = new TOpenDialog(*this);
  components_.emplace_back(dialog);
  dialog->Name = properties.Name;
  dialog->Filter = properties.Filter;
  return *dialog;
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
  if (main_form_ == nullptr) main_form_ = form.get();
  forms_.push_back(std::move(form));
}

void TApplication::DestroyForms() {
  // OnDestroy runs while the form and its controls are whole.
  while (!forms_.empty()) {
    std::unique_ptr<TForm> form = std::move(forms_.back());
    forms_.pop_back();
    Dispatch(form->OnDestroy, form.get());
    if (form.get() == main_form_) main_form_ = nullptr;
  }
}

void TApplication::ShowMainForm() {
  if (main_form_ != nullptr) main_form_->Show();
}

void TApplication::ShowException(const std::exception& exception) {
  ShowMessage(exception.what());
}

void Dispatch(const TNotifyEvent& handler, TObject* sender) {
  if (!handler) return;
  try {
    handler(sender);
  } catch (const std::exception& exception) {
    if (Application != nullptr) Application->ShowException(exception);
  }
}

}  // namespace forms
