// FAIRE, the smoothing program: it replaces every polyline of at least three points inside
// ISTART..IEND of the shared point list by a denser one on a cubic Hermite interpolant
// (Catmull-Rom tangents inside, parabolic tangents at the ends), then hands back to MAIN.
#pragma once

#include <functional>

#include "shared/shared_block.h"

namespace ds {

namespace platform {
class Machine;
}

// A tone of freq_hz lasting len_ticks clock ticks; the pass never asks for one of length 0.
using ToneFn = std::function<void(double freq_hz, double len_ticks)>;

// The whole smoothing pass on the block, without the hand-over: X, Y and M become the
// smoothed list; ISTART, IEND and LOOPI keep the working values the pass leaves in them.
// Two tones mark each polyline smoothed. Time is proportional to the list length: the
// points behind a polyline are moved once for the whole range, not once per polyline.
// The editor validates the request before it starts FAIRE; a request that could not come
// from it (KPTS not a whole number of at least 2, a range outside 1..M, growth beyond the
// arrays or MAXPTS) is refused: nothing changes and no tone sounds. Returns false then.
// A 16-bit overflow of LOOPI raises RunError 6 with the list in the state it had reached.
bool SmoothRange(SharedBlock& b, const ToneFn& tone);

// The program: the pass with the machine's speaker, RESUMESEL = 1, then MAIN is started.
int RunFaire(platform::Machine& m, SharedBlock& b);

}  // namespace ds
