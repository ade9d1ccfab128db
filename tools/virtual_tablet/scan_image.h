// The resolution a scan's file states, read by each format's own library.
#pragma once

#include <string>

namespace vtablet {

// Dots an inch across that a PNG (pHYs), JPEG (JFIF density) or TIFF (XResolution) file
// states; 0 when it states none in inches or centimetres, or the file is none of these.
double FileDpi(const std::string& path);

}  // namespace vtablet
