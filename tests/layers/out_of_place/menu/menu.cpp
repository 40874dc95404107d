// Only the program's main may wire the terminal in.
#include "tilesets/launch.h"
#include "terminal/terminal.h"
