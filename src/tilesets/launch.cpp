#include "tilesets/launch.h"

namespace zk {

// Placeholders until the launching is built.
int zandorik() { return 0; }
int start_editor() { return 0; }
int kalvimo() { return 0; }

}  // namespace zk
