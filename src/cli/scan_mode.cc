#include "cli/scan_mode.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include <memory>
#include <string>
#include <string_view>

#include "cli/document_files.h"
#include "cli/input.h"
#include "cli/output.h"
#include "cli/report.h"
#include "cli/scan_library.h"
#include "zarnex/lines.hpp"
#include "zarnex/scan.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::cli {
namespace {

constexpr int kScan = static_cast<int>(Error::kScan);
constexpr int kStream = static_cast<int>(Error::kStream);

// The bytes of one file, or the error text of why they could not be had.
struct FileBytes {
  int status = 0;
  std::string bytes;
  std::string error;
};

std::string cannot_read(int error) {
  // Appended rather than joined with operator+, which g++ 12 at -O3 takes
  // for an overlapping copy (a false -Wrestrict).
  std::string detail = " ";
  detail += error_reason(error);
  detail += ". ";
  return error_text(kStream, "Cannot read the file:", detail);
}

// Reads @a fd to its end as bytes (an image holds any byte, the EOT of
// text input too), at most kMaxInput of them.
FileBytes read_bytes(int fd) {
  FileBytes file;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) return file;
    if (got < 0) {
      if (errno == EINTR) continue;
      file.status = kStream;
      file.error = cannot_read(errno);
      file.bytes.clear();
      return file;
    }
    if (file.bytes.size() + static_cast<std::size_t>(got) > kMaxInput) {
      file.status = kStream;
      file.error = input_too_long().text;
      file.bytes.clear();
      return file;
    }
    file.bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

// A named file's bytes, read as every file a line names is read (see
// read_document_file: only a regular file, never waited for, within the
// bound of every input).
FileBytes read_path(const std::string& path) {
  FileBytes file;
  file.status = read_document_file(path, file.bytes, file.error);
  return file;
}

// What scanning one file gives: the lines for standard output and the
// error lines, held so that several threads can scan while the lines still
// go out in input order.
struct FileOutcome {
  int status = 0;
  std::string out;
  struct ErrorLine {
    std::string name;  // the file
    std::string text;  // "" or "page 2, symbol at 120,80: ", then the error text
  };
  std::vector<ErrorLine> errors;
  // What the report gives of each symbol; for a file that failed as a
  // whole, its status and error text in file_status and file_error.
  struct Symbol {
    int page = 0;
    int x = 0;
    int y = 0;
    int status = 0;
    std::string code;
    std::string error;
  };
  std::vector<Symbol> symbols;
  std::string file_error;

