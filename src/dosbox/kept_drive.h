#pragma once
// Drive C: of a game directory, kept from run to run as the PC kept its
// hard disk: <data home>/zkmenu/drives/<name>/, with ZANDORIK in it a link
// to the game directory. Whatever a program writes elsewhere on C: (a
// C:\ZANSTATS.DAT, a statistics path typed as C:\STATS\ZAN) is there again
// at its next run. Menus of one game directory share its drive; different
// game directories never see each other's.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "dosbox/user_places.h"

namespace zk::dosbox {

// The drive's directory name for a game directory's real path: the
// directory's own name, made of plain characters, and a 64-bit FNV-1a hash
// of the whole path in hexadecimal ("zandorik-9f3b0c62a1d4e7f0").
std::string drive_name(std::string_view game_directory);

// The kept drive of `game_directory` (a real, absolute path), made where
// it is missing (0700) and its ZANDORIK link made or mended: its path, or
// where and why it could not be had. A ZANDORIK that is not a link (made
// by the user) is left alone: then there is no drive.
std::variant<std::string, PlaceProblem> kept_drive(const std::string& game_directory);

// What programs of a game directory write on drive D:, kept from run to
// run as C: is: <data home>/zkmenu/drives-d/<name>/ (made where it is
// missing, 0700). Drive D: itself is the run's own (session.h); this is
// put on it before the program starts and taken back when it has ended.
std::variant<std::string, PlaceProblem> kept_drive_d(const std::string& game_directory);

}  // namespace zk::dosbox
