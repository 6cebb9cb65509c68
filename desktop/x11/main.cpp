// Linux entry of the program: everything else is in the core.
#include "app/tolvank_project.h"

int main() { return Tolvank_project(); }
