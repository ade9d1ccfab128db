// TALLY, the values program of I/O V: the point list as a paged table (index, X, Y; break
// records and pen records with their pens and line types marked), keys to move, to page, to
// go to an index and to find the point nearest a typed position, the current entry marked
// on the working picture the editor saved, and the list exported as CSV to the data folder.
// It changes nothing; back to MAIN with RESUMESEL 2.
#pragma once

#include <string>
#include <vector>

#include "figures/screens.h"
#include "platform/machine.h"
#include "shared/shared_block.h"

namespace ds {

// Entries 1 to M as table rows (row k - 1 is entry k).
figures::Table TallyTable(const SharedBlock& b);

// The point (not break) nearest (x, y); 0 when there is none.
int NearestEntry(const SharedBlock& b, double x, double y);

// The CSV text of entries 1 to M: a header line, then INDEX,X,Y,KIND,PEN,TYPE per entry,
// lines ended by CR LF; numbers in the shortest text that reads back as the same single.
std::vector<std::string> TallyCsv(const SharedBlock& b);

int RunTally(platform::Machine& m, SharedBlock& b);

}  // namespace ds
