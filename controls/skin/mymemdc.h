#pragma once
// The progress bar's off-screen painting: drawing goes to a buffer over the target's clip box, in
// the target's own coordinates, and reaches the screen in one copy when the object goes out of
// scope. A printer is drawn on directly. The work is platform::MemDC's; this is the bar's name
// for it.
#include "platform/MemDC.h"

class CMyMemDC : public platform::MemDC {
public:
    // target: the active painter of the paint handler (required).
    explicit CMyMemDC(QPainter* target) : platform::MemDC(target) {}
};
