// What the tests of the real program in a process of its own share: starting
// a program of ours, the user's gestures and reads in the tests' terms (the
// player's, player/x11: Ctrl+F1, the window manager's close request, the
// main window's indicator and status line from the screen), and witnesses of
// what the program does: a window of another program and the server's raw
// input events for input sent where it must not go, the requests to bring
// the game forward.
#pragma once

// Google Test first, the program's headers before X11's: X11 headers define
// None, Bool and Button1 as macros.
#include <gtest/gtest.h>

#include "desktop/platform.h"
#include "player/x11/player.h"
#include "tests/x11/test_client.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace x11test {

// Where Label14, the automation indicator, lies in the main window.
inline constexpr TRect kIndicator{24, 376, 24 + 226, 376 + 30};
// The band of the main window where the status line shows, whatever its length.
inline constexpr TRect kStatusLine{20, 330, 306, 370};
// Where Label2 shows the pointer's position, whatever its length.
inline constexpr TRect kPointerLabel{160, 4, 306, 28};

// Ctrl+F1 as the player presses it, with no other modifier down (see player.h).
inline void PressCtrlF1(TestClient& client) { player::PressCtrlF1(client.display()); }

// Whether a key event is one of the test's own Ctrl+F1 presses: the program never sends these keys.
inline bool IsCtrlF1Key(Display* display, unsigned keycode) { return player::IsCtrlF1Key(display, keycode); }

// The top-level window with that title once it shows, 0 if it does not within the wait.
inline Window ShownWindow(TestClient& client, const char* title, const std::function<void()>& pump,
                          int milliseconds = 10000) {
  Window found = 0;
  WaitUntil(
      [&] {
        pump();
        return (found = player::ShownWindow(client.display(), title)) != 0;
      },
      milliseconds);
  return found;
}

// Every window with that title, the oldest first.
inline std::vector<Window> WindowsTitled(TestClient& client, const char* title) {
  return player::WindowsTitled(client.display(), title);
}

