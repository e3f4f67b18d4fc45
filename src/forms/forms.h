// A small form framework: application object, forms read from a form
// description, push buttons, labels, an open dialog and message boxes.
//
// Nothing here names the toolkit that draws it; forms.cpp holds what every
// toolkit shares, and each backend only draws (native.h).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace forms {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
// Files and folders dropped on a form, by their paths.
using TDropFilesEvent = std::function<void(TObject* Sender, const std::vector<std::string>& Paths)>;

// The framework's exception class; the application object reports any that
// escapes an event handler or the run loop.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class TForm;
struct NativeWindow;   // what the toolkit draws a form with
struct NativeControl;  // what it draws a control with
struct NativeDeleter {
  void operator()(NativeWindow* window) const noexcept;
  void operator()(NativeControl* control) const noexcept;
};
template <class Native>
using NativePtr = std::unique_ptr<Native, NativeDeleter>;

// Only forms make their components.
class ComponentKey {
  friend class TForm;
  ComponentKey() = default;
};

class TComponent : public TObject {
 public:
  std::int32_t Tag = 0;  // plain storage for the program
};

struct TBounds {
  int Left, Top, Width, Height;
};

class TControl : public TComponent {
 public:
  TControl(ComponentKey, TForm& form, NativePtr<NativeControl> native);
  ~TControl() override;

 protected:
  TForm& form_;
  NativePtr<NativeControl> native_;
  friend struct NativeAccess;
};

// Changes show on screen at once, before the caller goes on with other work.
class TButton final : public TControl {
 public:
  using TControl::TControl;
  bool Enabled() const;
  void SetEnabled(bool enabled);
  std::string Caption() const;
  void SetCaption(const std::string& caption);

  // Runs on a click, or on Enter or Space while the button has the focus.
  TNotifyEvent OnClick;

 private:
  friend class TForm;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// One line of text, clipped where it does not fit.
class TLabel final : public TControl {
 public:
  using TControl::TControl;
};

class TOpenDialog final : public TComponent {
 public:
  TOpenDialog(ComponentKey, TForm& owner) : owner_(owner) {}

  std::string Title;
  std::string FileName;  // the default name before, the full chosen path after
  std::string Filter;    // "Name|pattern;pattern|Name|pattern"

  // Shows a modal open dialog; true when the user confirmed a name. A typed
  // name of a file that does not exist is let through. A dialog that fails
  // says so in a message box and counts as cancelled.
  bool Execute();

 private:
  TForm& owner_;
  std::string last_folder_;  // where the next showing starts
};

// A modal box with the text and an OK button, captioned with the application
// title.
void ShowMessage(const std::string& text);

// ---- Form descriptions -----------------------------------------------------

enum class TPosition { poScreenCenter };

// A 32 x 32 picture in XPM form.
using TIconData = std::span<const char* const>;

// Form descriptions are constant text of the program.
struct TFormProperties {
  std::string_view Caption;
  int ClientWidth, ClientHeight;
  std::string_view FontName;
  int FontHeight;     // negative: character height in pixels
  int PixelsPerInch;  // at which the layout was made
  int TextHeight;     // of the window font at that resolution
  TPosition Position;
  TIconData Icon;
};

struct TLabelProperties {
  TBounds Bounds;
  std::string_view Caption;
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool AutoSize = true;  // sized to its text
};

struct TButtonProperties {
  TBounds Bounds;
  std::string_view Caption;
  int TabOrder;
  bool Enabled = true;
};

struct TOpenDialogProperties {
  std::string_view Filter;
};

// Binds each described component to the form member that receives it, and
// each event to the handler it runs.
template <class Form>
using THandler = void (Form::*)(TObject* Sender);
template <class Form>
using TDropFilesHandler = void (Form::*)(TObject* Sender, const std::vector<std::string>& Paths);

template <class Form>
struct TLabelResource {
  TLabel* Form::*Field;
  TLabelProperties Properties;
};

template <class Form>
struct TButtonResource {
  TButton* Form::*Field;
  TButtonProperties Properties;
  THandler<Form> OnClick;
};

template <class Form>
struct TOpenDialogResource {
  TOpenDialog* Form::*Field;
  TOpenDialogProperties Properties;
};

template <class Form>
using TComponentResource = std::variant<TLabelResource<Form>, TButtonResource<Form>, TOpenDialogResource<Form>>;

template <class Form>
struct TFormResource {
  TFormProperties Properties;
  THandler<Form> OnCreate;
  THandler<Form> OnDestroy;
  std::vector<TComponentResource<Form>> Components;  // in creation order
  TDropFilesHandler<Form> OnDropFiles = nullptr;     // a form with one takes dropped files
};

// ---- Forms -----------------------------------------------------------------

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  // Runs once the drop is over, after the drag's source has let go.
  TDropFilesEvent OnDropFiles;

