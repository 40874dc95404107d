#pragma once
// A screen of the program reaching into the terminal: against the layers.
#include "dos/dos.h"
#include "terminal/display.h"
