// The parts of the toolkit that do not depend on the platform.
#include "desktop/forms.h"

#include <algorithm>

TApplication* Application = nullptr;
TMouse Mouse;

TComponent::TComponent(TForm& owner, const TComponentSpec& spec) : owner_(owner), name_(spec.Name) {}
TComponent::~TComponent() = default;

namespace {

std::unique_ptr<TComponent> MakeComponent(TForm& owner, const TComponentSpec& spec) {
  switch (spec.Kind) {
    case TComponentKind::Label:
      return std::make_unique<TLabel>(owner, spec);
    case TComponentKind::Memo:
      return std::make_unique<TMemo>(owner, spec);
    case TComponentKind::Button:
      return std::make_unique<TButton>(owner, spec);
    case TComponentKind::Timer:
      return std::make_unique<TTimer>(owner, spec);
  }
  return nullptr;
}

// TColor is 0x00BBGGRR; a bitmap word is 0xAARRGGBB.
constexpr std::uint32_t SwapRedBlue(std::uint32_t c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace

void TForm::Load() {
  (void)WindowHandle();  // the window exists before its components
  for (const TComponentSpec& spec : spec_.Components) {
    components_.push_back(MakeComponent(*this, spec));
  }
  BindComponents();
  FormCreate(this);
}

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

void TBitmap::SetWidth(int width) { Resize(width, height_); }
void TBitmap::SetHeight(int height) { Resize(width_, height); }
void TBitmap::SetSize(int width, int height) { Resize(width, height); }

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clBlack;
  return SwapRedBlue(bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                           static_cast<std::size_t>(x)]);
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
      SwapRedBlue(color);
}

void TBitmap::Clear() {
  if (bits_ == nullptr) return;
  std::fill_n(bits_, static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u);
}
