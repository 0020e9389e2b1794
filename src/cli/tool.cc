#include "cli/tool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>

#include <cstdio>
#include <string_view>
#include <string>
#include <utility>

#include "cli/check_mode.h"
#include "cli/document_files.h"
#include "cli/einvoice_input.h"
#include "cli/input.h"
#include "cli/lines.h"
#include "cli/output.h"
#include "cli/options.h"
#include "cli/run_modes.h"
#include "cli/replacement_file.h"
#include "cli/report.h"
#include "cli/same_file.h"
#include "cli/pdf_library.h"
#include "cli/scan_mode.h"
#include "cli/stamp_mode.h"
#include "cli/symbol_file.h"
#include "cli/temporary_files.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::cli {

namespace {

// Writes a whole text to standard output; on failure the error line is
// written and ERROR_STREAM returned.
int write_output(std::string_view text) {
  if (int error = write_fully(STDOUT_FILENO, text); error != 0)
    return report(output_failed(error));
  return 0;
}

std::string quoted(std::string_view what, const std::string& path) {
  return std::string(what) + " '" + path + "'";
}

// The files that --input and --output name, in the place of standard input
// and output. The output file replaces its name only once the run has
// succeeded (commit); a failed run leaves the name as it was.
class Files {
 public:
  Files() = default;
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  ~Files() {
    if (streams_.in != STDIN_FILENO) ::close(streams_.in);
  }

  // Opens what the options name; 0, or ERROR_STREAM after its error line.
  int open(const Options& options) {
    if (!options.input_path.empty() && options.input_path != "-") {
      streams_.in_name = quoted("input file", options.input_path);
      streams_.in = ::open(options.input_path.c_str(), O_RDONLY | O_CLOEXEC);
      if (streams_.in < 0) {
        const int error = errno;
        streams_.in = STDIN_FILENO;
        return report(read_failed(streams_.in_name, error_reason(error)));
      }
    }
    if (!options.output_path.empty() && options.output_path != "-") {
      streams_.out_name = quoted("output file", options.output_path);
      if (!output_.open(options.output_path))
        return report(write_failed(streams_.out_name, output_.reason()));
      streams_.out = output_.fd();
      to_file_ = true;
    }
    return 0;
  }

  const Streams& streams() const { return streams_; }

  // Writes @a text to the output; 0, or ERROR_STREAM after its error line.
  int write(std::string_view text) {
    if (int error = write_fully(streams_.out, text); error != 0)
      return report(write_failed(streams_.out_name, error_reason(error)));
    return 0;
  }

  // Puts a finished output file in its place; 0, or ERROR_STREAM after its
  // error line. Nothing to do for standard output.
  int commit() {
    if (to_file_ && !output_.commit())
      return report(write_failed(streams_.out_name, output_.reason()));
    return 0;
  }

 private:
  Streams streams_;
  ReplacementFile output_;
  bool to_file_ = false;
};

int report_failure(const std::string& name, const std::string& reason) {
  return report(write_failed(name, reason));
}

bool names_file(const std::string& path) { return !path.empty() && path != "-"; }

// Whether the run writes an output or report file, whose old content a
// stopped run must keep.
bool writes_result_file(const Options& options) {
  return names_file(options.output_path) || !options.report_path.empty();
}

// The files of a bulk run: the output (see Files) and the report, opened
// before any line is read; the report is put in place when the run ends,
// also when the streams failed, since it tells what became of the lines
// read.
class BulkFiles {
 public:
  // 0, or the status after the error line of a file that cannot be opened.
  int open(const Options& options) {
    if (int status = files_.open(options); status != 0) return status;
    reporting_ = !options.report_path.empty();
    report_name_ = quoted("report file", options.report_path);
    if (reporting_ && !report_.open(options.report_path))
      return report_failure(report_name_, report_.reason());
    return 0;
  }
  const Streams& streams() const { return files_.streams(); }
  Report* report() { return reporting_ ? &report_ : nullptr; }

