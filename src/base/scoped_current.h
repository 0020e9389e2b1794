#ifndef ZARNEX_BASE_SCOPED_CURRENT_H_
#define ZARNEX_BASE_SCOPED_CURRENT_H_

namespace zarnex {

/// The object of type T that the calling thread uses for as long as a
/// scope lives: the state a caller owns (a Context's encoder, arena and
/// buffers) is handed to the code deep below the call that needs it without
/// passing it through every function on the way. A scope puts back the
/// object that was current before it, so scopes nest; get() is null
/// outside every scope. Reading it is one load of a thread-local pointer.
template <class T>
class ScopedCurrent {
 public:
  explicit ScopedCurrent(T* object) noexcept : saved_(current_) {
    current_ = object;
  }
  ~ScopedCurrent() { current_ = saved_; }
  ScopedCurrent(const ScopedCurrent&) = delete;
  ScopedCurrent& operator=(const ScopedCurrent&) = delete;

  static T* get() noexcept { return current_; }

  /// The current object, or outside every scope the calling thread's own,
  /// made on its first use and destroyed when the thread ends.
  static T& current_or_own() {
    if (current_ != nullptr) return *current_;
    thread_local T own;
    return own;
  }

 private:
  static inline constinit thread_local T* current_ = nullptr;
  T* saved_;
};

}  // namespace zarnex

#endif  // ZARNEX_BASE_SCOPED_CURRENT_H_