  // Reads a form description: the window's properties, then each component
  // in order, bound to its member and handler.
  template <class Form>
  void ReadResource(Form& form, const TFormResource<Form>& resource);

  // Shows the window, centred the first time; the first enabled button in
  // tab order takes the focus.
  void Show();

  // Moves the focus to the next or the previous enabled button in tab
  // order, round from the last to the first: what the arrow keys do.
  void FocusNextButton(bool forward);

 private:
  friend class TButton;
  friend class TOpenDialog;
  friend struct NativeAccess;
  friend void ShowMessage(const std::string&);

  void ApplyProperties(const TFormProperties& properties);
  TLabel& AddLabel(const TLabelProperties& properties);
  TButton& AddButton(const TButtonProperties& properties);
  TOpenDialog& AddOpenDialog(const TOpenDialogProperties& properties);
  void FinishReading();  // tab order

  NativePtr<NativeWindow> window_;
  std::vector<std::unique_ptr<TComponent>> components_;
  bool shown_ = false;
  std::vector<std::pair<int, TButton*>> tab_order_;
  // The button that held the focus when it was disabled; it gets the focus
  // back when it is enabled again, unless the user has moved on.
  TButton* parked_focus_ = nullptr;
};

template <class Form>
void TForm::ReadResource(Form& form, const TFormResource<Form>& resource) {
  ApplyProperties(resource.Properties);
  for (const auto& component : resource.Components) {
    std::visit(
        [&](const auto& description) {
          using Description = std::decay_t<decltype(description)>;
          if constexpr (std::is_same_v<Description, TLabelResource<Form>>) {
            form.*description.Field = &AddLabel(description.Properties);
          } else if constexpr (std::is_same_v<Description, TButtonResource<Form>>) {
            TButton& button = AddButton(description.Properties);
            form.*description.Field = &button;
            if (description.OnClick)
              button.OnClick = [&form, handler = description.OnClick](TObject* sender) { (form.*handler)(sender); };
          } else {
            form.*description.Field = &AddOpenDialog(description.Properties);
          }
        },
        component);
  }
  if (resource.OnCreate) OnCreate = [&form, handler = resource.OnCreate](TObject* sender) { (form.*handler)(sender); };
  if (resource.OnDestroy)
    OnDestroy = [&form, handler = resource.OnDestroy](TObject* sender) { (form.*handler)(sender); };
  if (resource.OnDropFiles)
    OnDropFiles = [&form, handler = resource.OnDropFiles](TObject* sender, const std::vector<std::string>& paths) {
      (form.*handler)(sender, paths);
    };
  FinishReading();
}

// ---- The application object -------------------------------------------------

// What the program links in besides its code; the application object takes
// the main icon as the application's icon.
struct TResources {
  TIconData MainIcon;
};
extern const TResources ProgramResources;  // defined by the program

class TApplication : public TComponent {
 public:
  // Becomes the global `Application`; its destruction is the program's exit
  // processing, which destroys the forms.
  TApplication();
  ~TApplication() override;

  void Initialize();

  // Creates a form from its description (`Form::Resource()`), stores it in
  // `reference` and fires its OnCreate. The first form becomes the main form.
  template <class Form>
  void CreateForm(Form*& reference);

  // Shows the main form and dispatches events until the main form closes or
  // a stop request is made.
  void Run();
  void ShowMainForm();

  // Dispatches every pending event, then returns.
  void ProcessMessages();

  // Asks the run loop to stop once control returns to it.
  void Terminate();
  // True once the run loop is to stop: asked by Terminate, or by the system
  // (the last window closed) while pending events were dispatched.
  bool Terminated() const { return terminated_; }
  // True once Terminate was called: the program stopped itself.
  bool StopRequested() const { return stop_requested_; }

  // Reports an exception's message in a modal box.
  void ShowException(const std::exception& exception);

  const std::string& Title() const { return title_; }
  TForm* MainForm() const { return main_form_; }

 private:
  void AdoptForm(std::unique_ptr<TForm> form);
  void DestroyForms();

  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
  bool stop_requested_ = false;
  bool running_ = false;  // within Run's loop
  std::string title_;
};

extern TApplication* Application;

// Runs an event handler; an exception it lets out is reported, not passed on.
void Dispatch(const TNotifyEvent& handler, TObject* sender);

template <class Form>
void TApplication::CreateForm(Form*& reference) {
  reference = nullptr;
  auto form = std::make_unique<Form>(this);
  reference = form.get();
  try {
    form->ReadResource(*form, Form::Resource());
  } catch (...) {
    reference = nullptr;
    throw;
  }
  Form& created = *form;
  AdoptForm(std::move(form));
  Dispatch(created.OnCreate, &created);
}

}  // namespace forms
