/*
 * Opens an X window, lets a PondHost paint each frame into a client-side image and puts that image
 * on the screen. Run drives it all on one thread: it opens the display, then loops over pending
 * events, a frame when one is due, and a wait on the connection. Handle passes keys, buttons and
 * lost focus to the host with a time from Now, while Frame first tells the host where the window
 * lies and then has it paint. MakeImage and FreeImage own the picture's memory, and a resize goes
 * through both. Nothing here takes a lock, so the accessors at the end belong on the thread that
 * calls Run.
 */
#include "pond/x11/pond_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pond/pond_host.h"

namespace pond {
namespace {

constexpr char kTitle[] = "World of Warcraft";

// The monotonic clock does not jump when the wall clock is set. 12 s and 345,678,901 ns give
// 12,345.
std::uint64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
}

// The Windows virtual key of an X key, for the model; 0 for keys it has no use for.
std::uint8_t VirtualKeyOf(KeySym s) {
  // Both cases of a letter give the one capital code, since a virtual key names a key and not a
  // character: 'q' and 'Q' are both 0x51.
  if (s >= XK_a && s <= XK_z) return static_cast<std::uint8_t>('A' + (s - XK_a));
  if (s >= XK_A && s <= XK_Z) return static_cast<std::uint8_t>('A' + (s - XK_A));
  if (s >= XK_0 && s <= XK_9) return static_cast<std::uint8_t>('0' + (s - XK_0));
  if (s >= XK_KP_0 && s <= XK_KP_9) return static_cast<std::uint8_t>(0x60 + (s - XK_KP_0));
  // The function keys run on from 0x70, so F5 gives 0x74.
  if (s >= XK_F1 && s <= XK_F24) return static_cast<std::uint8_t>(0x70 + (s - XK_F1));
  switch (s) {
    case XK_Shift_L:
    case XK_Shift_R:
      return 0x10;
    case XK_Control_L:
    case XK_Control_R:
      return 0x11;
    case XK_Alt_L:
    case XK_Alt_R:
      return 0x12;
    case XK_space:
      return 0x20;
    case XK_Return:
      return 0x0D;
    case XK_Escape:
      return 0x1B;
    default:
      return 0;
  }
}

// Xlib's error handler is a plain function for the whole process, so it can report to MakeImage
// only through a global. Returning 0 replaces the default handler, which would end the program.
int g_shmError = 0;
int OnShmError(Display*, XErrorEvent* e) {
  g_shmError = e->error_code;
  return 0;
}

}  // namespace

// Every X resource of the window and the picture it shows. width and height are those of image,
// and both are 0 while there is none.
struct PondWindow::Impl {
  Impl(const PondOptions& options, const TRect& where) : host(options), outer(where), start(MonotonicMs()) {}
  ~Impl();

  PondHost host;
  TRect outer;
  Display* display = nullptr;
  Window window = 0;
  Atom wmProtocols = 0;
  Atom wmDelete = 0;
  Atom frameExtents = 0;
  Cursor arrow = 0;
  Cursor bobberCursor = 0;
  // The cursor last given to the server, so that ShowCursorAt sends a request only on a change.
  CursorKind shownCursor = CursorKind::Ordinary;
  GC gc = nullptr;
  // The picture: in shared memory when the server offers it, else sent whole.
  XImage* image = nullptr;
  // Xlib keeps a pointer to this in a shared image, so it must stay in place as long as the image
  // does.
  XShmSegmentInfo shm{};
  bool shared = false;
  // The pixels when shared is false. image->data points into it, so it must not be resized while
  // that image lives.
  std::vector<char> ownPixels;
  int width = 0;
  int height = 0;
  bool closed = false;
  std::uint64_t start = 0;

  // Milliseconds since this object was made, the time scale of every call to the host.
  std::uint64_t Now() const { return MonotonicMs() - start; }

  bool Open();
  Cursor MakeBobberCursor();
  void MakeImage(int w, int h);
  void FreeImage();
  void Geometry();
  void Frame();
  void ShowCursorAt(int x, int y);
  void Handle(XEvent& event);
};

