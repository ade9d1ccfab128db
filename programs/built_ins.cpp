#include "built_ins.h"

#include "bender/bender.h"
#ifdef DS_HAVE_MAIN
#include "editor/main_program.h"
#endif
#ifdef DS_HAVE_FAIRE
#include "faire/faire.h"
#endif
#ifdef DS_HAVE_TRACER
#include "tracer/tracer.h"
#endif

namespace ds {

ProgramRegistry BuiltInPrograms() {
  ProgramRegistry r;
  r.Register("BENDER", bender::RunBender);
#ifdef DS_HAVE_MAIN
  r.Register("MAIN", RunMain);
#endif
#ifdef DS_HAVE_FAIRE
  r.Register("FAIRE", RunFaire);
#endif
#ifdef DS_HAVE_TRACER
  r.Register("TRACER", RunTracer);
#endif
  return r;
}

}  // namespace ds
