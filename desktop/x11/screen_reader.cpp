// Screen capture through MIT-SHM, with XGetImage when shared memory is not
// offered (a remote server) or does not work; from the root window, or from
// the game's window where the root has no pixels.
#include "desktop/x11/screen_reader.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "desktop/x11/connection.h"

namespace desktop::x11 {

struct ScreenReader::Shm {
  XShmSegmentInfo segment{};
  Visual* visual = nullptr;  // of the image
  int depth = 0;
  XImage* image = nullptr;
  std::size_t capacity = 0;  // bytes in the segment
  bool attached = false;
};

namespace {

// Rows of an XImage into 0x00RRGGBB words.
void Convert(XImage* image, int width, int height, const PixelFormat& format, std::uint32_t* out,
             int outStride) {
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && format.IsXrgb();
  for (int j = 0; j < height; ++j) {
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(j) * outStride;
    if (direct) {
      const auto* src = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(j) *
                                                                                 image->bytes_per_line);
      for (int i = 0; i < width; ++i) row[i] = src[i] & 0xFFFFFFu;
    } else {
      for (int i = 0; i < width; ++i) row[i] = format.ToXrgb(XGetPixel(image, i, j));
    }
  }
}

}  // namespace

ScreenReader::ScreenReader(Display* display, bool allowSharedMemory, ScreenSource source)
    : display_(display), rootSize_(display), place_(display), source_(source), allowShm_(allowSharedMemory) {
  readsWindow_ =
      source == ScreenSource::GameWindow || (source == ScreenSource::Choose && IsXwayland(display));
  chosen_ = source != ScreenSource::Choose || readsWindow_;
}

ScreenReader::~ScreenReader() { DropShm(); }

bool ScreenReader::UsesSharedMemory() const { return shm_ != nullptr && shm_->attached; }

void ScreenReader::DropShm() {
  if (!shm_) return;
  if (shm_->attached) {
    XShmDetach(display_, &shm_->segment);
    XSync(display_, False);
  }
  if (shm_->image != nullptr) {
    shm_->image->data = nullptr;  // the segment is not the image's to free
    XDestroyImage(shm_->image);
  }
  if (shm_->segment.shmaddr != nullptr) shmdt(shm_->segment.shmaddr);
  shm_.reset();
}

bool ScreenReader::EnsureShm(Visual* visual, int depth, int width, int height) {
  if (!allowShm_ || shmBroken_ || display_ == nullptr) return false;
  if (shm_ && shm_->image != nullptr && shm_->image->width == width && shm_->image->height == height &&
      shm_->visual == visual && shm_->depth == depth)
    return true;
  if (!shm_ && !XShmQueryExtension(display_)) {
    shmBroken_ = true;
    return false;
  }
  XImage* image = XShmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, nullptr,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (image == nullptr) {
    shmBroken_ = true;
    return false;
  }
  const std::size_t bytes =
      static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
  if (shm_ && shm_->capacity >= bytes) {
    // The segment is big enough: only the image description changes.
    shm_->image->data = nullptr;
    XDestroyImage(shm_->image);
    image->data = shm_->segment.shmaddr;
    image->obdata = reinterpret_cast<char*>(&shm_->segment);
    shm_->image = image;
    shm_->visual = visual;
    shm_->depth = depth;
    return true;
  }
  DropShm();
  auto shm = std::make_unique<Shm>();
  shm->image = image;
  shm->visual = visual;
  shm->depth = depth;
  // Room for some growth, so that a slightly bigger rectangle keeps the segment.
  shm->capacity = std::max<std::size_t>(bytes * 2, 64 * 1024);
  shm->segment.shmid = shmget(IPC_PRIVATE, shm->capacity, IPC_CREAT | 0600);
  if (shm->segment.shmid < 0) {
    image->data = nullptr;
    XDestroyImage(image);
    shmBroken_ = true;
    return false;
  }
  void* address = shmat(shm->segment.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(shm->segment.shmid, IPC_RMID, nullptr);
    image->data = nullptr;
    XDestroyImage(image);
    shmBroken_ = true;
    return false;
  }
  shm->segment.shmaddr = static_cast<char*>(address);
  shm->segment.readOnly = False;
  image->data = shm->segment.shmaddr;
  image->obdata = reinterpret_cast<char*>(&shm->segment);
  bool attached = false;
  {
    // A server on another machine refuses the segment, and says so late.
    ErrorTrap trap(display_);
    attached = XShmAttach(display_, &shm->segment) != 0;
    trap.Sync();
    attached = attached && !trap.Failed();
  }
  // Removed now, it goes away by itself when both sides have detached.
  shmctl(shm->segment.shmid, IPC_RMID, nullptr);
  shm->attached = attached;
  shm_ = std::move(shm);
  if (!attached) {
    DropShm();
    shmBroken_ = true;
    return false;
  }
  return true;
}