PondWindow::Impl::~Impl() {
  // The display is null when Run was never called or Open failed, and then there is nothing to
  // free. Otherwise the image goes first, because detaching its memory needs the connection.
  if (display == nullptr) return;
  FreeImage();
  if (gc != nullptr) XFreeGC(display, gc);
  XCloseDisplay(display);  // the window and cursors go with the connection
}

// The bobber cursor from the model's image: 32-bit ARGB with its alpha, as
// XRender wants it (colours pre-multiplied), the masked pixels transparent.
Cursor PondWindow::Impl::MakeBobberCursor() {
  int event = 0;
  int error = 0;
  XRenderPictFormat* format = XRenderQueryExtension(display, &event, &error)
                                  ? XRenderFindStandardFormat(display, PictStandardARGB32)
                                  : nullptr;
  // Without XRender or its ARGB format, the core hand cursor stands in.
  if (format == nullptr) return XCreateFontCursor(display, XC_hand2);
  const CursorPixels& c = BobberCursorImage();
  std::vector<std::uint32_t> argb(c.Pixels.size());
  for (std::size_t k = 0; k < argb.size(); ++k) {
    // The vector starts as zeros, so a skipped pixel stays fully transparent.
    if (c.Mask[k]) continue;
    const std::uint32_t p = c.Pixels[k];
    const std::uint32_t a = p >> 24;
    std::uint32_t out = a << 24;
    // Each colour channel is scaled by alpha and rounded: 200 at alpha 128 gives (25600 + 127) /
    // 255 = 100, and at alpha 255 it stays 200. The division comes before the shift, so a channel
    // cannot spill into its neighbour.
    for (int bit = 0; bit < 24; bit += 8) out |= (((p >> bit) & 0xFFu) * a + 127) / 255 << bit;
    argb[k] = out;
  }
  const Window root = DefaultRootWindow(display);
  const Pixmap pixmap =
      XCreatePixmap(display, root, static_cast<unsigned>(c.Width), static_cast<unsigned>(c.Height), 32);
  XImage* picture = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)), 32, ZPixmap, 0,
                                 reinterpret_cast<char*>(argb.data()), static_cast<unsigned>(c.Width),
                                 static_cast<unsigned>(c.Height), 32, c.Width * 4);
  // A GC only works on drawables of the depth it was made for, so the 32-bit pixmap needs one of
  // its own.
  const GC pixmapGc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, pixmapGc, picture, 0, 0, 0, 0, static_cast<unsigned>(c.Width),
            static_cast<unsigned>(c.Height));
  XFreeGC(display, pixmapGc);
  // XDestroyImage frees whatever data points to, which would hit memory the vector still owns.
  picture->data = nullptr;  // the vector's
  XDestroyImage(picture);
  const Picture source = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
  const Cursor cursor =
      XRenderCreateCursor(display, source, static_cast<unsigned>(c.HotX), static_cast<unsigned>(c.HotY));
  XRenderFreePicture(display, source);
  XFreePixmap(display, pixmap);
  return cursor;
}

