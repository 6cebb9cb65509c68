// Program entry: start-up order, message loop, shutdown.
#pragma once

#include <memory>

#include "desktop/forms.h"

// The program's start-up in its order, undone in reverse when it goes: the
// application, then the main window (whose creation event already runs a first
// cycle with the automation off), then the trace window. The program, the tests
// and the benchmarks all start this way; the message loop is the caller's.
class TDemarrage {
 public:
  TDemarrage();
  ~TDemarrage();  // the application goes with both windows; the globals are cleared
  TDemarrage(const TDemarrage&) = delete;
  TDemarrage& operator=(const TDemarrage&) = delete;

 private:
  std::unique_ptr<TApplication> application_;
};

int Tolvank_project();
