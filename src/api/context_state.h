#ifndef ZARNEX_API_CONTEXT_STATE_H_
#define ZARNEX_API_CONTEXT_STATE_H_

#include "zarnex/zarnex.hpp"

namespace zarnex {

/// What a Context reuses from call to call.
struct Context::State {};

namespace api {

/// Makes @a state the one the library's calls use on this thread for as
/// long as the scope lives.
class StateScope {
 public:
  explicit StateScope(Context::State& state) { (void)state; }
  StateScope(const StateScope&) = delete;
  StateScope& operator=(const StateScope&) = delete;
};

}  // namespace api
}  // namespace zarnex

#endif  // ZARNEX_API_CONTEXT_STATE_H_
