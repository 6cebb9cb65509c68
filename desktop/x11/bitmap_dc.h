// Memory device contexts: a handle that BitBlt accepts, naming a pixel buffer
// of 0xAARRGGBB words in top-down rows (the toolkit's TBitmap keeps one).
#pragma once

#include <cstdint>

#include "desktop/types.h"

namespace desktop::x11 {

struct PixelBuffer {
  std::uint32_t* Bits = nullptr;
  int Width = 0;
  int Height = 0;
};

// Registers its buffer under a new handle for as long as it lives. The owner
// calls SetBuffer again whenever the buffer moves or changes size.
class BitmapDc {
 public:
  BitmapDc();
  ~BitmapDc();
  BitmapDc(const BitmapDc&) = delete;
  BitmapDc& operator=(const BitmapDc&) = delete;

  Handle Get() const { return handle_; }
  void SetBuffer(std::uint32_t* bits, int width, int height);

 private:
  Handle handle_;
};

// The buffer a live BitmapDc handle names; nullptr for any other handle.
const PixelBuffer* FindBitmapDc(Handle dc);

}  // namespace desktop::x11