  // The run's exit status once its lines gave @a status and @a counts.
  int finish(const Options& options, const LineCounts& counts, int status) {
    if (reporting_ && !report_.finish(counts) && status == 0)
      return report_failure(report_name_, report_.reason());
    if (status != 0) return status;
    if (int committed = files_.commit(); committed != 0) return committed;
    return options.fail_on_error ? counts.first_failure : 0;
  }

 private:
  Files files_;
  Report report_;
  bool reporting_ = false;
  std::string report_name_;
};

// The input of a single run, from the files the options name. An
// e-invoice file is read whole: a PDF may hold the EOT byte that ends other
// input.
int single_input(const Options& options, Files& files, std::string& input) {
  if (int status = files.open(options); status != 0) return status;
  if (options.einvoice.given && !options.input && names_file(options.input_path)) {
    std::string error;
    const int status = read_document_file(options.input_path, input, error);
    if (status != 0) report({status, std::move(error)});
    return status;
  }
  return take_input(options.input, files.streams(), input);
}

// --stamp: in single mode the stamped PDF file goes to the output, which
// is left as it was when stamping fails; in bulk mode the stamped files go
// to the folder and the output lists them.
int run_stamp(const Options& options) {
  if (options.bulk) {
    std::string error;
    if (int status = make_folder(options.stamp.folder, error); status != 0)
      return report({status, std::move(error)});
    BulkFiles files;
    if (int status = files.open(options); status != 0) return status;
    LineCounts counts;
    return files.finish(options, counts,
                        stamp_lines(options, files.streams(), files.report(), counts));
  }
  Files files;
  std::string input;
  if (int status = single_input(options, files, input); status != 0) return status;
  std::string pdf;
  std::string error;
  if (int status = stamp_one(options, input, pdf, error); status != 0) {
    write_error_line(options.format_stderr, input, std::move(error));
    return status;
  }
  if (int written = files.write(pdf); written != 0) return written;
  return files.commit();
}

// --qr=FILE.pdf: the code's payment box on a slip of its own.
int write_slip_file(const Options& options, std::string_view code, const std::string& path,
                    std::string& error) {
  Options slip = options;
  slip.mode = Mode::kDecodeToXml;
  PdfOutcome drawn = call_pdf(slip, code, nullptr);
  if (drawn.status != 0) {
    error = std::move(drawn.error);
    return drawn.status;
  }
  return write_file_atomically(path, drawn.pdf, error);
}

}  // namespace

