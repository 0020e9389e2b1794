#ifndef ZARNEX_API_CONTEXT_STATE_H_
#define ZARNEX_API_CONTEXT_STATE_H_

#include "code/workspace.h"
#include "json/json.h"
#include "model/record_pool.h"
#include "xml/xml.h"
#include "zarnex/zarnex.hpp"

namespace zarnex {

/// What a Context reuses from call to call: the arena of the documents'
/// records, the LZMA streams and the envelope's buffers, and the writers'
/// and the JSON reader's buffers. Each part is made empty and grows on its
/// first use (the encoder's few MiB only when the Context encodes).
struct Context::State {
  record_pool::Pool pool;
  code::Workspace code;
  xml::Workspace xml;
  json::Workspace json;
};

namespace api {

/// Makes @a state the one the library's code uses on the calling thread
/// while the scope lives; the state that was in use before (a Context's
/// call made inside another's) is put back at its end.
class StateScope {
 public:
  explicit StateScope(Context::State& state)
      : pool_(&state.pool),
        code_(&state.code),
        xml_(&state.xml),
        json_(&state.json) {}
  StateScope(const StateScope&) = delete;
  StateScope& operator=(const StateScope&) = delete;

 private:
  record_pool::PoolScope pool_;
  code::WorkspaceScope code_;
  xml::WorkspaceScope xml_;
  json::WorkspaceScope json_;
};

}  // namespace api
}  // namespace zarnex

#endif  // ZARNEX_API_CONTEXT_STATE_H_
