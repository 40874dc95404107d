#include "tilesets/catalogue.h"

namespace zk {

// Placeholders until the catalogue is built.
int findtiles(TileList&) { return 0; }
void showtiles(const TileList&, int) {}
int filelist() { return 0; }

}  // namespace zk
