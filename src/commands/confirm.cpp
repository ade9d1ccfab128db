// The confirmation the commands of I/O, MISC and ADOP ask on their own panel row.
#include "commands/io_menu.h"
#include "editor/editor.h"

namespace ds {

bool Editor::Confirm(int row) {
  io.CONFIRMED = panel.Sure(row) ? 1 : 0;
  // A refused command shows its menu again at once, without a redraw.
  if (io.CONFIRMED == 0) SHOWAGAIN = 1;
  return io.CONFIRMED == 1;
}

}  // namespace ds
