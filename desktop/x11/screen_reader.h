// Copies of a rectangle of the screen as 0x00RRGGBB words, through a shared
// memory segment when the server offers one (MIT-SHM), else XGetImage.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

#include "desktop/x11/connection.h"

namespace desktop::x11 {

class ScreenReader {
 public:
  // `allowSharedMemory` false always takes the XGetImage road.
  ScreenReader(Display* display, bool allowSharedMemory);
  ~ScreenReader();
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  // Copies the root window's (x, y, width, height) into `out`, whose rows are
  // `outStride` words apart. Parts off the screen (as big as it is now) come
  // out black. False when nothing could be read (the out buffer is then black too).
  bool Read(int x, int y, int width, int height, std::uint32_t* out, int outStride);

  bool UsesSharedMemory() const;

 private:
  struct Shm;
  bool ReadPart(int x, int y, int width, int height, std::uint32_t* out, int outStride);
  bool EnsureShm(int width, int height);
  void DropShm();

  Display* display_;
  RootSizeWatch rootSize_;
  bool allowShm_;
  bool shmBroken_ = false;
  std::unique_ptr<Shm> shm_;
};

}  // namespace desktop::x11
