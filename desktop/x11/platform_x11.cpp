// The operating-system operations on an X11 desktop: windows through the
// window manager's _NET properties, the cursor image through XFixes, input
// through XTest, the screen through the root window (through the game's
// window where the root has no pixels: screen_reader.h). Hotkeys: hotkeys.cpp.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/platform.h"
#include "desktop/x11/bitmap_dc.h"
#include "desktop/x11/connection.h"
#include "desktop/x11/cursor_image.h"
#include "desktop/x11/handles.h"
#include "desktop/x11/keys.h"
#include "desktop/x11/screen_reader.h"
#include "desktop/x11/toolkit_hooks.h"

namespace desktop {

using x11::Connection;
using x11::ErrorTrap;
using x11::HandleKind;
using x11::Intern;
using x11::KindOf;
using x11::MakeHandle;
using x11::ReadLongs;
using x11::ReadProperty;

namespace {

std::optional<std::string> TitleOf(Display* display, Window window) {
  int format = 0;
  unsigned long items = 0;
  if (auto utf8 =
          ReadProperty(display, window, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), format, items)) {
    if (format == 8) return std::string(utf8->begin(), utf8->end());
  }
  // The older property may be Latin-1 or compound text: Xlib converts it.
  ErrorTrap trap(display);
  XTextProperty text{};
  if (XGetWMName(display, window, &text) == 0 || trap.Failed()) return std::nullopt;
  std::optional<std::string> title;
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list != nullptr) {
    title = std::string(count > 0 && list[0] != nullptr ? list[0] : "");
    XFreeStringList(list);
  }
  if (text.value != nullptr) XFree(text.value);
  return title;
}

std::optional<std::string> ClassOf(Display* display, Window window) {
  ErrorTrap trap(display);
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0 || trap.Failed()) return std::nullopt;
  std::string name = hint.res_class != nullptr ? hint.res_class : "";
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return name;
}

bool Matches(Display* display, Window window, const char* className, const char* windowName) {
  if (windowName != nullptr) {
    const auto title = TitleOf(display, window);
    if (!title || *title != windowName) return false;
  }
  if (className != nullptr) {
    const auto name = ClassOf(display, window);
    if (!name || *name != className) return false;
  }
  return true;
}

std::vector<Window> Children(Display* display, Window window) {
  ErrorTrap trap(display);
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> result;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0 || trap.Failed()) return result;
  result.assign(children, children + count);
  if (children != nullptr) XFree(children);
  return result;
}

Window RootOf(Display* display) { return DefaultRootWindow(display); }

bool WindowManagerActivates(Display* display) {
  const auto supported = ReadLongs(display, RootOf(display), "_NET_SUPPORTED", XA_ATOM);
  return std::find(supported.begin(), supported.end(), Intern("_NET_ACTIVE_WINDOW")) != supported.end();
}

// The top-level window holding `window`: the child of the root it descends from.
Window TopLevelOf(Display* display, Window window) {
  const Window root = RootOf(display);
  for (int depth = 0; depth < 64 && window != None && window != root; ++depth) {
    ErrorTrap trap(display);
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &rootReturn, &parent, &children, &count) == 0 || trap.Failed())
      return None;
    if (children != nullptr) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
  return None;
}

bool IsWindowHandle(Handle handle) { return handle != 0 && KindOf(handle) == HandleKind::Window; }

// The window exists and shows on the screen.
bool Shows(Display* display, Window window) {
  ErrorTrap trap(display);
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 && !trap.Failed() &&
         attributes.map_state == IsViewable;
}

// ---------------------------------------------------------------- screen device contexts and pens

struct Pen {
  int Style = kPsSolid;
  int Width = 1;
  TColor Color = clBlack;
};

// The pen a device context starts with: black, one pixel.
constexpr Handle kStockPen = MakeHandle(HandleKind::Pen, 0);

struct ScreenDc {
  Drawable Target = None;
  Handle Pen = kStockPen;
  TPoint Position{};
  GC Gc = nullptr;
  Drawable GcTarget = None;  // what the GC was made for: its depth must be the drawable's
};