// Makes the window, cursors, GC and picture, and maps the window last. On false nothing was made
// and display stays null, which the destructor relies on.
bool PondWindow::Impl::Open() {
  display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const int screen = DefaultScreen(display);
  wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
  wmDelete = XInternAtom(display, "WM_DELETE_WINDOW", False);
  frameExtents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);

  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, screen);
  // Handle's cases depend on these masks: StructureNotifyMask brings ConfigureNotify and
  // DestroyNotify, FocusChangeMask brings FocusOut. Expose events are ignored there, as each frame
  // repaints the whole window.
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          PointerMotionMask | StructureNotifyMask | FocusChangeMask;
  // X refuses a window of zero width or height, so an empty or reversed rectangle becomes one
  // pixel.
  const int w = std::max(1, outer.Right - outer.Left);
  const int h = std::max(1, outer.Bottom - outer.Top);
  window = XCreateWindow(display, RootWindow(display, screen), outer.Left, outer.Top,
                         static_cast<unsigned>(w), static_cast<unsigned>(h), 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  // Its title in both properties, as Wine gives a game's window.
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(kTitle), static_cast<int>(std::strlen(kTitle)));
  XStoreName(display, window, kTitle);
  XClassHint classHint{};
  // XClassHint takes pointers to non-const char, so the names sit in local strings that outlive
  // the call.
  std::string name = "pond";
  std::string className = "Pond";
  classHint.res_name = name.data();
  classHint.res_class = className.data();
  XSetClassHint(display, window, &classHint);
  XSizeHints hints{};
  // Marks place and size as the user's choice, which window managers tend to respect more than a
  // program's.
  hints.flags = USPosition | USSize;
  hints.x = outer.Left;
  hints.y = outer.Top;
  hints.width = w;
  hints.height = h;
  XSetWMNormalHints(display, window, &hints);
  XWMHints wmHints{};
  wmHints.flags = InputHint;
  wmHints.input = True;
  XSetWMHints(display, window, &wmHints);
  // With this protocol a close request arrives as a ClientMessage; without it a window manager may
  // simply cut the connection.
  XSetWMProtocols(display, window, &wmDelete, 1);

  arrow = XCreateFontCursor(display, XC_left_ptr);
  bobberCursor = MakeBobberCursor();
  // Matches shownCursor's initial Ordinary, so ShowCursorAt's first comparison holds.
  XDefineCursor(display, window, arrow);
  gc = XCreateGC(display, window, 0, nullptr);
  MakeImage(w, h);
  XMapRaised(display, window);
  XSync(display, False);
  return true;
}

// Replaces the picture with one of w by h, trying shared memory first and a plain image second. If
// neither works, image is null and the size 0, so Frame paints nothing and the next
// ConfigureNotify with a real size tries again.
void PondWindow::Impl::MakeImage(int w, int h) {
  FreeImage();
  if (w <= 0 || h <= 0) return;
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const auto depth = static_cast<unsigned>(DefaultDepth(display, screen));
  if (XShmQueryExtension(display)) {
    image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &shm, static_cast<unsigned>(w),
                            static_cast<unsigned>(h));
    if (image != nullptr) {
      // Sized by the image's own row length, which may include padding: 800 by 600 at 32 bits is
      // 3200 * 600 = 1,920,000 bytes.
      shm.shmid =
          shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(h),
                 IPC_CREAT | 0600);
      // shmat reports failure as -1, not null. A failed shmget is given the same marker, so one
      // test covers both.
      shm.shmaddr =
          shm.shmid < 0 ? reinterpret_cast<char*>(-1) : static_cast<char*>(shmat(shm.shmid, nullptr, 0));
      if (shm.shmaddr != reinterpret_cast<char*>(-1)) {
        image->data = shm.shmaddr;
        shm.readOnly = False;
        // XShmAttach has no reply, and a server that offers the extension can still refuse, for
        // instance over a remote connection. The error only surfaces during XSync, so the handler
        // has to stay in place until that returns.
        g_shmError = 0;
        XErrorHandler previous = XSetErrorHandler(&OnShmError);
        XShmAttach(display, &shm);
        XSync(display, False);
        XSetErrorHandler(previous);
        shared = g_shmError == 0;
      }
      // Done after the XSync, when the server has already attached. From here on the segment
      // cannot outlive its users, even if the process dies.
      if (shm.shmid >= 0) shmctl(shm.shmid, IPC_RMID, nullptr);  // freed once both sides let go
      if (!shared) {
        if (shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
      }
    }
  }
  if (image == nullptr) {
    // A row length of 0 lets Xlib work it out, so the buffer can only be sized once the image
    // exists.
    image = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, static_cast<unsigned>(w),
                         static_cast<unsigned>(h), 32, 0);
    if (image == nullptr) return;
    ownPixels.assign(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(h), 0);
    image->data = ownPixels.data();
  }
  width = w;
  height = h;
}

void PondWindow::Impl::FreeImage() {
  if (image == nullptr) return;
  if (shared) {
    // The server lets go first, and the XSync makes sure of it, before the memory is unmapped
    // here.
    XShmDetach(display, &shm);
    XSync(display, False);
    shmdt(shm.shmaddr);
    shared = false;
  }
  image->data = nullptr;  // shared memory or the vector: not Xlib's to free
  XDestroyImage(image);
  image = nullptr;
  width = 0;
  height = 0;
}

