/*
 * Smooths the range, then starts MAIN whether or not the pass accepted it.
 */
#include "faire/faire.h"

#include "platform/machine.h"

namespace ds {

int RunFaire(platform::Machine& m, SharedBlock& b) {
  SmoothRange(b, [&m](double freq_hz, double len_ticks) { m.Sound(freq_hz, len_ticks); });
  b.RESUMESEL = 1;
  m.programs().Start("MAIN");
}

}  // namespace ds
