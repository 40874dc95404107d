/*
 * Drops zero codes until getch returns one that is not.
 */
#include "tilesets/key_wait.h"

#include "screen/console.h"

namespace zk {

void wait_for_key() {
  while (getch() == 0) {
  }
}

}  // namespace zk