inline player::Box BoxOf(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// What the screen shows over a rectangle of a window's client area (see player.h).
inline std::vector<std::uint32_t> ReadClient(TestClient& client, Window w, const TRect& r) {
  return player::ReadClient(client.display(), w, BoxOf(r));
}

// How many pixels of exactly that colour the client area shows in the rectangle.
inline int CountColour(TestClient& client, Window w, const TRect& r, TColor color) {
  const std::uint32_t rgb = ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
  return player::CountColour(client.display(), w, BoxOf(r), rgb);
}

// The program that the variable names, if it names one, else `built`.
inline const char* OurProgram(const char* variable, const char* built) {
  const char* named = std::getenv(variable);
  return named != nullptr && *named != 0 ? named : built;
}

// The whole of a file; empty when it is missing.
inline std::string FileText(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// How many times `part` occurs in `text`.
inline int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A program of ours in a process of its own, ended (if still running) with it.
class Child {
 public:
  // `output`, `errors`: files for its stdout and stderr, when given.
  Child(const char* path, std::vector<std::string> args, const std::string& output = {},
        const std::string& errors = {}) {
    std::vector<char*> argv{const_cast<char*>(path)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty())
      posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!errors.empty())
      posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, path, &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (!Ended()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ != 0; }
  void Signal(int signal) const { kill(pid_, signal); }
  bool Ended() {
    if (pid_ != 0 && !ended_) ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    return pid_ == 0 || ended_;
  }
  bool WaitEnd(int milliseconds) {
    return WaitUntil([&] { return Ended(); }, milliseconds);
  }
  // The exit status, -1 for a process that did not exit on its own.
  int ExitStatus() const { return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

 private:
  pid_t pid_ = 0;
  int status_ = 0;
  bool ended_ = false;
};

// A window of another program beside the pond and the tool's windows, with
// the keyboard focus until the tool brings the game forward: key and button
// events reach it, and none of the tool's may.
class Bystander {
 public:
  explicit Bystander(TestClient& client) : client_(client) {
    TestClient::WindowSpec spec;
    spec.X = 40;
    spec.Y = 820;  // below the pond, left of the tool's windows
    spec.Width = 300;
    spec.Height = 150;
    spec.NetTitle = "Bystander";
    spec.EventMask |= KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask;
    window_ = client.Create(spec);
    shown_ = client.Show(window_);
  }

  // Shown and in front, as the user left it before switching the tool on.
  bool ShownInFront() {
    if (!shown_) return false;
    desktop::SetForegroundWindow(window_);
    return WaitUntil([&] { return desktop::GetForegroundWindow() == window_ && client_.Focus() == window_; });
  }

  // Every key or button event it has received so far, the test's own Ctrl+F1 left out.
  const std::vector<std::string>& Received() {
    Display* display = client_.display();
    XSync(display, False);
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.xany.window != window_) continue;
      if (event.type == KeyPress || event.type == KeyRelease) {
        if (IsCtrlF1Key(display, event.xkey.keycode)) {
          ++ctrlF1_;
          continue;
        }
        received_.push_back(std::string(event.type == KeyPress ? "key press " : "key release ") +
                            std::to_string(event.xkey.keycode));
      } else if (event.type == ButtonPress || event.type == ButtonRelease) {
        received_.push_back(std::string(event.type == ButtonPress ? "button press " : "button release ") +
                            std::to_string(event.xbutton.button) + " at " + std::to_string(event.xbutton.x) +
                            "," + std::to_string(event.xbutton.y));
      }
    }
    return received_;
  }

  // Key events of the test's own Ctrl+F1 presses it received: it had the keyboard then.
  int CtrlF1Keys() {
    Received();
    return ctrlF1_;
  }

 private:
  TestClient& client_;
  Window window_ = None;
  bool shown_ = false;
  std::vector<std::string> received_;
  int ctrlF1_ = 0;
};

// The requests to bring a window forward (_NET_ACTIVE_WINDOW, sent to the
// root window) that any client makes: on a desktop where nothing grants them,
// the sign that the tool went round its cycle and found the game behind.
class ActivationWatch {
 public:
  explicit ActivationWatch(Window window) : display_(XOpenDisplay(nullptr)), window_(window) {
    if (display_ == nullptr) return;
    activate_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~ActivationWatch() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  ActivationWatch(const ActivationWatch&) = delete;
  ActivationWatch& operator=(const ActivationWatch&) = delete;

  bool Ready() const { return display_ != nullptr; }

  // How many requests for the window came so far.
  int Requests() {
    if (display_ == nullptr) return 0;
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.message_type == activate_ &&
          event.xclient.window == window_)
        ++requests_;
    }
    return requests_;
  }

 private:
  Display* display_;
  Window window_;
  ::Atom activate_ = None;
  int requests_ = 0;
};

// The server's raw input events, whatever window they go to: every key,
// button and pointer move any client makes, the test's own Ctrl+F1 apart.
class InputWatch {
 public:
  struct Counts {
    int Keys = 0;
    int Buttons = 0;
    int Moves = 0;
    int CtrlF1 = 0;  // key events of the test's own presses: the watch sees them
  };

  InputWatch() : display_(XOpenDisplay(nullptr)) {
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    if (display_ == nullptr || !XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error) ||
        XIQueryVersion(display_, &major, &minor) != Success) {
      return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int type : {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease, XI_RawMotion})
      XISetMask(bits, type);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    XSync(display_, False);
    ready_ = true;
  }
  ~InputWatch() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  InputWatch(const InputWatch&) = delete;
  InputWatch& operator=(const InputWatch&) = delete;

  bool Ready() const { return ready_; }

  // Forgets what came before now.
  void Restart() {
    Take();
    counts_ = {};
  }

  // What came since the start or the last restart.
  Counts Take() {
    if (!ready_) return counts_;
    XSync(display_, False);  // everything the server did before now is in the queue
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      XGenericEventCookie* cookie = &event.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != opcode_ || !XGetEventData(display_, cookie))
        continue;
      const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
      switch (cookie->evtype) {
        case XI_RawKeyPress:
        case XI_RawKeyRelease:
          ++(IsCtrlF1Key(display_, static_cast<unsigned>(raw->detail)) ? counts_.CtrlF1 : counts_.Keys);
          break;
        case XI_RawButtonPress:
        case XI_RawButtonRelease:
          ++counts_.Buttons;
          break;
        case XI_RawMotion:
          ++counts_.Moves;
          break;
        default:
          break;
      }
      XFreeEventData(display_, cookie);
    }
    return counts_;
  }

 private:
  Display* display_;
  int opcode_ = 0;
  bool ready_ = false;
  Counts counts_;
};

}  // namespace x11test
