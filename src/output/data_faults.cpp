// A point data file that a read gave up on: which of its lines was at fault, found by
// reading the file again from the start, so that the read itself counts nothing.
#include <functional>
#include <string_view>

#include "output/data_store.h"
#include "output/field_scanner.h"
#include "output/point_reader.h"
#include "platform/errors.h"

namespace ds {

namespace {

// The line (from 1) of the first field of the channel for which `wanted` holds, given the
// field and its place among the fields; 0 when none does. Fields never span a line end.
int LineOfField(platform::Channel& in, const std::function<bool(std::string_view, long)>& wanted) {
  FieldScanner scan;
  int line = 1;
  long index = 0;
  while (!scan.ended()) {
    const std::string_view ahead = in.ReadAhead();
    if (ahead.empty()) break;
    for (const char c : ahead) {
      // A field that this line end completes lies on the line it ends.
      const int at = line;
      if (c == '\n') ++line;
      if (scan.Push(c) && wanted(scan.field(), index++)) return at;
      if (scan.ended()) break;
    }
    in.Skip(ahead.size());
  }
  if (scan.Finish() && wanted(scan.field(), index)) return line;
  return 0;
}

bool Overflows(std::string_view field) {
  try {
    FieldValue(field);
    return false;
  } catch (const RunError& e) {
    return e.code() == ErrorCode::kOverflow;
  }
}

}  // namespace

void DataStore::ReadDataFile(const std::string& file, ReadOptions o) {
  FAULT.reset();
  try {
    ReadPointFile(file, o);
  } catch (const RunError& e) {
    using What = FileFault::What;
    if (e.code() == ErrorCode::kOverflow) {
      const int line = FaultLine(file, What::kNumberTooLarge);
      if (line > 0) FAULT = FileFault{e.number(), file, line, What::kNumberTooLarge};
    } else if (e.code() == ErrorCode::kInputPastEnd) {
      // A file with an end line has points or not: what is missing is the limits.
      const int line = FaultLine(file, What::kNoLimits);
      FAULT = FileFault{e.number(), file, line, line > 0 ? What::kNoLimits : What::kNoData};
    }
    throw;
  }
}

int DataStore::FaultLine(const std::string& file, FileFault::What what) {
  platform::Files& f = m.files();
  try {
    if (f.IsOpen(1)) f.Close(1);
    f.Open(1, file, platform::OpenMode::kInput);
    const int line = LineOfField(f.channel(1), [&](std::string_view field, long index) {
      // The end line's word stands where an x would.
      if (what == FileFault::What::kNoLimits) return index % 2 == 0 && IsEndWord(field);
      return Overflows(field);
    });
    f.Close(1);
    return line;
  } catch (const RunError&) {
    // The file went away in between: the error of the read itself stands, without a line.
    if (f.IsOpen(1)) f.Abandon(1);
    return 0;
  }
}

}  // namespace ds
