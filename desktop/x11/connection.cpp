// The platform layer's X connection, error trap, atoms and pixel format.
#include "desktop/x11/connection.h"

#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace desktop::x11 {

namespace {

ErrorTrap* g_innermostTrap = nullptr;

// One channel of a pixel value, brought to 8 bits.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long value = (pixel & mask) >> shift;
  if (bits >= 8) return static_cast<std::uint32_t>(value >> (bits - 8));
  const unsigned long max = (1ul << bits) - 1;
  return static_cast<std::uint32_t>((value * 255 + max / 2) / max);
}

unsigned long Place(std::uint32_t value8, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long value = bits >= 8 ? static_cast<unsigned long>(value8) << (bits - 8)
                                        : static_cast<unsigned long>(value8) >> (8 - bits);
  return (value << shift) & mask;
}

}  // namespace

namespace {
Display* g_display = nullptr;
}  // namespace

Display* Connection() {
  // Opened once; a failed attempt is not retried, so a missing server costs nothing later.
  static const bool opened = (g_display = XOpenDisplay(nullptr)) != nullptr;
  (void)opened;
  return g_display;
}

void Flush() {
  if (g_display != nullptr) XFlush(g_display);
}

ErrorTrap::ErrorTrap(Display* display)
    : display_(display),
      firstRequest_(display != nullptr ? NextRequest(display) : 0),
      previous_(XSetErrorHandler(&ErrorTrap::Handler)),
      outer_(g_innermostTrap) {
  g_innermostTrap = this;
}

ErrorTrap::~ErrorTrap() {
  // The errors of our requests must arrive while we still listen for them;
  // when the last request has had its reply, every error is already in.
  if (display_ != nullptr && LastKnownRequestProcessed(display_) + 1 != NextRequest(display_)) {
    XSync(display_, False);
  }
  g_innermostTrap = outer_;
  XSetErrorHandler(previous_);
}

void ErrorTrap::Sync() {
  if (display_ != nullptr) XSync(display_, False);
}

int ErrorTrap::Handler(Display* display, XErrorEvent* event) {
  ErrorTrap* outermost = nullptr;
  for (ErrorTrap* trap = g_innermostTrap; trap != nullptr; trap = trap->outer_) {
    if (trap->display_ == display && event->serial >= trap->firstRequest_) {
      if (trap->errorCode_ == 0) trap->errorCode_ = event->error_code;
      return 0;
    }
    outermost = trap;
  }
  // Not ours: whoever listened before the first trap hears it.
  if (outermost != nullptr && outermost->previous_ != nullptr) return outermost->previous_(display, event);
  return 0;
}

Atom Intern(const char* name) {
  static std::unordered_map<std::string, Atom> atoms;
  Display* display = Connection();
  if (display == nullptr) return None;
  auto it = atoms.find(name);
  if (it != atoms.end()) return it->second;
  const Atom atom = XInternAtom(display, name, False);
  atoms.emplace(name, atom);
  return atom;
}

std::uint32_t PixelFormat::ToXrgb(unsigned long pixel) const {
  if (IsXrgb()) return static_cast<std::uint32_t>(pixel) & 0xFFFFFFu;
  return (Channel(pixel, RedMask) << 16) | (Channel(pixel, GreenMask) << 8) | Channel(pixel, BlueMask);
}

unsigned long PixelFormat::FromXrgb(std::uint32_t xrgb) const {
  if (IsXrgb()) return (xrgb & 0xFFFFFFu) | AlphaMask;
  return Place((xrgb >> 16) & 0xFFu, RedMask) | Place((xrgb >> 8) & 0xFFu, GreenMask) |
         Place(xrgb & 0xFFu, BlueMask) | AlphaMask;
}

PixelFormat PixelFormatOf(const Visual* visual, int depth) {
  PixelFormat format;
  if (visual == nullptr || visual->red_mask == 0) return format;
  format.RedMask = visual->red_mask;
  format.GreenMask = visual->green_mask;
  format.BlueMask = visual->blue_mask;
  if (depth == 32) format.AlphaMask = 0xFFFFFFFFul & ~(format.RedMask | format.GreenMask | format.BlueMask);
  return format;
}

PixelFormat ScreenPixelFormat(Display* display) {
  if (display == nullptr) return {};
  const int screen = DefaultScreen(display);
  return PixelFormatOf(DefaultVisual(display, screen), DefaultDepth(display, screen));
}

// A property's raw items; nothing when the window or the property is missing.
// Reads on another client's window: it may be gone by now.
std::optional<std::vector<unsigned char>> ReadProperty(Display* display, Window window, Atom property,
                                                       Atom type, int& format, unsigned long& items) {
  ErrorTrap trap(display);
  Atom actualType = None;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType,
                                        &format, &items, &after, &data);
  if (status != Success || trap.Failed() || actualType == None ||
      (type != AnyPropertyType && actualType != type)) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
  std::vector<unsigned char> bytes(data, data + items * unit);
  XFree(data);
  return bytes;
}

// 32-bit items come as longs, whatever the size of long.
std::vector<unsigned long> ReadLongs(Display* display, Window window, const char* property, Atom type) {
  int format = 0;
  unsigned long items = 0;
  auto bytes = ReadProperty(display, window, Intern(property), type, format, items);
  std::vector<unsigned long> values;
  if (!bytes || format != 32) return values;
  values.resize(items);
  std::memcpy(values.data(), bytes->data(), items * sizeof(long));
  return values;
}

}  // namespace desktop::x11