struct Objects {
  std::uint64_t last = 0;
  std::unordered_map<Handle, ScreenDc> screenDcs;
  std::unordered_map<Handle, Pen> pens;
};

Objects& O() {
  static Objects objects;
  return objects;
}

// Draws over every window (on the root, as on a screen without a compositor)
// or over every child of the window drawn on.
GC GcOf(Display* display, ScreenDc& dc, Drawable target) {
  if (dc.Gc != nullptr && dc.GcTarget != target) {
    XFreeGC(display, dc.Gc);
    dc.Gc = nullptr;
  }
  if (dc.Gc == nullptr) {
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;
    values.graphics_exposures = False;
    dc.Gc = XCreateGC(display, target, GCSubwindowMode | GCGraphicsExposures, &values);
    dc.GcTarget = target;
  }
  return dc.Gc;
}

std::uint32_t XrgbOf(TColor color) {
  return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

std::unique_ptr<x11::ScreenReader>& ReaderSlot() {
  static std::unique_ptr<x11::ScreenReader> reader;
  return reader;
}

x11::ScreenReader& Reader() {
  auto& reader = ReaderSlot();
  if (!reader) reader = std::make_unique<x11::ScreenReader>(Connection(), true);
  return *reader;
}

// Where drawing on a device context lands. The screen's is the root; where
// the root has no pixels (rootless Xwayland), the game's window at the same
// screen position: the game paints over it within a frame, as it paints over
// what is drawn on a Windows screen.
struct DrawPlace {
  Drawable Target = None;
  TPoint Offset{};  // added to the device context's coordinates
  Visual* WindowVisual = nullptr;
  int Depth = 0;
};

DrawPlace PlaceOf(Display* display, const ScreenDc& dc) {
  const int screen = DefaultScreen(display);
  DrawPlace place{dc.Target, {}, DefaultVisual(display, screen), DefaultDepth(display, screen)};
  if (dc.Target != RootOf(display)) return place;
  if (const x11::WindowPlace* game = Reader().GameWindow()) {
    place.Target = game->Followed();
    place.Offset = {-game->Origin().X, -game->Origin().Y};
    place.WindowVisual = game->WindowVisual();
    place.Depth = game->Depth();
  }
  return place;
}

// Where a device context's (x, y) is on the root window.
TPoint ToRoot(Display* display, const ScreenDc& dc, int x, int y) {
  if (dc.Target == RootOf(display)) return {x, y};
  ErrorTrap trap(display);
  int rx = 0;
  int ry = 0;
  Window child = None;
  XTranslateCoordinates(display, dc.Target, RootOf(display), x, y, &rx, &ry, &child);
  return {rx, ry};
}

// A block of 0x00RRGGBB words read from one device context.
struct Block {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
};

void CopyIntoBuffer(const Block& block, const x11::PixelBuffer& dest, int x, int y) {
  for (int j = 0; j < block.Height; ++j) {
    const int ty = y + j;
    if (ty < 0 || ty >= dest.Height) continue;
    for (int i = 0; i < block.Width; ++i) {
      const int tx = x + i;
      if (tx < 0 || tx >= dest.Width) continue;
      dest.Bits[static_cast<std::ptrdiff_t>(ty) * dest.Width + tx] =
          block.Pixels[static_cast<std::size_t>(j) * static_cast<std::size_t>(block.Width) +
                       static_cast<std::size_t>(i)];
    }
  }
}

Block ReadBuffer(const x11::PixelBuffer& source, int sx, int sy, int width, int height) {
  Block block{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0u)};
  for (int j = 0; j < height; ++j) {
    const int y = sy + j;
    if (y < 0 || y >= source.Height) continue;
    for (int i = 0; i < width; ++i) {
      const int x = sx + i;
      if (x < 0 || x >= source.Width) continue;
      block.Pixels[static_cast<std::size_t>(j) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(i)] =
          source.Bits[static_cast<std::ptrdiff_t>(y) * source.Width + x];
    }
  }
  return block;
}

