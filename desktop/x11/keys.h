// Windows virtual-key codes as X key symbols.
#pragma once

#include <X11/X.h>

#include <cstdint>

namespace desktop::x11 {

// NoSymbol for a key this layer does not send.
KeySym KeySymOfVirtualKey(std::uint32_t vk);

}  // namespace desktop::x11
