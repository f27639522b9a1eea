// brelvo-host gui: the editor in a window while a file, or the built-in programme, plays through
// the effect in real time, looping, until the window is closed.
#pragma once

#include "host/commands/CommandOptions.h"

extern const CommandSpec kGui;
