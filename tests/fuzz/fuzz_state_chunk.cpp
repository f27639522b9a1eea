// Loads arbitrary bytes as the host's state chunk, in XML and in binary state mode.

#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "plug/StateMarkup.h"

#include "tests/fuzz/FuzzPlug.h"

namespace {
int TreeDepth(const TiXmlNode* node)
{
  int deepest = 0;
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
    deepest = std::max(deepest, TreeDepth(child));
  return deepest + (node->ToElement() ? 1 : 0);
}

// What the markup gate accepts, the parser reads exactly as deep as the gate counted.
void CheckMarkupGate(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  int deepest = 0;
  if (!StateMarkupAcceptable(text.c_str(), &deepest)) return;
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  if (!doc.Error() && TreeDepth(&doc) != deepest) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1 << 20) return 0;
  CheckMarkupGate(data, size);
  if (size >= 4) CheckMarkupGate(data + 4, size - 4);  // the text of a framed chunk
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
