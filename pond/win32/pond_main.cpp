// pond.exe: the practice pond on its own, to try the tool without the game.
// Options: --seed=N --bobber=WxH --bite-min=MS --bite-max=MS --scene=dusk|night|day
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <string>

#include "pond/win32/pond_window.h"

namespace {

// Reads one "--name=value" argument into the options; others are ignored.
void ApplyArgument(const std::wstring& arg, pond::PondOptions& o) {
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
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  pond::PondOptions options;
  options.Seed = GetTickCount();
  std::wstring arg;
  for (const wchar_t* p = commandLine;; ++p) {
    if (*p && !std::iswspace(*p)) {
      arg += *p;
      continue;
    }
    if (!arg.empty()) ApplyArgument(arg, options);
    arg.clear();
    if (!*p) break;
  }
  if (options.BiteDelayMaxMs < options.BiteDelayMinMs) options.BiteDelayMaxMs = options.BiteDelayMinMs;
  pond::PondWindow pond(options);
  return pond.Run();
}
