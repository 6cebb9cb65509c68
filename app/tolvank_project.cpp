// Program entry: the start-up order, the message loop, and shutdown.
#include "tolvank_project.h"

#include <memory>

#include "common/ltrace_unit.h"
#include "desktop/forms.h"
#include "tolvank_unit.h"

int Tolvank_project() {
  CreateMessenger();
  auto application = std::make_unique<TApplication>();
  Application = application.get();
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->CreateForm(Trace_Form);
  Application->Run();
  ReleaseMessenger();
  application.reset();
  Application = nullptr;
  Form1 = nullptr;
  Trace_Form = nullptr;
  return 0;
}
