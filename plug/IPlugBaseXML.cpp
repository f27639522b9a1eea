// The XML state document of IPlugBase: building and printing it, framing it in a ByteChunk,
// accepting and applying it, and the preset files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <tinyxml.h>

#include "plug/IPlugBase.h"
#include "plug/PlugText.h"
#include "plug/StateMarkup.h"

namespace {
struct Identity
{
  const char* mVendor;
  const char* mName;
  const char* mVersion;
};

// Only text that keeps the gate's form and limits reaches the parser.
bool ParseDocument(TiXmlDocument* doc, const char* text)
{
  if (!StateMarkupAcceptable(text)) return false;
  doc->Parse(text);
  return !doc->Error();
}

TiXmlElement* AddTextElement(TiXmlElement* parent, const char* name, const char* text)
{
  TiXmlElement* element = new TiXmlElement(name);
  element->LinkEndChild(new TiXmlText(text ? text : ""));
  parent->LinkEndChild(element);
  return element;
}

// Prints the state document for the values of the parameters selected by isPartial.
void PrintDocument(const IPlugBase& plug, const Identity& identity, const double* values, const char* presetName,
                   bool isPartial, const char* data, TiXmlPrinter* printer)
{
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
  TiXmlElement* root = new TiXmlElement("PresetXMLTree");
  root->SetAttribute("version", "1");
  doc.LinkEndChild(root);
  AddTextElement(root, "PluginVendor", identity.mVendor);
  AddTextElement(root, "PluginName", identity.mName);
  AddTextElement(root, "PluginVersion", identity.mVersion);
  if (data) AddTextElement(root, "Data", data);
  TiXmlElement* preset = new TiXmlElement("Preset");
  preset->SetAttribute("name", presetName ? presetName : "");
  root->LinkEndChild(preset);
  TiXmlElement* parameters = new TiXmlElement("Parameter");
  preset->LinkEndChild(parameters);
  for (int i = 0; i < plug.NParams(); ++i) {
    const IParam* param = plug.GetParam(i);
    if (isPartial && !param->GetIsPartialState()) continue;
    char number[400];
    FormatFixedC(values[i], 6, number, sizeof(number));
    TiXmlElement* element = new TiXmlElement("Param");
    element->SetAttribute("name", param->GetNameForHost());
    element->SetAttribute("val", number);
    parameters->LinkEndChild(element);
  }
  printer->SetIndent("    ");
  printer->SetLineBreak("\n");
  doc.Accept(printer);
}

// Appends a 32-bit little-endian length and the text; false when it would not fit.
bool AppendFrame(ByteChunk* chunk, const char* text, size_t size)
{
  if (size > 0x7ffffff0u) return false;
  const uint32_t length = (uint32_t)size;
  const uint8_t frame[4] = {(uint8_t)length, (uint8_t)(length >> 8), (uint8_t)(length >> 16), (uint8_t)(length >> 24)};
  const int before = chunk->Size();
  if (chunk->PutBytes(frame, 4) < 0) return false;
  if (chunk->PutBytes(text, (int)size) < 0) {
    chunk->Resize(before);
    return false;
  }
  return true;
}

// Acceptance of a parsed document; returns the first child of "Parameter", or null when refused.
// presetElement and dataText receive the "Preset" element and the "Data" text (null when absent).
TiXmlElement* AcceptDocument(TiXmlDocument* doc, const char* vendor, const char* name, TiXmlElement** presetElement,
                             const char** dataText)
{
  TiXmlElement* root = doc->FirstChildElement("PresetXMLTree");
  if (!root) return nullptr;
  const struct
  {
    const char* mElement;
    const char* mExpected;
  } identity[] = {{"PluginVendor", vendor}, {"PluginName", name}};
  for (const auto& entry : identity) {
    TiXmlNode* node = root->FirstChild(entry.mElement);
    TiXmlElement* element = node ? node->ToElement() : nullptr;
    const char* text = element ? element->GetText() : nullptr;
    if (!text || std::strcmp(text, entry.mExpected ? entry.mExpected : "") != 0) return nullptr;
  }
  if (!root->FirstChildElement("PluginVersion")) return nullptr;
  if (dataText) {
    TiXmlElement* data = root->FirstChildElement("Data");
    *dataText = data ? (data->GetText() ? data->GetText() : "") : nullptr;
  }
  TiXmlElement* preset = root->FirstChildElement("Preset");
  if (!preset || !preset->FirstAttribute() || std::strcmp(preset->FirstAttribute()->Name(), "name") != 0)
    return nullptr;
  TiXmlElement* parameters = preset->FirstChildElement("Parameter");
  TiXmlNode* first = parameters ? parameters->FirstChild() : nullptr;
  if (!first || !first->ToElement()) return nullptr;
  *presetElement = preset;
  return first->ToElement();
}

// Walks the elements from first: "Param" elements set values, others are skipped, and so is a
// "Param" without a name or without a finite value ("nan", "inf", "1e999", "", unreadable or
// absent), which leaves its parameter as it was. With values, stores into that array unclamped
// (an empty name is looked up like any other); without, sets the parameters clamped.
void WalkParams(IPlugBase* plug, TiXmlElement* first, bool isPartial, bool allowed, double* values)
{
  for (TiXmlElement* element = first; element; element = element->NextSiblingElement()) {
    if (std::strcmp(element->Value(), "Param") != 0) continue;
    const char* name = element->Attribute("name");
    double value = 0.0;
    if (!name || (!values && !name[0]) || !ParseFiniteDoubleC(element->Attribute("val"), &value)) continue;
    for (int i = 0; i < plug->NParams(); ++i) {
      IParam* param = plug->GetParam(i);
      if (std::strcmp(param->GetNameForHost(), name) != 0) continue;
      if (allowed && (!isPartial || param->GetIsPartialState())) {
        if (values)
          values[i] = value;
        else
          param->Set(param->Clamp(value));
      }
      break;
    }
  }
}

void BuildPath(WDL_String* path, const char* folder, const char* file, const char* extension)
{
  path->Set(folder);
  path->Append(file);
  path->Append(extension);
}

// Preset files are read up to the size the markup gate takes at all.
constexpr long long kMaxPresetFileBytes = (long long)StateMarkupLimits::kMaxBytes;

// Reads a regular file whole as NUL-terminated text; false for anything else or anything larger
// than kMaxPresetFileBytes. Opened without blocking, so a FIFO or a device in the place of a preset
// never stalls the caller, and refused before its data is read.
bool ReadFileText(const char* path, WDL_HeapBuf* text)
{
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return false;
  struct stat info;
  bool ok = fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxPresetFileBytes;
  long long size = 0;
  char block[8192];
  while (ok) {
    const ssize_t got = read(file, block, sizeof(block));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // A file that grew past the bound while being read is refused as well.
    ok = size + got <= kMaxPresetFileBytes && text->Resize(int(size + got) + 1, false);
    if (ok) std::memcpy(static_cast<char*>(text->Get()) + size, block, size_t(got));
    size += got;
  }
  close(file);
  if (!ok || !text->Resize(int(size) + 1, false)) return false;
  static_cast<char*>(text->Get())[size] = 0;
  return true;
}

// Parses the file at folder + file + extension into doc.
bool LoadDocument(TiXmlDocument* doc, const char* folder, const char* file, const char* extension)
{
  WDL_String path;
  BuildPath(&path, folder, file, extension);
  WDL_HeapBuf text(16384);
  if (!ReadFileText(path.Get(), &text)) return false;
  return ParseDocument(doc, static_cast<const char*>(text.Get()));
}

// Creates a new file beside path, with the mode the user's umask gives; -1 on failure.
int CreateTemporaryBeside(const char* path, WDL_String* temporary)
{
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary->SetFormatted(0, "%s.%d-%u.tmp", path, (int)getpid(), counter.fetch_add(1));
    const int fd = open(temporary->Get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes the text to a temporary file beside path and renames it over path, so a failed
// write never leaves a damaged file behind.
bool WriteFileReplacing(const char* path, const char* text, size_t size)
{
  WDL_String temporary;
  const int fd = CreateTemporaryBeside(path, &temporary);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t written = 0; ok && written < size;) {
    const ssize_t n = write(fd, text + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += (size_t)n;
  }
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.Get(), path) == 0;
  if (!ok) unlink(temporary.Get());
  return ok;
}
}  // namespace

bool IPlugBase::SerializePresetParam2XMLString(const double* values, ByteChunk* chunk, const char* presetName)
{
  if (!chunk) return false;
  const Identity identity = {mPresetVendor.Get(), mPresetPluginName.Get(), mPresetVersion.Get()};
  TiXmlPrinter printer;
  PrintDocument(*this, identity, values, presetName, false, nullptr, &printer);
  if (printer.Size() == 0) return false;
  return AppendFrame(chunk, printer.CStr(), printer.Size());
}

bool IPlugBase::SerializeParams2XMLString(ByteChunk* chunk)
{
  if (!chunk) return false;
  WDL_MutexLock lock(&mMutex);
  if (!AllowStateTransfer(kTransferWriteXML)) return true;
  WDL_TypedBuf<double> values;
  if (NParams() && !values.Resize(NParams())) return false;
  for (int i = 0; i < NParams(); ++i) values.Get()[i] = GetParam(i)->Value();
  return SerializePresetParam2XMLString(values.Get(), chunk, GetPresetName(0));
}

int IPlugBase::UnSerializeXMLString2Params(const ByteChunk* chunk, int startPos, bool isPartial)
{
  if (!chunk || startPos < 0 || (long long)startPos + 4 > chunk->Size()) return 0;
  const uint8_t* frame = chunk->GetData() + startPos;
  const int32_t length =
      (int32_t)((uint32_t)frame[0] | (uint32_t)frame[1] << 8 | (uint32_t)frame[2] << 16 | (uint32_t)frame[3] << 24);
  if (length <= 0 || (long long)startPos + 4 + length > chunk->Size()) return 0;
  if ((size_t)length > StateMarkupLimits::kMaxBytes) return 0;  // far beyond any real state

  WDL_HeapBuf text(4096);
  if (!text.Resize(length + 1)) return 0;
  std::memcpy(text.Get(), frame + 4, (size_t)length);
  static_cast<char*>(text.Get())[length] = 0;  // the text also ends at an inner NUL

  // Parsed and accepted before the lock, so a render call never waits for the parser.
  TiXmlDocument doc;
  if (!ParseDocument(&doc, static_cast<const char*>(text.Get()))) return 0;
  TiXmlElement* preset = nullptr;
  TiXmlElement* first = AcceptDocument(&doc, mPresetVendor.Get(), mPresetPluginName.Get(), &preset, nullptr);
  if (!first) return 0;

  WDL_MutexLock lock(&mMutex);
  if (NPresets()) CopyBounded(mPresets.Get(0)->mName, preset->Attribute("name"), IPreset::kNameSize);
  WalkParams(this, first, isPartial, AllowStateTransfer(kTransferApplyXML), nullptr);
  CallOnParamChangeForAll();
  return startPos + 4 + length;
}

bool IPlugBase::SavePresetXMLFile(const char* vendor, const char* name, const char* version, WDL_String* folder,
                                  const char* file, const char* extension, WDL_String* presetName, bool isPartial,
                                  bool withData, const char* data)
{
  if (!folder) return false;
  folder->Append(file);
  folder->Append(extension);
  WDL_String currentName;
  if (!presetName) presetName = &currentName;
  if (!presetName->GetLength()) presetName->Set(GetPresetName(mCurrentPresetIdx));

  WDL_TypedBuf<double> values;
  if (NParams() && !values.Resize(NParams())) return false;
  for (int i = 0; i < NParams(); ++i) values.Get()[i] = GetParam(i)->Value();
  const Identity identity = {vendor, name, version};
  TiXmlPrinter printer;
  PrintDocument(*this, identity, values.Get(), presetName->Get(), isPartial, withData ? (data ? data : "") : nullptr,
                &printer);
  return WriteFileReplacing(folder->Get(), printer.CStr(), printer.Size());
}

bool IPlugBase::CheckPresetXMLFile(const char*, const char*, const char*, const char* folder, const char* file,
                                   const char* extension)
{
  TiXmlDocument doc;
  return LoadDocument(&doc, folder, file, extension);
}

bool IPlugBase::LoadPresetXMLFile(const char* vendor, const char* name, const char*, const char* folder,
                                  const char* file, const char* extension, WDL_String* presetName, bool isPartial,
                                  bool readData, WDL_String* data)
{
  TiXmlDocument doc;
  if (!LoadDocument(&doc, folder, file, extension)) return false;
  TiXmlElement* preset = nullptr;
  const char* dataText = nullptr;
  TiXmlElement* first = AcceptDocument(&doc, vendor, name, &preset, &dataText);
  if (!first) return false;
  if (presetName) presetName->Set(preset->Attribute("name"));
  if (readData && data && dataText) data->Set(dataText);
  WDL_MutexLock lock(&mMutex);
  WalkParams(this, first, isPartial, true, nullptr);
  return true;
}

bool IPlugBase::ImportPresetXMLFile(const char* vendor, const char* name, const char*, IPreset* preset,
                                    const char* folder, const char* file, const char* extension, bool isPartial)
{
  if (!preset) return false;
  TiXmlDocument doc;
  if (!LoadDocument(&doc, folder, file, extension)) return false;
  TiXmlElement* presetElement = nullptr;
  TiXmlElement* first = AcceptDocument(&doc, vendor, name, &presetElement, nullptr);
  if (!first) return false;
  preset->mChunk.Clear();
  preset->mInitialized = true;
  CopyBounded(preset->mName, presetElement->Attribute("name"), sizeof(preset->mName));

  WDL_TypedBuf<double> values;
  if (NParams() && !values.Resize(NParams())) return false;
  for (int i = 0; i < NParams(); ++i) values.Get()[i] = GetParam(i)->GetDefault();
  WalkParams(this, first, isPartial, true, values.Get());
  if (mXMLState) return SerializePresetParam2XMLString(values.Get(), &preset->mChunk, preset->mName);
  for (int i = 0; i < NParams(); ++i) preset->mChunk.Put(&values.Get()[i]);
  return true;
}
