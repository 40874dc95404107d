#pragma once
// Starting DOS programs (MZ executables, as the game came for the PC)
// through DOSBox: which files are DOS programs, and the run itself.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "dosbox/session.h"

namespace zk::dos_detail {

enum class ProgramFormat {
  dos,         // an MZ (or ZM) executable DOS can load: started through DOSBox
  native,      // an ELF file or a "#!" script: started by Linux
  unloadable,  // anything else, an MZ file whose header does not fit it included
};

// By the file's first bytes, and for an MZ file its header checked against
// the file (mz_header.h); a file that cannot be read is unloadable.
ProgramFormat program_format(const std::string& path);

// The command tail DOS gives a program started with these spawnl arguments
// (argument 0 first): each further argument after one blank, up to the end
// of the list or an empty one. An argument that would take the tail past
// DOS's 126 characters is left off, with everything after it.
std::string dos_command_tail(std::initializer_list<std::string_view> args);

// Starts `program` of the current directory (the name spawnl was given)
// through DOSBox with `tail` byte for byte, waits for its end and returns
// spawnl's value: DOS's kind of ending in the high byte and the exit code
// in the low byte (kind 1, a break, when DOSBox was ended before the
// program ended), or -1 when DOSBox or the program could not run.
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
int run_dos_program(std::string_view program, std::string_view tail);

// ---- Pieces of the run, for its tests ------------------------------------

// The DOSBox to run: ZKMENU_DOSBOX when it is set (a path, or a name looked
// up along the PATH), else "dosbox" along the PATH, as an absolute path;
// nullopt when that is not an executable file.
std::optional<std::string> find_dosbox();

// The user's settings files in ~/.dosbox, newest first: DOSBox 0.74-3
// reads only the first, and writes it when it is missing; an older one is
// the user's own all the same.
inline constexpr const char* user_settings_names[] = {"dosbox-0.74-3.conf", "dosbox-0.74-2.conf",
                                                      "dosbox-0.74.conf", "dosbox-0.73.conf",
                                                      "dosbox-0.72.conf"};

// The user's settings file: the first of user_settings_names in ~/.dosbox
// that exists; nullopt when there is none (nothing is made).
std::optional<std::string> user_settings_file();

// The settings files for a run in `game_directory`: the user's own where
// there is one, and the game directory's dosbox.conf (in any case) when
// there is one.
DosboxSettings settings_for(const std::string& game_directory);

// `text` in Light Red at column 1 of row 25 for 3 seconds; then the screen,
// cursor and colours are as they were. Row 25 is free on every screen a
// program is started from: the master menu leaves it blank, the tile-set
// selection lists names on rows 4 to 23, and the statistics question clears
// the screen before the start.
void show_start_problem(std::string_view text);

}  // namespace zk::dos_detail
