// pond.exe: the practice pond on its own, to try the tool without the game.
// It takes the options every pond takes (pond/pond_options.h); with
// --stats=FILE it keeps its statistics in FILE (pond/pond_stats.h), so that a
// program watching it from outside (a demo, a test) can read them at any
// moment. A command line it refuses ends it with status 2 and a line saying
// why: on the standard error when it has one (started from a console, from a
// script, or under Wine), else in a message box, as a program started from
// the desktop has nowhere else to say it.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/win32/native.h"
#include "pond/pond_options.h"
#include "pond/win32/pond_window.h"

namespace {

void Say(const std::string& line) {
  const std::string text = line + "\n";
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if ((error == nullptr || error == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    error = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  DWORD written = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE &&
      WriteFile(error, text.data(), DWORD(text.size()), &written, nullptr)) {
    return;
  }
  MessageBoxW(nullptr, desktop::win32::Widen(line).c_str(), L"Tolvank practice pond", MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> arguments;
  for (int k = 1; k < __argc; ++k) arguments.push_back(desktop::win32::Narrow(__wargv[k]));
  const pond::PondCommandLine line = pond::ParsePondCommandLine(arguments, GetTickCount());
  if (!line.Error.empty()) {
    Say("pond: " + line.Error);
    return pond::kBadOptionStatus;
  }
  pond::PondWindow pond(line.Options);
  if (!line.StatsPath.empty() && !pond.KeepStatsIn(line.StatsPath)) {
    Say("pond: cannot write the statistics to " + line.StatsPath);
    return pond::kBadOptionStatus;
  }
  return pond.Run();
}
