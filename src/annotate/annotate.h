// SCRIBE (text, started by MISC T) and ARROWS (dimensions, started by ADOP D): they letter
// and dimension the drawing in the editor's window with the stroke fonts, append what the
// user accepts to the point list and start MAIN again (docs/text-and-dimensions.md).
#pragma once

#include "shared/shared_block.h"

namespace ds {

namespace platform {
class Machine;
}

// Back in the MISC menu: RESUMESEL 6, NEXTMENU 0.
int RunScribe(platform::Machine& m, SharedBlock& b);
// Back in the ADOP menu: RESUMESEL 6, NEXTMENU 6.
int RunArrows(platform::Machine& m, SharedBlock& b);

}  // namespace ds
