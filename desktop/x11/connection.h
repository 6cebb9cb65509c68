// The platform layer's own connection to the X server, apart from the
// toolkit's, and the small tools every X11 operation shares.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace desktop::x11 {

// Opened on first use from $DISPLAY; nullptr when no server answers, in which
// case every operation fails as it would with no window system.
Display* Connection();
// Sends what the connection still holds, if it was ever opened.
void Flush();

// Errors caused by this connection's requests while the trap lives are
// recorded instead of ending the process (Xlib's default). The error handler
// is process-wide: the previous one comes back when the trap ends, and errors
// of other connections still go to it.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the server to have handled every request sent so far. Needed
  // before Failed() after requests without a reply, whose errors come late.
  void Sync();
  bool Failed() const { return errorCode_ != 0; }
  int ErrorCode() const { return errorCode_; }

 private:
  static int Handler(Display* display, XErrorEvent* event);

  Display* display_;
  unsigned long firstRequest_;
  int errorCode_ = 0;
  XErrorHandler previous_;
  ErrorTrap* outer_;
};

Atom Intern(const char* name);

// A property's raw items; nothing when the window or the property is missing.
// Reads on another client's window: it may be gone by now.
std::optional<std::vector<unsigned char>> ReadProperty(Display* display, Window window, Atom property,
                                                       Atom type, int& format, unsigned long& items);
// A property of 32-bit items (they come as longs, whatever the size of long);
// empty when it is missing.
std::vector<unsigned long> ReadLongs(Display* display, Window window, const char* property, Atom type);

// How the screen's visual packs red, green and blue into a pixel value.
struct PixelFormat {
  unsigned long RedMask = 0xFF0000;
  unsigned long GreenMask = 0x00FF00;
  unsigned long BlueMask = 0x0000FF;
  // The bits of a 32-bit visual that are none of the colours: its alpha, set
  // in what is drawn so that a compositor shows it opaque.
  unsigned long AlphaMask = 0;

  // The common 24-bit layout, where a pixel value is already 0x00RRGGBB.
  bool IsXrgb() const { return RedMask == 0xFF0000 && GreenMask == 0xFF00 && BlueMask == 0xFF; }
  std::uint32_t ToXrgb(unsigned long pixel) const;  // 0x00RRGGBB
  unsigned long FromXrgb(std::uint32_t xrgb) const;
};

PixelFormat ScreenPixelFormat(Display* display);
PixelFormat PixelFormatOf(const Visual* visual, int depth);

}  // namespace desktop::x11
