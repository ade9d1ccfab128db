// Interim body of an output operation the start-up needs, until the output layer brings
// its own (the picture loader): then this file goes.
#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

void Editor::LoadScratchPicture() {
  ERRFILE = "SCRATCH.PIC";
  const std::vector<std::uint8_t> bytes = m.files().Bload(b.DRIVE + "SCRATCH.PIC");
  m.screen().LoadMemoryImage(bytes);
}

}  // namespace ds
