#include "cli/lines.h"

#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "cli/document_files.h"
#include "cli/input.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/symbol_file.h"
#include "zarnex/lines.hpp"
#include "zarnex/text_buffer.hpp"

namespace zarnex::cli {
namespace {

// Results are gathered into blocks of about this size before they are written.
constexpr std::size_t kBlockSize = 1 << 16;

// Standard output of a bulk run. Every result is written into one block,
// which goes out with write() when it is full and whenever the reader is
// about to read more input: a long run writes in large blocks, while a pipe
// partner that waits for each result still gets it before the tool waits.
// Once a block cannot be written, nothing more is written and error() tells
// why: the run ends, since no later result could reach its reader either.
class BlockWriter {
 public:
  explicit BlockWriter(int fd) : fd_(fd), block_(2 * kBlockSize) {}
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  TextBuffer& block() { return block_; }
  void flush_when_full() {
    if (block_.size() >= kBlockSize) flush();
  }
  // Writes the whole block, waiting for a reader that is slow or a
  // descriptor that is non-blocking; returns the errno of a failed write.
  int flush() {
    if (error_ == 0) error_ = write_fully(fd_, block_.data(), block_.size());
    block_.clear();
    return error_;
  }
  int error() const { return error_; }

 private:
  int fd_;
  TextBuffer block_;
  int error_ = 0;
};

// One line of the input on its way through a run.
struct LineJob {
  enum class Kind { kBlank, kTooLong, kDocument };
  Kind kind = Kind::kBlank;
  std::size_t number = 0;  // 1 for the first line of the input
  std::string text;
  int status = 0;          // the operation's status
  int symbol_status = 0;   // the QR symbol's status once the operation succeeded
  Outcome outcome;
  std::string document;     // runs over files: the file's text
  std::string symbol_name;  // runs over files: the name of its QR symbol
  TextBuffer out;          // the result and its newline (threaded runs)
  bool done = false;       // threaded runs: the line may be written out
};

// A folder's symbol file names: the folder and a slash, then each file's
// name in turn.
class SymbolNames {
 public:
  explicit SymbolNames(const SymbolFolder* symbols) {
    if (symbols == nullptr) return;
    path_ = symbols->folder;
    if (!path_.empty() && path_.back() != '/') path_ += '/';
    folder_length_ = path_.size();
  }
  const std::string& name(std::size_t line_number,
                          std::optional<std::string_view> invoice_id,
                          QrFormat format) {
    path_.resize(folder_length_);
    path_ += symbol_file_name(line_number, invoice_id, format);
    return path_;
  }
  const std::string& name(const std::string& file_name) {
    path_.resize(folder_length_);
    path_ += file_name;
    return path_;
  }

 private:
  std::string path_;
  std::size_t folder_length_ = 0;
};

// Runs the operation on a document line and writes its QR symbol; the
// result and its newline are appended to @a out.
void convert(const BulkRun& run, SymbolNames& names, LineJob& job,
             TextBuffer& out) {
  const std::size_t start = out.size();
  job.symbol_status = 0;
  if (run.paths) {
    // The file's name, a tab and the result; nothing for a failed file.
    out.append(job.text);
    out.append('\t');
    job.status = read_document_file(job.text, job.document,
                                    job.outcome.result.error);
    if (job.status == 0) {
      if (run.file_is_line) {
        std::string& text = job.document;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
      }
      job.status = run.operation(job.document, out, job.outcome);
    } else {
      // No document was read: the InvoiceID of the line before is gone.
      job.outcome.result.has_invoice_id = false;
    }
    if (job.status != 0) out.truncate(start);
  } else {
    job.status = run.operation(job.text, out, job.outcome);
  }
  if (job.status != 0) {
    if (run.keep_lines) out.append('\n');
    return;
  }
  if (const SymbolFolder* symbols = run.symbols; symbols != nullptr) {
    CodeWithId parts = split_code(out.view().substr(start));
    const std::string& path =
        run.paths ? names.name(job.symbol_name)
                  : names.name(job.number,
                               symbols->named_by_id ? parts.invoice_id : std::nullopt,
                               symbols->settings.qr_format);
    // A link in the folder is never followed (see write_symbol_file).
    job.symbol_status = write_symbol_file(parts.code, path, symbols->settings,
                                          job.outcome.result.error, Links::kRefuse);
  }
  out.append('\n');
}

// Writes what a finished line gives besides its result, in input order:
// its error line (and the note before it) to standard error, its report
// entry, the counts and the progress line.
class LineEnd {
 public:
  LineEnd(const BulkRun& run, Progress* progress, LineCounts& counts)
      : run_(run), progress_(progress), counts_(counts) {}

