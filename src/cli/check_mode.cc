#include "cli/check_mode.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "cli/document_files.h"
#include "cli/einvoice_input.h"
#include "cli/input.h"
#include "cli/lines.h"
#include "cli/output.h"
#include "zarnex/lines.hpp"

namespace zarnex::cli {
namespace {

Result check(std::string_view text, const Options& options,
             const zarnex::EInvoiceOptions* einvoice) {
  zarnex::Options call;
  call.form = options.json ? Form::kJson : Form::kXml;
  call.strict = options.strict;
  if (einvoice == nullptr) return zarnex::check(text, call);
  // An e-invoice: its refusal is the one problem; else the document it
  // becomes is checked, and what it cannot carry joins the warnings.
  Result read = read_einvoice_input(text, *einvoice);
  if (!read) {
    Finding problem;
    problem.path = "(document)";
    problem.status = read.status;
    problem.error_name = read.error_name;
    problem.subject = read.subject;
    problem.message = read.message;
    read.findings.assign(1, std::move(problem));
    return read;
  }
  Result checked = zarnex::check(read.output, call);
  const auto first_warning =
      std::find_if(checked.findings.begin(), checked.findings.end(),
                   [](const Finding& f) { return f.severity == Severity::kWarning; });
  checked.findings.insert(first_warning, std::make_move_iterator(read.findings.begin()),
                          std::make_move_iterator(read.findings.end()));
  return checked;
}

std::string count_line(std::size_t problems, std::size_t warnings) {
  std::string line = std::to_string(problems) +
                     (problems == 1 ? " problem" : " problems");
  if (warnings > 0) {
    line += ", " + std::to_string(warnings) +
            (warnings == 1 ? " warning" : " warnings");
  }
  return line + "\n";
}

}  // namespace

std::string problem_line(const Finding& problem) {
  std::string line = problem.path;
  if (problem.line > 0) line.append(":").append(std::to_string(problem.line));
  line.append(": ").append(problem.error_name).append(": ").append(problem.message);
  // A parser's messages end in line breaks; the problem stays on one line.
  while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
    line.pop_back();
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

int run_check(const Options& options, const Streams& streams) {
  std::optional<zarnex::EInvoiceOptions> einvoice;
  if (options.einvoice.given) {
    std::string error;
    einvoice.emplace();
    if (int status = einvoice_options(options, *einvoice, error); status != 0)
      return cli::report({status, std::move(error)});
  }
  const zarnex::EInvoiceOptions* reading = einvoice ? &*einvoice : nullptr;
  std::string report;
  int status = 0;
  std::size_t problems = 0;
  std::size_t warnings = 0;
  // Problems come before warnings in the findings.
  auto add = [&](const Result& result, const std::string& prefix) {
    for (const Finding& finding : result.findings) {
      report += prefix + problem_line(finding) + "\n";
      ++(finding.severity == Severity::kProblem ? problems : warnings);
    }
    if (status == 0) status = result.status;
  };
  // The findings written so far; in bulk mode before the tool waits for
  // the next line, so that a caller feeding one line at a time gets each
  // line's answer first.
  int write_error = 0;
  auto flush = [&] {
    if (write_error == 0 && !report.empty())
      write_error = write_fully(streams.out, report);
    report.clear();
  };
  if (options.bulk) {
    LineReader reader(streams.in, flush);
    std::string line;
    std::size_t number = 0;
    while (write_error == 0) {
      const ReadEnd end = reader.next_line(line, kMaxBulkLine);
      if (end == ReadEnd::kEnd) break;
      if (end == ReadEnd::kFailed)
        return cli::report(read_failed(streams.in_name, error_reason(reader.error())));
      ++number;
      const std::string prefix = std::to_string(number) + ": ";
      if (end == ReadEnd::kTooLong) {
        // Refused as the other bulk modes refuse it: a problem of its own.
        const StreamFailure refused = line_too_long();
        Finding problem;
        problem.path = "(document)";
        problem.status = refused.status;
        problem.error_name = error_name(refused.status);
        problem.message = refused.text.substr(problem.error_name.size() + 2);
        Result result;
        result.status = refused.status;
        result.findings.push_back(std::move(problem));
        add(result, prefix);
        continue;
      }
      if (!options.paths) {
        if (!prepare_line(line)) continue;
        add(check(line, options, reading), prefix);
        continue;
      }
      // Over files: each problem line starts with the file's name; a file
      // that cannot be read is one problem of its own.
      if (!prepare_path(line)) continue;
      std::string text, error;
      if (int failed = read_document_file(line, text, error); failed != 0) {
        while (!error.empty() && error.back() == ' ') error.pop_back();
        report += line + ": " + error + "\n";
        ++problems;
        if (status == 0) status = failed;
        continue;
      }
      add(check(text, options, reading), line + ": ");
    }
  } else {
    std::string text;
    if (reading != nullptr && !options.input && !options.input_path.empty() &&
        options.input_path != "-") {
      // Read whole: a PDF may hold the EOT byte that ends other input.
      std::string error;
      if (int failed = read_document_file(options.input_path, text, error); failed != 0)
        return cli::report({failed, std::move(error)});
    } else if (int failed = take_input(options.input, streams, text); failed != 0) {
      return failed;
    }
    add(check(text, options, reading), "");
  }
  if (write_error == 0) report += count_line(problems, warnings);
  flush();
  if (write_error != 0)
    return cli::report(write_failed(streams.out_name, error_reason(write_error)));
  return status;
}

}  // namespace zarnex::cli
