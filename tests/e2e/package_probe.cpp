// Reads what Explorer's Properties show of a program, and closes windows, from
// outside the programs under test:
//   version FILE   the version block: one NAME=VALUE line per string, then the
//                  fixed file and product versions as a.b.c.d
//   icons FILE     the number of icon groups the file carries
//   close TITLE    posts WM_CLOSE to the top-level window so titled
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "desktop/win32/native.h"

namespace {

using desktop::win32::Narrow;

// Returns 1 when the file has no readable version block, translation or fixed part. Strings are
// printed as they are found, so a failure at the fixed part can follow lines already written.
int PrintVersion(const wchar_t* file) {
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file, &handle);
  if (size == 0) return 1;
  std::vector<unsigned char> block(size);
  if (!::GetFileVersionInfoW(file, 0, size, block.data())) return 1;

  struct Translation {
    WORD Language;
    WORD CodePage;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  // The length comes back in bytes here, and the check keeps translations[0] inside the block.
  if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) ||
      length < sizeof(Translation)) {
    return 1;
  }
  for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"FileVersion", L"FileDescription",
                              L"OriginalFilename", L"InternalName"}) {
    wchar_t path[128];
    // Strings are filed under language and code page as eight hex digits: 0x0409 and 0x04B0 give
    // \StringFileInfo\040904b0\ProductName. Only the first translation is read.
    std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].Language,
                  translations[0].CodePage, name);
    wchar_t* value = nullptr;
    UINT chars = 0;
    // The value points into block, so it needs no freeing. A string that is absent or empty gets
    // no line.
    if (::VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &chars) && chars > 0) {
      std::printf("%s=%s\n", Narrow(name).c_str(), Narrow(value).c_str());
    }
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr) {
    return 1;
  }
  // Each DWORD packs two parts, high word first: MS 0x00010002 with LS 0x00030004 prints 1.2.3.4.
  std::printf("FixedFileVersion=%u.%u.%u.%u\n", unsigned(HIWORD(fixed->dwFileVersionMS)),
              unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)),
              unsigned(LOWORD(fixed->dwFileVersionLS)));
  std::printf("FixedProductVersion=%u.%u.%u.%u\n", unsigned(HIWORD(fixed->dwProductVersionMS)),
              unsigned(LOWORD(fixed->dwProductVersionMS)), unsigned(HIWORD(fixed->dwProductVersionLS)),
              unsigned(LOWORD(fixed->dwProductVersionLS)));
  return 0;
}

// The last parameter carries the address of PrintIcons' counter; returning TRUE keeps the
// enumeration going.
BOOL CALLBACK CountGroup(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

int PrintIcons(const wchar_t* file) {
  // Mapped as data, the program's code does not run.
  HMODULE module = ::LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return 1;
  int count = 0;
  ::EnumResourceNamesW(module, RT_GROUP_ICON, CountGroup, reinterpret_cast<LONG_PTR>(&count));
  ::FreeLibrary(module);
  // A file without icon groups prints 0 and still succeeds.
  std::printf("%d\n", count);
  return 0;
}

}  // namespace

// Exit code 2 means bad usage, 1 a failed operation.
int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring cmd = argv[1];
  if (cmd == L"version") return PrintVersion(argv[2]);
  if (cmd == L"icons") return PrintIcons(argv[2]);
  if (cmd == L"close") {
    HWND hwnd = ::FindWindowW(nullptr, argv[2]);
    // Posting does not wait, so 0 means the message was queued, not that the window has closed.
    return hwnd != nullptr && ::PostMessageW(hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
  }
  return 2;
}
