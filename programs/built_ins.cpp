#include "built_ins.h"

#include "bender/bender.h"
#include "editor/main_program.h"
#include "faire/faire.h"

namespace ds {

ProgramRegistry BuiltInPrograms() {
  ProgramRegistry r;
  r.Register("BENDER", bender::RunBender);
  r.Register("MAIN", RunMain);
  r.Register("FAIRE", RunFaire);
  return r;
}

}  // namespace ds
