#pragma once
// Starting the game and its companion programs from the menu.

namespace zk {

// Choice "1": select a tile set and start the game with the stored options.
int zandorik();
// Choice "3": start the tile-set editor, with nothing asked or shown.
int start_editor();
// Choice "4": ask for a statistics file and start the statistics generator.
int kalvimo();

}  // namespace zk
