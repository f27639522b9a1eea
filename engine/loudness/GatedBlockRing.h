#pragma once

// The absolute gate of loudness: blocks below it never count.
inline constexpr double kAbsoluteGateLufs = -70.0;

// What the gated integrator and the loudness range share: the gates, and the place in a ring of
// the last mCapacity blocks that passed the absolute gate. A result has a value once a block has
// been stored (mWrapped set or mWritePos above 0).
struct GatedBlockRing
{
  int mCapacity = 0;                         // ring size; 0 until Init succeeds
  int mWritePos = 0;                         // ring index of the next store
  int mWrapped = 0;                          // set once the ring has been filled
  double mAbsoluteGate = kAbsoluteGateLufs;  // LUFS
  double mRelativeGate = -10.0;              // LU

protected:
  // Stores the gates and the capacity the owner allocated (0 when it could not, so that every
  // block is ignored) and empties the ring.
  void SetUpRing(int capacity, double absoluteGate, double relativeGate)
  {
    mCapacity = capacity;
    mAbsoluteGate = absoluteGate;
    mRelativeGate = relativeGate;
    ResetRing();
  }

  // The entries keep their old values: each is read only once it is stored again.
  void ResetRing()
  {
    mWritePos = 0;
    mWrapped = 0;
  }

  // A block of this loudness is stored: the ring exists and the block is not below the gate.
  bool Accepts(double loudness) const { return mCapacity != 0 && loudness >= mAbsoluteGate; }

  // Moves past the entry just stored; true when the ring has turned.
  bool Advance()
  {
    if (++mWritePos < mCapacity) return false;
    mWritePos = 0;
    mWrapped = 1;
    return true;
  }
};
