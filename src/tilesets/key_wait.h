#pragma once
// The wait for "any key" that ends the listing and the statistics run.

namespace zk {

// Waits for one key press, whatever the key. A key without a character
// code comes as 0 and then a second code; both are read, so no part of it
// is left over for the menu.
void wait_for_key();

}  // namespace zk
