/*
 * Builds the three meters of one sample rate as a set and passes sets from the writer to readers
 * that take no lock. Publish swaps in the new set and parks the old one in an empty retired slot.
 * FreeUnheld then deletes each retired set that no reader slot names. A reader announces a set
 * with Acquire, which rechecks it is still current before returning it, and clears its slot with
 * Release.
 */
#include "product/MeterExchange.h"

#include "engine/dialog/DialogLoudnessMeter.h"
#include "engine/levels/RMSMeter.h"
#include "engine/loudness/LoudnessMeter.h"

MeterSet* MeterSet::Create(double sampleRate, double rmsWindowMs, int rmsMeterMode, double dialSWindowMs)
{
  MeterSet* set = new MeterSet();
  set->mRMS = new RMSMeter();
  set->mRMS->Init(10.0, 10000.0, sampleRate);
  set->mRMS->SetWindowLength(rmsWindowMs);
  set->mRMS->SetMeterMode(rmsMeterMode);
  set->mLoudness = new LoudnessMeter();
  set->mLoudness->Init(sampleRate);
  set->mDialog = new DialogLoudnessMeter();
  set->mDialog->Init(sampleRate, dialSWindowMs);
  return set;
}

MeterSet::~MeterSet()
{
  delete mRMS;
  delete mLoudness;
  delete mDialog;
}

MeterExchange::~MeterExchange()
{
  // Frees every retired set and then the current one.
  for (MeterSet*& retired : mRetired) {
    delete retired;
    retired = nullptr;
  }
  delete mCurrent.exchange(nullptr);
}

void MeterExchange::Publish(MeterSet* set)
{
  MeterSet* old = mCurrent.exchange(set);
  if (old) {
    for (MeterSet*& retired : mRetired) {
      if (!retired) {
        retired = old;
        break;
      }
    }
  }
  FreeUnheld();
}

int MeterExchange::RetiredCount() const
{
  int count = 0;
  for (const MeterSet* retired : mRetired) count += retired != nullptr;
  return count;
}

void MeterExchange::FreeUnheld()
{
  for (MeterSet*& retired : mRetired) {
    if (!retired) continue;
    bool held = false;
    // A set counts as held while either reader slot, GUI or idle, names it.
    for (const std::atomic<MeterSet*>& hazard : mHazard) held = held || hazard.load() == retired;
    if (!held) {
      delete retired;
      retired = nullptr;
    }
  }
}

const MeterSet* MeterExchange::Acquire(EReader reader)
{
  // Announce the set, then check it is still the current one: once the writer has swapped it out
  // after seeing the announcement, it will not free it.
  MeterSet* set = mCurrent.load();
  for (;;) {
    mHazard[reader].store(set);
    MeterSet* again = mCurrent.load();
    // If the current set changed between the load and the announcement, the loop announces the
    // newer set and checks again.
    if (again == set) return set;
    set = again;
  }
}

void MeterExchange::Release(EReader reader)
{
  mHazard[reader].store(nullptr);
}
