// RegisterHotKey and UnregisterHotKey as passive key grabs on the root window.
#include "desktop/x11/hotkeys.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "desktop/platform.h"
#include "desktop/x11/connection.h"
#include "desktop/x11/event_pump.h"
#include "desktop/x11/keys.h"

namespace desktop {

namespace {

constexpr std::uint32_t kModAlt = 1;
constexpr std::uint32_t kModShift = 4;
constexpr std::uint32_t kModWin = 8;
constexpr unsigned kModifierMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

struct Registration {
  Handle Window = 0;
  int Id = 0;
  std::uint32_t Modifiers = 0;
  std::uint32_t Vk = 0;
  KeyCode Code = 0;
  unsigned State = 0;  // the X modifiers that must be held
};

std::vector<Registration>& Registrations() {
  static std::vector<Registration> registrations;
  return registrations;
}

// Why the last registration was refused, for the line that tells the player.
struct LastRefusal {
  std::uint32_t Modifiers = 0;
  std::uint32_t Vk = 0;
  std::optional<x11::Refusal> Why;
};
LastRefusal& Refused() {
  static LastRefusal refused;
  return refused;
}

using x11::Refusal;

bool Refuse(std::uint32_t modifiers, std::uint32_t vk, Refusal why) {
  Refused() = {modifiers, vk, why};
  return false;
}

// Presses the event pump has handed over, whoever ran it, until the loop takes them.
std::vector<x11::HotKeyPress>& PendingPresses() {
  static std::vector<x11::HotKeyPress> presses;
  return presses;
}

void NotePress(const XEvent& event) {
  for (const Registration& r : Registrations()) {
    if (event.xkey.keycode == r.Code && (event.xkey.state & kModifierMask) == r.State) {
      PendingPresses().push_back({r.Window, r.Id, r.Modifiers, r.Vk});
    }
  }
}

// The grabs are on the root: their presses are reported there.
void ListenForPresses(Display* display) {
  static const x11::EventListener listener(display, KeyPress, DefaultRootWindow(display), &NotePress);
}

unsigned StateOf(std::uint32_t modifiers) {
  unsigned state = 0;
  if (modifiers & kModAlt) state |= Mod1Mask;
  if (modifiers & kModControl) state |= ControlMask;
  if (modifiers & kModShift) state |= ShiftMask;
  if (modifiers & kModWin) state |= Mod4Mask;
  return state;
}

// The modifier bit NumLock sets (Mod2 on most keyboards); 0 when it has none.
unsigned NumLockMask(Display* display) {
  const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned mask = 0;
  if (map == nullptr) return 0;
  for (int modifier = 0; modifier < 8 && numLock != 0; ++modifier) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[modifier * map->max_keypermod + k] == numLock) mask = 1u << modifier;
    }
  }
  XFreeModifiermap(map);
  return mask;
}

// The same key with CapsLock and NumLock on or off: the locks must not hide it.
std::array<unsigned, 4> Variants(Display* display, unsigned state) {
  const unsigned numLock = NumLockMask(display);
  return {state, state | LockMask, state | numLock, state | LockMask | numLock};
}

void Ungrab(Display* display, const Registration& r) {
  for (unsigned state : Variants(display, r.State))
    XUngrabKey(display, r.Code, state, DefaultRootWindow(display));
}

}  // namespace

bool RegisterHotKey(Handle window, int id, std::uint32_t modifiers, std::uint32_t vk) {
  Display* display = x11::Connection();
  if (display == nullptr) return Refuse(modifiers, vk, Refusal::Other);
  const KeySym symbol = x11::KeySymOfVirtualKey(vk);
  const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
  if (code == 0) return Refuse(modifiers, vk, Refusal::Other);
  Registration r{window, id, modifiers, vk, code, StateOf(modifiers)};
  auto& registrations = Registrations();
  // The server lets a client grab its own key twice; Windows does not.
  if (std::any_of(registrations.begin(), registrations.end(),
                  [&](const Registration& o) { return o.Code == r.Code && o.State == r.State; })) {
    return Refuse(modifiers, vk, Refusal::OwnRegistration);
  }
  int error = 0;
  {
    // Another client's grab of the same key is refused with BadAccess, which comes late.
    x11::ErrorTrap trap(display);
    for (unsigned state : Variants(display, r.State)) {
      XGrabKey(display, r.Code, state, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    }
    trap.Sync();
    error = trap.ErrorCode();
  }
  if (error != 0) {
    Ungrab(display, r);  // only our own grabs go
    XSync(display, False);
    return Refuse(modifiers, vk, error == BadAccess ? Refusal::OtherClientsGrab : Refusal::Other);
  }
  Refused() = {};
  registrations.push_back(r);
  ListenForPresses(display);
  return true;
}

bool UnregisterHotKey(Handle window, int id) {
  Display* display = x11::Connection();
  auto& registrations = Registrations();
  bool removed = false;
  for (auto it = registrations.begin(); it != registrations.end();) {
    if (it->Window == window && it->Id == id) {
      if (display != nullptr) Ungrab(display, *it);
      it = registrations.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  if (removed && display != nullptr) XSync(display, False);
  return removed;
}

HotKeyRefusal ReportHotKeyRefused(std::uint32_t modifiers, std::uint32_t vk) {
  const LastRefusal& refused = Refused();
  const Refusal why =
      refused.Modifiers == modifiers && refused.Vk == vk && refused.Why ? *refused.Why : Refusal::Other;
  std::fputs(x11::RefusalLine(modifiers, vk, why).c_str(), stderr);
  return why == Refusal::OtherClientsGrab ? HotKeyRefusal::HeldElsewhere : HotKeyRefusal::Other;
}

namespace x11 {

std::string RefusalLine(std::uint32_t modifiers, std::uint32_t vk, Refusal why) {
  std::string chord;
  if (modifiers & kModControl) chord += "Ctrl+";
  if (modifiers & kModAlt) chord += "Alt+";
  if (modifiers & kModShift) chord += "Shift+";
  if (modifiers & kModWin) chord += "Super+";
  const char* key = XKeysymToString(KeySymOfVirtualKey(vk));
  chord += key != nullptr ? key : "?";
  // Another client's grab is all the server tells: a desktop's shortcut or another program, a copy of this
  // one. Anything else (no display, no such key) is no holder's doing.
  if (why == Refusal::Other) {
    return "tolvank: " + chord + " could not be grabbed: the automation cannot be switched on\n";
  }
  const char* holder = why == Refusal::OtherClientsGrab
                           ? "is already grabbed by another X client (a desktop shortcut or another program)"
                           : "is already registered by this program";
  return "tolvank: " + chord + " " + holder + ": the automation cannot be switched on until it is freed\n";
}

int ConnectionFd() {
  Display* display = Connection();
  return display == nullptr ? -1 : ConnectionNumber(display);
}

std::vector<HotKeyPress> TakeHotKeyPresses() {
  Display* display = Connection();
  if (display == nullptr) return {};
  PumpEvents(display);
  return std::exchange(PendingPresses(), {});
}

}  // namespace x11

}  // namespace desktop
