// The EDIT menu's working fields. The commands and the list operations they share with
// the OPER menu are Editor members (src/commands/edit_menu.cpp, list_ops.cpp).
#pragma once

#include "shared/shared_block.h"

namespace ds {

struct EditFields {
  Single XREF = 0, YREF = 0;     // TRANSL: where the reference point goes
  Single XINS = 0, YINS = 0;     // the point InsertEntry puts in for CMD "I"
  Integer SXINS = 0, SYINS = 0;  // and its screen position
  Single PTNO = 0;               // FIND: the point shown
  Single FINDMARK = 0;           // 1 while FIND's mark is on the screen
  Single RANGEERASED = 0;        // 1 after EraseRange erased the remembered range
};

}  // namespace ds
