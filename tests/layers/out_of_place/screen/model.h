#pragma once
// The screen model reaching up into DOSBox: against the layers.
#include "screen/screen.h"
#include "dosbox/run_program.h"