bool ScreenReader::ReadPart(Drawable from, Visual* visual, int depth, int x, int y, int width, int height,
                            std::uint32_t* out, int outStride) {
  const PixelFormat format = PixelFormatOf(visual, depth);
  if (EnsureShm(visual, depth, width, height)) {
    ErrorTrap trap(display_);
    if (XShmGetImage(display_, from, shm_->image, x, y, AllPlanes) && !trap.Failed()) {
      Convert(shm_->image, width, height, format, out, outStride);
      return true;
    }
  }
  ErrorTrap trap(display_);
  XImage* image = XGetImage(display_, from, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  Convert(image, width, height, format, out, outStride);
  XDestroyImage(image);
  return true;
}

bool ScreenReader::Read(int x, int y, int width, int height, std::uint32_t* out, int outStride) {
  if (width <= 0 || height <= 0) return true;
  for (int j = 0; j < height; ++j) {
    std::fill_n(out + static_cast<std::ptrdiff_t>(j) * outStride, width, 0u);
  }
  if (display_ == nullptr) return false;
  Choose();
  if (readsWindow_) return ReadWindow(x, y, width, height, out, outStride);
  if (ReadRoot(x, y, width, height, out, outStride)) return true;
  if (source_ != ScreenSource::Choose) return false;
  // The root has no pixels here, and will not have any later.
  UseWindow();
  return ReadWindow(x, y, width, height, out, outStride);
}

bool ScreenReader::ReadRoot(int x, int y, int width, int height, std::uint32_t* out, int outStride) {
  // Only a capture the size matters to looks for news of it: one that reaches
  // past the edge as last known (the screen may have grown since), or one the
  // server refused (it may have shrunk).
  ScreenSize screen = rootSize_.Size();
  if (x + width > screen.Width || y + height > screen.Height) screen = rootSize_.Update();
  const int rootDepth = DefaultDepth(display_, DefaultScreen(display_));
  Visual* rootVisual = DefaultVisual(display_, DefaultScreen(display_));
  for (;;) {
    // The server reads only inside the root window: the rest stays black.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, screen.Width);
    const int bottom = std::min(y + height, screen.Height);
    if (right <= left || bottom <= top) return true;
    std::uint32_t* first = out + static_cast<std::ptrdiff_t>(top - y) * outStride + (left - x);
    if (ReadPart(DefaultRootWindow(display_), rootVisual, rootDepth, left, top, right - left, bottom - top,
                 first, outStride))
      return true;
    // The news of a change came before the refusal it caused.
    const ScreenSize now = rootSize_.Update();
    if (now == screen) return false;
    screen = now;
  }
}

bool ScreenReader::ReadWindow(int x, int y, int width, int height, std::uint32_t* out, int outStride) {
  if (!place_.Update()) return false;
  for (;;) {
    const TPoint origin = place_.Origin();
    const ScreenSize screen = rootSize_.Size();
    // The part of the rectangle on both the screen and the window.
    const int left = std::max({x, 0, origin.X});
    const int top = std::max({y, 0, origin.Y});
    const int right = std::min({x + width, screen.Width, origin.X + place_.Width()});
    const int bottom = std::min({y + height, screen.Height, origin.Y + place_.Height()});
    if (right <= left || bottom <= top) return true;
    std::uint32_t* first = out + static_cast<std::ptrdiff_t>(top - y) * outStride + (left - x);
    if (ReadPart(place_.Followed(), place_.WindowVisual(), place_.Depth(), left - origin.X, top - origin.Y,
                 right - left, bottom - top, first, outStride))
      return true;
    // Refused: again only if the news of a move or a resize came with it.
    const TPoint was = origin;
    const int wasWidth = place_.Width();
    const int wasHeight = place_.Height();
    if (!place_.Update()) return false;
    if (place_.Origin() == was && place_.Width() == wasWidth && place_.Height() == wasHeight) return false;
  }
}

void ScreenReader::Choose() {
  if (chosen_ || display_ == nullptr) return;
  chosen_ = true;
  if (!RootHasPixels(display_)) UseWindow();
}

void ScreenReader::UseWindow() {
  readsWindow_ = true;
  if (place_.Followed() != gameWindow_) place_.Follow(gameWindow_);
}

void ScreenReader::SetGameWindow(Window window) {
  gameWindow_ = window;
  // A window destroyed, and a new one that came back with its id (a game
  // started again by a client in the same slot): followed anew.
  if (readsWindow_ && (place_.Followed() != window || !place_.Update())) place_.Follow(window);
}

const WindowPlace* ScreenReader::GameWindow() {
  Choose();
  if (!readsWindow_ || !place_.Update()) return nullptr;
  return &place_;
}

bool RootHasPixels(Display* display) {
  // Not through shared memory: rootless Xwayland fills the segment with
  // black and says nothing, where a plain read is refused.
  ErrorTrap trap(display);
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  XDestroyImage(image);
  return !trap.Failed();
}

bool IsXwayland(Display* display) {
  int opcode = 0;
  int event = 0;
  int error = 0;
  return display != nullptr && XQueryExtension(display, "XWAYLAND", &opcode, &event, &error) != 0;
}

}  // namespace desktop::x11
