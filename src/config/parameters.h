#pragma once
// The configuration dialogue: seven questions whose answers become the
// game options in "zkmenu.cfg".

namespace zk {

// Asks the seven questions and rewrites the configuration file. Ends the
// program (status 0) when the file cannot be written at all. When input
// ends before the last question is answered, the file is left as it was.
int parameters();
// The sixteen colour numbers and names, at column 59 of rows 5 to 20.
int colorlist();

}  // namespace zk