void PutBlock(Display* display, ScreenDc& dc, const Block& block, int x, int y) {
  const DrawPlace place = PlaceOf(display, dc);
  XImage* image =
      XCreateImage(display, place.WindowVisual, static_cast<unsigned>(place.Depth), ZPixmap, 0, nullptr,
                   static_cast<unsigned>(block.Width), static_cast<unsigned>(block.Height), 32, 0);
  if (image == nullptr) return;
  std::vector<char> data(static_cast<std::size_t>(image->bytes_per_line) *
                         static_cast<std::size_t>(block.Height));
  image->data = data.data();
  const x11::PixelFormat format = x11::PixelFormatOf(place.WindowVisual, place.Depth);
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && format.IsXrgb() &&
                      format.AlphaMask == 0;
  for (int j = 0; j < block.Height; ++j) {
    const std::uint32_t* src = block.Pixels.data() + static_cast<std::ptrdiff_t>(j) * block.Width;
    if (direct) {
      std::memcpy(image->data + static_cast<std::ptrdiff_t>(j) * image->bytes_per_line, src,
                  static_cast<std::size_t>(block.Width) * 4u);
    } else {
      for (int i = 0; i < block.Width; ++i) XPutPixel(image, i, j, format.FromXrgb(src[i]));
    }
  }
  {
    ErrorTrap trap(display);
    XPutImage(display, place.Target, GcOf(display, dc, place.Target), image, 0, 0, x + place.Offset.X,
              y + place.Offset.Y, static_cast<unsigned>(block.Width), static_cast<unsigned>(block.Height));
  }
  image->data = nullptr;  // the vector's
  XDestroyImage(image);
  XFlush(display);
}

// ---------------------------------------------------------------- atoms

struct AtomEntry {
  std::uint16_t Value = 0;
  int References = 0;
};

std::string AtomKey(const char* name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::map<std::string, AtomEntry>& Atoms() {
  static std::map<std::string, AtomEntry> atoms;  // the names compare without case
  return atoms;
}

bool HaveXTest(Display* display) {
  static const bool have = [display] {
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
  }();
  return have;
}

}  // namespace

// ---------------------------------------------------------------- windows

namespace {

// A window found by its title is the game's: where the root has no pixels,
// the screen is read from it.
Handle Found(Window window, const char* windowName) {
  if (windowName != nullptr) Reader().SetGameWindow(window);
  return window;
}

}  // namespace

Handle FindWindowA(const char* className, const char* windowName) {
  Display* display = Connection();
  if (display == nullptr) return 0;
  const Window root = RootOf(display);
  // With a window manager, its list of client windows, the most recently stacked first.
  auto clients = ReadLongs(display, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  if (clients.empty()) clients = ReadLongs(display, root, "_NET_CLIENT_LIST", XA_WINDOW);
  for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
    if (Matches(display, *it, className, windowName)) return Found(*it, windowName);
  }
  // Without one (or for a window it does not list), the root's children from
  // the top, and the windows a frame holds.
  const std::vector<Window> topLevels = Children(display, root);
  for (auto it = topLevels.rbegin(); it != topLevels.rend(); ++it) {
    if (Matches(display, *it, className, windowName)) return Found(*it, windowName);
    for (Window inner : Children(display, *it)) {
      if (Matches(display, inner, className, windowName)) return Found(inner, windowName);
    }
  }
  return 0;
}