// The client area on the screen, and the outer rectangle: the frame's extents
// around it.
void PondWindow::Impl::Geometry() {
  int x = 0;
  int y = 0;
  Window child = 0;
  // A window manager may put the window inside a frame of its own, so its position is asked
  // relative to the root.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  // Xlib hands over 32-bit property items as C longs, 8 bytes each on 64-bit systems, so the array
  // must be of long for the memcpy to fit. They stay 0 when the property is absent, and the outer
  // rectangle then equals the client area.
  long extents[4] = {0, 0, 0, 0};  // left, right, top, bottom
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, frameExtents, 0, 4, False, XA_CARDINAL, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr) {
    if (format == 32 && items == 4) std::memcpy(extents, data, sizeof extents);
    XFree(data);
  }
  const TRect client{x, y, x + width, y + height};
  // A client area from (104, 130) to (904, 730) with extents 4, 4, 30, 4 gives an outer rectangle
  // from (100, 100) to (908, 734).
  host.Place({{client.Left - static_cast<int>(extents[0]), client.Top - static_cast<int>(extents[2]),
               client.Right + static_cast<int>(extents[1]), client.Bottom + static_cast<int>(extents[3])},
              client});
}

void PondWindow::Impl::Frame() {
  if (image == nullptr) return;
  // Asked anew each frame, before painting, so the host's screen coordinates follow a window that
  // was moved.
  Geometry();
  const std::uint64_t now = Now();
  // The model paints 0xAARRGGBB words: the pixel layout of a 24-bit screen.
  const Visual* visual = DefaultVisual(display, DefaultScreen(display));
  // Only when the image has exactly this layout may the host write straight into it; otherwise it
  // paints a buffer that is copied pixel by pixel.
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                      visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                      visual->blue_mask == 0xFF;
  if (direct) {
    // The host takes its stride in pixels, hence the row length divided by 4.
    host.Frame(reinterpret_cast<std::uint32_t*>(image->data), width, height, image->bytes_per_line / 4, now);
  } else {
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    host.Frame(argb.data(), width, height, width, now);
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i)
        XPutPixel(image, i, j,
                  argb[static_cast<std::size_t>(j) * static_cast<std::size_t>(width) + i] & 0xFFFFFFu);
    }
  }
  if (shared) {
    // False asks for no completion event; the XSync at the end of the frame does that job.
    XShmPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                 static_cast<unsigned>(height), False);
  } else {
    XPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
  }
  // A bobber that appears or goes under a still pointer changes the cursor too.
  Window root = 0;
  Window child = 0;
  int rx = 0;
  int ry = 0;
  int wx = 0;
  int wy = 0;
  unsigned mask = 0;
  // The call fails when the pointer is on another screen, and its coordinates may lie outside the
  // window, where the cursor is not this window's concern.
  if (XQueryPointer(display, window, &root, &child, &rx, &ry, &wx, &wy, &mask) && wx >= 0 && wy >= 0 &&
      wx < width && wy < height) {
    ShowCursorAt(wx, wy);
  }
  // The server has the picture before the next frame is painted into the same memory.
  XSync(display, False);
}

void PondWindow::Impl::ShowCursorAt(int x, int y) {
  const CursorKind kind = host.CursorAt({x, y}, Now());
  if (kind == shownCursor) return;
  shownCursor = kind;
  XDefineCursor(display, window, kind == CursorKind::Bobber ? bobberCursor : arrow);
  XFlush(display);
}

