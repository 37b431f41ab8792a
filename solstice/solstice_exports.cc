// The exports of SolsticeNative.
#include "solstice/solstice_native.h"
