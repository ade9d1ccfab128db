// The termios form of the serial options, apart so that it can be checked without a
// real port (a pseudo-terminal keeps neither parity nor data bits).
#pragma once

#include <termios.h>

#include "platform/serial.h"

namespace ds::platform {

// Raw mode with the options' speed, parity, data and stop bits and handshake.
void BuildTermios(const SerialOptions& options, termios& t);

}  // namespace ds::platform
