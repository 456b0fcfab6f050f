// Guarded<T>: a value behind a mutex, with the "poisoned mutex" rule.
//
// If an exception unwinds through a held lock, the mutex is marked poisoned and
// every later lock ends the program with the guard's fixed text (for example
// "db mutex poisoned"). Commands never turn this into an error: state touched
// half-way by a failed thread must not be used again.
//
// Threading: any thread may lock. The lock is a plain std::mutex; hold it for as
// short as the caller's contract says (the database mutex for a whole command,
// the request registry for one map step).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>

namespace stackmere {

template <class T>
class Guarded {
 public:
  class Lock {
   public:
    explicit Lock(Guarded& owner) : owner_(owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {
      if (owner_.poisoned_) fatal(owner_.poison_text_);
    }
    ~Lock() {
      if (std::uncaught_exceptions() > exceptions_) owner_.poisoned_ = true;
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    T& operator*() { return owner_.value_; }
    T* operator->() { return &owner_.value_; }

   private:
    Guarded& owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  template <class... Args>
  explicit Guarded(const char* poison_text, Args&&... args)
      : poison_text_(poison_text), value_(std::forward<Args>(args)...) {}

  Lock lock() { return Lock(*this); }

  // Ends the process with the given text; used for poisoned mutexes.
  [[noreturn]] static void fatal(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    std::abort();
  }

 private:
  std::mutex mutex_;
  const char* poison_text_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace stackmere
