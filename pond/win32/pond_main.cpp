// pond.exe: the practice pond on its own, to try the tool without the game.
// Options: --seed=N --bobber=WxH --bite-min=MS --bite-max=MS --scene=dusk|night|day
//          --stats=FILE
// With --stats it keeps its statistics in FILE as one JSON line, rewritten
// twice a second and when the window closes, so that a program watching it
// from outside (a demo, a test) can read them at any moment.
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <string>

#include "pond/win32/pond_window.h"

namespace {

// Reads one "--name=value" argument into the options; others are ignored.
void ApplyArgument(const std::wstring& arg, pond::PondOptions& o, std::wstring& statsPath) {
  const auto number = [&](std::size_t from) { return int(std::wcstol(arg.c_str() + from, nullptr, 10)); };
  auto starts = [&](const wchar_t* prefix) { return arg.rfind(prefix, 0) == 0; };
  if (starts(L"--seed=")) {
    o.Seed = std::uint32_t(std::wcstoul(arg.c_str() + 7, nullptr, 10));
  } else if (starts(L"--bobber=")) {
    wchar_t* end = nullptr;
    const long w = std::wcstol(arg.c_str() + 9, &end, 10);
    if (end && (*end == L'x' || *end == L'X')) {
      const long h = std::wcstol(end + 1, nullptr, 10);
      if (w > 0 && h > 0) {
        o.BobberWidth = int(w);
        o.BobberHeight = int(h);
      }
    }
  } else if (starts(L"--bite-min=")) {
    o.BiteDelayMinMs = number(11);
  } else if (starts(L"--bite-max=")) {
    o.BiteDelayMaxMs = number(11);
  } else if (starts(L"--scene=")) {
    const std::string name(arg.begin() + 8, arg.end());  // the names are plain ASCII
    if (const auto scene = pond::SceneNamed(name)) o.Light = *scene;
  } else if (starts(L"--stats=")) {
    statsPath = arg.substr(8);
  }
}

// Writes the statistics beside the file and renames them over it: a reader
// never sees half a line.
void WriteStats(const pond::PondWindow& pond, const std::wstring& path) {
  const std::string line = pond.StatsJson() + "\n";
  const std::wstring partial = path + L".part";
  const HANDLE file =
      CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr) && written == line.size();
  CloseHandle(file);
  if (ok) MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

struct StatsWriter {
  const pond::PondWindow* pond;
  std::wstring path;
  HANDLE stop;
};

DWORD WINAPI StatsWriterMain(void* param) {
  auto* writer = static_cast<StatsWriter*>(param);
  while (WaitForSingleObject(writer->stop, 500) == WAIT_TIMEOUT) WriteStats(*writer->pond, writer->path);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  pond::PondOptions options;
  options.Seed = GetTickCount();
  std::wstring statsPath;
  std::wstring arg;
  for (const wchar_t* p = commandLine;; ++p) {
    if (*p && !std::iswspace(*p)) {
      arg += *p;
      continue;
    }
    if (!arg.empty()) ApplyArgument(arg, options, statsPath);
    arg.clear();
    if (!*p) break;
  }
  if (options.BiteDelayMaxMs < options.BiteDelayMinMs) options.BiteDelayMaxMs = options.BiteDelayMinMs;
  pond::PondWindow pond(options);
  if (statsPath.empty()) return pond.Run();
  StatsWriter writer{&pond, statsPath, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  const HANDLE thread = CreateThread(nullptr, 0, &StatsWriterMain, &writer, 0, nullptr);
  const int status = pond.Run();
  SetEvent(writer.stop);
  if (thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  CloseHandle(writer.stop);
  WriteStats(pond, statsPath);
  return status;
}
