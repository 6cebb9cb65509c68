// Trace messenger M and the trace window: one line of text per Mess call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "desktop/forms.h"

// A trace value: a text or a 32-bit signed integer.
class TVarRec {
 public:
  TVarRec(const char* text) : value_(std::string(text)) {}       // NOLINT(google-explicit-constructor)
  TVarRec(std::string_view text) : value_(std::string(text)) {}  // NOLINT(google-explicit-constructor)
  TVarRec(const std::string& text) : value_(text) {}             // NOLINT(google-explicit-constructor)
  TVarRec(std::int32_t number) : value_(number) {}               // NOLINT(google-explicit-constructor)
  std::string Text() const;

 private:
  std::variant<std::string, std::int32_t> value_;
};

class TMessenger {
 public:
  void Mess(const TVarRec& VRT1, const TVarRec& VRT2, const TVarRec& VRT3, const TVarRec& VRT4,
            const TVarRec& VRT5, const TVarRec& VRT6, const TVarRec& VRT7, const TVarRec& VRT8,
            const TVarRec& VRT9);
  void Mess(const TVarRec& VRT1, const TVarRec& VRT2, const TVarRec& VRT3, const TVarRec& VRT4,
            const TVarRec& VRT5);
  void Mess(const TVarRec& VRT1, const TVarRec& VRT2);
  void Mess(const TVarRec& VRT1);

  // The line the nine values make.
  static std::string Join(const TVarRec& VRT1, const TVarRec& VRT2, const TVarRec& VRT3, const TVarRec& VRT4,
                          const TVarRec& VRT5, const TVarRec& VRT6, const TVarRec& VRT7, const TVarRec& VRT8,
                          const TVarRec& VRT9);
};

// Made at module start-up and released at module shutdown.
extern TMessenger* M;

class TTrace_Form : public TForm {
 public:
  TTrace_Form();

  TMemo* Trace_Memo = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TLabel* Label5 = nullptr;
  TLabel* Label6 = nullptr;
  TLabel* Label7 = nullptr;
  TLabel* Label8 = nullptr;
  TLabel* Label9 = nullptr;
  TLabel* Label10 = nullptr;
  TButton* Button1 = nullptr;

  void Button1Click(TButton* Sender);

 protected:
  void BindComponents() override;
  void FormCreate(TForm* Sender) override;
  void FormClose(TForm* Sender, TCloseAction& CloseAction) override;
};

extern TTrace_Form* Trace_Form;
