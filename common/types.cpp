/*
 * Fixes the 16-bit width of wide characters at compile time.
 */
#include "common/types.h"

namespace common {
static_assert(sizeof(WideChar) == 2, "wide characters are 16-bit");
}
