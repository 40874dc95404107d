// A layer below may be included, but not a header it keeps to itself.
#include "dos/dos.h"
#include "dos/dos_detail.h"