bool GetWindowRect(Handle window, TRect& rect) {
  window = x11::XWindowOf(window);  // the program's own forms too
  Display* display = Connection();
  if (display == nullptr || !IsWindowHandle(window)) return false;
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  {
    ErrorTrap trap(display);
    if (XGetWindowAttributes(display, window, &attributes) == 0 || trap.Failed()) return false;
    Window child = None;
    if (!XTranslateCoordinates(display, window, RootOf(display), 0, 0, &x, &y, &child) || trap.Failed()) {
      return false;
    }
  }
  // The window manager's frame around the window: left, right, top, bottom.
  auto frame = ReadLongs(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  frame.resize(4, 0);
  const int border = attributes.border_width;
  rect.Left = x - border - static_cast<int>(frame[0]);
  rect.Top = y - border - static_cast<int>(frame[2]);
  rect.Right = x + attributes.width + border + static_cast<int>(frame[1]);
  rect.Bottom = y + attributes.height + border + static_cast<int>(frame[3]);
  return true;
}

bool SetForegroundWindow(Handle window) {
  window = x11::XWindowOf(window);
  Display* display = Connection();
  if (display == nullptr || !IsWindow(window)) return false;
  if (WindowManagerActivates(display)) {
    // Asked as a pager does (source 2): window managers do not hold such a request back.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    ErrorTrap trap(display);
    XSendEvent(display, RootOf(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    trap.Sync();
    return !trap.Failed();
  }
  ErrorTrap trap(display);
  XRaiseWindow(display, window);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  trap.Sync();
  return !trap.Failed();
}

Handle GetForegroundWindow() {
  Display* display = Connection();
  if (display == nullptr) return 0;
  if (WindowManagerActivates(display)) {
    const auto active = ReadLongs(display, RootOf(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // The window manager hears of a window's going after it has gone, and until
    // it has chosen another its record still names the window: for a few
    // milliseconds, or for good when nothing else can take the focus. A window
    // hidden or destroyed is in front of nothing.
    if (active.empty() || active.front() == None || !Shows(display, active.front())) return 0;
    return active.front();
  }
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot) return 0;
  return TopLevelOf(display, focus);
}

// ---------------------------------------------------------------- pointer and cursor

bool GetCursorPos(TPoint& point) {
  Display* display = Connection();
  if (display == nullptr) return false;
  Window root = None;
  Window child = None;
  int rootX = 0;
  int rootY = 0;
  int x = 0;
  int y = 0;
  unsigned state = 0;
  if (!XQueryPointer(display, RootOf(display), &root, &child, &rootX, &rootY, &x, &y, &state)) return false;
  point = TPoint{rootX, rootY};
  return true;
}

bool SetCursorPos(int x, int y) {
  Display* display = Connection();
  if (display == nullptr || !HaveXTest(display)) return false;
  // Through the input path, as the user's mouse: a warp would skip it on some servers.
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XSync(display, False);  // moved before the caller's wait begins
  return true;
}

Handle WindowFromPoint(TPoint point) {
  Display* display = Connection();
  if (display == nullptr) return 0;
  const Window root = RootOf(display);
  int x = 0;
  int y = 0;
  Window child = None;
  if (!XTranslateCoordinates(display, root, root, point.X, point.Y, &x, &y, &child)) return 0;
  return child != None ? child : root;
}

bool IsWindow(Handle window) {
  window = x11::XWindowOf(window);
  Display* display = Connection();
  if (display == nullptr || !IsWindowHandle(window)) return false;
  ErrorTrap trap(display);
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 && !trap.Failed();
}

// On X11 these two only stand in, with no effect: the server keeps one input
// state for all its clients and shows one cursor, so every window answers
// with the caller's thread, attaching changes nothing, and GetCursor reads
// the cursor shown now whoever set it.
std::uint32_t GetWindowThreadProcessId(Handle window) { return IsWindow(window) ? GetCurrentThreadId() : 0; }

std::uint32_t GetCurrentThreadId() { return static_cast<std::uint32_t>(gettid()); }

bool AttachThreadInput(std::uint32_t attach, std::uint32_t attachTo, bool doAttach) {
  (void)doAttach;
  return attach != 0 && attachTo != 0 && attach != attachTo;
}

Handle GetCursor() { return x11::CaptureCursor(); }

// ---------------------------------------------------------------- synthetic input

void keybd_event(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags, std::uint64_t extra) {
  (void)scan, (void)extra;
  Display* display = Connection();
  if (display == nullptr || !HaveXTest(display)) return;
  const KeySym symbol = x11::KeySymOfVirtualKey(vk);
  const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
  if (code == 0) return;
  XTestFakeKeyEvent(display, code, (flags & kKeyEventKeyUp) == 0 ? True : False, CurrentTime);
  XFlush(display);
}

void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                 std::uint64_t extra) {
  (void)dx, (void)dy, (void)data, (void)extra;  // buttons only, at the pointer: moves go through SetCursorPos
  Display* display = Connection();
  if (display == nullptr || !HaveXTest(display)) return;
  static constexpr struct {
    std::uint32_t Flag;
    unsigned Button;
    bool Press;
  } kButtons[] = {
      {kMouseLeftDown, Button1, true}, {kMouseLeftUp, Button1, false}, {kMouseRightDown, Button3, true},
      {kMouseRightUp, Button3, false}, {0x20, Button2, true},          {0x40, Button2, false}};
  for (const auto& b : kButtons) {
    if (flags & b.Flag) XTestFakeButtonEvent(display, b.Button, b.Press ? True : False, CurrentTime);
  }
  XFlush(display);
}

// ---------------------------------------------------------------- screen drawing and capture

Handle GetDC(Handle window) {
  Display* display = Connection();
  if (display == nullptr) return 0;
  if (window != 0 && !IsWindow(window)) return 0;
  const Handle dc = MakeHandle(HandleKind::ScreenDc, ++O().last);
  O().screenDcs.emplace(dc, ScreenDc{window == 0 ? RootOf(display) : static_cast<Drawable>(window)});
  return dc;
}

int ReleaseDC(Handle window, Handle dc) {
  (void)window;
  auto it = O().screenDcs.find(dc);
  if (it == O().screenDcs.end()) return 0;
  Display* display = Connection();
  if (it->second.Gc != nullptr) XFreeGC(display, it->second.Gc);
  O().screenDcs.erase(it);
  XFlush(display);  // what was drawn shows now
  if (window == 0) x11::ToolkitScreenDraw();
  return 1;
}

Handle CreatePen(int style, int width, TColor color) {
  const Handle pen = MakeHandle(HandleKind::Pen, ++O().last);
  O().pens.emplace(pen, Pen{style, width, color});
  return pen;
}

Handle SelectObject(Handle dc, Handle object) {
  auto it = O().screenDcs.find(dc);
  if (it == O().screenDcs.end()) return 0;
  if (object != kStockPen && O().pens.count(object) == 0) return 0;
  const Handle previous = it->second.Pen;
  it->second.Pen = object;
  return previous;
}

bool MoveToEx(Handle dc, int x, int y) {
  auto it = O().screenDcs.find(dc);
  if (it == O().screenDcs.end()) return false;
  it->second.Position = {x, y};
  return true;
}

bool LineTo(Handle dc, int x, int y) {
  auto it = O().screenDcs.find(dc);
  if (it == O().screenDcs.end()) return false;
  Display* display = Connection();
  ScreenDc& d = it->second;
  Pen pen;
  if (auto p = O().pens.find(d.Pen); p != O().pens.end()) pen = p->second;
  const DrawPlace place = PlaceOf(display, d);
  const GC gc = GcOf(display, d, place.Target);
  XSetForeground(display, gc,
                 x11::PixelFormatOf(place.WindowVisual, place.Depth).FromXrgb(XrgbOf(pen.Color)));
  // As GDI draws it: the end point left out, a wide pen centred on the line.
  const bool thin = pen.Width <= 1;
  XSetLineAttributes(display, gc, thin ? 0u : static_cast<unsigned>(pen.Width), LineSolid,
                     thin ? CapNotLast : CapButt, JoinMiter);
  {
    ErrorTrap trap(display);
    XDrawLine(display, place.Target, gc, d.Position.X + place.Offset.X, d.Position.Y + place.Offset.Y,
              x + place.Offset.X, y + place.Offset.Y);
  }
  d.Position = {x, y};
  XFlush(display);
  return true;
}

bool DeleteObject(Handle object) {
  if (object == kStockPen) return false;
  return O().pens.erase(object) > 0;
}

bool BitBlt(Handle dest, int x, int y, int width, int height, Handle source, int sourceX, int sourceY,
            std::uint32_t rop) {
  if (rop != kSrcCopy) return false;  // the only raster operation of this layer
  Display* display = Connection();
  auto screenSource = O().screenDcs.find(source);
  auto screenDest = O().screenDcs.find(dest);
  const x11::PixelBuffer* bufferSource = x11::FindBitmapDc(source);
  const x11::PixelBuffer* bufferDest = x11::FindBitmapDc(dest);
  const bool fromScreen = screenSource != O().screenDcs.end();
  const bool toScreen = screenDest != O().screenDcs.end();
  if ((!fromScreen && bufferSource == nullptr) || (!toScreen && bufferDest == nullptr)) return false;
  if (width <= 0 || height <= 0) return true;

  if (fromScreen && toScreen) {
    ErrorTrap trap(display);
    XCopyArea(display, screenSource->second.Target, screenDest->second.Target,
              GcOf(display, screenDest->second, screenDest->second.Target), sourceX, sourceY,
              static_cast<unsigned>(width), static_cast<unsigned>(height), x, y);
    XFlush(display);
    return true;
  }
  if (fromScreen) {
    const TPoint at = ToRoot(display, screenSource->second, sourceX, sourceY);
    // A capture sees what this program's windows drew there, even within a frame.
    x11::ToolkitScreenRead(TRect{at.X, at.Y, at.X + width, at.Y + height});
    const x11::PixelBuffer& b = *bufferDest;
    // The usual capture fills the bitmap: read straight into it.
    if (x >= 0 && y >= 0 && x + width <= b.Width && y + height <= b.Height) {
      return Reader().Read(at.X, at.Y, width, height, b.Bits + static_cast<std::ptrdiff_t>(y) * b.Width + x,
                           b.Width);
    }
    Block block{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0u)};
    const bool read = Reader().Read(at.X, at.Y, width, height, block.Pixels.data(), width);
    CopyIntoBuffer(block, b, x, y);
    return read;
  }
  const Block block = ReadBuffer(*bufferSource, sourceX, sourceY, width, height);
  if (toScreen) {
    PutBlock(display, screenDest->second, block, x, y);
  } else {
    CopyIntoBuffer(block, *bufferDest, x, y);
  }
  return true;
}

namespace x11 {

void SetPlatformScreenSource(ScreenSource source) {
  ReaderSlot() = std::make_unique<ScreenReader>(Connection(), true, source);
}

}  // namespace x11

// ---------------------------------------------------------------- atoms (hotkeys: hotkeys.cpp)

std::uint16_t GlobalAddAtomA(const char* name) {
  if (name == nullptr || *name == '\0' || std::strlen(name) > 255) return 0;
  auto& atoms = Atoms();
  auto [it, added] = atoms.try_emplace(AtomKey(name));
  if (added) {
    // The lowest value from 0xC000 that no living atom holds.
    std::vector<bool> used(0x4000, false);
    for (const auto& [key, entry] : atoms) {
      if (entry.Value >= 0xC000) used[entry.Value - 0xC000] = true;
    }
    const auto free = std::find(used.begin(), used.end(), false);
    if (free == used.end()) {
      atoms.erase(it);
      return 0;
    }
    it->second.Value = static_cast<std::uint16_t>(0xC000 + (free - used.begin()));
  }
  ++it->second.References;
  return it->second.Value;
}

std::uint16_t GlobalDeleteAtom(std::uint16_t atom) {
  auto& atoms = Atoms();
  for (auto it = atoms.begin(); it != atoms.end(); ++it) {
    if (it->second.Value != atom) continue;
    if (--it->second.References == 0) atoms.erase(it);
    return 0;
  }
  return atom;
}

// ---------------------------------------------------------------- timing

void Sleep(std::uint32_t milliseconds) {
  x11::Flush();  // nothing drawn or sent waits in the buffer through a sleep
  x11::ToolkitWait();
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += static_cast<time_t>(milliseconds / 1000);
  until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1'000'000L;
  if (until.tv_nsec >= 1'000'000'000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1'000'000'000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

std::uint64_t GetTickCount64() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
}

}  // namespace desktop
