#include "commands/smooth_request.h"

#include "platform/runtime.h"

namespace ds {

void SmoothRequest(Editor& e) {
  Panel& p = e.panel;
  SharedBlock& b = e.b;
  p.PROW = 5;
  p.AskRange();
  if (p.ABORT == 1) return;
  // FAIRE takes whole indices; a typed fraction means its nearest entry.
  b.ISTART = rt::CInt(b.ISTART);
  b.IEND = rt::CInt(b.IEND);
  p.Ask(5, 68, "  FAC =     ", 76);
  const Single factor = p.ANSVAL;
  b.KPTS = rt::Int(factor) + 2;
  // FAIRE checks nothing of its own beyond the array bounds: the limits are kept here.
  if (factor < 1 || b.IEND - b.ISTART < 2 || (b.IEND - b.ISTART) * (b.KPTS - 2) + b.M > b.MAXPTS) {
    p.AlertTune();
    return;
  }
  b.RESUMESEL = 1;
  e.PROG = "FAIRE";
  e.StartProgram();
}

}  // namespace ds
