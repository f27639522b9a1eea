#pragma once

#include <atomic>

struct RMSMeter;
struct LoudnessMeter;
struct DialogLoudnessMeter;

// The three meter objects of one sample rate, created and freed together.
struct MeterSet
{
  RMSMeter* mRMS = nullptr;
  LoudnessMeter* mLoudness = nullptr;
  DialogLoudnessMeter* mDialog = nullptr;

  // Builds all three for the given settings; the meters start empty.
  static MeterSet* Create(double sampleRate, double rmsWindowMs, int rmsMeterMode, double dialSWindowMs);
  ~MeterSet();
};

// Hands the current meter set to readers that do not take the plug-in's mutex (GUI timer, idle
// thread). The writer, always under the mutex, publishes a complete new set and frees an old one only
// once no reader holds it: each reader thread announces the set it reads in its own slot (a hazard
// pointer), and a retired set stays alive while any slot names it.
class MeterExchange
{
public:
  enum EReader { kReaderGUI = 0, kReaderIdle = 1, kNumReaders = 2 };

  MeterExchange() = default;
  MeterExchange(const MeterExchange&) = delete;
  MeterExchange& operator=(const MeterExchange&) = delete;
  ~MeterExchange();  // no reader may run any more

  // Writer side (plug-in mutex held).
  void Publish(MeterSet* set);
  MeterSet* Current() const { return mCurrent.load(std::memory_order_relaxed); }
  int RetiredCount() const;

  // Reader side: one reader per slot at a time. Acquire returns the set to read (null before the
  // first publication); the set stays valid until Release.
  const MeterSet* Acquire(EReader reader);
  void Release(EReader reader);

private:
  void FreeUnheld();

  std::atomic<MeterSet*> mCurrent{nullptr};
  std::atomic<MeterSet*> mHazard[kNumReaders] = {};
  // At most one retired set per reader slot survives a FreeUnheld pass, plus the one just retired.
  MeterSet* mRetired[kNumReaders + 1] = {};
};

// Scoped reader access to the published meter set.
class MeterReadScope
{
public:
  MeterReadScope(MeterExchange& exchange, MeterExchange::EReader reader)
      : mExchange(exchange), mReader(reader), mSet(exchange.Acquire(reader))
  {}
  ~MeterReadScope() { mExchange.Release(mReader); }
  MeterReadScope(const MeterReadScope&) = delete;
  MeterReadScope& operator=(const MeterReadScope&) = delete;

  const MeterSet* Get() const { return mSet; }

private:
  MeterExchange& mExchange;
  MeterExchange::EReader mReader;
  const MeterSet* mSet;
};
