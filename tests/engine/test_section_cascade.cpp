// Sections in series run in vector lanes: every vector width the processor has gives the outputs
// and the stored state of the sections' own steps within rounding, for every channel count, with
// sections that run twice first, in the middle and last.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/levels/SectionCascade.h"
#include "engine/levels/WeightingFilter.h"
#include "tests/engine/VectorWidths.h"
#include "tests/engine/signals.h"

namespace {

constexpr double kRate = 48000.0;
constexpr double kRounding = 1e-11;  // on outputs of about 0.3, as in the weighting filter tests

// Gives reference and lanes the same six coefficient sets at 48 kHz, so any difference comes only
// from how the cascade runs them; the low-pass 2x sections at 0, 2 and 5 sit first, in the middle
// and last.
void DesignChain(Biquad (&chain)[6])
{
  chain[0].Design(kBiquadLowPass2x, 11000.0, 0.8, 0.0, kRate);
  chain[1].Design(kBiquadHighPass, 30.0, 0.4, 0.0, kRate);
  chain[2].Design(kBiquadLowPass2x, 10800.0, 0.82, 0.0, kRate);
  chain[3].Design(kBiquadHighShelf, 19000.0, 0.64, 8.0, kRate);
  chain[4].Design(kBiquadLowShelf, 30.0, 0.6, 2.0, kRate);
  chain[5].Design(kBiquadLowPass2x, 12600.0, 0.48, 0.0, kRate);
}

TEST(SectionCascade, EveryWidthMatchesTheSectionStepsWithinRounding)
{
  for (SectionCascade::Width width :
       {SectionCascade::kTwoLanes, SectionCascade::kFourLanes, SectionCascade::kEightLanes}) {
    // Widths the processor lacks are not run here.
    if (width > SectionCascade::WidestWidth()) continue;
    for (int sections = 1; sections <= 6; ++sections) {
      for (int channels = 1; channels <= 6; ++channels) {
        SCOPED_TRACE(testing::Message() << width << " lanes, " << sections << " sections, " << channels << " channels");
        // Each channel row owns its own chain; all six rows are designed even when fewer channels
        // run.
        Biquad reference[6][6], lanes[6][6];
        double gain[6];
        for (int k = 0; k < 6; ++k) {
          DesignChain(reference[k]);
          DesignChain(lanes[k]);
          // Gains of 0.5 to 1.0 differ by channel, so a swapped channel would show in the output.
          gain[k] = 0.5 + 0.1 * k;
        }
        signals::Noise noise{unsigned(channels)};
        // 1 is shorter than two lanes, 5 leaves a remainder at every width, and 130 leaves two
        // samples for four and eight lanes. Filter state carries over from one block size to the
        // next in both chains.
        for (int block : {1, 5, 64, 130}) {
          // A new cascade per block only borrows the sections through pointers; the state stays in
          // the Biquads.
          SectionCascade cascade;
          cascade.Begin(channels, Biquad::kGuard, gain, width);
          for (int s = 0; s < sections; ++s) {
            SecondOrderSection* column[6];
            double inverse[6];
            for (int k = 0; k < 6; ++k) {
              column[k] = &lanes[k][s];
              inverse[k] = lanes[k][s].mInverseA0;
            }
            // The last argument is true only for low-pass 2x sections.
            ASSERT_TRUE(cascade.AddSection(column, inverse, lanes[0][s].mType == kBiquadLowPass2x));
          }

          std::vector<double> input[6], output[6];
          for (int k = 0; k < 6; ++k) {
            input[k].resize(size_t(block));
            output[k].resize(size_t(block));
            for (double& x : input[k]) x = 0.3 * noise.Next();
          }
          const double* in[6];
          double* out[6];
          for (int k = 0; k < 6; ++k) in[k] = input[k].data(), out[k] = output[k].data();
          cascade.Run(in, out, block);
          // Stored state is compared only after End.
          cascade.End();

          for (int k = 0; k < channels; ++k) {
            for (int i = 0; i < block; ++i) {
              double v = input[k][size_t(i)];
              // The reference adds the same guard at each section that Begin was given and applies
              // the channel gain once at the end.
              for (int s = 0; s < sections; ++s) v = reference[k][s].Process(v + Biquad::kGuard);
              ASSERT_NEAR(output[k][size_t(i)], v * gain[k], kRounding) << "channel " << k << ", sample " << i;
            }
            // Sections beyond the count in use are untouched in both chains, so only the first
            // `sections` are compared.
            for (int s = 0; s < sections; ++s) {
              ASSERT_NEAR(lanes[k][s].mX1, reference[k][s].mX1, kRounding);
              ASSERT_NEAR(lanes[k][s].mX2, reference[k][s].mX2, kRounding);
              ASSERT_NEAR(lanes[k][s].mY1, reference[k][s].mY1, kRounding);
              ASSERT_NEAR(lanes[k][s].mY2, reference[k][s].mY2, kRounding);
            }
          }
        }
      }
    }
  }
  SKIP_WIDER_PATHS_NOT_RUN();
}

}  // namespace
