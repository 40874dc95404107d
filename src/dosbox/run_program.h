#pragma once
// Starting a DOS program (an MZ executable, as the game came for the PC)
// through DOSBox.

#include <string_view>

#include "dos/dos_runner.h"

namespace zk::dosbox {

// The DOS runner zkmenu installs (dos/dos_runner.h).
//
// Starts `program` of the current directory (the name spawnl was given)
// through DOSBox with `tail` byte for byte, waits for its end and returns
// spawnl's value: DOS's kind of ending in the high byte and the exit code
// in the low byte (kind 1, a break, when DOSBox was ended before the
// program ended), or -1 when DOSBox or the program could not run. The
// screen is the model's in any case: DOSBox never writes to the terminal.
//
// The program lives in the terminal (live_program.h): its text screen is
// drawn there as it changes, the keys typed there go to it, and Ctrl-]
// ends it. DOSBox's window opens beside it where there is a graphical
// display; where there is none, or ZKMENU_DOSBOX_WINDOW=no, DOSBox runs
// without one, and a program that switches to graphics is ended. When
// DOSBox is missing, the program needs a display it does not have, no run
// can be made (no room for drive C: or the run's directory) or DOSBox
// ended before the program did, a message says so on row 25 for 3
// seconds. A text screen the program left goes into the screen model.
// The menu keeps the terminal meanwhile (the signal owner's
// menu_beside_program): a stop stops DOSBox with the menu; a signal that
// ends the menu ends DOSBox's group (SIGTERM, SIGKILL after 3 seconds),
// and the menu ends once everything is cleaned up.
DosRunEnd run_dos_program(std::string_view program, std::string_view tail);

}  // namespace zk::dosbox