  void finish(LineJob& job, std::uint64_t bytes_read) {
    ++counts_.read;
    switch (job.kind) {
      case LineJob::Kind::kBlank:
        ++counts_.skipped;
        break;
      case LineJob::Kind::kTooLong: {
        // One document that is refused; the run goes on with the next line.
        StreamFailure refused = line_too_long();
        failed(refused.status);
        if (run_.report != nullptr)
          run_.report->failed(job.number, refused.status, refused.text, nullptr, {});
        error_line(std::string(), std::move(refused.text), nullptr);
        break;
      }
      case LineJob::Kind::kDocument:
        document(job);
        break;
    }
    if (progress_ != nullptr) progress_->update(counts_.read, bytes_read);
  }

 private:
  void document(LineJob& job) {
    Outcome& outcome = job.outcome;
    const Result* id = outcome.want_id ? &outcome.result : nullptr;
    const int status = job.status != 0 ? job.status : job.symbol_status;
    const std::string_view file = run_.paths ? std::string_view(job.text) : "";
    if (status == 0) {
      ++counts_.succeeded;
      if (run_.report != nullptr) run_.report->succeeded(job.number, id, file);
      return;
    }
    failed(status);
    if (run_.report != nullptr)
      run_.report->failed(job.number, status, outcome.result.error, id, file);
    // Over files, the error line starts with the file's name and a tab, as
    // its result would (with --format_stderr the name is the line's input).
    if (run_.paths && !run_.format_stderr)
      outcome.result.error.insert(0, job.text + '\t');
    error_line(job.text, std::move(outcome.result.error), &outcome.note);
  }

  void failed(int status) {
    ++counts_.failed;
    if (counts_.first_failure == 0) counts_.first_failure = status;
  }

  void error_line(const std::string& input, std::string text, std::string* note) {
    if (progress_ != nullptr) progress_->hide();
    if (note != nullptr && !note->empty()) {
      std::fwrite(note->data(), 1, note->size(), stderr);
      note->clear();
    }
    write_error_line(run_.format_stderr, input, std::move(text));
    if (progress_ != nullptr) progress_->show();
  }

