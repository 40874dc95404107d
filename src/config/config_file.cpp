#include "config/config_file.h"

namespace zk {

TextFile paramfile;

}  // namespace zk
