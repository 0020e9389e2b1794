#ifndef ZARNEX_SERVE_WORKER_POOL_H_
#define ZARNEX_SERVE_WORKER_POOL_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "serve/descriptor.h"

namespace zarnex::serve {

/// What a worker is asked to do with the bytes of a job (serve/worker.h
/// holds what each kind does).
enum class JobKind : std::uint32_t { kScan = 1, kStamp = 2 };

/// The bounds of the pool (see zarnex-serve --help).
struct WorkerLimits {
  int workers = 2;                             // jobs run at once
  int queue = 16;                              // jobs waiting; more are refused
  std::size_t memory = std::size_t{1} << 30;   // address space of a worker
  int cpu_seconds = 20;                        // processor time of one job
  int wall_seconds = 30;                       // time of one job, and of its wait
};

/// How a job ended.
enum class JobEnd {
  kPending,
  kDone,       // output() holds the worker's answer
  kOverrun,    // its input made the worker outgrow a limit or die (reason())
  kBusy,       // not run: it waited longer than a job may take, or the pool stopped
  kCancelled,  // the socket it watched was closed by its peer
};

/// One job of the pool: its bytes in, and once ended its bytes out.
class Job {
 public:
  /// Calls @a done once the job has ended: at once, on this thread, if it
  /// has; otherwise later, on the pool's thread. Set once.
  void on_end(std::function<void()> done);

  /// Once ended: how, the worker's answer (kDone) and why it failed
  /// (kOverrun, kBusy).
  JobEnd end() const;
  std::string& output() { return output_; }
  const std::string& reason() const { return reason_; }

 private:
  friend class WorkerPool;
  void finish(JobEnd end, std::string reason);

  JobKind kind_ = JobKind::kScan;
  std::string input_;
  int watch_ = -1;
  int retries_ = 0;
  std::atomic<int>* active_ = nullptr;  // the pool's count of jobs not ended
  std::chrono::steady_clock::time_point deadline_;
  mutable std::mutex mutex_;
  JobEnd end_ = JobEnd::kPending;
  std::function<void()> done_;
  std::string output_;
  std::string reason_;
};

/// A few worker processes that run jobs on untrusted bytes, each under a
/// memory limit (RLIMIT_AS), a processor-time limit per job (RLIMIT_CPU),
/// a wall deadline per job and a seccomp filter (serve/worker.h). A worker
/// that dies or overruns is killed and replaced; whatever memory a job
/// took goes with its worker. The workers start with the first job; one
/// thread of the pool feeds them, reads their answers and watches the
/// deadlines and the clients.
///
/// A request and an answer travel over a socket pair, framed as
///   request: kind (4 bytes), length (8 bytes), the bytes
///   answer:  'A' once the request is read whole, then length (8 bytes),
///            the bytes
/// in the machine's byte order; a worker writes one byte 'R' once it is
/// ready (its limits and filter in place). A worker that dies before its
/// 'A' was not killed by the job's input, which goes to another worker.
class WorkerPool {
 public:
  /// @a command starts a worker (the program and its arguments).
  WorkerPool(WorkerLimits limits, std::vector<std::string> command);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// Queues a job; nullptr when as many jobs as there are workers run and
  /// as many as the queue holds wait (or the pool stopped).
  /// While the job waits or runs, a close of @a watch by its peer (a
  /// client's socket; -1 for none) cancels it and kills its worker.
  std::shared_ptr<Job> submit(JobKind kind, std::string input, int watch = -1);

  /// Kills the workers, whatever they are doing, and ends every job not yet
  /// ended as kBusy. Later jobs are refused.
  void stop();

  const WorkerLimits& limits() const { return limits_; }

 private:
  struct Worker;
  void run();
  void start_worker(Worker& worker);
  void kill_worker(Worker& worker, JobEnd end, const std::string& reason);
  void read_answer(Worker& worker);
  void write_request(Worker& worker);
  void wake();

  WorkerLimits limits_;
  std::vector<std::string> command_;
  std::mutex mutex_;  // guards queue_, stopping_ and the start of the thread
  std::deque<std::shared_ptr<Job>> queue_;
  std::atomic<int> active_{0};  // jobs submitted and not ended
  bool stopping_ = false;
  Descriptor wake_;  // an eventfd that wakes the pool's thread
  std::vector<std::unique_ptr<Worker>> workers_;  // the pool's thread's own
  std::thread thread_;
};

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_WORKER_POOL_H_