  const BulkRun& run_;
  Progress* progress_;
  LineCounts& counts_;
};

// Reads the next line into @a job: its kind and number, and for a document
// its text. Returns false at the end of the input, when reading failed or
// when the output can no longer be written.
bool read_job(const BulkRun& run, LineReader& reader, const BlockWriter& output,
              std::size_t& line_number, std::string& line, LineJob& job,
              std::optional<SymbolFileNames>& symbol_names) {
  const ReadEnd end = reader.next_line(line, kMaxBulkLine);
  if (output.error() != 0) return false;
  if (end == ReadEnd::kEnd || end == ReadEnd::kFailed) return false;
  job.number = ++line_number;
  if (end == ReadEnd::kTooLong) {
    job.kind = LineJob::Kind::kTooLong;
  } else if (!(run.paths ? prepare_path(line) : prepare_line(line))) {
    job.kind = LineJob::Kind::kBlank;
  } else {
    job.kind = LineJob::Kind::kDocument;
    // Symbols over files are named in input order, whatever thread runs them.
    if (symbol_names) job.symbol_name = symbol_names->next(line);
  }
  return true;
}

// The names of the symbols of a run over files, or none.
std::optional<SymbolFileNames> symbol_names_for(const BulkRun& run) {
  if (!run.paths || run.symbols == nullptr) return std::nullopt;
  return SymbolFileNames(run.symbols->settings.qr_format);
}

// The end of a run: the results of every line read go out before a failure
// of the streams is reported.
int end_run(BlockWriter& output, const LineReader& reader,
            const Streams& streams, Progress* progress) {
  StreamFailure stream;
  const int written = output.flush();
  if (progress != nullptr) progress->finish();
  if (written != 0) {
    stream = write_failed(streams.out_name, error_reason(output.error()));
  } else if (reader.error() != 0) {
    stream = read_failed(streams.in_name, error_reason(reader.error()));
  } else {
    return 0;
  }
  write_error_line(false, std::string(), std::move(stream.text));
  return stream.status;
}

// Whether a read of @a fd would wait: nothing is ready on a pipe, socket
// or terminal. A regular file is always ready; so is a descriptor that
// poll() cannot look at (the read will tell).
bool read_would_wait(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 0;
}

// The lines of a block whose operation takes its first step for all of
// them before its second: enough that each step's code stays in the
// processor's cache for many lines in a row.
constexpr std::size_t kStepBlock = 32;

// A line text's buffer larger than this is given back once the line is done
// rather than kept for a later line.
constexpr std::size_t kMaxKeptLine = std::size_t{1} << 20;

// The lines held at once per thread: enough that no thread waits for
// another's slow document, few enough that memory stays flat.
constexpr std::size_t kLinesPerThread = 16;

// The lines a thread takes at once for an operation in two steps: fewer
// than a block of one thread, so that the lines of a window are shared out.
constexpr std::size_t kClaimedInSteps = 8;
static_assert(kClaimedInSteps <= kLinesPerThread);

// A threaded run. The calling thread reads lines into a window of slots,
// converts lines itself when the window is full, and writes out finished
// lines in input order; the other threads convert lines as they come.
// Each thread has its own encoder and decoder state (the free functions of
// the library use a Context per thread) and its own symbol names.
class Pipeline {
 public:
  Pipeline(const BulkRun& run, int threads)
      : run_(run), jobs_(kLinesPerThread * static_cast<std::size_t>(threads)),
        names_(run.symbols) {
    for (LineJob& job : jobs_) job.outcome.want_id = run.report != nullptr;
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
  }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  ~Pipeline() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  bool full() const { return published_ - retired_ == jobs_.size(); }
  // The slot of the next line; only while the window is not full.
  LineJob& next() { return jobs_[published_ % jobs_.size()]; }

  // Hands the line in next() on to the threads.
  void publish() {
    LineJob& job = next();
    job.out.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    job.done = job.kind != LineJob::Kind::kDocument;
    ++published_;
    if (job.kind == LineJob::Kind::kDocument && idle_ > 0) work_ready_.notify_one();
  }

  // Writes out the lines that are done, in order, without waiting.
  void write_done(BlockWriter& output, LineEnd& end, const LineReader& reader) {
    for (;;) {
      std::size_t ready = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        while (retired_ + ready < published_ &&
               jobs_[(retired_ + ready) % jobs_.size()].done)
          ++ready;
        // Lines without a document are done without being taken; none may
        // be taken once its slot can hold a later line.
        if (claimed_ < retired_ + ready) claimed_ = retired_ + ready;
      }
      if (ready == 0) return;
      for (std::size_t i = 0; i < ready; ++i) {
        LineJob& job = jobs_[retired_ % jobs_.size()];
        if (job.kind == LineJob::Kind::kTooLong && run_.keep_lines)
          output.block().append('\n');
        if (job.kind == LineJob::Kind::kDocument) {
          if (job.status == 0 || run_.keep_lines) output.block().append(job.out.view());
          // A huge line's text is not kept for the lines after it.
          if (job.text.capacity() > kMaxKeptLine) std::string().swap(job.text);
          if (job.document.capacity() > kMaxKeptLine) std::string().swap(job.document);
        }
        end.finish(job, reader.consumed());
        output.flush_when_full();
        ++retired_;
      }
    }
  }

