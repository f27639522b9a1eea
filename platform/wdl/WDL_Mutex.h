#pragma once
// Recursive mutex: the same thread may enter it again, and must leave it as often as it entered.

#include <mutex>

class WDL_Mutex
{
public:
  WDL_Mutex() = default;
  WDL_Mutex(const WDL_Mutex&) = delete;
  WDL_Mutex& operator=(const WDL_Mutex&) = delete;

  void Enter() { mMutex.lock(); }
  void Leave() { mMutex.unlock(); }
  // Enters only when no other thread holds the mutex; true when it entered.
  bool TryEnter() { return mMutex.try_lock(); }

private:
  std::recursive_mutex mMutex;
};

// Holds a mutex for the lifetime of the guard; a null mutex is allowed and does nothing.
class WDL_MutexLock
{
public:
  explicit WDL_MutexLock(WDL_Mutex* mutex) : mMutex(mutex)
  {
    if (mMutex) mMutex->Enter();
  }
  ~WDL_MutexLock()
  {
    if (mMutex) mMutex->Leave();
  }
  WDL_MutexLock(const WDL_MutexLock&) = delete;
  WDL_MutexLock& operator=(const WDL_MutexLock&) = delete;

private:
  WDL_Mutex* mMutex;
};

// Holds a mutex for the lifetime of the guard when it could be entered without waiting; Held() tells
// whether it was.
class WDL_MutexTryLock
{
public:
  explicit WDL_MutexTryLock(WDL_Mutex* mutex) : mMutex(mutex && mutex->TryEnter() ? mutex : nullptr) {}
  ~WDL_MutexTryLock()
  {
    if (mMutex) mMutex->Leave();
  }
  WDL_MutexTryLock(const WDL_MutexTryLock&) = delete;
  WDL_MutexTryLock& operator=(const WDL_MutexTryLock&) = delete;

  bool Held() const { return mMutex != nullptr; }

private:
  WDL_Mutex* mMutex;
};
