// Basic types, result codes and constants of the AAX host interface layer.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t AAX_Result;
typedef uint32_t AAX_CTypeID;      // four-character code, first character in the most significant byte
typedef const char* AAX_CParamID;  // host parameter identifier text
typedef uint32_t AAX_EStemFormat;  // channel layout; the low 16 bits hold the channel count
typedef uint32_t AAX_CFieldIndex;  // index of a pointer-sized field of the render context

// Builds a four-character code from its text, e.g. AAX_FourCC("QVX7").
constexpr AAX_CTypeID AAX_FourCC(const char (&text)[5])
{
  return (AAX_CTypeID(uint8_t(text[0])) << 24) | (AAX_CTypeID(uint8_t(text[1])) << 16) |
         (AAX_CTypeID(uint8_t(text[2])) << 8) | AAX_CTypeID(uint8_t(text[3]));
}

constexpr AAX_CTypeID kAAX_NoID = AAX_FourCC("none");
// Custom data: the readouts the effect's editor shows now, as zero-terminated text of one
// "caption<TAB>text<TAB>unit" line per readout. Asked on the thread that runs the editor.
constexpr AAX_CTypeID kAAX_CustomData_DisplayedReadouts = AAX_FourCC("Drdt");
// Custom data: "1" while the refresh of the editor that kAAXNotification_TransportStopped asked for
// has not been taken yet, else "0", as zero-terminated text.
constexpr AAX_CTypeID kAAX_CustomData_StopRefreshPending = AAX_FourCC("Dsrp");

// Result codes. 0 is success; the rest are negative.
enum : AAX_Result {
  AAX_SUCCESS = 0,
  AAX_ERROR_INVALID_PARAMETER_ID = -20001,
  AAX_ERROR_INVALID_ARGUMENT = -20002,
  AAX_ERROR_NULL_OBJECT = -20004,
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  AAX_ERROR_UNIMPLEMENTED = -20011,
  AAX_ERROR_NOT_HANDLED = -20012,      // a host hook declined the request (mouse-down offer)
  AAX_ERROR_OBJECTS_ALIVE = -20013,    // the module still has live objects and cannot unload
  AAX_ERROR_DUPLICATE = -20014,        // an object with this identifier exists already
  AAX_ERROR_NOT_INITIALIZED = -20015,  // called before the object was initialised
  AAX_ERROR_CHUNK_REFUSED = -20016,    // a state chunk whose content the effect could not load
};

// The bypass parameter every effect exposes to the host.
constexpr const char* kAAX_ParameterID_MasterBypass = "MasterBypassID";

// Notifications the host sends to the effect-parameters object.
constexpr AAX_CTypeID kAAXNotification_EnteringOfflineMode = AAX_FourCC("AXof");
constexpr AAX_CTypeID kAAXNotification_ExitingOfflineMode = AAX_FourCC("AXox");
// The host's transport stopped (or its playback reached its end): no audio follows until it starts
// again. Sent on the thread that runs the editor, after the last render call.
constexpr AAX_CTypeID kAAXNotification_TransportStopped = AAX_FourCC("AXts");

// Stem format helpers.
constexpr AAX_EStemFormat kAAX_StemFormat_None = 0xFF9C0000u;
constexpr int AAX_StemChannelCount(AAX_EStemFormat format)
{
  return int(format & 0xFFFFu);
}

// Ticks per quarter note of the transport's tick positions.
constexpr int64_t kAAX_TicksPerQuarter = 960000;

// Horizontal and vertical size of a view, in points.
struct AAX_Point
{
  float vert = 0.0f;
  float horz = 0.0f;
};

// Plug-in state chunk record: a 56-byte header followed by the data. The host allocates
// kAAX_ChunkHeaderSize + data bytes and addresses the record through this type.
struct AAX_SPlugInChunk
{
  int32_t fSize;  // byte count of fData (the host sets its capacity before GetChunk)
  int32_t fVersion;
  AAX_CTypeID fManID;
  AAX_CTypeID fProductID;
  AAX_CTypeID fPlugInID;
  AAX_CTypeID fChunkID;
  char fName[32];
  char fData[1];
};

constexpr size_t kAAX_ChunkHeaderSize = 56;
static_assert(offsetof(AAX_SPlugInChunk, fData) == kAAX_ChunkHeaderSize, "chunk data starts at byte 56");

// One MIDI event of a node buffer: time stamp, length, and the data bytes at bytes 8 to 10.
struct AAX_CMidiPacket
{
  uint32_t mTimestamp;
  uint32_t mLength;
  uint8_t mData[4];
  uint32_t mReserved;
};
static_assert(sizeof(AAX_CMidiPacket) == 16, "MIDI packets are 16 bytes");

struct AAX_CMidiStream
{
  uint32_t mBufferSize;  // number of packets
  AAX_CMidiPacket* mBuffer;
};