  // Converts lines that no thread has taken, or else waits until the
  // oldest line is done.
  void help() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (claim_lines(lock)) return;
    LineJob& oldest = jobs_[retired_ % jobs_.size()];
    while (!oldest.done) {
      ++waiting_;
      line_done_.wait(lock);
      --waiting_;
    }
  }

  // Converts and writes out every line read.
  void drain(BlockWriter& output, LineEnd& end, const LineReader& reader) {
    for (;;) {
      write_done(output, end, reader);
      if (retired_ == published_) return;
      help();
    }
  }

 private:
  // Takes the next lines no thread has taken and converts them, the lock
  // released meanwhile; false when there is none. An operation in two steps
  // takes up to kClaimedInSteps lines and its first step for all of them
  // before the second; any other takes one line at a time.
  bool claim_lines(std::unique_lock<std::mutex>& lock, SymbolNames* names = nullptr) {
    const std::size_t most = run_.first_step != nullptr ? kClaimedInSteps : 1;
    LineJob* claimed[kClaimedInSteps];
    std::size_t count = 0;
    while (count < most && claimed_ < published_) {
      LineJob& job = jobs_[claimed_++ % jobs_.size()];
      if (job.kind == LineJob::Kind::kDocument) claimed[count++] = &job;
    }
    if (count == 0) return false;
    lock.unlock();
    if (run_.first_step != nullptr) {
      for (std::size_t i = 0; i < count; ++i)
        run_.first_step(claimed[i]->text, claimed[i]->outcome);
    }
    for (std::size_t i = 0; i < count; ++i)
      convert(run_, names != nullptr ? *names : names_, *claimed[i], claimed[i]->out);
    lock.lock();
    for (std::size_t i = 0; i < count; ++i) claimed[i]->done = true;
    if (waiting_ > 0) line_done_.notify_one();
    return true;
  }

  void work() {
    SymbolNames names(run_.symbols);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (claim_lines(lock, &names)) continue;
      if (stop_) return;
      ++idle_;
      work_ready_.wait(lock);
      --idle_;
    }
  }

  const BulkRun& run_;
  std::vector<LineJob> jobs_;
  SymbolNames names_;  // the calling thread's
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable line_done_;
  // Lines counted from the start of the run: read into the window,
  // taken by a thread, written out. Only the calling thread changes
  // published_ and retired_.
  std::size_t published_ = 0;
  std::size_t claimed_ = 0;
  std::size_t retired_ = 0;
  int idle_ = 0;
  int waiting_ = 0;
  bool stop_ = false;
};

int run_lines_threaded(const BulkRun& run, int threads, const Streams& streams,
                       LineCounts& counts, Progress* progress) {
  BlockWriter output(streams.out);
  LineEnd end(run, progress, counts);
  Pipeline pipeline(run, threads);
  // Before a read that would wait, every line read so far is converted and
  // written out; a read that finds input ready goes on. (The hook runs only
  // from the reader's own reads, so the reader it names is whole by then.)
  LineReader reader(streams.in, [&] {
    if (!read_would_wait(streams.in)) return;
    pipeline.drain(output, end, reader);
    output.flush();
  });
  std::size_t line_number = 0;
  std::string line;
  std::optional<SymbolFileNames> symbol_names = symbol_names_for(run);
  for (;;) {
    if (pipeline.full()) {
      pipeline.help();
      pipeline.write_done(output, end, reader);
      continue;
    }
    LineJob& job = pipeline.next();
    if (!read_job(run, reader, output, line_number, line, job, symbol_names)) break;
    if (job.kind == LineJob::Kind::kDocument) job.text.swap(line);
    pipeline.publish();
    pipeline.write_done(output, end, reader);
  }
  pipeline.drain(output, end, reader);
  return end_run(output, reader, streams, progress);
}

}  // namespace

