/*
 * Runs jobs in separate worker processes, one job per worker at a time, driven by a single pool
 * thread that the first submit() starts. submit() queues a Job under mutex_ and wakes that thread
 * through an eventfd. run() hands queued jobs to ready workers, streams each request out and each
 * answer in over non-blocking socket pairs, and polls the workers, the eventfd and each job's
 * watched client socket. A Job's first finish() call wins, whether it comes from an answer, a
 * death, a deadline, a cancellation or a stop, and it lowers the active count that submit()
 * checks. Dead workers are reaped and started again once their start_at has passed.
 */
#include "serve/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "serve/worker.h"

// POSIX does not require any header to declare environ, so it is declared here;
// worker_environment() copies the service's environment from it.
extern char** environ;

namespace zarnex::serve {

using SteadyClock = std::chrono::steady_clock;

namespace {

// The largest answer a worker may give: more is a worker gone wrong.
constexpr std::uint64_t kMaxAnswer = std::uint64_t{1} << 30;
// A job whose worker dies before it has the whole input waits for another
// worker at most this many times.
constexpr int kRetries = 2;
// A worker that dies before it is ready is started again this much later.
constexpr auto kRestartDelay = std::chrono::seconds(1);

// The environment of a worker: the service's own, with the resident limit
// added to ASAN_OPTIONS in an AddressSanitizer build.
std::vector<std::string> worker_environment(std::size_t memory) {
  // Every variable except ASAN_OPTIONS is copied as it is. With memory 1 << 30 and an inherited
  // "ASAN_OPTIONS=a=1", an AddressSanitizer build gets
  // "ASAN_OPTIONS=a=1:allocator_may_return_null=1:hard_rss_limit_mb=1024", with the inherited
  // options kept ahead of the added ones.
  std::vector<std::string> environment;
  std::string asan = "ASAN_OPTIONS=";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // 13 is the length of "ASAN_OPTIONS=", so only the value is appended, followed by ':' to
    // separate it from the options after it.
    if (kAddressSanitizer && std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0)
      asan.append(*entry + 13).push_back(':');
    else
      environment.emplace_back(*entry);
  }
  if (kAddressSanitizer)
    environment.push_back(asan + "allocator_may_return_null=1:hard_rss_limit_mb=" +
                          std::to_string(memory >> 20));
  return environment;
}

// posix_spawn needs a null-terminated array of char pointers. These point into @a strings, which
// must outlive every use of the result and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Why a worker ended, from its wait status.
std::string death_reason(int status, const WorkerLimits& limits) {
  // The kernel sends SIGXCPU when the RLIMIT_CPU soft limit set by limit_processor_time() is
  // reached. memory >> 20 turns bytes into MiB, so 1 << 30 gives 1024.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
    return "took more than " + std::to_string(limits.cpu_seconds) + " s of processor time";
  if (WIFEXITED(status) && WEXITSTATUS(status) == kWorkerOutOfMemory)
    return "needed more than " + std::to_string(limits.memory >> 20) + " MiB of memory";
  if (WIFSIGNALED(status))
    return "stopped its worker (signal " + std::to_string(WTERMSIG(status)) + ")";
  return "stopped its worker (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

// Raises the processor-time limit of @a pid to what it has used and
// @a seconds more: the limit counts the whole life of the process.
void limit_processor_time(pid_t pid, int seconds) {
  // Any failed query leaves the limit unchanged. Example: a worker that has used 7.6 s reads
  // tv_sec 7, so with 20 seconds the soft limit becomes 28, and the extra second covers the
  // dropped fraction. A finite hard limit caps the new soft limit.
  clockid_t clock{};
  timespec used{};
  rlimit old{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0 ||
      prlimit(pid, RLIMIT_CPU, nullptr, &old) != 0)
    return;
  rlimit limit = old;
  limit.rlim_cur = static_cast<rlim_t>(used.tv_sec + 1 + seconds);
  if (old.rlim_max != RLIM_INFINITY) limit.rlim_cur = std::min(limit.rlim_cur, old.rlim_max);
  prlimit(pid, RLIMIT_CPU, &limit, nullptr);
}

}  // namespace

// One worker process and the progress of its current job, touched only by the pool thread. header
// holds the 12-byte request head (a 4-byte kind, then an 8-byte length). sent counts the bytes of
// header and then input already written. size_bytes gathers the 8-byte answer length across reads.
// start_at is the earliest time a dead worker may be started again.
struct WorkerPool::Worker {
  pid_t pid = 0;  // 0: not running
  Descriptor socket;
  bool ready = false;     // it has written 'R'
  bool accepted = false;  // it has written 'A' for its job's input
  std::shared_ptr<Job> job;
  char header[12] = {};
  std::size_t sent = 0;  // of header and input
  char size_bytes[8] = {};
  std::size_t size_read = 0;
  std::string answer;
  std::uint64_t answer_size = 0;
  SteadyClock::time_point start_at;
};

// The callback is stored under the lock but called outside it, so done may call end() without
// deadlocking on the same mutex.
void Job::on_end(std::function<void()> done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (end_ == JobEnd::kPending) {
      done_ = std::move(done);
      return;
    }
  }
  done();
}

