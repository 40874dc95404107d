#pragma once
// The settings files a DOSBox run reads: the user's own and the game
// directory's.

#include <optional>
#include <string>

#include "dosbox/session.h"

namespace zk::dosbox {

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

}  // namespace zk::dosbox
