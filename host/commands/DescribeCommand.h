// brelvo-host describe: the module's effect, its components and every host parameter.
#pragma once

#include "host/commands/CommandOptions.h"

extern const CommandSpec kDescribe;
