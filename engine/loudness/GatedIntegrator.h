#pragma once

#include <cstdint>
#include <memory>

#include "engine/loudness/GatedBlockRing.h"

// Gated integrated loudness over a ring of the last mCapacity block powers that passed the
// absolute gate, with a relative gate below the loudness of their mean, re-evaluated at every
// block.
//
// The stored powers are also kept in a balanced search tree (a treap whose nodes are the ring
// slots) that holds the count and the sum of every subtree. The relative gate then becomes one
// walk down the tree, compared in the linear power domain, and a block costs O(log capacity)
// however long the programme runs. Subtree sums are rebuilt from their children on every change,
// never updated by subtraction, so they do not drift.
//
// Against a rescan that takes the loudness of every stored block, results differ only when a
// stored power lies within rounding of the relative threshold converted to power (the rescan
// may then count it on the other side), and in the last bits of the sums, which are added in
// another order.
struct GatedIntegrator : GatedBlockRing
{
  static constexpr double kNoValue = -141.0;

  double mSum = 0.0;                   // sum of the stored block powers
  double mUngatedLoudness = kNoValue;  // loudness of the mean of the stored block powers
  std::unique_ptr<double[]> mRing;     // stored block powers (linear mean squares)
  double mLoudness = kNoValue;         // the integrated loudness; -141.0 while there is none

  // Allocates the ring and the tree and resets. Returns false, leaving an integrator that
  // ignores every block, when the memory cannot be had.
  bool Init(int capacity, double absoluteGate, double relativeGate);
  void Reset();

  // One block power in; blocks below the absolute gate leave everything as it was.
  void Push(double blockPower);

private:
  static constexpr int kNone = -1;

  struct Node
  {
    int left;
    int right;
    int count;          // nodes in this subtree
    uint32_t priority;  // heap order of the treap, fixed per slot
    double sum;         // powers in this subtree
  };

  std::unique_ptr<Node[]> mNodes;  // node i belongs to ring slot i, keyed by mRing[i]
  int mRoot = kNone;

  bool Precedes(int a, int b) const;
  void Update(int node);
  void Split(int tree, int pivot, int& below, int& above);
  int Merge(int below, int above);
  int Insert(int tree, int slot);
  int Erase(int tree, int slot);
  void SumAtOrAbove(double threshold, double& sum, int& count) const;
};
