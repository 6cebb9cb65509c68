// Another program that closes the tool while it searches for the bobber: it
// switches the tool on with Ctrl+F1, waits until the main window's status line
// shows the search, sends WM_CLOSE to the main window (twice, then posts a
// third), and follows the status line until the window is gone. The tool must
// answer at once (its toolkit looks at its queue while it draws) and yet let
// the cycle run to its end before it closes. Prints what it saw; exit status 0
// when all of that held.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/win32/native.h"
#include "player/win32/player.h"

namespace {

using desktop::win32::Narrow;
using player::TextOf;
using player::WaitFor;

constexpr wchar_t kSearching[] = L"Recherche bouchon zone centrale";
constexpr wchar_t kNotFound[] = L"Bouchon non trouv\u00e9, r\u00e9initialisation du cycle";

ULONGLONG Now() { return ::GetTickCount64(); }

// The status line: the child that reads one of the cycle's statuses.
std::wstring Status(HWND form) {
  for (HWND c = ::GetWindow(form, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    const std::wstring text = TextOf(c);
    if (text == kSearching || text == kNotFound || text.rfind(L"Lancer de la ligne", 0) == 0 ||
        text.rfind(L"Fenetre Wow", 0) == 0 || text.rfind(L"pas de fenetre", 0) == 0) {
      return text;
    }
  }
  return {};
}

int g_failures = 0;
void Expect(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
  if (!ok) ++g_failures;
}

}  // namespace

int main() {
  const HWND form = player::WaitWindow(L"Form1", 60000);
  const bool up = form != nullptr && player::WaitWindow(L"Trace", 20000) != nullptr;
  Expect(up, "the tool's windows are up");
  if (!up) return 1;

  player::PressCtrlF1();
  Expect(WaitFor(10000, [&] { return player::ShowsText(form, L"ACTIF"); }), "switched on");
  const bool searching = WaitFor(30000, [&] { return Status(form) == kSearching; });
  Expect(searching, "the status line shows the search");
  if (!searching) {
    std::printf("status: %s\n", Narrow(Status(form)).c_str());
    return 1;
  }
  ::Sleep(300);  // into the grid of probes

  // Answered when the tool next shows its drawing: at the next probe.
  std::vector<ULONGLONG> answers;
  for (int i = 0; i < 2; ++i) {
    const ULONGLONG sent = Now();
    DWORD_PTR result = 0;
    const bool answered = ::SendMessageTimeoutW(form, WM_CLOSE, 0, 0, SMTO_NORMAL, 20000, &result) != 0 ||
                          ::IsWindow(form) == FALSE;
    answers.push_back(Now() - sent);
    std::printf("close %d answered after %llu ms\n", i + 1, Now() - sent);
    Expect(answered, "the close was answered");
  }
  const std::wstring atAnswer = Status(form);
  std::printf("status when answered: %s\n", Narrow(atAnswer).c_str());
  Expect(atAnswer == kSearching, "the search still runs after the closes were answered");
  Expect(answers[0] < 2000 && answers[1] < 2000, "answered at once, in the middle of the search");
  ::PostMessageW(form, WM_CLOSE, 0, 0);

  POINT before{};
  ::GetCursorPos(&before);
  bool moved = false;
  std::vector<std::wstring> seen{atAnswer};
  const ULONGLONG t0 = Now();
  const bool gone = WaitFor(
      60000,
      [&] {
        if (!::IsWindow(form)) return true;
        POINT p{};
        if (::GetCursorPos(&p) && (p.x != before.x || p.y != before.y)) moved = true;
        const std::wstring s = Status(form);
        if (!s.empty() && s != seen.back()) seen.push_back(s);
        return false;
      },
      2);
  std::printf("main window gone after %llu ms; statuses seen:", Now() - t0);
  for (const std::wstring& s : seen) std::printf(" [%s]", Narrow(s).c_str());
  std::printf("\n");
  Expect(gone, "the tool's main window went away");
  Expect(moved, "the pointer kept probing after the closes were answered");
  bool finished = false;
  for (const std::wstring& s : seen) finished = finished || s == kNotFound;
  Expect(finished, "the search ran to its end before the tool closed");
  return g_failures == 0 ? 0 : 1;
}
