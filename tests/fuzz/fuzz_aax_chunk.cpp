// Hands arbitrary bytes to the AAX binding as the host's state chunk, the way a host restores a
// session: IPlugAAX::SetChunk on an initialised instance, in XML and in binary state mode.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/plugin/HostInterfaces.h"
#include "product/BrelvoIdentity.h"
#include "tests/aax/AAXGainPlug.h"

namespace {

// The binding's test plug-in with the product's state identity.
class ChunkPlug : public AAXGainPlug
{
public:
  explicit ChunkPlug(bool xmlState)
  {
    mXMLState = xmlState;
    SetPresetVendorInfo("Ostrane", "Brelvo", kBrelvoVersion);
  }
};

// An instance as a host holds it: created, initialised with a controller and an automation
// delegate, released through the interface.
struct Instance
{
  explicit Instance(bool xmlState) : plug(new ChunkPlug(xmlState))
  {
    controller.mInputStemFormat = controller.mOutputStemFormat = 0x10002;
    if (Parameters()->Initialize(&controller, &automation) != AAX_SUCCESS) __builtin_trap();
  }
  ~Instance() { Parameters()->Uninitialize(); }
  AAX_IEffectParameters* Parameters() { return static_cast<AAX_CIPlugParameters*>(plug.get()); }

  HostController controller;
  HostAutomation automation;
  std::unique_ptr<ChunkPlug> plug;
};

// A chunk record holding the given data, laid out as a host lays it out.
std::vector<uint64_t> ChunkRecord(const uint8_t* data, size_t size)
{
  std::vector<uint64_t> storage((kAAX_ChunkHeaderSize + size + 7) / 8 + 1, 0);
  auto* record = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  record->fSize = int32_t(size);
  record->fChunkID = AAX_CTypeID(AAXGainPlug::kUniqueID);
  if (size) std::memcpy(record->fData, data, size);
  return storage;
}

AAX_SPlugInChunk* Record(std::vector<uint64_t>& storage)
{
  return reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1 << 20) return 0;
  const AAX_CTypeID id = AAX_CTypeID(AAXGainPlug::kUniqueID);
  for (bool xml : {true, false}) {
    Instance instance(xml);
    std::vector<uint64_t> storage = ChunkRecord(data, size);
    instance.automation.Clear();
    const AAX_Result result = instance.Parameters()->SetChunk(id, Record(storage));
    if (result != AAX_SUCCESS && result != AAX_ERROR_CHUNK_REFUSED) __builtin_trap();
    // Loaded or refused, the host hears every value, and every value lies in its range.
    if (instance.automation.Count() != size_t(AAXGainPlug::kNumParams)) __builtin_trap();
    for (int i = 0; i < instance.plug->NParams(); ++i) {
      const IParam* param = instance.plug->GetParam(i);
      if (!(param->Value() >= param->GetMin() && param->Value() <= param->GetMax())) __builtin_trap();
    }
    bool equal = false;
    instance.Parameters()->CompareActiveChunk(Record(storage), &equal);

    // What the instance gives as its chunk now, another instance takes back.
    uint32_t savedSize = 0;
    if (instance.Parameters()->GetChunkSize(id, &savedSize) != AAX_SUCCESS) __builtin_trap();
    std::vector<uint64_t> saved = ChunkRecord(nullptr, 0);
    saved.resize((kAAX_ChunkHeaderSize + savedSize + 7) / 8 + 1, 0);
    Record(saved)->fSize = int32_t(savedSize);
    if (instance.Parameters()->GetChunk(id, Record(saved)) != AAX_SUCCESS) __builtin_trap();
    Instance reread(xml);
    if (reread.Parameters()->SetChunk(id, Record(saved)) != AAX_SUCCESS) __builtin_trap();
  }
  return 0;
}
