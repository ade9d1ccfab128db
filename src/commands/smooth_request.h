// OPER "S": asks for a range and a factor and hands the range to FAIRE.
#pragma once

#include "editor/editor.h"

namespace ds {

// Range (row 5), then "  FAC =" and the factor; KPTS = INT(factor) + 2. A factor below 1,
// a range of fewer than three entries or one whose smoothing could pass MAXPTS is refused
// with the error tune and nothing is started; otherwise FAIRE is started with
// RESUMESEL = 1, so the editor comes back to the OPER menu. Returns only when nothing was
// started (refused, or the start failed and the error trap let the editor go on).
void SmoothRequest(Editor& e);

}  // namespace ds
