// The registry of memory device contexts.
#include "desktop/x11/bitmap_dc.h"

#include <unordered_map>

#include "desktop/x11/handles.h"

namespace desktop::x11 {

namespace {

std::unordered_map<Handle, PixelBuffer>& Registry() {
  // Built inside the first BitmapDc constructor, so it outlives even a static BitmapDc, whose
  // destructor still erases from it.
  static std::unordered_map<Handle, PixelBuffer> registry;
  return registry;
}

}  // namespace

BitmapDc::BitmapDc() {
  // Numbers count up and are not reused, so a handle kept too long does not name a newer buffer.
  static std::uint64_t last = 0;
  handle_ = MakeHandle(HandleKind::BitmapDc, ++last);
  Registry().emplace(handle_, PixelBuffer{});
}

BitmapDc::~BitmapDc() { Registry().erase(handle_); }

void BitmapDc::SetBuffer(std::uint32_t* bits, int width, int height) {
  const bool empty = bits == nullptr || width <= 0 || height <= 0;
  Registry()[handle_] = empty ? PixelBuffer{} : PixelBuffer{bits, width, height};
}

const PixelBuffer* FindBitmapDc(Handle dc) {
  auto it = Registry().find(dc);
  // Rehashing leaves elements in place: the pointer holds until that BitmapDc dies.
  return it == Registry().end() ? nullptr : &it->second;
}

}  // namespace desktop::x11
