// Handles and texts where the program meets Win32: the program's Handle is the
// system's handle value widened to 64 bits, and its texts are UTF-8 where the
// system's are UTF-16.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/types.h"

namespace desktop::win32 {

inline HWND Wnd(Handle h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }
inline HDC Dc(Handle h) { return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(h)); }
inline HGDIOBJ Obj(Handle h) { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(h)); }
inline HICON Icon(Handle h) { return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(h)); }
template <class T>
Handle H(T* p) {
  return static_cast<Handle>(reinterpret_cast<std::uintptr_t>(p));
}

inline std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

inline std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr,
                        nullptr);
  return narrow;
}

}  // namespace desktop::win32
