// Program entry: start-up order, message loop, shutdown.
#pragma once

int Tolvank_project();
