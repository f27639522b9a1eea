// Loads arbitrary bytes as the host's state chunk, in XML and in binary state mode.

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzPlug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1 << 20) return 0;
  ByteChunk chunk;
  chunk.PutBytes(data, (int)size);
  for (bool xml : {true, false}) {
    FuzzPlug plug(xml);
    const int end = plug.UnserializeStatePartial(&chunk, 0, size % 2 == 1);
    if (end > 0 && end < chunk.Size()) plug.UnserializeState(&chunk, end);  // a second frame
    plug.CheckValues();
    plug.CompareState(data, (int)size, 0);
    plug.RestorePreset(0);
    ByteChunk saved;
    if (!plug.SerializeState(&saved)) __builtin_trap();
    FuzzPlug reread(xml);
    if (reread.UnserializeState(&saved, 0) != saved.Size()) __builtin_trap();  // what we write we read back
  }
  return 0;
}
