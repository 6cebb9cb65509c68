// Windows entry of the program: everything else is in the core.
#include <windows.h>

#include "app/tolvank_project.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return Tolvank_project(); }
