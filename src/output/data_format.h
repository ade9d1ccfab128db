// The lines of a point data file, as the writers put them (see docs/point-data-files.md).
#pragma once

#include <initializer_list>
#include <string>

#include "shared/shared_block.h"

namespace ds {

// A point line: the two number texts joined by a comma (" 2.5,-1").
std::string DataPointLine(Single x, Single y);
// The same line with its CR LF written into out, which must hold kDataPointLineMax
// characters; returns the end.
inline constexpr int kDataPointLineMax = 2 * 16 + 3;
char* DataPointLineTo(char* out, Single x, Single y);
// The limits and frame lines: PRINT of numbers separated by commas, so each number starts
// on a 14-column zone and is followed by one blank.
std::string DataZoneLine(std::initializer_list<Single> values);

}  // namespace ds
