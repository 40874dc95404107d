#include "config/parameters.h"

#include "config/config_file.h"

namespace zk {

TextFile paramfile;

// Placeholder until the questionnaire is built.
int parameters() { return 0; }
int colorlist() { return 0; }

}  // namespace zk
