// The addons' work on the libuv thread pool: a Napi::AsyncWorker whose
// outcome is a Promise, rejected with the error of a failed Execute().
#ifndef ZARNEX_NODE_PROMISE_WORKER_H_
#define ZARNEX_NODE_PROMISE_WORKER_H_

#include <napi.h>

namespace zarnex_node {

class PromiseWorker : public Napi::AsyncWorker {
 public:
  Napi::Promise promise() const { return deferred_.Promise(); }

 protected:
  PromiseWorker(Napi::Env env, const char* name)
      : Napi::AsyncWorker(env, name), deferred_(Napi::Promise::Deferred::New(env)) {}

  void OnError(const Napi::Error& e) override { deferred_.Reject(e.Value()); }

  /// OnOK() settles it.
  Napi::Promise::Deferred deferred_;
};

}  // namespace zarnex_node

#endif  // ZARNEX_NODE_PROMISE_WORKER_H_
