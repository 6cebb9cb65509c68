// Copies of a rectangle of the screen as 0x00RRGGBB words, through a shared
// memory segment when the server offers one (MIT-SHM), else XGetImage.
//
// On an X server of its own (X11 sessions) the screen's pixels are the root
// window's. Rootless Xwayland (Wayland sessions) keeps no pixels in the root
// (reads of it fail): each top-level window has its own, those of the game
// too. There the reader takes the screen's rectangle from the game's window,
// at the rectangle translated into it, following its moves through the event
// pump. It chooses once: where the server says it is Xwayland (the XWAYLAND
// extension, from Xwayland 23.1), else at the first read, from a plain 1x1
// read of the root (Xwayland 22 refuses it; through shared memory it gives
// black without a word), and on the first root read the server refuses.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

#include "desktop/x11/root_size.h"
#include "desktop/x11/window_place.h"

namespace desktop::x11 {

enum class ScreenSource {
  Choose,      // the root, or the game's window as said above
  Root,        // always the root
  GameWindow,  // always the game's window
};

class ScreenReader {
 public:
  // `allowSharedMemory` false always takes the XGetImage road.
  ScreenReader(Display* display, bool allowSharedMemory, ScreenSource source = ScreenSource::Choose);
  ~ScreenReader();
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  // The game's top-level window (the one found by its title), for when the
  // root has no pixels. Followed only once the reader reads windows.
  void SetGameWindow(Window window);

  // Copies the screen's (x, y, width, height) into `out`, whose rows are
  // `outStride` words apart. Parts off the screen (as big as it is now), and
  // when reading the game's window the parts off it, come out black. False
  // when nothing could be read (the out buffer is then black too).
  bool Read(int x, int y, int width, int height, std::uint32_t* out, int outStride);

  // The choice made so far: true once the reader takes the game's window.
  // The choice is made on the first read, or on the first call of GameWindow.
  bool ReadsGameWindow() const { return readsWindow_; }
  // The game's window, up to date, when the reader takes it: drawing on the
  // screen goes there too. nullptr otherwise.
  const WindowPlace* GameWindow();

  bool UsesSharedMemory() const;

 private:
  struct Shm;
  bool ReadRoot(int x, int y, int width, int height, std::uint32_t* out, int outStride);
  bool ReadWindow(int x, int y, int width, int height, std::uint32_t* out, int outStride);
  bool ReadPart(Drawable from, Visual* visual, int depth, int x, int y, int width, int height,
                std::uint32_t* out, int outStride);
  bool EnsureShm(Visual* visual, int depth, int width, int height);
  void DropShm();
  void Choose();
  void UseWindow();

  Display* display_;
  RootSizeWatch rootSize_;
  WindowPlace place_;
  Window gameWindow_ = None;
  ScreenSource source_;
  bool readsWindow_ = false;
  bool chosen_ = false;
  bool allowShm_;
  bool shmBroken_ = false;
  std::unique_ptr<Shm> shm_;
};

// The platform operations read and draw on the screen through a reader of
// their own, which chooses its source (ScreenSource::Choose). This makes it
// anew with the source given, forgetting the game's window: tests take the
// game window's road with it on a server whose root has pixels.
void SetPlatformScreenSource(ScreenSource source);

// Whether the root window has pixels of its own to read: a plain read of one
// of them is not refused. A round trip.
bool RootHasPixels(Display* display);

// Whether the server is Xwayland: its XWAYLAND extension says so (23.1 on).
bool IsXwayland(Display* display);

}  // namespace desktop::x11
