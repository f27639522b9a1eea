// brelvo-host render: an audio file through the effect in host-sized blocks, to a new file that
// replaces its target only once complete.
#pragma once

#include "host/commands/CommandOptions.h"

extern const CommandSpec kRender;
