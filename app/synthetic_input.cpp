// Key presses and mouse clicks, as if the user had made them.
#include "desktop/platform.h"
#include "tolvank_unit.h"

using namespace desktop;

namespace {

void Appuie(std::uint8_t vk) { keybd_event(vk, 0, 0, 0); }
void Relache(std::uint8_t vk) { keybd_event(vk, 0, kKeyEventKeyUp, 0); }

}  // namespace

// Letter key codes equal the capitals' character codes, so 'y' becomes 'Y' and is pressed without
// shift. A character outside the four cases sends nothing.
void SendKey(char TheKey) {
  const auto c = static_cast<unsigned char>(TheKey);
  if (c >= 'a' && c <= 'z') {
    const auto vk = static_cast<std::uint8_t>(c - 'a' + 'A');
    Appuie(vk);
    Relache(vk);
  } else if (c >= '0' && c <= '9') {
    // Digits go out as numeric keypad keys: '7' is kVkNumpad0 + 7.
    const auto vk = static_cast<std::uint8_t>(kVkNumpad0 + (c - '0'));
    Appuie(vk);
    Relache(vk);
  } else if (c >= 'A' && c <= 'Z') {
    Appuie(kVkShift);
    Appuie(c);
    Relache(c);
    Relache(kVkShift);
  } else if (c == ' ') {
    Appuie(kVkSpace);
    Relache(kVkSpace);
  }
}

// A -1 in either coordinate clicks where the pointer already is. LeftOrRight is true for the left
// button; FerreLePoisson passes false for the right.
void MouseClick(std::int32_t X, std::int32_t Y, bool LeftOrRight) {
  if (X != -1 && Y != -1) SetCursorPos(X, Y);
  Sleep(CONST_POINTEURAVANTBOUTON);
  mouse_event(LeftOrRight ? kMouseLeftDown : kMouseRightDown, 0, 0, 0, 0);
  Sleep(20);
  mouse_event(LeftOrRight ? kMouseLeftUp : kMouseRightUp, 0, 0, 0, 0);
}
