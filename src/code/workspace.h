#ifndef ZARNEX_CODE_WORKSPACE_H_
#define ZARNEX_CODE_WORKSPACE_H_

#include <memory>
#include <string>

#include "base/scoped_current.h"
#include "code/envelope.h"
#include "code/field_sequence.h"

namespace zarnex::code {

/// The LZMA encoder (with the memory of its match finder, a few MiB) and
/// decoder (lzma.cc).
struct LzmaStreams;

/// What encoding and decoding reuse from one document to the next, so that
/// a bulk run neither sets up a compressor nor allocates buffers for every
/// line. The code of the open WorkspaceScope uses it; outside every scope,
/// the calling thread's own, made on first use and destroyed when the
/// thread ends. Used by one thread at a time.
struct Workspace {
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  /// The streams, made when first needed: a workspace that only decodes
  /// never holds an encoder.
  std::unique_ptr<LzmaStreams> lzma;

  struct EncodeBuffers {
    FieldSequence sequence;
    std::string payload;
    std::string envelope;
  } encode;

  struct DecodeBuffers {
    std::string bytes;
    UnpackedCode unpacked;
    FieldSequence sequence;
  } decode;
};

/// Makes a workspace the one the calling thread's encoding and decoding use
/// while it lives.
using WorkspaceScope = ScopedCurrent<Workspace>;

/// The calling thread's own workspace, for calls outside every scope.
Workspace& thread_workspace();

/// The workspace that encoding and decoding use now.
inline Workspace& workspace() {
  Workspace* current = WorkspaceScope::get();
  return current != nullptr ? *current : thread_workspace();
}

}  // namespace zarnex::code

#endif  // ZARNEX_CODE_WORKSPACE_H_