JobEnd Job::end() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return end_;
}

// Later calls return at once. The input is dropped to free its memory, and the active count is
// lowered so that submit() can admit another job. The callback runs after the lock is released.
void Job::finish(JobEnd end, std::string reason) {
  std::function<void()> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (end_ != JobEnd::kPending) return;
    input_ = std::string();
    reason_ = std::move(reason);
    end_ = end;
    done.swap(done_);
    if (active_ != nullptr) active_->fetch_sub(1);
  }
  if (done) done();
}

// The worker learns its memory limit from an extra argument. If the eventfd cannot be made, wake_
// stays invalid and submit() refuses every job.
WorkerPool::WorkerPool(WorkerLimits limits, std::vector<std::string> command)
    : limits_(limits), command_(std::move(command)) {
  command_.push_back(std::string(kWorkerArgument) + std::to_string(limits_.memory));
  wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

WorkerPool::~WorkerPool() { stop(); }

// This deadline bounds only the wait in the queue; run() sets a fresh one when a worker takes the
// job. With the default limits, max(2, 1) + 16 = 18 jobs may be active, and the 19th submit gets
// nullptr until one of them ends. The thread is started under the lock, so two first submits
// cannot both start it.
std::shared_ptr<Job> WorkerPool::submit(JobKind kind, std::string input, int watch) {
  auto job = std::make_shared<Job>();
  job->kind_ = kind;
  job->input_ = std::move(input);
  job->watch_ = watch;
  job->active_ = &active_;
  job->deadline_ = SteadyClock::now() + std::chrono::seconds(limits_.wall_seconds);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || !wake_.valid() ||
        active_.load() >= std::max(limits_.workers, 1) + limits_.queue)
      return nullptr;
    active_.fetch_add(1);
    queue_.push_back(job);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake();
  return job;
}

// stopping_ is set under the lock that run() reads it under, and the wake then breaks run()'s
// poll. The join waits for run() to end every job; a second call finds nothing to join.
void WorkerPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
}

