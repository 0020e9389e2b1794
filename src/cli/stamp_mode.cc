#include "cli/stamp_mode.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "cli/document_files.h"
#include "cli/input.h"
#include "cli/output.h"
#include "cli/pdf_library.h"
#include "cli/replacement_file.h"
#include "zarnex/lines.hpp"

namespace zarnex::cli {
namespace {

constexpr int kPdf = static_cast<int>(Error::kPdf);
constexpr int kStream = static_cast<int>(Error::kStream);

// One line of a bulk run: its files, and what became of them.
struct StampJob {
  std::size_t line_number = 0;
  std::string document_path;
  std::string pdf_path;
  std::string target;  // the stamped file's path in the folder
  int status = 0;
  std::string error;
};

// Reads the document and the PDF of @a job, stamps, and writes the target.
void run_job(const Options& options, StampJob& job) {
  std::string document;
  std::string pdf;
  if (job.pdf_path.empty()) {
    job.status = kPdf;
    job.error = error_text(kPdf, "The line names no PDF file: give DOCUMENT<TAB>PDF.");
    return;
  }
  if ((job.status = read_document_file(job.document_path, document, job.error)) != 0) return;
  if ((job.status = read_document_file(job.pdf_path, pdf, job.error)) != 0) return;
  PdfOutcome stamped = call_pdf(options, document, &pdf);
  if (stamped.status != 0) {
    job.status = stamped.status;
    job.error = std::move(stamped.error);
    return;
  }
  // A link planted in the folder is never followed.
  ReplacementFile file;
  if (!file.open(job.target, Links::kRefuse) || !file.write(stamped.pdf) || !file.commit()) {
    job.status = kStream;
    job.error = error_text(kStream, "Cannot write stamped file",
                           " '" + job.target + "': " + file.reason() + ". ");
  }
}

// Runs the jobs on up to @a threads threads.
void run_jobs(const Options& options, std::vector<StampJob>& jobs, int threads) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) run_job(options, jobs[i]);
  };
  std::vector<std::thread> helpers;
  const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(threads) - 1,
                                                   jobs.empty() ? 0 : jobs.size() - 1);
  for (std::size_t i = 0; i < wanted; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

int stamp_one(const Options& options, const std::string& input, std::string& pdf,
              std::string& error) {
  std::string original;
  if (int status = read_document_file(options.stamp.pdf_path, original, error); status != 0) {
    error = options.stamp.pdf_path + ": " + error;
    return status;
  }
  PdfOutcome stamped = call_pdf(options, input, &original);
  if (stamped.status != 0) {
    error = std::move(stamped.error);
    return stamped.status;
  }
  pdf = std::move(stamped.pdf);
  return 0;
}

int stamp_lines(const Options& options, const Streams& streams, Report* report,
                LineCounts& counts) {
  int threads = options.threads;
  if (threads == 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Lines are read and stamped a block at a time: memory holds a block's
  // files, however long the list.
  const std::size_t block = static_cast<std::size_t>(threads) * 4;
  SymbolFileNames names(std::string(".pdf"));
  const std::string folder = options.stamp.folder + "/";
  LineReader reader(streams.in);
  std::string line;
  std::vector<StampJob> jobs;
  bool more = true;
  while (more) {
    jobs.clear();
    while (jobs.size() < block) {
      const ReadEnd end = reader.next_line(line, kMaxBulkLine);
      if (end == ReadEnd::kEnd) {
        more = false;
        break;
      }
      if (end == ReadEnd::kFailed)
        return cli::report(read_failed(streams.in_name, error_reason(reader.error())));
      ++counts.read;
      StampJob job;
      job.line_number = counts.read;
      if (end == ReadEnd::kTooLong) {
        StreamFailure refused = line_too_long();
        job.status = refused.status;
        job.error = std::move(refused.text);
      } else if (!prepare_path(line)) {
        ++counts.skipped;
        continue;
      } else {
        const std::size_t tab = line.find('\t');
        job.document_path = line.substr(0, tab);
        if (tab != std::string::npos) {
          job.pdf_path = line.substr(tab + 1);
          job.target = folder + names.next(job.pdf_path);
        }
      }
      jobs.push_back(std::move(job));
    }
    run_jobs(options, jobs, threads);
    std::string out;
    for (StampJob& job : jobs) {
      const std::string& name = job.pdf_path.empty() ? job.document_path : job.pdf_path;
      if (job.status == 0) {
        ++counts.succeeded;
        out.append(job.pdf_path).append("\t").append(job.target).append("\n");
        if (report != nullptr) report->succeeded(job.line_number, nullptr, name);
        continue;
      }
      ++counts.failed;
      if (counts.first_failure == 0) counts.first_failure = job.status;
      if (report != nullptr) report->failed(job.line_number, job.status, job.error, nullptr, name);
      write_error_line(options.format_stderr, name,
                       options.format_stderr ? job.error : name + ": " + job.error);
    }
    if (int error = write_fully(streams.out, out); error != 0)
      return cli::report(write_failed(streams.out_name, error_reason(error)));
  }
  return 0;
}

}  // namespace zarnex::cli
