// The switches of the option records and line attributes are bits of one
// byte each; this is the one place that sets or clears such a bit.
#pragma once
#include "kvrtk/platform/mfc/types.h"

namespace kvsupport {

// Sets bit in flags when on is non-zero, clears it otherwise; the other bits
// keep their values.
inline void vSetBit(BYTE& flags, BYTE bit, int on) {
    if (on)
        flags = static_cast<BYTE>(flags | bit);
    else
        flags = static_cast<BYTE>(flags & ~bit);
}

}  // namespace kvsupport
