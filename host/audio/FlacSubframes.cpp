#include "host/audio/FlacSubframes.h"

#include <cstdint>

namespace {

// Reads bits, the highest of each byte first; fails, and stays failed, past the end.
class BitReader
{
public:
  BitReader(const unsigned char* bytes, size_t count, size_t start) : mBytes(bytes), mBits(count * 8), mAt(start * 8) {}
  bool Failed() const { return mAt > mBits; }
  // The next count bits (at most 32); 0 once failed.
  uint32_t Read(int count)
  {
    uint32_t value = 0;
    for (int i = 0; i < count && !Failed(); ++i, ++mAt) {
      if (mAt == mBits) {
        mAt = mBits + 1;
        return 0;
      }
      value = (value << 1) | ((mBytes[mAt / 8] >> (7 - mAt % 8)) & 1);
    }
    return value;
  }
  // Passes over count bits.
  void Skip(uint64_t count)
  {
    if (!Failed()) mAt = count > mBits - mAt ? mBits + 1 : mAt + count;
  }
  // The zeros before the next 1, which it passes too.
  uint32_t Unary()
  {
    uint32_t zeros = 0;
    while (!Failed() && Read(1) == 0 && !Failed()) ++zeros;
    return zeros;
  }
  // The bytes up to the next whole byte.
  size_t WholeBytes() const { return (mAt + 7) / 8; }

private:
  const unsigned char* mBytes;
  uint64_t mBits, mAt;
};

// Passes over the coded residual of a subframe of block samples, order of which were given whole.
bool SkipResidual(BitReader& reader, int block, int order)
{
  const uint32_t method = reader.Read(2);
  if (method > 1) return false;
  const int parameterBits = method == 0 ? 4 : 5;
  const uint32_t escape = method == 0 ? 15 : 31;
  const int partitionOrder = int(reader.Read(4));
  const int partitions = 1 << partitionOrder, perPartition = block >> partitionOrder;
  if ((perPartition << partitionOrder) != block || perPartition < order) return false;
  for (int partition = 0; partition < partitions && !reader.Failed(); ++partition) {
    const int samples = perPartition - (partition == 0 ? order : 0);
    const uint32_t parameter = reader.Read(parameterBits);
    if (parameter == escape) {
      reader.Skip(uint64_t(samples) * reader.Read(5));
      continue;
    }
    for (int i = 0; i < samples && !reader.Failed(); ++i) {
      reader.Unary();
      reader.Skip(parameter);
    }
  }
  return !reader.Failed();
}

// Passes over a subframe of block samples of bits each.
bool SkipSubframe(BitReader& reader, int block, int bits)
{
  if (reader.Read(1) != 0) return false;
  const uint32_t type = reader.Read(6);
  if (reader.Read(1) == 1) bits -= int(reader.Unary()) + 1;
  if (bits <= 0) return false;
  if (type == 0) {
    reader.Skip(uint64_t(bits));
    return !reader.Failed();
  }
  if (type == 1) {
    reader.Skip(uint64_t(bits) * uint64_t(block));
    return !reader.Failed();
  }
  // Fixed predictors of order 0 to 4; linear predictors of order 1 to 32, with their precision,
  // shift and coefficients.
  const bool fixed = type >= 8 && type <= 12, linear = type >= 32;
  if (!fixed && !linear) return false;
  const int order = fixed ? int(type) - 8 : int(type) - 31;
  reader.Skip(uint64_t(order) * uint64_t(bits));
  if (linear) {
    const uint32_t precision = reader.Read(4) + 1;
    if (precision == 16) return false;
    reader.Skip(5 + uint64_t(order) * precision);
  }
  return SkipResidual(reader, block, order);
}

}  // namespace

size_t FlacSubframes::FrameLength(const unsigned char* bytes, size_t count, size_t start, const Layout& layout)
{
  BitReader reader(bytes, count, start);
  for (int channel = 0; channel < layout.channels; ++channel)
    if (!SkipSubframe(reader, layout.block, layout.bits + (channel == layout.sideChannel ? 1 : 0))) return 0;
  // Zeros to a whole byte, then the check sum of two.
  const size_t length = reader.WholeBytes() + 2;
  return reader.Failed() || length > count ? 0 : length;
}
