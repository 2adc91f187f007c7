// The places where later chart-type modules join the series driver: each
// draws nothing yet and answers 0, so bar charts draw without them.
#include "vz_types2d.h"