int run_tool(int argc, char** argv) {
  ParsedOptions parsed = parse_options(argc - 1, argv + 1);
  switch (parsed.action) {
    case ParsedOptions::Action::kUsage:
      return write_output(usage_text());
    case ParsedOptions::Action::kHelp:
    case ParsedOptions::Action::kVersion: {
      std::string text = parsed.action == ParsedOptions::Action::kHelp
                             ? help_text()
                             : version_text();
      return write_output(text);
    }
    case ParsedOptions::Action::kFail:
      std::fputs(parsed.message.c_str(), stderr);
      return parsed.status;
    case ParsedOptions::Action::kRun:
      break;
  }
  const Options& options = parsed.options;
  // Files written over each other or over the input would lose one of
  // them: refused before anything is read or written.
  if (std::optional<StreamFailure> collision = colliding_files(options))
    return report(std::move(*collision));
  // A signal that stops a run that writes files removes their temporary
  // files first. With an output or report file, a reader of standard
  // output that went away makes a failed write (and the report still goes
  // in place), not the end of the tool by SIGPIPE.
  if (writes_result_file(options)) std::signal(SIGPIPE, SIG_IGN);
  std::optional<StopGuard> stop_guard;
  if (writes_result_file(options) || !options.qr.path.empty()) stop_guard.emplace();
  if (options.mode == Mode::kCheck) {
    Files files;
    if (int status = files.open(options); status != 0) return status;
    const int status = run_check(options, files.streams());
    // Problems are the run's result; only a failed stream leaves no file.
    if (status == static_cast<int>(Error::kStream)) return status;
    if (int committed = files.commit(); committed != 0) return committed;
    return status;
  }
  if (options.mode == Mode::kScan) {
    Files files;
    if (int status = files.open(options); status != 0) return status;
    Report report;
    const bool reporting = !options.report_path.empty();
    const std::string report_name = quoted("report file", options.report_path);
    if (reporting && !report.open(options.report_path))
      return report_failure(report_name, report.reason());
    LineCounts counts;
    const int status = run_scan(options, files.streams(), {reporting ? &report : nullptr, &counts});
    if (reporting && !report.finish(counts) && status == 0)
      return report_failure(report_name, report.reason());
    // Symbols that fail are the run's result; only a failed stream leaves
    // no file.
    if (status == static_cast<int>(Error::kStream)) return status;
    if (int committed = files.commit(); committed != 0) return committed;
    return status;
  }
  if (options.stamp.given) return run_stamp(options);
  Operation operation(options.mode, options.json, options.strict);
  if (options.einvoice.given) {
    zarnex::EInvoiceOptions einvoice;
    std::string error;
    if (int status = einvoice_options(options, einvoice, error); status != 0)
      return report({status, std::move(error)});
    operation.read_einvoices(std::move(einvoice));
  }
  const bool draw = !options.qr.path.empty();
  if (options.bulk) {
    // The folder is made before any input is read: without it no line
    // could get its symbol.
    if (draw) {
      std::string error;
      if (int status = make_folder(options.qr.path, error); status != 0)
        return report({status, std::move(error)});
    }
    BulkFiles files;
    if (int status = files.open(options); status != 0) return status;
    SymbolFolder symbols{options.qr.path, options.qr.settings, options.invoice_id};
    BulkRun run;
    run.operation = operation;
    // Over files the lines are names: no step may take them for inputs.
    run.first_step = options.paths ? nullptr : first_step_for(options.mode);
    run.paths = options.paths;
    run.file_is_line = options.paths && options.mode != Mode::kEncodeXml &&
                       options.mode != Mode::kEncodeXmlWithId && !options.einvoice.given;
    run.keep_lines = options.keep_lines;
    run.format_stderr = options.format_stderr;
    run.symbols = draw ? &symbols : nullptr;
    run.threads = options.threads;
    run.report = files.report();
    run.progress = options.progress;
    LineCounts counts;
    const int status = run_lines(run, files.streams(), &counts);
    return files.finish(options, counts, status);
  }
  Files files;
  std::string input;
  if (int status = single_input(options, files, input); status != 0) return status;
  TextBuffer output;
  Outcome outcome;
  Result& failure = outcome.result;
  int status = operation(input, output, outcome);
  // The sequence mode's diagnostic of a malformed prefix comes before its
  // error line.
  if (!outcome.note.empty())
    std::fwrite(outcome.note.data(), 1, outcome.note.size(), stderr);
  if (status == 0) {
    // The symbol holds the code alone, without an InvoiceID in front.
    // "-" is the standard output, which the symbol then has to itself: the
    // code goes only to an --output file.
    const bool symbol_to_stdout = draw && options.qr.path == "-";
    if (draw && options.qr.pdf) {
      status = write_slip_file(options, split_code(output.view()).code,
                               symbol_to_stdout ? "/dev/stdout" : options.qr.path,
                               failure.error);
    } else if (draw) {
      status = write_symbol_file(split_code(output.view()).code,
                                 symbol_to_stdout ? "/dev/stdout" : options.qr.path,
                                 options.qr.settings, failure.error);
    }
    // A result that does not reach its output is a failure, whatever the
    // symbol gave.
    if (!symbol_to_stdout || names_file(options.output_path)) {
      if (int written = files.write(output.view()); written != 0) return written;
    }
    if (int committed = files.commit(); committed != 0) return committed;
    if (status != 0)
      write_error_line(options.format_stderr, input, std::move(failure.error));
  } else {
    write_error_line(options.format_stderr, input, std::move(failure.error));
  }
  return status;
}

}  // namespace zarnex::cli