void PondWindow::Impl::Handle(XEvent& event) {
  switch (event.type) {
    case ConfigureNotify:
      // ConfigureNotify also reports plain moves, which need no new picture. A failed picture has
      // size 0, so it differs here and is retried.
      if (event.xconfigure.width != width || event.xconfigure.height != height) {
        MakeImage(event.xconfigure.width, event.xconfigure.height);
      }
      break;
    case MotionNotify:
      ShowCursorAt(event.xmotion.x, event.xmotion.y);
      break;
    case KeyPress:
    case KeyRelease: {
      // Index 0 is the key's symbol without Shift, so a letter keeps its code whether or not Shift
      // is held.
      host.Key(VirtualKeyOf(XLookupKeysym(&event.xkey, 0)), event.type == KeyPress, Now());
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      const unsigned b = event.xbutton.button;
      if (b != Button1 && b != Button2 && b != Button3) break;  // the wheel is no click
      const MouseButton button = b == Button1   ? MouseButton::Left
                                 : b == Button3 ? MouseButton::Right
                                                : MouseButton::Middle;
      host.Button(button, event.type == ButtonPress, {event.xbutton.x, event.xbutton.y}, Now());
      break;
    }
    case FocusOut:
      host.FocusLost();
      break;
    case ClientMessage:
      // Only sets the flag that ends Run; the window itself stays until the destructor closes the
      // connection.
      if (event.xclient.message_type == wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == wmDelete) {
        closed = true;
      }
      break;
    case DestroyNotify:
      closed = true;
      break;
    default:
      break;
  }
}

PondWindow::PondWindow(const PondOptions& options, TRect outer)
    : impl_(std::make_unique<Impl>(options, outer)) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
PondWindow::~PondWindow() = default;

// Each pass handles events, paints if a frame is due, then sleeps until the next frame or event. A
// failed Open returns 1 before any frame or final write of statistics.
int PondWindow::Run(const std::function<bool()>& stop, const std::function<void()>& everyFrame) {
  Impl& i = *impl_;
  if (!i.Open()) return 1;
  std::uint64_t nextFrame = i.Now();
  while (!i.closed && !stop()) {
    // XPending also counts events Xlib has already read into its queue, which poll on the socket
    // would not see.
    while (!i.closed && XPending(i.display) > 0) {
      XEvent event;
      XNextEvent(i.display, &event);
      i.Handle(event);
    }
    const std::uint64_t now = i.Now();
    if (now >= nextFrame) {
      i.Frame();
      if (everyFrame) everyFrame();
      // On the frame's beat; a late frame is not made up for. At another rate
      // than the default, the beat of N frames in every second.
      const PondOptions& options = i.host.Model().Options();
      if (options.FramesPerSecond == kDefaultFramesPerSecond) {
        // Taking kFrameMs as 16 and a frame due at 100: painted at 103, the next is due at 116.
        // Painted at 130, 116 is already past, so it becomes 146 and no burst follows.
        nextFrame += static_cast<std::uint64_t>(kFrameMs);
        if (nextFrame <= now) nextFrame = now + static_cast<std::uint64_t>(kFrameMs);
      } else {
        const auto n = static_cast<std::uint64_t>(options.FramesPerSecond);
        // Rounds up to the first whole millisecond of the next frame. At 30 frames a second, when
        // FrameAt gives 3, that is (4000 + 29) / 30 = 134.
        nextFrame = ((FrameAt(options, now) + 1) * 1000 + n - 1) / n;
      }
    }
    pollfd fd{ConnectionNumber(i.display), POLLIN, 0};
    const std::uint64_t after = i.Now();
    // The timeout is what is left until the next frame, or 0 when that is late, so stop is asked
    // again about once a frame even with no input. The result can be ignored, since the loop
    // checks everything again.
    poll(&fd, 1, nextFrame > after ? static_cast<int>(nextFrame - after) : 0);
  }
  i.host.WriteStatsNow(i.Now());
  return 0;
}

// Impl's clock starts at construction, so this works before Run.
bool PondWindow::KeepStatsIn(const std::string& path) { return impl_->host.KeepStatsIn(path, impl_->Now()); }

// A reference to the live model, which changes as the pond runs; a reader on another thread needs
// a copy made on this one.
const PondModel& PondWindow::Model() const { return impl_->host.Model(); }

Handle PondWindow::WindowId() const { return impl_->closed ? 0 : static_cast<::Handle>(impl_->window); }

TRect PondWindow::BobberOnScreen() const { return impl_->closed ? TRect{} : impl_->host.BobberOnScreen(); }

void PondWindow::ObserveInput(std::function<void(const InputEvent&)> observer) {
  impl_->host.ObserveInput(std::move(observer));
}

}  // namespace pond
