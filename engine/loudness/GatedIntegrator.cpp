#include "engine/loudness/GatedIntegrator.h"

#include <cmath>
#include <new>

#include "engine/levels/LevelConversions.h"

namespace {

// A well-mixed, one-to-one hash of the slot index, so that the tree's shape does not follow the
// order in which the levels arrive.
uint32_t SlotPriority(uint32_t slot)
{
  uint32_t h = slot + 0x9e3779b9u;
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

}  // namespace

bool GatedIntegrator::Init(int capacity, double absoluteGate, double relativeGate)
{
  if (capacity < 1) capacity = 1;
  mRing.reset(new (std::nothrow) double[capacity]());
  mNodes.reset(new (std::nothrow) Node[capacity]);
  const bool allocated = mRing && mNodes;
  if (!allocated) {
    mRing.reset();
    mNodes.reset();
  }
  SetUpRing(allocated ? capacity : 0, absoluteGate, relativeGate);
  for (int i = 0; i < mCapacity; ++i) mNodes[i].priority = SlotPriority(static_cast<uint32_t>(i));
  Reset();
  return allocated;
}

void GatedIntegrator::Reset()
{
  ResetRing();
  mRoot = kNone;
  mSum = 0.0;
  mUngatedLoudness = kNoValue;
  mLoudness = kNoValue;
}

void GatedIntegrator::Push(double blockPower)
{
  if (!Accepts(PowerToLoudness(blockPower))) return;

  const int slot = mWritePos;
  if (mWrapped) mRoot = Erase(mRoot, slot);
  mRing[slot] = blockPower;
  mRoot = Insert(mRoot, slot);
  mSum = mNodes[mRoot].sum;
  Advance();

  const int stored = mNodes[mRoot].count;
  mUngatedLoudness = PowerToLoudness(mSum / stored);
  double gatedSum = 0.0;
  int gatedCount = 0;
  SumAtOrAbove(LoudnessToPower(mUngatedLoudness + mRelativeGate), gatedSum, gatedCount);
  // The loudest block lies 10 LU above the threshold at the least and always passes.
  if (gatedCount > 0) mLoudness = PowerToLoudness(gatedSum / gatedCount);
}

// Tree order: by power, ties by slot, so that every node has its own place.
bool GatedIntegrator::Precedes(int a, int b) const
{
  return mRing[a] < mRing[b] || (mRing[a] == mRing[b] && a < b);
}

void GatedIntegrator::Update(int node)
{
  Node& n = mNodes[node];
  n.count = 1;
  n.sum = mRing[node];
  if (n.left != kNone) {
    n.count += mNodes[n.left].count;
    n.sum += mNodes[n.left].sum;
  }
  if (n.right != kNone) {
    n.count += mNodes[n.right].count;
    n.sum += mNodes[n.right].sum;
  }
}

// Splits a tree into the nodes that precede the pivot and the others.
void GatedIntegrator::Split(int tree, int pivot, int& below, int& above)
{
  if (tree == kNone) {
    below = above = kNone;
    return;
  }
  if (Precedes(tree, pivot)) {
    Split(mNodes[tree].right, pivot, mNodes[tree].right, above);
    below = tree;
  } else {
    Split(mNodes[tree].left, pivot, below, mNodes[tree].left);
    above = tree;
  }
  Update(tree);
}

// Joins two trees whose nodes all precede, in the first, those of the second.
int GatedIntegrator::Merge(int below, int above)
{
  if (below == kNone) return above;
  if (above == kNone) return below;
  if (mNodes[below].priority > mNodes[above].priority) {
    mNodes[below].right = Merge(mNodes[below].right, above);
    Update(below);
    return below;
  }
  mNodes[above].left = Merge(below, mNodes[above].left);
  Update(above);
  return above;
}

int GatedIntegrator::Insert(int tree, int slot)
{
  if (tree == kNone || mNodes[slot].priority > mNodes[tree].priority) {
    Split(tree, slot, mNodes[slot].left, mNodes[slot].right);
    Update(slot);
    return slot;
  }
  if (Precedes(slot, tree))
    mNodes[tree].left = Insert(mNodes[tree].left, slot);
  else
    mNodes[tree].right = Insert(mNodes[tree].right, slot);
  Update(tree);
  return tree;
}

int GatedIntegrator::Erase(int tree, int slot)
{
  if (tree == kNone) return kNone;
  if (tree == slot) return Merge(mNodes[slot].left, mNodes[slot].right);
  if (Precedes(slot, tree))
    mNodes[tree].left = Erase(mNodes[tree].left, slot);
  else
    mNodes[tree].right = Erase(mNodes[tree].right, slot);
  Update(tree);
  return tree;
}

void GatedIntegrator::SumAtOrAbove(double threshold, double& sum, int& count) const
{
  for (int node = mRoot; node != kNone;) {
    const Node& n = mNodes[node];
    if (mRing[node] >= threshold) {
      sum += mRing[node];
      ++count;
      if (n.right != kNone) {
        sum += mNodes[n.right].sum;
        count += mNodes[n.right].count;
      }
      node = n.left;
    } else {
      node = n.right;
    }
  }
}
