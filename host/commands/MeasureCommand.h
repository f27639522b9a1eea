// brelvo-host measure: a file, or the built-in programme, rendered with the editor open as a host
// does, then the readouts as the editor shows them and the "OUT:" parameters as the host sees them.
#pragma once

#include "host/commands/CommandOptions.h"

extern const CommandSpec kMeasure;
