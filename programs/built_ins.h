// The programs the runner links, by the names they are started under.
#pragma once

#include "shared/program_registry.h"

namespace ds {

ProgramRegistry BuiltInPrograms();

}  // namespace ds
