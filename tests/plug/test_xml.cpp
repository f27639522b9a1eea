/*
 * Tests the XML form of the plug-in state and the preset files that share it. XMLPlug turns on XML
 * state with a vendor identity and four parameters. Frame puts a 4-byte length header in front of
 * a document, and Document builds a minimal tree around a chosen identity, preset tag and Param
 * list. The tests pin the written text byte for byte and check that it stays the same under a
 * comma-decimal locale. They also check which documents are accepted, that crafted ones are
 * refused on a small stack without taking the plug-in's lock, how Param elements are applied,
 * frame bounds, name cutting, and saving, loading, checking and importing preset files.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "product/BrelvoIdentity.h"
#include "tests/plug/HookRecordingPlug.h"

namespace {
// Parameters 0 enum "Type" (3 values), 1 "RMS Window" 10..10000 shape 2.5, 2 "Gain" -40..0,
// 3 "Level" -100..100; XML state with the product's identity.
class XMLPlug : public HookRecordingPlug
{
public:
  XMLPlug() : HookRecordingPlug(4, "1-1", 2)
  {
    // Set before any state call, so reads and writes use XML instead of raw doubles.
    mXMLState = true;
    SetPresetVendorInfo("Ostrane", "Brelvo", kBrelvoVersion);
    GetParam(0)->InitEnum("Type", 1, 3);
    GetParam(1)->InitDouble("RMS Window", 600.0, 10.0, 10000.0, 1.0, "ms", "", 2.5);
    GetParam(2)->InitDouble("Gain", -18.0, -40.0, 0.0, 0.1, "dB");
    GetParam(3)->InitDouble("Level", 0.0, -100.0, 100.0, 0.01);
    SetPresetName(0, "Start");
  }
  std::vector<double> Values() const
  {
    std::vector<double> values;
    // Values come in index order: Type, RMS Window, Gain, Level.
    for (int i = 0; i < NParams(); ++i) values.push_back(GetParam(i)->Value());
    return values;
  }
};

ByteChunk Frame(const std::string& text, int32_t length)
{
  ByteChunk chunk;
  // The length is written as given rather than measured, so tests can frame text with a wrong
  // length.
  chunk.Put(&length);
  chunk.PutBytes(text.data(), (int)text.size());
  return chunk;
}

ByteChunk Frame(const std::string& text)
{
  return Frame(text, (int32_t)text.size());
}

std::string Document(const std::string& identity, const std::string& presetTag, const std::string& params)
{
  // The preset tag is supplied by the caller so tests can vary its attributes. The identity
  // elements sit between the root and the Preset.
  return "<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n" + identity + presetTag + "\n<Parameter>" + params +
         "</Parameter>\n</Preset>\n</PresetXMLTree>\n";
}

const std::string kIdentity =
    "<PluginVendor>Ostrane</PluginVendor><PluginName>Brelvo</PluginName><PluginVersion>1</PluginVersion>";
const std::string kPreset = "<Preset name=\"Loaded\">";

std::string TempDir()
{
  // mkdtemp replaces the X's in place, so the pattern must be a writable array. An empty string
  // signals failure.
  char pattern[] = "/tmp/brelvo-xml-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? std::string(dir) + "/" : std::string();
}

std::string ReadFile(const std::string& path)
{
  std::ifstream file(path);
  std::stringstream text;
  // Reads the whole file. A missing file gives an empty string.
  text << file.rdbuf();
  return text.str();
}
// Runs fn on a thread with a stack of 256 KiB, as small as a host's worker threads can be: a
// parser that recursed once per crafted level would overflow it.
template <class Fn>
void OnSmallStack(Fn fn)
{
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  // A lambda with no captures converts to the plain function pointer pthread_create needs. fn is
  // passed by address and stays alive because pthread_join waits for the thread.
  auto body = [](void* argument) -> void* {
    (*static_cast<Fn*>(argument))();
    return nullptr;
  };
  // On failure ASSERT returns before the join, so no thread is left to join.
  ASSERT_EQ(pthread_create(&thread, &attributes, body, &fn), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

std::string Repeat(const std::string& text, int count)
{
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}
}  // namespace

TEST(XMLState, GoldenDocumentAndFrame)
{
  XMLPlug plug;
  // Renaming parameter 3 with &, <, > and quotes checks the escaping. Its value 0.1234567 is
  // written with six decimals as 0.123457.
  plug.GetParam(3)->InitDouble("A&B <\"x\">", 0.1234567, -100.0, 100.0, 0.01);
  ByteChunk chunk;
  ASSERT_TRUE(plug.SerializeState(&chunk));
  // Four spaces of indent per level, six decimals per value and single quotes around the escaped
  // name. The writer's output must match this text exactly.
  const std::string golden = std::string("<?xml version=\"1.0\" ?>\n"
                                         "<PresetXMLTree version=\"1\">\n"
                                         "    <PluginVendor>Ostrane</PluginVendor>\n"
                                         "    <PluginName>Brelvo</PluginName>\n"
                                         "    <PluginVersion>") +
                             kBrelvoVersion +
                             "</PluginVersion>\n"
                             "    <Preset name=\"Start\">\n"
                             "        <Parameter>\n"
                             "            <Param name=\"Type\" val=\"1.000000\" />\n"
                             "            <Param name=\"RMS Window\" val=\"600.000000\" />\n"
                             "            <Param name=\"Gain\" val=\"-18.000000\" />\n"
                             "            <Param name='A&amp;B &lt;&quot;x&quot;&gt;' val=\"0.123457\" />\n"
                             "        </Parameter>\n"
                             "    </Preset>\n"
                             "</PresetXMLTree>\n";
  const int length = (int)golden.size();
  ASSERT_EQ(chunk.Size(), 4 + length);
  const uint8_t* bytes = chunk.GetData();
  // The header is a little-endian 32-bit count of the text bytes only, not counting the header
  // itself.
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, length);
  EXPECT_EQ(std::string((const char*)bytes + 4, length), golden);

  XMLPlug other;
  // Reading returns the end position 4 + length and reports a change for each of the four
  // parameters in index order.
  EXPECT_EQ(other.UnserializeState(&chunk, 0), 4 + length);
  EXPECT_EQ(other.GetParam(2)->Value(), -18.0);
  EXPECT_STREQ(other.GetPresetName(0), "Start");
  EXPECT_EQ(other.mParamChanges, (std::vector<int>{0, 1, 2, 3}));
}

TEST(XMLState, RoundTripKeepsSixDecimalsInAnyLocale)
{
  // A host may switch the process to a comma-decimal locale; the text must not change.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  std::string localeDir;
  // The installed locale is tried first.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    // Not installed: compile it into a temporary folder for this process.
    localeDir = TempDir();
    const std::string command = "localedef -i de_DE -f UTF-8 " + localeDir + "de_DE.UTF-8 >/dev/null 2>&1";
    // LOCPATH is set only if localedef succeeded, so the second setlocale looks in the compiled
    // folder.
    if (std::system(command.c_str()) == 0) setenv("LOCPATH", localeDir.c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no comma-decimal locale available";
  }
  char probe[16];
  std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
  // Confirms the C library now formats numbers with a comma, so the rest really runs under that
  // locale.
  ASSERT_STREQ(probe, "1,5");

  XMLPlug plug;
  plug.GetParam(3)->Set(0.1234567);
  plug.GetParam(1)->Set(1234.5);
  ByteChunk chunk;
  ASSERT_TRUE(plug.SerializeState(&chunk));
  const std::string text((const char*)chunk.GetData() + 4, chunk.Size() - 4);
  // The text keeps points as decimal separators even under the comma locale.
  EXPECT_NE(text.find("val=\"0.123457\""), std::string::npos);
  EXPECT_NE(text.find("val=\"1234.500000\""), std::string::npos);

  XMLPlug other;
  EXPECT_GT(other.UnserializeState(&chunk, 0), 0);
  // The value read back is the six-decimal text, 0.123457, not the original 0.1234567.
  EXPECT_EQ(other.GetParam(3)->Value(), 0.123457);
  EXPECT_EQ(other.GetParam(1)->Value(), 1234.5);
  // Puts back the numeric locale found at the start, then removes any locale compiled for this
  // test.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!localeDir.empty()) std::system(("rm -rf " + localeDir).c_str());
}

TEST(XMLState, Acceptance)
{
  // An accepted case sets Gain to -6.5 and names the preset "Loaded". A refused one leaves -18 and
  // "Start".
  const std::string param = "<Param name=\"Gain\" val=\"-6.5\" />";
  // The vendor must match exactly, including case, and must not be empty. A version element must
  // be present, but its text is not compared. Preset's first attribute must be name. Parameter's
  // first child must be a Param, so an empty list or a leading comment is refused. The root must
  // be PresetXMLTree.
  const struct
  {
    const char* what;
    std::string text;
    bool accepted;
  } cases[] = {
      {"reference", Document(kIdentity, kPreset, param), true},
      {"vendor case",
       Document("<PluginVendor>ostrane</PluginVendor><PluginName>Brelvo</PluginName>"
                "<PluginVersion>1</PluginVersion>",
                kPreset, param),
       false},
      {"vendor empty",
       Document("<PluginVendor></PluginVendor><PluginName>Brelvo</PluginName>"
                "<PluginVersion>1</PluginVersion>",
                kPreset, param),
       false},
      {"no version", Document("<PluginVendor>Ostrane</PluginVendor><PluginName>Brelvo</PluginName>", kPreset, param),
       false},
      {"any version text",
       Document("<PluginVendor>Ostrane</PluginVendor><PluginName>Brelvo</PluginName>"
                "<PluginVersion>whatever</PluginVersion>",
                kPreset, param),
       true},
      {"attribute before name", Document(kIdentity, "<Preset id=\"1\" name=\"Loaded\">", param), false},
      {"preset without attributes", Document(kIdentity, "<Preset>", param), false},
      {"empty Parameter", Document(kIdentity, kPreset, ""), false},
      {"comment first", Document(kIdentity, kPreset, "<!-- c -->" + param), false},
      {"other root", "<Other><PluginVendor>Ostrane</PluginVendor></Other>", false},
      {"not XML", "<PresetXMLTree><PluginVendor>", false},
  };
  for (const auto& c : cases) {
    XMLPlug plug;
    const ByteChunk chunk = Frame(c.text);
    const int result = plug.UnserializeState(&chunk, 0);
    // An accepted document returns the whole frame size. A refused one returns 0 and makes no
    // change calls.
    EXPECT_EQ(result, c.accepted ? chunk.Size() : 0) << c.what;
    EXPECT_EQ(plug.GetParam(2)->Value(), c.accepted ? -6.5 : -18.0) << c.what;
    EXPECT_STREQ(plug.GetPresetName(0), c.accepted ? "Loaded" : "Start") << c.what;
    EXPECT_EQ(plug.mParamChanges.size(), c.accepted ? 4u : 0u) << c.what;
  }
}

TEST(XMLState, HostileDocumentsAreRefusedBeforeParsing)
{
  // Each hides thousands of levels from a guard that counts tags in the text; each fits the
  // size limit. Loaded as a chunk and as a preset file, on a small stack.
  const int n = 2500;
  const std::string state = Document(kIdentity, kPreset, "<Param name=\"Gain\" val=\"-6.5\" />");
  const struct
  {
    const char* what;
    std::string text;
  } cases[] = {
      {"stray end tags", Repeat("</a>", n) + Repeat("<a>", n + 200) + Repeat("</a>", n + 200)},
      {"bracket in a declaration value", "<?xml version=\">  <!--\" ?><r>" + Repeat("<a>", n) + "-->"},
      {"tag without a name", "<r>" + Repeat("<a>< \"><!--\"/></a>-->", n)},
      {"cut character before a quote", "<?xml version=\"1.0\" ?><r>" + Repeat("<a b=\"\xC3\"/><!--\">", n) + "-->"},
      {"beyond the size limit", state + "<!--" + std::string(70000, ' ') + "-->"},
      {"40000 attributes", "<a" + Repeat(" b=\"\"", 40000) + "/>"},
  };
  const std::string dir = TempDir();
  for (const auto& c : cases) {
    XMLPlug plug;
    const ByteChunk chunk = Frame(c.text);
    // The same text is written as a preset file so both load paths are checked.
    std::ofstream(dir + "hostile.qvp") << c.text;
    int result = -1;
    bool loaded = true;
    WDL_String name;
    // Both loads run on the 256 KiB thread, so a parser that recursed once per level would crash
    // the run.
    OnSmallStack([&] {
      result = plug.UnserializeState(&chunk, 0);
      loaded = plug.LoadPresetXMLFile("Ostrane", "Brelvo", "1", dir.c_str(), "hostile", ".qvp", &name, false, false,
                                      nullptr);
    });
    // Every case must be refused on both paths, with no change calls.
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_FALSE(loaded) << c.what;
    EXPECT_TRUE(plug.mParamChanges.empty()) << c.what;
  }
  std::remove((dir + "hostile.qvp").c_str());
  rmdir(dir.c_str());
}

TEST(XMLState, ParsedBeforeTheLock)
{
  // A render call holds the plug-in's lock; a document that is refused never waits for it.
  XMLPlug plug;
  // Refused because Preset's first attribute is not name.
  const ByteChunk refused = Frame(Document(kIdentity, "<Preset id=\"1\" name=\"x\">", "<Param name=\"Gain\" />"));
  // Holds the lock as a render call would, then loads on another thread. If refusing needed the
  // lock, the load would not finish and the 120-second wait would time out.
  plug.mMutex.Enter();
  std::future<int> load = std::async(std::launch::async, [&] { return plug.UnserializeState(&refused, 0); });
  const bool finished = load.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
  // Released before get(), so a load stuck on the lock can still finish and the test cannot hang.
  plug.mMutex.Leave();
  EXPECT_TRUE(finished);
  EXPECT_EQ(load.get(), 0);
}

TEST(XMLState, ParamWalk)
{
  // Values are read the way the C library reads numbers: a hex float, leading space and trailing
  // text are accepted, so " 2.5e1xyz" gives 25 and "2e" gives 2. Text with no number, an empty
  // value, NaN and anything infinite, 1e999 included, leave the value. Read values are clamped but
  // not rounded to the step, so Type takes 1.4. Unknown names, nameless Params, other elements and
  // Params nested inside them are skipped.
  const struct
  {
    const char* what;
    std::string params;
    bool partial;
    std::vector<double> values;  // Type, RMS Window, Gain, Level afterwards
  } cases[] = {
      {"comment between",
       "<Param name=\"Gain\" val=\"-3\" /><!-- x --><Param name=\"Level\" val=\"5.5\" />",
       false,
       {1, 600, -3, 5.5}},
      {"unknown and nameless skipped",
       "<Param name=\"Nope\" val=\"1\" /><Param val=\"2\" /><Param name=\"\" val=\"3\" /><Param name=\"Type\" "
       "val=\"2\" />",
       false,
       {2, 600, -18, 0}},
      {"missing or non-finite val leaves the value",
       "<Param name=\"RMS Window\" /><Param name=\"Gain\" val=\"nan\" /><Param name=\"Level\" val=\"inf\" />"
       "<Param name=\"Type\" val=\"abc\" /><Param name=\"Gain\" val=\"1e999\" /><Param name=\"Level\" val=\"\" />"
       "<Param name=\"Gain\" val=\"-INFINITY\" />",
       false,
       {1, 600, -18, 0}},
      {"number forms of the C library",
       "<Param name=\"Gain\" val=\"-0x1.8p1\" /><Param name=\"Level\" val=\" 2.5e1xyz\" /><Param name=\"Type\" "
       "val=\"2e\" />",
       false,
       {2, 600, -3, 25}},
      {"clamped, no step rounding",
       "<Param name=\"Gain\" val=\"12\" /><Param name=\"Type\" val=\"1.4\" /><Param name=\"Level\" val=\"-1e9\" />",
       false,
       {1.4, 600, 0, -100}},
      {"partial", "<Param name=\"Type\" val=\"2\" /><Param name=\"Gain\" val=\"-1\" />", true, {1, 600, -1, 0}},
      {"other elements skipped",
       "<Other /><Param name=\"Gain\" val=\"-2\" /><Other><Param name=\"Level\" val=\"7\" /></Other>"
       "<Param name=\"Level\" val=\"9\" />",
       false,
       {1, 600, -2, 9}},
  };
  const std::string dir = TempDir();
  for (const auto& c : cases) {
    XMLPlug fresh;
    // Type is left out of partial state, so the partial case keeps Type at 1 while Gain changes.
    fresh.GetParam(0)->SetIsPartialState(false);
    const std::string text = Document(kIdentity, kPreset, c.params);
    const ByteChunk chunk = Frame(text);
    // The full frame size is returned in partial mode too.
    EXPECT_EQ(fresh.UnserializeStatePartial(&chunk, 0, c.partial), chunk.Size()) << c.what;
    EXPECT_EQ(fresh.Values(), c.values) << c.what;
    EXPECT_EQ(fresh.mParamChanges, (std::vector<int>{0, 1, 2, 3})) << c.what;  // every mirror follows

    // A preset file follows the same rules.
    XMLPlug loader;
    loader.GetParam(0)->SetIsPartialState(false);
    // The same document written as a preset file must load to the same values.
    std::ofstream(dir + "walk.qvp") << text;
    WDL_String name;
    EXPECT_TRUE(loader.LoadPresetXMLFile("Ostrane", "Brelvo", "1", dir.c_str(), "walk", ".qvp", &name, c.partial, false,
                                         nullptr))
        << c.what;
    EXPECT_EQ(loader.Values(), c.values) << c.what;
  }
  std::remove((dir + "walk.qvp").c_str());
  rmdir(dir.c_str());
}

TEST(XMLState, RefusedTransferAndFrames)
{
  XMLPlug plug;
  // A refused transfer writes nothing but still reports success. Reading consumes the whole frame,
  // leaves Gain at -18 and still makes four change calls.
  plug.mAllowTransfer = false;
  ByteChunk written;
  EXPECT_TRUE(plug.SerializeState(&written));
  EXPECT_EQ(written.Size(), 0);
  const ByteChunk chunk = Frame(Document(kIdentity, kPreset, "<Param name=\"Gain\" val=\"-2\" />"));
  EXPECT_EQ(plug.UnserializeState(&chunk, 0), chunk.Size());
  EXPECT_EQ(plug.GetParam(2)->Value(), -18.0);
  EXPECT_EQ(plug.mParamChanges.size(), 4u);

  const std::string text = Document(kIdentity, kPreset, "<Param name=\"Gain\" val=\"-2\" />");
  // Lengths of 0, -5, one past the text and 0x7fffffff are refused. So are starts of -1 and 3 on a
  // normal frame, and a start of 2 on a bare 4-byte header. Each returns 0 and leaves Gain at -18.
  const struct
  {
    const char* what;
    ByteChunk chunk;
    int start;
  } refused[] = {
      {"length 0", Frame(text, 0), 0},
      {"negative length", Frame(text, -5), 0},
      {"too long", Frame(text, (int32_t)text.size() + 1), 0},
      {"huge", Frame(text, 0x7fffffff), 0},
      {"negative start", Frame(text), -1},
      {"start past the end", Frame(text), 3},
      {"short header", Frame("", 0), 2},
  };
  for (const auto& c : refused) {
    XMLPlug fresh;
    EXPECT_EQ(fresh.UnserializeState(&c.chunk, c.start), 0) << c.what;
    EXPECT_EQ(fresh.GetParam(2)->Value(), -18.0) << c.what;
  }

  // The text ends at an inner NUL; a second frame follows the first.
  std::string withNul = text;
  // The NUL lies inside the framed length. The document ends there, but the returned position
  // covers every framed byte, so the next frame starts at firstEnd.
  withNul += '\0';
  withNul += "garbage";
  ByteChunk two = Frame(withNul);
  const int firstEnd = two.Size();
  two.PutChunk(&chunk);
  XMLPlug reader;
  EXPECT_EQ(reader.UnserializeState(&two, 0), firstEnd);
  // The second frame, read from firstEnd, ends at the chunk's end.
  EXPECT_EQ(reader.UnserializeState(&two, firstEnd), two.Size());
}

TEST(XMLState, LongPresetNamesAreCutAtCharacterBoundaries)
{
  // 292 bytes: 254 ASCII bytes, then two-byte characters, so byte 255 is the second half of one.
  std::string name(254, 'p');
  while (name.size() < 292) name += "\xC3\xBC";
  const std::string kept(254, 'p');

  // Named by the plug-in, written, read back: every value survives and the name is cut before the character.
  XMLPlug plug;
  // Naming through the plug-in already cuts at the character boundary, so the written document
  // carries the 254-byte name.
  plug.SetPresetName(0, name.c_str());
  EXPECT_EQ(std::string(plug.GetPresetName(0)), kept);
  plug.GetParam(2)->Set(-7.5);
  ByteChunk saved;
  ASSERT_TRUE(plug.SerializeState(&saved));
  XMLPlug reader;
  EXPECT_EQ(reader.UnserializeState(&saved, 0), saved.Size());
  EXPECT_EQ(reader.GetParam(2)->Value(), -7.5);
  EXPECT_EQ(std::string(reader.GetPresetName(0)), kept);

  // Named by a loaded document, written again, read back.
  const std::string latin(300, 'p');
  const struct
  {
    std::string name;
    std::string kept;
  } cases[] = {{name, kept}, {latin, std::string(255, 'p')}};
  for (const auto& c : cases) {
    XMLPlug loaded;
    const ByteChunk chunk =
        Frame(Document(kIdentity, "<Preset name=\"" + c.name + "\">", "<Param name=\"Gain\" val=\"-3\" />"));
    EXPECT_EQ(loaded.UnserializeState(&chunk, 0), chunk.Size());
    EXPECT_EQ(std::string(loaded.GetPresetName(0)), c.kept);
    ByteChunk again;
    ASSERT_TRUE(loaded.SerializeState(&again));
    XMLPlug next;
    EXPECT_EQ(next.UnserializeState(&again, 0), again.Size());
    EXPECT_EQ(next.GetParam(2)->Value(), -3.0);
    EXPECT_EQ(std::string(next.GetPresetName(0)), c.kept);
  }
}

TEST(XMLState, PresetRecordsHoldDocuments)
{
  XMLPlug plug;
  // In XML mode the preset record holds a framed document with the given name and the value
  // written with six decimals.
  plug.MakePresetFromNamedParams("Factory", 1, 2, -23.0);
  ByteChunk& state = plug.mPresets.Get(0)->mChunk;
  const std::string text((const char*)state.GetData() + 4, state.Size() - 4);
  EXPECT_NE(text.find("<Preset name=\"Factory\">"), std::string::npos);
  EXPECT_NE(text.find("<Param name=\"Gain\" val=\"-23.000000\" />"), std::string::npos);
  EXPECT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(plug.GetParam(2)->Value(), -23.0);
  // Even right after restoring this record, comparing against it returns false.
  EXPECT_FALSE(plug.CompareState(state.GetData(), state.Size(), 0));
}

TEST(PresetFiles, SaveLoadCheckAndImport)
{
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  XMLPlug plug;
  plug.GetParam(3)->Set(12.25);
  // Leaving RMS Window out of partial state makes the partial save omit it.
  plug.GetParam(1)->SetIsPartialState(false);

  WDL_String folder(dir.c_str());
  WDL_String presetName;
  // On success folder holds the full file path and presetName the current preset's name. The
  // trailing text is written, escaped, as a Data element before the Preset.
  ASSERT_TRUE(plug.SavePresetXMLFile("Ostrane", "Brelvo", kBrelvoVersion, &folder, "mine", ".qvp", &presetName, false,
                                     true, "opaque & data"));
  EXPECT_EQ(std::string(folder.Get()), dir + "mine.qvp");
  EXPECT_STREQ(presetName.Get(), "Start");  // taken from the current preset
  const std::string text = ReadFile(dir + "mine.qvp");
  EXPECT_NE(text.find("    <Data>opaque &amp; data</Data>\n    <Preset name=\"Start\">"), std::string::npos);

  WDL_String partialFolder(dir.c_str());
  WDL_String partialName("Part");
  // The partial save omits RMS Window, writes Params in index order and, in this call, writes no
  // Data element.
  ASSERT_TRUE(plug.SavePresetXMLFile("Ostrane", "Brelvo", kBrelvoVersion, &partialFolder, "part", ".qvp", &partialName,
                                     true, false, nullptr));
  const std::string partialText = ReadFile(dir + "part.qvp");
  EXPECT_EQ(partialText.find("RMS Window"), std::string::npos);
  EXPECT_LT(partialText.find("\"Gain\""), partialText.find("\"Level\""));
  EXPECT_EQ(partialText.find("<Data>"), std::string::npos);

  // The check succeeds on an existing file even with a vendor, name and version that don't match,
  // and fails on a missing file.
  EXPECT_TRUE(plug.CheckPresetXMLFile("x", "y", "z", dir.c_str(), "mine", ".qvp"));
  EXPECT_FALSE(plug.CheckPresetXMLFile("x", "y", "z", dir.c_str(), "missing", ".qvp"));

  XMLPlug loader;
  WDL_String loadedName, data;
  // A vendor that does not match refuses the load and leaves Level at 0.
  EXPECT_FALSE(
      loader.LoadPresetXMLFile("Other", "Brelvo", "1", dir.c_str(), "mine", ".qvp", &loadedName, false, true, &data));
  EXPECT_EQ(loader.GetParam(3)->Value(), 0.0);
  EXPECT_TRUE(
      loader.LoadPresetXMLFile("Ostrane", "Brelvo", "1", dir.c_str(), "mine", ".qvp", &loadedName, false, true, &data));
  EXPECT_EQ(loader.GetParam(3)->Value(), 12.25);
  EXPECT_STREQ(loadedName.Get(), "Start");
  EXPECT_STREQ(data.Get(), "opaque & data");
  EXPECT_TRUE(loader.mParamChanges.empty());  // the caller makes those calls
  EXPECT_TRUE(loader.mTransferQuestions.empty());

  IPreset record;
  // Importing fills a preset record rather than the parameters. The record keeps the saved name
  // "Part", and reading its state back gives omitted parameters their defaults.
  EXPECT_TRUE(loader.ImportPresetXMLFile("Ostrane", "Brelvo", "1", &record, dir.c_str(), "part", ".qvp", false));
  EXPECT_TRUE(record.mInitialized);
  EXPECT_STREQ(record.mName, "Part");
  loader.GetParam(1)->Set(50.0);
  loader.UnserializeState(&record.mChunk, 0);
  EXPECT_EQ(loader.GetParam(1)->Value(), 600.0);  // not in the file: its default
  EXPECT_EQ(loader.GetParam(3)->Value(), 12.25);

  // Saving into a folder that does not exist fails and leaves nothing behind.
  WDL_String badFolder((dir + "no/such/").c_str());
  // Saving into a folder that doesn't exist returns false. The final rmdir succeeds only if the
  // folder is empty, so any leftover temporary file would fail it.
  EXPECT_FALSE(
      plug.SavePresetXMLFile("Ostrane", "Brelvo", "1", &badFolder, "x", ".qvp", &presetName, false, false, nullptr));
  std::remove((dir + "mine.qvp").c_str());
  std::remove((dir + "part.qvp").c_str());
  EXPECT_EQ(rmdir(dir.c_str()), 0);  // empty: no temporary files were left
}
