// Global hotkeys on X11: RegisterHotKey grabs the key on the root window of
// the platform layer's own connection, so the presses arrive there. The
// toolkit's loop hears that connection and turns each press into WM_HOTKEY.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/types.h"

namespace desktop::x11 {

struct HotKeyPress {
  Handle Window = 0;  // as registered: where WM_HOTKEY goes
  int Id = 0;         // the message's WParam
  std::uint32_t Modifiers = 0;
  std::uint32_t Vk = 0;
};

// The descriptor of the platform connection, for the loop to wait on
// (Fl::add_fd); -1 when there is no connection.
int ConnectionFd();

// Why a registration was refused: the key already registered by this program,
// another client's grab of it (BadAccess), or anything else.
enum class Refusal { OwnRegistration, OtherClientsGrab, Other };

// The line ReportHotKeyRefused writes on stderr.
std::string RefusalLine(std::uint32_t modifiers, std::uint32_t vk, Refusal why);

// Runs the connection's event pump without blocking and returns the presses
// of registered hotkeys it has handed over since the last call, oldest first,
// whichever part of this layer ran the pump. Call it when the descriptor is
// readable and also before each wait of the loop: another call of this layer
// may already have read events off the socket.
std::vector<HotKeyPress> TakeHotKeyPresses();

}  // namespace desktop::x11
