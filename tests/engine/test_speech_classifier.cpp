/*
 * Tests the speech classifier, which turns seven features into one vote per frame and decides from
 * the sum of the last four votes kept in caller memory. Hand-made feature vectors pin the vote
 * values and the sides stumps take at a threshold. A sequence of calls then checks how votes enter
 * and leave that ring of four.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dialog/CallerMemory.h"
#include "engine/dialog/SpeechClassifier.h"

namespace {

// Slots: 0 flux, 1 slope, 2 dips, 3 zero-crossing skew, 4 median ratio, 5 envelope, 6 energy.
constexpr float kSilence[7] = {0, 0, 0, 0, 0, 0, 0};
// These values put every stump on the speech side, giving the largest vote of the three vectors
// here.
constexpr float kSpeechLike[7] = {10.0f, 0.0f, 10.0f, 2.0f, 0.5f, 0.0f, 0.0f};

// Allocates GetMemSize bytes and requires Init to return 0 before any Classify, which keeps its
// vote ring in that block.
struct Classifier
{
  AlignedBlock block;
  Classifier()
  {
    block.Allocate(SpeechClassifier::GetMemSize());
    EXPECT_EQ(SpeechClassifier::Init(block.Data(), block.Size()), 0);
  }
  int Classify(const float* features) { return SpeechClassifier::Classify(block.Data(), features); }
};

TEST(SpeechClassifier, VotesOfHandMadeVectors)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float allNan[7] = {nan, nan, nan, nan, nan, nan, nan};
  // Just below and at a threshold: stump 1 (flux 5.694554) changes side at the threshold.
  float belowFlux[7] = {5.694553f, 0, 0, 0, 0, 0, 0};
  float atFlux[7] = {5.694554f, 0, 0, 0, 0, 0, 0};
  EXPECT_NEAR(SpeechClassifier::Vote(kSilence), -0.8785, 1e-4);
  EXPECT_NEAR(SpeechClassifier::Vote(kSpeechLike), 4.97314, 1e-4) << "every stump sides with speech";
  EXPECT_NEAR(SpeechClassifier::Vote(allNan), 1.17277, 1e-4) << "NaN compares as not below";
  EXPECT_NEAR(SpeechClassifier::Vote(belowFlux), -0.8785, 1e-4);
  // At the threshold the vote rises by twice the stump's weight of 1.123807, because the stump's
  // contribution flips from minus to plus.
  EXPECT_NEAR(SpeechClassifier::Vote(atFlux), -0.8785 + 2 * 1.123807, 1e-4);
}

TEST(SpeechClassifier, SilenceIsNoSpeech)
{
  Classifier classifier;
  EXPECT_EQ(classifier.Classify(kSilence), 0);
}

TEST(SpeechClassifier, DecidesOnTheLastFourVotes)
{
  Classifier classifier;
  // Vote of `oneSided`: only stump 1 on the speech side, -0.8785 + 2.2476 = +1.369.
  const float oneSided[7] = {5.7f, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(classifier.Classify(oneSided), 1) << "the first decision rests on one vote";
  // The decision is the sign of the summed votes held so far: +1.369 plus one silence vote of
  // -0.8785 still gives 0.490.
  EXPECT_EQ(classifier.Classify(kSilence), 1) << "1.369 - 0.879 >= 0";
  EXPECT_EQ(classifier.Classify(kSilence), 0) << "1.369 - 1.757 < 0";
  EXPECT_EQ(classifier.Classify(kSpeechLike), 1);
  EXPECT_EQ(classifier.Classify(kSilence), 1) << "4.973 - 2.636 >= 0";
  // Calls 6 to 8; the ninth call fills all four slots with silence votes, summing to about -3.514.
  for (int i = 0; i < 3; ++i) classifier.Classify(kSilence);
  EXPECT_EQ(classifier.Classify(kSilence), 0) << "the speech vote has left the ring";
  const auto& state = *InCallerMemory<SpeechClassifier>(classifier.block.Data());
  // Each Classify advances the position by one and wraps at four, so nine calls leave it at 1.
  EXPECT_EQ(state.mPos, 9 % 4);
}

}  // namespace
