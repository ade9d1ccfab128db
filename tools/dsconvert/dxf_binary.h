// Binary DXF as the text DXF it stands for: dxflib reads only text, and the binary form
// carries the same group codes and values.
#pragma once

#include <string>

namespace ds::convert {

// Group codes whose values are reals (coordinates, distances, angles, scales, extrusion),
// as the DXF reference sorts them.
bool RealGroup(unsigned int code);

// Whether the bytes begin with the binary DXF sentinel.
bool IsBinaryDxf(const std::string& bytes);

// The groups as text DXF, a code line and a value line each. A file that ends inside a
// group throws ConvertError naming the byte where it broke off.
std::string BinaryDxfToText(const std::string& bytes);

}  // namespace ds::convert