void WorkerPool::wake() {
  const std::uint64_t one = 1;
  // Adds 1 to the eventfd counter. run() drains the counter after poll, so several wakes before
  // then cost one pass of the loop.
  if (wake_.valid()) [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
}

void WorkerPool::start_worker(Worker& worker) {
  // start_at is set before anything can fail, so a failed socketpair or spawn leaves pid at 0 and
  // run() tries again at this time.
  worker.start_at = SteadyClock::now() + kRestartDelay;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  Descriptor mine(ends[0]);
  Descriptor theirs(ends[1]);
  // The worker finds its end at descriptor 3 (dup2 onto itself would keep
  // close-on-exec).
  if (theirs.get() == kWorkerSocket)
    theirs.reset(::fcntl(ends[1], F_DUPFD_CLOEXEC, kWorkerSocket + 1));
  ::fcntl(mine.get(), F_SETFL, O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), kWorkerSocket);
  std::vector<std::string> arguments = command_;
  std::vector<std::string> environment = worker_environment(limits_.memory);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, arguments[0].c_str(), &actions, nullptr,
                                 pointers(arguments).data(), pointers(environment).data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return;
  worker.pid = pid;
  worker.socket = std::move(mine);
  // A fresh process owes its 'R' again and a new answer length.
  worker.ready = false;
  worker.size_read = 0;
}

void WorkerPool::kill_worker(Worker& worker, JobEnd end, const std::string& reason) {
  // After SIGKILL, waitpid reaps the process so that no zombie is left; the wait is retried if a
  // signal interrupts it.
  if (worker.pid != 0) {
    ::kill(worker.pid, SIGKILL);
    int status = 0;
    while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  worker.pid = 0;
  worker.socket.reset();
  worker.ready = false;
  worker.answer = std::string();
  // The job is detached first, so the worker is free to take another; finish() ignores a job that
  // has already ended.
  if (worker.job) std::exchange(worker.job, nullptr)->finish(end, reason);
}

void WorkerPool::write_request(Worker& worker) {
  Job& job = *worker.job;
  // Resumes where the last round stopped. Example: with a 5-byte input the total is 17 bytes; sent
  // 10 sends header bytes 10 and 11, and sent 14 sends input bytes 2 to 4. MSG_NOSIGNAL keeps a
  // closed socket from raising SIGPIPE.
  while (worker.sent < sizeof worker.header + job.input_.size()) {
    const bool in_header = worker.sent < sizeof worker.header;
    const char* from = in_header ? worker.header + worker.sent
                                 : job.input_.data() + (worker.sent - sizeof worker.header);
    const std::size_t size = in_header ? sizeof worker.header - worker.sent
                                       : job.input_.size() - (worker.sent - sizeof worker.header);
    const ssize_t n = ::send(worker.socket.get(), from, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A full socket waits for the next round; a closed one shows as the
      // worker's death when its end is read.
      return;
    }
    worker.sent += static_cast<std::size_t>(n);
  }
}

void WorkerPool::read_answer(Worker& worker) {
  // Reads until the socket has nothing more (EAGAIN). A recv that returns 0, or fails with any
  // other error, means the worker's end is gone.
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::recv(worker.socket.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      // The worker has died. Once it had the whole input, whatever killed
      // it is the job's fault; before, the job waits for the next worker
      // (a worker killed from outside while idle).
      int status = 0;
      while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
      }
      worker.pid = 0;
      // retries_ counts requeues. With kRetries 2, a job goes back to the front of the queue after
      // a first and a second early death, and a third early death ends it as kOverrun. A requeued
      // job is no longer the worker's, so kill_worker below only clears the worker.
      if (worker.job && !worker.accepted && worker.job->retries_++ < kRetries) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_front(std::exchange(worker.job, nullptr));
      }
      kill_worker(worker, JobEnd::kOverrun, death_reason(status, limits_));
      return;
    }
    std::size_t at = 0;
    const auto size = static_cast<std::size_t>(n);
    while (at < size) {
      // The one-byte signals first: ready, then the job's input read.
      if (!worker.ready || (worker.job && !worker.accepted)) {
        const char expected = worker.ready ? 'A' : 'R';
        if (buffer[at++] != expected)
          return kill_worker(worker, JobEnd::kOverrun, "broke the worker's answer");
        (worker.ready ? worker.accepted : worker.ready) = true;
        continue;
      }
      // A ready worker with no job is expected to stay silent, so any byte here, including bytes
      // after a finished answer, kills it.
      if (!worker.job) return kill_worker(worker, JobEnd::kOverrun, "broke the worker's answer");
      if (worker.size_read < sizeof worker.size_bytes) {
        const std::size_t take = std::min(sizeof worker.size_bytes - worker.size_read, size - at);
        std::memcpy(worker.size_bytes + worker.size_read, buffer + at, take);
        worker.size_read += take;
        at += take;
        if (worker.size_read < sizeof worker.size_bytes) break;
        std::memcpy(&worker.answer_size, worker.size_bytes, sizeof worker.answer_size);
        // The 1 << 30 bound keeps the reserve below from asking for an arbitrary size.
        if (worker.answer_size > kMaxAnswer)
          return kill_worker(worker, JobEnd::kOverrun, "broke the worker's answer");
        worker.answer.reserve(worker.answer_size);
      }
      // Example: with answer_size 10, 4 bytes already held and 20 bytes left in the chunk, 6 bytes
      // are taken and the remaining 14 go round the loop. A zero length finishes the job at once
      // with an empty output.
      const std::size_t take = std::min<std::size_t>(worker.answer_size - worker.answer.size(),
                                                     size - at);
      worker.answer.append(buffer + at, take);
      at += take;
      if (worker.answer.size() == worker.answer_size) {
        std::shared_ptr<Job> job = std::exchange(worker.job, nullptr);
        job->output_ = std::exchange(worker.answer, std::string());
        // size_read is reset so that the next job's answer starts with a fresh length.
        worker.size_read = 0;
        job->finish(JobEnd::kDone, std::string());
      }
    }
  }
}

