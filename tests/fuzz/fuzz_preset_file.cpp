// Reads arbitrary bytes as a ".qvp" preset file: check, load and import.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "product/BrelvoIdentity.h"
#include "tests/fuzz/FuzzPlug.h"

namespace {
// The input file, in a scratch folder under $TMPDIR (the fuzz script removes it).
char gFolder[512];
char gFile[600];

const char* Folder()
{
  if (!gFolder[0]) {
    const char* tmp = std::getenv("TMPDIR");
    char pattern[512];
    std::snprintf(pattern, sizeof(pattern), "%s/brelvo-fuzz-XXXXXX", tmp && tmp[0] ? tmp : "/tmp");
    if (!mkdtemp(pattern)) std::abort();
    std::snprintf(gFolder, sizeof(gFolder), "%s/", pattern);
    std::snprintf(gFile, sizeof(gFile), "%sinput.qvp", gFolder);
  }
  return gFolder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const char* folder = Folder();
  FILE* file = std::fopen(gFile, "wb");
  if (!file) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  FuzzPlug plug(true);
  plug.CheckPresetXMLFile("Ostrane", "Brelvo", kBrelvoVersion, folder, "input", ".qvp");
  WDL_String name, text;
  plug.LoadPresetXMLFile("Ostrane", "Brelvo", kBrelvoVersion, folder, "input", ".qvp", &name, size % 2 == 1, true,
                         &text);
  plug.CheckValues();
  plug.ImportPresetXMLFile("Ostrane", "Brelvo", kBrelvoVersion, plug.mPresets.Get(1), folder, "input", ".qvp", false);
  plug.RestorePreset(1);
  plug.CheckValues();
  return 0;
}