  // Adds an error line; @a where is "" or "page 2, symbol at 120,80: ".
  void error(const std::string& name, const std::string& where, const std::string& text) {
    errors.push_back(ErrorLine{name, where + text});
  }
};

// Writes the error lines of @a outcome, each naming its file.
void write_errors(bool format_stderr, const FileOutcome& outcome) {
  for (const FileOutcome::ErrorLine& line : outcome.errors) {
    if (format_stderr)
      write_error_line(true, line.name, line.text);
    else
      write_error_line(false, line.name, line.name + ": " + line.text);
  }
}

struct ResultFree {
  const ScanCalls* calls;
  void operator()(zarnex_scan_result* result) const { calls->free(result); }
};
using ScanResultPtr = std::unique_ptr<zarnex_scan_result, ResultFree>;

// The run's settings and the calls it scans with.
struct Scanner {
  const ScanCalls* calls = nullptr;
  zarnex_scan_settings settings{};
  bool format_stderr = false;
};

// Scans one file's bytes: a result line per decoded code goes to the
// outcome's output, each after @a prefix, and an error line per failure.
// The status is 0 when a code was decoded and every symbol was, else the
// first failure's code.
void scan_bytes(const Scanner& scanner, const std::string& name, std::string_view bytes,
                std::string_view prefix, FileOutcome& outcome) {
  zarnex_scan_result* raw = nullptr;
  const int status = scanner.calls->scan(bytes.data(), bytes.size(), &scanner.settings, &raw);
  ScanResultPtr result(raw, ResultFree{scanner.calls});
  if (!result) {
    outcome.file_error = error_text(kScan, "Out of memory while scanning.");
    outcome.error(name, "", outcome.file_error);
    outcome.status = kScan;
    return;
  }
  if (status != 0) {
    outcome.file_error = result->error;
    outcome.error(name, "", result->error);
    outcome.status = status;
    return;
  }
  for (std::size_t i = 0; i < result->count; ++i) {
    const zarnex_scan_symbol& symbol = result->symbols[i];
    const std::string position = std::to_string(symbol.x) + "," + std::to_string(symbol.y);
    outcome.symbols.push_back(FileOutcome::Symbol{symbol.page, symbol.x, symbol.y, symbol.status,
                                                  symbol.text,
                                                  symbol.error != nullptr ? symbol.error : ""});
    if (symbol.status == 0) {
      outcome.out.append(prefix).append(std::to_string(symbol.page)).append("\t");
      outcome.out.append(position).append("\t").append(symbol.document).append("\n");
      continue;
    }
    if (outcome.status == 0) outcome.status = symbol.status;
    outcome.error(name, "page " + std::to_string(symbol.page) + ", symbol at " + position + ": ",
                  symbol.error);
  }
}

// Scans the file that input line @a path names.
FileOutcome scan_path(const Scanner& scanner, const std::string& path) {
  FileOutcome outcome;
  FileBytes file = read_path(path);
  if (file.status != 0) {
    outcome.error(path, "", file.error);
    outcome.file_error = file.error;
    outcome.status = file.status;
    return outcome;
  }
  scan_bytes(scanner, path, file.bytes, path + "\t", outcome);
  return outcome;
}

// Gives the report the objects of file @a name, line @a line, and counts it.
void report_file(Report* report, LineCounts& counts, std::size_t line, const std::string& name,
                 const FileOutcome& outcome) {
  if (outcome.status == 0)
    ++counts.succeeded;
  else
    ++counts.failed;
  if (counts.first_failure == 0) counts.first_failure = outcome.status;
  if (report == nullptr) return;
  if (outcome.symbols.empty()) {
    report->failed(line, outcome.status, outcome.file_error, nullptr, name);
    return;
  }
  for (const FileOutcome::Symbol& symbol : outcome.symbols) {
    // The InvoiceID of a code's document, as the other bulk runs give it.
    const Result id = decode(symbol.code);
    report->symbol(line, name, symbol.page, symbol.x, symbol.y, symbol.status, symbol.code,
                   symbol.error, &id);
  }
}

int scan_one(const Scanner& scanner, const Options& options, const Streams& streams,
             const ScanRun& run) {
  FileBytes file;
  std::string name;
  if (!options.scan_path.empty() && options.scan_path != "-") {
    name = options.scan_path;
    file = read_path(name);
  } else {
    name = options.input_path.empty() || options.input_path == "-" ? "standard input"
                                                                  : options.input_path;
    file = read_bytes(streams.in);
  }
  FileOutcome outcome;
  ++run.counts->read;
  if (file.status != 0) {
    outcome.error(name, "", file.error);
    outcome.file_error = file.error;
    outcome.status = file.status;
  } else {
    scan_bytes(scanner, name, file.bytes, "", outcome);
  }
  write_errors(options.format_stderr, outcome);
  report_file(run.report, *run.counts, 1, name, outcome);
  if (file.status != 0) return file.status;
  if (int error = write_fully(streams.out, outcome.out); error != 0)
    return report(write_failed(streams.out_name, error_reason(error)));
  return outcome.status;
}

// One input line of a bulk run, read and waiting for its outcome.
struct LineJob {
  enum class Kind { kFile, kTooLong, kBlank } kind = Kind::kBlank;
  std::size_t number = 0;  // from 1, blank lines counted
  std::string path;
  bool taken = false;  // a thread scans it
  bool done = false;
  FileOutcome outcome;
};

// Reads the input's lines into jobs: false at its end or when it cannot be
// read (@a failed then holds the error number).
bool read_job(LineReader& reader, bool paths, std::size_t& read, LineJob& job, int& failed) {
  std::string line;
  const ReadEnd end = reader.next_line(line, kMaxBulkLine);
  if (end == ReadEnd::kEnd) return false;
  if (end == ReadEnd::kFailed) {
    failed = reader.error();
    return false;
  }
  job.number = ++read;
  if (end == ReadEnd::kTooLong) {
    job.kind = LineJob::Kind::kTooLong;
  } else if (paths ? prepare_path(line) : prepare_line(line)) {
    job.kind = LineJob::Kind::kFile;
    job.path = std::move(line);
  }
  return true;
}

// The bulk run's lines in input order: writes a job's outcome, and returns
// its status for the run's exit status.
class LineWriter {
 public:
  LineWriter(const Options& options, const Streams& streams, const ScanRun& run)
      : options_(options), streams_(streams), run_(run) {}

  // Writes the outcome of @a job; false when standard output failed (its
  // error line written).
  bool write(LineJob& job) {
    int status = 0;
    ++run_.counts->read;
    if (job.kind == LineJob::Kind::kTooLong) {
      StreamFailure refused = line_too_long();
      write_error_line(options_.format_stderr, std::string(), refused.text);
      status = refused.status;
      ++run_.counts->failed;
      if (run_.counts->first_failure == 0) run_.counts->first_failure = status;
      if (run_.report != nullptr) run_.report->failed(job.number, status, refused.text, nullptr);
    } else if (job.kind == LineJob::Kind::kBlank) {
      ++run_.counts->skipped;
    } else {
      write_errors(options_.format_stderr, job.outcome);
      status = job.outcome.status;
      report_file(run_.report, *run_.counts, job.number, job.path, job.outcome);
      // Each file's lines go out before the next file is waited for, so
      // that a reader waiting for them gets them.
      if (int error = write_fully(streams_.out, job.outcome.out); error != 0) {
        failure_ = report(write_failed(streams_.out_name, error_reason(error)));
        return false;
      }
    }
    if (first_failure_ == 0) first_failure_ = status;
    return true;
  }

