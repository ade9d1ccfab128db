/*
 * Maps each start name to the function that runs that program, in a registry built anew on every
 * call, so a program can be started by name from the runner only when it is registered here.
 */
#include "built_ins.h"

#include "annotate/annotate.h"
#include "bender/bender.h"
#include "editor/main_program.h"
#include "faire/faire.h"
#include "figures/area.h"
#include "figures/stipple.h"
#include "figures/tally.h"
#include "help/help.h"
#include "tracer/tracer.h"

namespace ds {

ProgramRegistry BuiltInPrograms() {
  ProgramRegistry r;
  r.Register("BENDER", bender::RunBender);
  r.Register("MAIN", RunMain);
  r.Register("FAIRE", RunFaire);
  r.Register("HELP", RunHelp);
  r.Register("SCRIBE", RunScribe);
  r.Register("ARROWS", RunArrows);
  r.Register("TRACER", RunTracer);
  r.Register("STIPPLE", RunStipple);
  r.Register("AREA", RunArea);
  r.Register("TALLY", RunTally);
  return r;
}

}  // namespace ds
