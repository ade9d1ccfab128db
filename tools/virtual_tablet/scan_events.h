// The scan tablet's scripted input: a file of pointer positions in image pixels, buttons,
// keys and waits that plays into the scan's event handler as a person's mouse would, paced
// by the records the program read and the initialisations it sent. See docs/tablets.md.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "scan_view.h"

namespace vtablet {

struct EventLine {
  enum class Kind { kEvent, kWaitRecords, kWaitInit };
  Kind kind = Kind::kEvent;
  ScanEvent event;
  long count = 0;  // records to wait for
};

// The lines of an events file; std::runtime_error names the first line that is not one.
std::vector<EventLine> ParseEvents(const std::string& text);

class EventScript {
 public:
  explicit EventScript(std::vector<EventLine> lines) : lines_(std::move(lines)) {}
  // Plays the lines into the view until one waits, queuing what the buttons send.
  void Play(ScanView& view, Tablet& tablet);
  bool done() const { return next_ >= lines_.size(); }

 private:
  std::vector<EventLine> lines_;
  std::size_t next_ = 0;
  bool waiting_ = false;
  long until_ = 0;  // records or initialisations
};

}  // namespace vtablet