  bool failed() const { return failure_ != 0; }

  int finish() const {
    if (failure_ != 0) return failure_;
    return options_.fail_on_error ? first_failure_ : 0;
  }

 private:
  const Options& options_;
  const Streams& streams_;
  const ScanRun& run_;
  int first_failure_ = 0;
  int failure_ = 0;
};

int scan_lines(const Scanner& scanner, const Options& options, const Streams& streams,
               const ScanRun& run) {
  LineReader reader(streams.in);
  LineWriter writer(options, streams, run);
  int failed = 0;
  std::size_t read = 0;
  for (LineJob job; read_job(reader, options.paths, read, job, failed); job = LineJob()) {
    if (job.kind == LineJob::Kind::kFile) job.outcome = scan_path(scanner, job.path);
    if (!writer.write(job)) return writer.finish();
  }
  if (failed != 0) return report(read_failed(streams.in_name, error_reason(failed)));
  return writer.finish();
}

// As scan_lines, on @a threads threads: one reads the input, the calling
// one writes the outcomes in input order, the others scan the files. At
// most two files a thread wait for their turn; each scan holds one file and
// one page's images.
int scan_lines_threaded(const Scanner& scanner, const Options& options, const Streams& streams,
                        const ScanRun& run, int threads) {
  const std::size_t most_waiting = 2 * static_cast<std::size_t>(threads);
  std::mutex lock;
  std::condition_variable changed;
  std::deque<LineJob> jobs;  // in input order, from the oldest not written
  bool input_over = false;
  bool stopping = false;
  int failed = 0;

  std::jthread input([&] {
    LineReader reader(streams.in);
    int read_error = 0;
    std::size_t read = 0;
    for (;;) {
      LineJob job;
      const bool more = read_job(reader, options.paths, read, job, read_error);
      std::unique_lock<std::mutex> hold(lock);
      if (!more) break;
      if (job.kind != LineJob::Kind::kFile) job.done = true;
      changed.wait(hold, [&] { return stopping || jobs.size() < most_waiting; });
      if (stopping) break;
      jobs.push_back(std::move(job));
      changed.notify_all();
    }
    const std::lock_guard<std::mutex> hold(lock);
    failed = read_error;
    input_over = true;
    changed.notify_all();
  });
  std::vector<std::jthread> scanners;
  for (int t = 0; t < threads; ++t) {
    scanners.emplace_back([&] {
      std::unique_lock<std::mutex> hold(lock);
      for (;;) {
        auto next = jobs.end();
        changed.wait(hold, [&] {
          next = std::find_if(jobs.begin(), jobs.end(), [](const LineJob& j) { return !j.taken && !j.done; });
          return stopping || next != jobs.end() || input_over;
        });
        if (stopping || next == jobs.end()) return;
        next->taken = true;
        LineJob& job = *next;  // a deque keeps its elements in place at its ends
        hold.unlock();
        FileOutcome outcome = scan_path(scanner, job.path);
        hold.lock();
        job.outcome = std::move(outcome);
        job.done = true;
        changed.notify_all();
      }
    });
  }
  LineWriter writer(options, streams, run);
  std::unique_lock<std::mutex> hold(lock);
  for (;;) {
    changed.wait(hold, [&] { return (!jobs.empty() && jobs.front().done) || (jobs.empty() && input_over); });
    if (jobs.empty()) break;
    LineJob job = std::move(jobs.front());
    jobs.pop_front();
    changed.notify_all();
    hold.unlock();
    const bool written = writer.write(job);
    hold.lock();
    if (!written) {
      stopping = true;
      changed.notify_all();
      break;
    }
  }
  const int read_error = failed;
  hold.unlock();
  scanners.clear();
  input = std::jthread();
  if (read_error != 0 && !writer.failed())
    return report(read_failed(streams.in_name, error_reason(read_error)));
  return writer.finish();
}

}  // namespace

int run_scan(const Options& options, const Streams& streams, const ScanRun& run) {
  Scanner scanner;
  std::string why;
  scanner.calls = scan_library(why);
  if (scanner.calls == nullptr) {
    write_error_line(options.format_stderr, std::string(),
                     error_text(kScan, "The scanning library cannot be loaded:",
                                " " + why + ". "));
    return kScan;
  }
  scanner.calls->settings_init(&scanner.settings);
  scanner.settings.max_file_size = kMaxInput;
  scanner.settings.form = options.json ? ZARNEX_FORM_JSON : ZARNEX_FORM_XML;
  scanner.format_stderr = options.format_stderr;
  const int threads = options.threads == 0 ? processors() : options.threads;
  if (!options.bulk) {
    // One file: its pages spread over the threads.
    scanner.settings.threads = threads;
    return scan_one(scanner, options, streams, run);
  }
  return threads > 1 ? scan_lines_threaded(scanner, options, streams, run, threads)
                     : scan_lines(scanner, options, streams, run);
}

}  // namespace zarnex::cli
