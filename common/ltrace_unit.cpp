/*
 * Turns up to nine values into one line of text and appends it to a memo in a small window. The
 * shorter Mess overloads pad with empty strings and end in the nine-value one, which builds the
 * line with Join and reaches the window through the global Trace_Form. The window comes from a
 * constant layout table, whose components BindComponents looks up by name before FormCreate shows
 * it. Lines sent before the memo is bound are dropped, not kept.
 */
#include "common/ltrace_unit.h"

#include <array>

// Constant-initialised, so it is already null when the constructor of kMessengerModule stores the
// object here.
TMessenger* M = nullptr;
TTrace_Form* Trace_Form = nullptr;

namespace {

// Module start-up makes the messenger, before any window; module shutdown
// releases it, after the application and its windows are gone.
struct MessengerModule {
  MessengerModule() { M = new TMessenger; }
  ~MessengerModule() {
    delete M;
    M = nullptr;
  }
  MessengerModule(const MessengerModule&) = delete;
  MessengerModule& operator=(const MessengerModule&) = delete;
};
const MessengerModule kMessengerModule;

// BindComponents finds these rows by Name, so a renamed row must be renamed there too. Rows
// without a Kind are labels, the default.
const TComponentSpec kTraceLayout[] = {
    {.Kind = TComponentKind::Memo,
     .Name = "Trace_Memo",
     .Left = 8,
     .Top = 80,
     .Width = 537,
     .Height = 216,
     .Caption = "",
     .ScrollBars = true},
    {.Name = "Label1", .Left = 13, .Top = 12, .Width = 44, .Height = 20, .Caption = "Label1"},
    {.Name = "Label2", .Left = 13, .Top = 32, .Width = 44, .Height = 20, .Caption = "Label2"},
    {.Name = "Label3", .Left = 153, .Top = 8, .Width = 44, .Height = 20, .Caption = "Label3"},
    {.Name = "Label4", .Left = 151, .Top = 32, .Width = 44, .Height = 20, .Caption = "Label4"},
    {.Name = "Label5", .Left = 13, .Top = 56, .Width = 44, .Height = 20, .Caption = "Label5"},
    {.Name = "Label6", .Left = 151, .Top = 56, .Width = 44, .Height = 20, .Caption = "Label6"},
    {.Name = "Label7", .Left = 13, .Top = 80, .Width = 44, .Height = 20, .Caption = "Label7"},
    {.Name = "Label8", .Left = 153, .Top = 80, .Width = 44, .Height = 20, .Caption = "Label8"},
    {.Name = "Label9", .Left = 13, .Top = 104, .Width = 44, .Height = 20, .Caption = "Label9"},
    {.Name = "Label10", .Left = 151, .Top = 104, .Width = 52, .Height = 20, .Caption = "Label10"},
    {.Kind = TComponentKind::Button,
     .Name = "Button1",
     .Left = 272,
     .Top = 32,
     .Width = 75,
     .Height = 25,
     .Caption = "clear"},
};

// The form keeps a reference to this spec, and Components is a span over the table, so both must
// outlive the form.
const TFormSpec kTraceForm = {.Caption = "Trace",
                              .Left = 1021,
                              .Top = 541,
                              .ClientWidth = 554,
                              .ClientHeight = 300,
                              .Components = kTraceLayout};

}  // namespace

std::string TVarRec::Text() const {
  if (const auto* number = std::get_if<std::int32_t>(&value_)) return std::to_string(*number);
  return std::get<std::string>(value_);
}

std::string TMessenger::Join(const TVarRec& VRT1, const TVarRec& VRT2, const TVarRec& VRT3,
                             const TVarRec& VRT4, const TVarRec& VRT5, const TVarRec& VRT6,
                             const TVarRec& VRT7, const TVarRec& VRT8, const TVarRec& VRT9) {
  // The first value goes in even when empty; later empty ones are skipped with their space, so
  // padding leaves no trailing blanks. "x", 7, "", "y" gives "x 7 y", while "", "a" gives " a".
  std::string ConcatStr = VRT1.Text();
  for (const TVarRec* value : {&VRT2, &VRT3, &VRT4, &VRT5, &VRT6, &VRT7, &VRT8, &VRT9}) {
    std::string text = value->Text();
    if (text.empty()) continue;
    ConcatStr += ' ';
    ConcatStr += text;
  }
  return ConcatStr;
}

void TMessenger::Mess(const TVarRec& VRT1, const TVarRec& VRT2, const TVarRec& VRT3, const TVarRec& VRT4,
                      const TVarRec& VRT5, const TVarRec& VRT6, const TVarRec& VRT7, const TVarRec& VRT8,
                      const TVarRec& VRT9) {
  std::string line = Join(VRT1, VRT2, VRT3, VRT4, VRT5, VRT6, VRT7, VRT8, VRT9);
  // Both tests are needed: CreateForm sets the global before Load binds the memo, so the form can
  // exist while Trace_Memo is still null.
  if (Trace_Form != nullptr && Trace_Form->Trace_Memo != nullptr) Trace_Form->Trace_Memo->Append(line);
}

void TMessenger::Mess(const TVarRec& VRT1, const TVarRec& VRT2, const TVarRec& VRT3, const TVarRec& VRT4,
                      const TVarRec& VRT5) {
  Mess(VRT1, VRT2, VRT3, VRT4, VRT5, "", "", "", "");
}

void TMessenger::Mess(const TVarRec& VRT1, const TVarRec& VRT2) {
  Mess(VRT1, VRT2, "", "", "", "", "", "", "");
}

void TMessenger::Mess(const TVarRec& VRT1) { Mess(VRT1, "", "", "", "", "", "", "", ""); }

TTrace_Form::TTrace_Form() : TForm(kTraceForm) {}

// Load calls this once the components exist. Find yields null for an unknown name or another kind,
// and Button1 is used at once, so its row must stay a Button.
void TTrace_Form::BindComponents() {
  Trace_Memo = Find<TMemo>("Trace_Memo");
  Label1 = Find<TLabel>("Label1");
  Label2 = Find<TLabel>("Label2");
  Label3 = Find<TLabel>("Label3");
  Label4 = Find<TLabel>("Label4");
  Label5 = Find<TLabel>("Label5");
  Label6 = Find<TLabel>("Label6");
  Label7 = Find<TLabel>("Label7");
  Label8 = Find<TLabel>("Label8");
  Label9 = Find<TLabel>("Label9");
  Label10 = Find<TLabel>("Label10");
  Button1 = Find<TButton>("Button1");
  Button1->OnClick = [this] { Button1Click(Button1); };
}

void TTrace_Form::FormCreate(TForm* /*Sender*/) { Show(); }

// Closing the trace window only hides it: the toolkit's preset action stands.
void TTrace_Form::FormClose(TForm* /*Sender*/, TCloseAction& /*CloseAction*/) {}

void TTrace_Form::Button1Click(TButton* /*Sender*/) { Trace_Memo->Clear(); }