void WorkerPool::run() {
  // At least one worker is created, even when limits_.workers is 0 or less.
  workers_.clear();
  for (int i = 0; i < std::max(limits_.workers, 1); ++i) {
    workers_.push_back(std::make_unique<Worker>());
    start_worker(*workers_.back());
  }
  const std::string took_too_long = "took more than " + std::to_string(limits_.wall_seconds) + " s";
  std::vector<pollfd> waits;
  std::vector<std::shared_ptr<Job>> queued;
  for (;;) {
    const auto now = SteadyClock::now();
    // Jobs end outside the lock: their callbacks are the server's.
    std::vector<std::shared_ptr<Job>> expired;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) break;
      // Jobs that waited as long as one may run are refused: the pool
      // cannot keep up.
      while (!queue_.empty() && queue_.front()->deadline_ <= now) {
        expired.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
      for (auto& worker : workers_) {
        if (worker->pid == 0 || !worker->ready || worker->job || queue_.empty()) continue;
        worker->job = std::move(queue_.front());
        queue_.pop_front();
        Job& job = *worker->job;
        const auto kind = static_cast<std::uint32_t>(job.kind_);
        const std::uint64_t size = job.input_.size();
        std::memcpy(worker->header, &kind, sizeof kind);
        std::memcpy(worker->header + sizeof kind, &size, sizeof size);
        worker->sent = 0;
        worker->accepted = false;
        // The wall deadline restarts when the job reaches a worker. The processor limit is raised
        // to cover this job, because RLIMIT_CPU counts the whole life of the process.
        job.deadline_ = now + std::chrono::seconds(limits_.wall_seconds);
        limit_processor_time(worker->pid, limits_.cpu_seconds);
      }
      // The copy lets the deadlines and watches of waiting jobs be read after the lock is
      // released.
      queued.assign(queue_.begin(), queue_.end());
    }
    for (auto& job : expired)
      job->finish(JobEnd::kBusy, "it waited " + std::to_string(limits_.wall_seconds) +
                                     " s for a worker");
    for (auto& worker : workers_)
      if (worker->job && worker->sent < sizeof worker->header + worker->job->input_.size())
        write_request(*worker);

    // What to wait for: the wake-up, each worker, each job's client; and
    // until the nearest deadline or restart.
    auto until = now + std::chrono::hours(1);
    // Order matters: waits[0] is the eventfd, then one entry per running worker in workers_ order,
    // then the watched clients. The loops after poll walk waits in the same order.
    waits.clear();
    waits.push_back({wake_.get(), POLLIN, 0});
    for (auto& worker : workers_) {
      if (worker->pid == 0) {
        until = std::min(until, worker->start_at);
        continue;
      }
      short events = POLLIN;
      if (worker->job) {
        until = std::min(until, worker->job->deadline_);
        if (worker->sent < sizeof worker->header + worker->job->input_.size()) events |= POLLOUT;
      }
      waits.push_back({worker->socket.get(), events, 0});
    }
    const std::size_t first_watch = waits.size();
    std::vector<std::shared_ptr<Job>> watched;
    for (auto& worker : workers_)
      if (worker->job && worker->job->watch_ >= 0) watched.push_back(worker->job);
    for (auto& job : queued) {
      until = std::min(until, job->deadline_);
      if (job->watch_ >= 0) watched.push_back(job);
    }
    // POLLRDHUP reports that the peer has closed its side of the client socket.
    for (auto& job : watched) waits.push_back({job->watch_, POLLRDHUP, 0});
    // The wait is rounded up, so a deadline 0.4 ms away waits 1 ms instead of 0 ms and does not
    // spin. With nothing pending, the wait is at most an hour.
    const auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    // An interrupted poll just runs the loop again. Any other poll failure leaves the loop, and
    // the code after it ends every job.
    if (::poll(waits.data(), waits.size(), static_cast<int>(std::max<long>(wait_ms, 0))) < 0 &&
        errno != EINTR)
      break;

    if (waits[0].revents != 0) {
      std::uint64_t count = 0;
      // Reading the eventfd resets its counter to zero, so it stops reporting readable.
      [[maybe_unused]] const ssize_t n = ::read(wake_.get(), &count, sizeof count);
    }
    std::size_t index = 1;
    for (auto& worker : workers_) {
      // Workers without a process have no entry in waits, so they are skipped here to keep index
      // in step.
      if (worker->pid == 0) continue;
      const short events = waits[index++].revents;
      if (events & POLLOUT) write_request(*worker);
      if (events & (POLLIN | POLLHUP | POLLERR)) read_answer(*worker);
    }
    // A client that has gone takes its job with it.
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if ((waits[first_watch + i].revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0) continue;
      Job* gone = watched[i].get();
      // kill_worker ends a running job, and a waiting job is removed from the queue. The finish()
      // after that matters only for a waiting job, since a second finish is ignored.
      for (auto& worker : workers_)
        if (worker->job.get() == gone) kill_worker(*worker, JobEnd::kCancelled, "");
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto at = std::find(queue_.begin(), queue_.end(), watched[i]);
        if (at != queue_.end()) queue_.erase(at);
      }
      gone->finish(JobEnd::kCancelled, "");
    }
    const auto later = SteadyClock::now();
    // The clock is read again because poll may have slept. A restart waits until start_at, one
    // kRestartDelay after the previous start.
    for (auto& worker : workers_) {
      if (worker->job && worker->job->deadline_ <= later)
        kill_worker(*worker, JobEnd::kOverrun, took_too_long);
      if (worker->pid == 0 && worker->start_at <= later) start_worker(*worker);
    }
  }

  // Stopping: every worker is killed, whatever it is doing.
  for (auto& worker : workers_) kill_worker(*worker, JobEnd::kBusy, "the server is stopping");
  // The queue is swapped out under the lock and its jobs are finished after the lock is released,
  // so no callback runs while mutex_ is held.
  std::deque<std::shared_ptr<Job>> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    left.swap(queue_);
  }
  for (auto& job : left) job->finish(JobEnd::kBusy, "the server is stopping");
}

}  // namespace zarnex::serve
