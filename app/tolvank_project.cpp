// Program entry: the start-up order, the message loop, and shutdown.
#include "tolvank_project.h"

#include "app/watch_record.h"
#include "common/ltrace_unit.h"
#include "tolvank_unit.h"

TDemarrage::TDemarrage() : application_(std::make_unique<TApplication>()) {
  // Set before the windows are created, because the main window's first cycle already calls
  // Application->HandleMessage.
  Application = application_.get();
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->CreateForm(Trace_Form);
  Form1->TraceHotKeyPris();
}

TDemarrage::~TDemarrage() {
  // The globals are cleared only afterwards, so they are not yet null while the application is
  // being destroyed.
  application_.reset();
  Application = nullptr;
  Form1 = nullptr;
  Trace_Form = nullptr;
}

int Tolvank_project() {
  const TDemarrage demarrage;
  RecordWatchesFromEnvironment(*Form1);
  Application->Run();
  return 0;
}