int processors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

bool prepare_line(std::string& line) {
  const std::optional<std::string_view> input = bulk_line(line);
  if (!input) return false;
  line.resize(input->size());
  return true;
}

void write_error_line(bool format_stderr, const std::string& input,
                      std::string text) {
  if (!format_stderr) {
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    return;
  }
  char stamp[128];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S.000", &local);
  std::string line;
  line.reserve(n + input.size() + text.size() + 3);
  line.append(stamp, n).append(1, '\t').append(input).append(1, '\t');
  line.append(text).append(1, '\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

CodeWithId split_code(std::string_view output) {
  std::size_t tab = output.rfind('\t');
  if (tab == std::string_view::npos) return {std::nullopt, output};
  return {output.substr(0, tab), output.substr(tab + 1)};
}

int take_input(const std::optional<std::string>& value, const Streams& streams,
               std::string& input) {
  if (value) {
    input = *value;
    return 0;
  }
  Input read = read_all_input(streams.in);
  if (read.end == ReadEnd::kDone) {
    input = std::move(read.text);
    return 0;
  }
  return report(read.end == ReadEnd::kTooLong
                    ? input_too_long()
                    : read_failed(streams.in_name, error_reason(read.error)));
}

int run_lines(const BulkRun& run, const Streams& streams, LineCounts* counts) {
  // Whatever went to standard output through the C stream before (nothing,
  // in the tool) goes out first.
  std::fflush(stdout);
  LineCounts own_counts;
  LineCounts& line_counts = counts != nullptr ? *counts : own_counts;
  std::optional<Progress> progress;
  if (run.progress) {
    progress.emplace(streams.in);
    if (!progress->active()) progress.reset();
  }
  Progress* shown = progress ? &*progress : nullptr;
  const int threads = run.threads == 0 ? processors() : run.threads;
  if (threads > 1)
    return run_lines_threaded(run, threads, streams, line_counts, shown);

  BlockWriter output(streams.out);
  LineReader reader(streams.in, [&output] { output.flush(); });
  LineEnd end(run, shown, line_counts);
  SymbolNames names(run.symbols);
  // Lines go through in blocks: the first line of a block may wait for
  // input, the others are those already read, so that a reader waiting for
  // each result still gets it. An operation in two steps takes its first
  // step for the whole block before the second. The jobs' buffers are kept
  // from block to block.
  std::vector<LineJob> jobs(run.first_step != nullptr ? kStepBlock : 1);
  for (LineJob& job : jobs) job.outcome.want_id = run.report != nullptr;
  std::optional<SymbolFileNames> symbol_names = symbol_names_for(run);
  std::size_t line_number = 0;
  bool more = true;
  while (more) {
    std::size_t count = 0;
    while (count < jobs.size() && (count == 0 || reader.line_ready())) {
      LineJob& job = jobs[count];
      more = read_job(run, reader, output, line_number, job.text, job, symbol_names);
      if (!more) break;
      ++count;
    }
    if (run.first_step != nullptr) {
      for (std::size_t i = 0; i < count; ++i)
        if (jobs[i].kind == LineJob::Kind::kDocument)
          run.first_step(jobs[i].text, jobs[i].outcome);
    }
    for (std::size_t i = 0; i < count; ++i) {
      LineJob& job = jobs[i];
      if (job.kind == LineJob::Kind::kDocument) convert(run, names, job, output.block());
      if (job.kind == LineJob::Kind::kTooLong && run.keep_lines)
        output.block().append('\n');
      end.finish(job, reader.consumed());
      output.flush_when_full();
      // A huge line's text is not kept for the blocks after it.
      if (job.text.capacity() > kMaxKeptLine) std::string().swap(job.text);
      if (job.document.capacity() > kMaxKeptLine) std::string().swap(job.document);
    }
  }
  return end_run(output, reader, streams, shown);
}

}  // namespace zarnex::cli
