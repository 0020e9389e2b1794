#include "cli/options.h"

#include <charconv>
#include <string>
#include <utility>

#include "cli/symbol_file.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::cli {
namespace {

// The heading of an option in the usage text: "\n--lines\tshort: -l\n".
std::string option_heading(std::string_view long_name, std::string_view short_name) {
  std::string heading = "\n";
  heading.append(long_name).append("\tshort: ").append(short_name).append("\n");
  return heading;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool is_option(std::string_view name, std::string_view long_name,
               std::string_view short_name) {
  return same_name(name, long_name) || same_name(name, short_name);
}

// The first parts of the error lines of the QR options; each line starts
// with "ERROR_QR".
constexpr char kUnknownFormat[] = ": Unknown QR symbol format";
constexpr char kUnknownLevel[] = ": Unknown QR error-correction level";
constexpr char kBadModuleSize[] = ": Invalid QR module size";
constexpr char kBadMargin[] = ": Invalid QR quiet zone";
constexpr char kMissingPath[] =
    ": The option --qr needs a file or folder name, as in --qr=code.png.";
constexpr char kQrWithDecode[] =
    ": The option --qr draws the codes that encoding produces; it cannot be "
    "used with --decode.";
constexpr char kQrWithScan[] =
    ": The option --qr draws the codes that encoding produces; it cannot be "
    "used with --scan.";

constexpr char kPdfInBulk[] =
    ": A PDF slip is drawn for one code: with --lines give --qr_format=svg or "
    "--qr_format=png.";

// Whether a file name ends in ".pdf" (either case).
bool names_pdf(std::string_view path) {
  return path.size() > 4 && same_name(path.substr(path.size() - 4), ".pdf");
}

// A whole number from @a low to @a high, and nothing else.
std::optional<int> parse_count(std::string_view text, int low, int high) {
  int n = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, n);
  if (text.empty() || ec != std::errc() || stop != end || n < low || n > high)
    return std::nullopt;
  return n;
}

// The error text of a QR option's bad value:
// "ERROR_QR: Invalid QR module size '0': expected a whole number ...".
std::string bad_value(const char* subject, std::string_view value,
                      std::string_view expected) {
  std::string detail = " '";
  detail.append(value).append("': expected ").append(expected).append(". ");
  return error_text(static_cast<int>(Error::kQr), subject, detail);
}

// Applies one of the QR options to @a qr. Returns false when @a name is none
// of them; sets @a failure to the error text of a bad value.
bool apply_qr_option(std::string_view name, std::string_view value, QrOutput& qr,
                     std::optional<QrFormat>& format, bool& given,
                     std::string& failure) {
  if (same_name(name, "--qr")) {
    given = true;
    qr.path = std::string(value);
  } else if (same_name(name, "--qr_format")) {
    // A PDF slip is drawn by the stamping library, not by render_qr.
    qr.pdf = same_name(value, "pdf");
    format = qr.pdf ? std::nullopt : format_from_name(value);
    if (!format && !qr.pdf) failure = bad_value(kUnknownFormat, value, "svg or png");
  } else if (same_name(name, "--qr_level")) {
    std::optional<QrLevel> level = level_from_name(value);
    if (level)
      qr.settings.qr_level = *level;
    else
      failure = bad_value(kUnknownLevel, value, "L, M, Q or H");
  } else if (same_name(name, "--qr_module")) {
    std::optional<int> size = parse_count(value, 1, kMaxQrModuleSize);
    if (size)
      qr.settings.qr_module_size = *size;
    else
      failure = bad_value(kBadModuleSize, value,
                          "a whole number of pixels from 1 to 64");
  } else if (same_name(name, "--qr_margin")) {
    std::optional<int> margin = parse_count(value, 0, kMaxQrMargin);
    if (margin)
      qr.settings.qr_margin = *margin;
    else
      failure = bad_value(kBadMargin, value,
                          "a whole number of modules from 0 to 64");
  } else {
    return false;
  }
  return true;
}

// Checks --qr against the mode and settles the image format: the one given
// with --qr_format, else PNG for a folder in bulk mode, else the one the
// file name's extension names. Returns the error text of a failure, or an
// empty text.
std::string settle_qr(Options& o, std::optional<QrFormat> format) {
  constexpr int kQr = static_cast<int>(Error::kQr);
  if (o.qr.path.empty()) return error_text(kQr, kMissingPath);
  if (o.mode == Mode::kDecodeToXml) return error_text(kQr, kQrWithDecode);
  if (o.mode == Mode::kScan) return error_text(kQr, kQrWithScan);
  if (!format && !o.bulk && !o.qr.pdf) o.qr.pdf = names_pdf(o.qr.path);
  if (o.qr.pdf) return o.bulk ? error_text(kQr, kPdfInBulk) : std::string();
  if (!format) format = o.bulk ? QrFormat::kPng : format_from_path(o.qr.path);
  if (!format) {
    return error_text(kQr, kUnknownFormat,
                      " of file '" + o.qr.path +
                          "': name it .svg or .png, or give "
                          "--qr_format=svg or --qr_format=png. ");
  }
  o.qr.settings.qr_format = *format;
  return std::string();
}

// A number of millimetres from @a low to @a high ("12", "12.5").
std::optional<double> parse_mm(std::string_view text, double low, double high) {
  double mm = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, mm, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || stop != end || !(mm >= low) || !(mm <= high))
    return std::nullopt;
  return mm;
}

// Applies one of the --stamp options to @a stamp. Returns false when
// @a name is none of them; sets @a failure to the message of a bad value.
bool apply_stamp_option(std::string_view name, std::string_view value, StampRequest& stamp,
                        bool& tuned, std::string& failure) {
  if (same_name(name, "--stamp")) {
    stamp.given = true;
    stamp.pdf_path = std::string(value);
    return true;
  }
  if (same_name(name, "--stamp_page")) {
    if (same_name(value, "first")) {
      stamp.page = 1;
    } else if (same_name(value, "last")) {
      stamp.page = -1;
    } else if (same_name(value, "new")) {
      stamp.page = 0;
    } else if (std::optional<int> page = parse_count(value, 1, 1000000)) {
      stamp.page = *page;
    } else {
      failure = "The option --stamp_page needs first, last, new or a page number from 1, "
                "as in --stamp_page=2. \n";
    }
  } else if (same_name(name, "--stamp_at")) {
    const std::size_t comma = value.find(',');
    std::optional<double> x;
    std::optional<double> y;
    if (comma != std::string_view::npos) {
      x = parse_mm(value.substr(0, comma), 0, 10000);
      y = parse_mm(value.substr(comma + 1), 0, 10000);
    }
    if (same_name(value, "auto")) {
      stamp.auto_place = true;
    } else if (x && y) {
      stamp.auto_place = false;
      stamp.x_mm = *x;
      stamp.y_mm = *y;
    } else {
      failure = "The option --stamp_at needs auto or X,Y in millimetres from the page's "
                "lower-left corner, as in --stamp_at=120,20. \n";
    }
  } else if (same_name(name, "--stamp_size")) {
    if (std::optional<double> mm = parse_mm(value, 10, 300))
      stamp.size_mm = *mm;
    else
      failure = "The option --stamp_size needs the symbol's side in millimetres from 10 "
                "to 300, as in --stamp_size=35. \n";
  } else if (same_name(name, "--stamp_read_back")) {
    if (same_name(value, "yes") || same_name(value, "no"))
      stamp.read_back = same_name(value, "yes");
    else
      failure = "The option --stamp_read_back needs yes or no. \n";
  } else if (same_name(name, "--stamp_folder")) {
    if (value.empty())
      failure = "The option --stamp_folder needs a folder name, as in --stamp_folder=out. \n";
    stamp.folder = std::string(value);
  } else {
    return false;
  }
  tuned = true;
  return true;
}

// Checks --stamp and its options against the mode and the other options;
// the message of a failure, or an empty text.
std::string settle_stamp(const Options& o, bool tuned, bool qr_given) {
  if (!o.stamp.given) {
    return tuned ? "The options --stamp_page, --stamp_at, --stamp_size, --stamp_read_back "
                   "and --stamp_folder go with --stamp. \n"
                 : std::string();
  }
  if ((o.mode != Mode::kEncodeXml && o.mode != Mode::kDecodeToXml) || qr_given ||
      o.keep_lines) {
    return "The option --stamp puts the code of --encode or --decode onto a PDF file: it "
           "cannot be used with --sequence, --check, --scan, --invoice_id, --qr or "
           "--keep_lines. \n";
  }
  if (!o.bulk && (o.stamp.pdf_path.empty() || !o.stamp.folder.empty())) {
    return "The option --stamp needs the PDF file, as in --stamp=invoice.pdf (the stamped "
           "file goes to the output); --stamp_folder is for --lines. \n";
  }
  if (o.bulk && (!o.paths || !o.stamp.pdf_path.empty() || o.stamp.folder.empty())) {
    return "With --lines, --stamp reads lines DOCUMENT<TAB>PDF: give --paths, --stamp "
           "without a value and --stamp_folder=DIR. \n";
  }
  return std::string();
}

// Checks --einvoice and its options against the mode and the other
// options; the message of a failure, or an empty text.
std::string settle_einvoice(const Options& o, bool tuned) {
  if (!o.einvoice.given) {
    return tuned ? "The options --einvoice_bic, --einvoice_accounts and "
                   "--einvoice_allow_credit go with --einvoice. \n"
                 : std::string();
  }
  const bool encoding = o.mode == Mode::kEncodeXml || o.mode == Mode::kEncodeXmlWithId;
  if ((!encoding && o.mode != Mode::kCheck && o.mode != Mode::kEInvoice) || o.stamp.given) {
    return "The option --einvoice reads an e-invoice for --encode or --check, or alone "
           "writes the document it becomes: it cannot be used with --decode, --sequence, "
           "--scan or --stamp. \n";
  }
  return std::string();
}

// The options that take no value, by long and short name.
struct Switch {
  std::string_view long_name;
  std::string_view short_name;
};
constexpr Switch kSwitches[] = {
    {"--lines", "-l"},       {"--invoice_id", "-i"}, {"--format_stderr", "-f"},
    {"--json", ""},          {"--strict", ""},       {"--fail_on_error", ""},
    {"--progress", ""},      {"--help", "-h"},       {"--version", "-v"},
    {"--paths", ""},         {"--keep_lines", ""},      {"--einvoice_allow_credit", ""},
};

// The long name of the option without a value that @a name names, or an
// empty view.
std::string_view switch_named(std::string_view name) {
  for (const Switch& s : kSwitches) {
    if (same_name(name, s.long_name) ||
        (!s.short_name.empty() && same_name(name, s.short_name)))
      return s.long_name;
  }
  return {};
}

void fail_with_error_line(ParsedOptions& parsed, std::string text) {
  parsed.action = ParsedOptions::Action::kFail;
  parsed.message = std::move(text) + "\n";
  parsed.status = static_cast<int>(Error::kQr);
}

}  // namespace

std::pair<std::string_view, std::string_view> split_option(
    std::string_view argument) {
  std::size_t eq = argument.find('=');
  if (eq == std::string_view::npos) return {argument, std::string_view()};
  return {argument.substr(0, eq), argument.substr(eq + 1)};
}

ParsedOptions parse_options(int argc, const char* const* argv) {
  ParsedOptions parsed;
  if (argc <= 0) {
    parsed.action = ParsedOptions::Action::kUsage;
    return parsed;
  }
  Options& o = parsed.options;
  bool qr_given = false;
  bool stamp_tuned = false;
  bool einvoice_tuned = false;
  std::optional<QrFormat> qr_format;
  for (int i = 0; i < argc; ++i) {
    auto [name, value] = split_option(argv[i]);
    if (std::string_view plain = switch_named(name);
        !plain.empty() && name.size() != std::string_view(argv[i]).size()) {
      parsed.action = ParsedOptions::Action::kFail;
      parsed.message = "The option " + std::string(plain) +
                       " takes no value: give it as " + std::string(plain) +
                       ". \n";
      return parsed;
    }
    std::string qr_failure;
    std::string stamp_failure;
    if (apply_qr_option(name, value, o.qr, qr_format, qr_given, qr_failure)) {
      if (!qr_failure.empty()) {
        fail_with_error_line(parsed, std::move(qr_failure));
        return parsed;
      }
    } else if (apply_stamp_option(name, value, o.stamp, stamp_tuned, stamp_failure)) {
      if (!stamp_failure.empty()) {
        parsed.action = ParsedOptions::Action::kFail;
        parsed.message = std::move(stamp_failure);
        return parsed;
      }
    } else if (is_option(name, "--encode", "-e")) {
      o.mode = o.invoice_id ? Mode::kEncodeXmlWithId : Mode::kEncodeXml;
      if (!value.empty()) {
        o.input = std::string(value);
        o.input_path.clear();
      }
    } else if (same_name(name, "--check")) {
      o.mode = Mode::kCheck;
      if (!value.empty()) {
        o.input = std::string(value);
        o.input_path.clear();
      }
    } else if (same_name(name, "--scan")) {
      o.mode = Mode::kScan;
      if (!value.empty()) {
        o.scan_path = std::string(value);
        o.input.reset();
        o.input_path.clear();
      }
    } else if (same_name(name, "--einvoice")) {
      o.einvoice.given = true;
      if (same_name(value, "invoice") || same_name(value, "pay") || value.empty()) {
        o.einvoice.invoice = same_name(value, "invoice");
      } else {
        parsed.action = ParsedOptions::Action::kFail;
        parsed.message = "The option --einvoice takes pay (the default) or invoice, as in "
                         "--einvoice=invoice. \n";
        return parsed;
      }
    } else if (same_name(name, "--einvoice_bic") || same_name(name, "--einvoice_accounts")) {
      const bool bic = same_name(name, "--einvoice_bic");
      if (value.empty()) {
        parsed.action = ParsedOptions::Action::kFail;
        parsed.message = bic ? "The option --einvoice_bic needs a BIC, as in "
                               "--einvoice_bic=TATRSKBX. \n"
                             : "The option --einvoice_accounts needs a file of IBAN<TAB>BIC "
                               "lines, as in --einvoice_accounts=accounts.tsv. \n";
        return parsed;
      }
      (bic ? o.einvoice.bic : o.einvoice.accounts_path) = std::string(value);
      einvoice_tuned = true;
    } else if (same_name(name, "--einvoice_allow_credit")) {
      o.einvoice.allow_credit = true;
      einvoice_tuned = true;
    } else if (same_name(name, "--strict")) {
      o.strict = true;
    } else if (is_option(name, "--decode", "-d")) {
      o.mode = Mode::kDecodeToXml;
      if (!value.empty()) {
        o.input = std::string(value);
        o.input_path.clear();
      }
    } else if (is_option(name, "--sequence", "-s")) {
      o.mode = Mode::kEncodeSequence;
      // The usage text advertises --sequence="<SEQUENCE>", so a value is
      // the input, as it is for --encode and --decode.
      if (!value.empty()) {
        o.input = std::string(value);
        o.input_path.clear();
      }
    } else if (same_name(name, "--input") || same_name(name, "--output")) {
      const bool is_input = same_name(name, "--input");
      if (value.empty()) {
        parsed.action = ParsedOptions::Action::kFail;
        parsed.message = std::string("The option ") + (is_input ? "--input" : "--output") +
                         " needs a file name, or - for the standard stream. \n";
        return parsed;
      }
      if (is_input) {
        // The last input given counts: a file, or an option's value.
        o.input_path = std::string(value);
        o.input.reset();
        o.scan_path.clear();
      } else {
        o.output_path = std::string(value);
      }
    } else if (same_name(name, "--threads")) {
      std::optional<int> threads = parse_count(value, 0, kMaxThreads);
      if (!threads) {
        parsed.action = ParsedOptions::Action::kFail;
        parsed.message =
            "The option --threads needs a whole number from 0 (one thread per "
            "processor) to 1024, as in --threads=4. \n";
        return parsed;
      }
      o.threads = *threads;
    } else if (same_name(name, "--report")) {
      if (value.empty()) {
        parsed.action = ParsedOptions::Action::kFail;
        parsed.message =
            "The option --report needs a file name, as in --report=report.jsonl. \n";
        return parsed;
      }
      o.report_path = std::string(value);
    } else if (same_name(name, "--fail_on_error")) {
      o.fail_on_error = true;
    } else if (same_name(name, "--progress")) {
      o.progress = true;
    } else if (same_name(name, "--paths")) {
      o.paths = true;
    } else if (same_name(name, "--keep_lines")) {
      o.keep_lines = true;
    } else if (is_option(name, "--lines", "-l")) {
      o.bulk = true;
    } else if (is_option(name, "--invoice_id", "-i")) {
      o.invoice_id = true;
      if (o.mode == Mode::kEncodeXml) o.mode = Mode::kEncodeXmlWithId;
    } else if (is_option(name, "--format_stderr", "-f")) {
      o.format_stderr = true;
    } else if (same_name(name, "--json")) {
      o.json = true;
    } else if (is_option(name, "--help", "-h")) {
      parsed.action = ParsedOptions::Action::kHelp;
      return parsed;
    } else if (is_option(name, "--version", "-v")) {
      parsed.action = ParsedOptions::Action::kVersion;
      return parsed;
    } else {
      parsed.action = ParsedOptions::Action::kFail;
      parsed.message = "Unknown argument " + std::string(name) + ". \n";
      return parsed;
    }
  }
  // The sequence mode reads the invoice-id flag when it runs, so an -i on
  // either side of -s applies to it.
  if (o.mode == Mode::kEncodeSequence && o.invoice_id)
    o.mode = Mode::kEncodeSequenceWithId;
  if (o.mode == Mode::kNone && o.einvoice.given) o.mode = Mode::kEInvoice;
  if (o.mode == Mode::kNone) {
    parsed.action = ParsedOptions::Action::kFail;
    parsed.message = "Missing argument --encode or --decode. \n";
    return parsed;
  }
  if (std::string failure = settle_einvoice(o, einvoice_tuned); !failure.empty()) {
    parsed.action = ParsedOptions::Action::kFail;
    parsed.message = std::move(failure);
    return parsed;
  }
  if (o.mode == Mode::kScan && o.bulk && !o.scan_path.empty()) {
    parsed.action = ParsedOptions::Action::kFail;
    parsed.message =
        "The option --scan=PATH scans one file; with --lines give one file path "
        "per input line and --scan without a value. \n";
    return parsed;
  }
  if (o.strict && o.mode != Mode::kEncodeXml &&
      o.mode != Mode::kEncodeXmlWithId && o.mode != Mode::kCheck) {
    parsed.action = ParsedOptions::Action::kFail;
    parsed.message =
        "The option --strict reads documents strictly for --encode and "
        "--check: it cannot be used with --decode, --sequence or --scan. \n";
    return parsed;
  }
  if (!o.report_path.empty() && o.mode != Mode::kScan && (!o.bulk || o.mode == Mode::kCheck)) {
    parsed.action = ParsedOptions::Action::kFail;
    parsed.message =
        "The option --report lists the lines of a bulk run: use it with --lines "
        "and --encode, --decode or --sequence. \n";
    return parsed;
  }
  if (o.paths && !o.bulk) {
    parsed.action = ParsedOptions::Action::kFail;
    parsed.message =
        "The option --paths reads one file name per input line: use it with "
        "--lines. \n";
    return parsed;
  }
  if (o.keep_lines && (!o.bulk || o.mode == Mode::kCheck)) {
    parsed.action = ParsedOptions::Action::kFail;
    parsed.message =
        "The option --keep_lines keeps the output lines of a bulk run in step "
        "with its input: use it with --lines and --encode, --decode or "
        "--sequence. \n";
    return parsed;
  }
  if (std::string failure = settle_stamp(o, stamp_tuned, qr_given); !failure.empty()) {
    parsed.action = ParsedOptions::Action::kFail;
    parsed.message = std::move(failure);
    return parsed;
  }
  if (qr_given) {
    if (std::string failure = settle_qr(o, qr_format); !failure.empty())
      fail_with_error_line(parsed, std::move(failure));
  }
  return parsed;
}

std::string usage_text() {
  std::string t;
  t += "Zarnex encoder tool. Version: ";
  t += kToolVersion;
  t += "\n";
  t += "\nReads standard input and writes result to standard output. \n";
  t += "\nIf any error occur, error message will be written to standard error "
       "output. \n";
  t += "\nNOTE: Without closing the standard input, the tool will hang "
       "waiting. A workaround for this, is to write a EOT (byte with value 4) "
       "and EOL (new line) to the end of the input stream. \n";
  t += "\nUsage win32: zarnex.exe [optoins] > output\n";
  t += "\nUsage linux: ./zarnex [optoins] > output\n";
  t += option_heading("--encode", "-e");
  t += "\tEncodes XML to base32hex string. Reads standard input.\n";
  t += "\n--encode=\"<Pay xsi:type='Pay'>...</Pay>\tshort: "
       "-e=\"<Pay xsi:type='Pay'>...</Pay>\n";
  t += "\tEncodes XML to base32hex string. Make sure all special chars are "
       "properly escaped.\n";
  t += option_heading("--decode", "-d");
  t += "\tDecodes base32hex string to XML. Reads standard input.\n";
  t += "\n--decode=\"<BASE32HEXSTRING>\"\tshort: -d=\"<BASE32HEXSTRING>\"\n";
  t += "\tDecodes base32hex string to XML. Make sure all special chars are "
       "properly escaped.\n";
  t += option_heading("--sequence", "-s");
  t += "\tEncode sequence to base32hex. Reads standard input, sequences are "
       "separate by new line. Use with parameter --lines.\n";
  t += "\n--sequence=\"<SEQUENCE>\"\tshort: -s=\"<SEQUENCE>\"\n";
  t += "\tEncodes sequence to base32hex. Make sure all special chars are "
       "properly escaped.\n";
  t += option_heading("--lines", "-l");
  t += "\tFor bulk processing, reads data from standard input separated by "
       "newline.\n";
  t += option_heading("--invoice_id", "-i");
  t += "\tPrint invoice id before base32hex separated by tab. Can be used "
       "with parameters --sequence and --lines.\n";
  t += option_heading("--format_stderr", "-f");
  t += "\tPrint errors as: <timestamp>\\t<input>\\t<error>\\n\n";
  return t;
}

std::string help_text() {
  std::string t = usage_text();
  t += "\nOptions beyond the usage above:\n";
  t += "\n--help\tshort: -h\n\tPrints this help and exits.\n";
  t += "\n--version\tshort: -v\n\tPrints the tool's name and version and exits.\n";
  t += "\n--json\n"
       "\tJSON documents instead of XML: --encode reads a JSON document (one per\n"
       "\tline with --lines), --decode writes one line of JSON. The JSON form\n"
       "\tmirrors the XML element tree; see docs/json.md. No effect on\n"
       "\t--sequence.\n";
  t += "\n--strict\n"
       "\tStrict reading for --encode and --check (XML and JSON): refuses\n"
       "\tunknown or repeated elements, elements outside the namespace\n"
       "\turn:zarnex:document:1, unknown flag words, text where elements\n"
       "\tbelong, dates not in the calendar, IBANs with wrong check digits or\n"
       "\tlength, malformed BICs, unknown currency and country codes and\n"
       "\tdecimals of more than eight places. Not with --decode or\n"
       "\t--sequence.\n";
  t += "\n--check[=<XML>]\n"
       "\tReads and validates the input without encoding it and writes every\n"
       "\tproblem found, one line each (PATH:LINE: ERROR_NAME: message; with\n"
       "\t--lines prefixed by the input line's number), then a count. Exit\n"
       "\tstatus 0 when there is none, else the first problem's code.\n"
       "\tAmounts of an invoice that do not add up (a tax amount against its\n"
       "\trate times its base, line totals, totals, the payable amount; a cent\n"
       "\tof rounding allowed per summary or line) are listed after the\n"
       "\tproblems as warnings (PATH:LINE: warning: message), counted apart and\n"
       "\tleaving the status alone; with --strict they are problems.\n";
  t += "\n--scan[=PATH]\n"
       "\tFinds the QR symbols of a PNG or JPEG image or of every page of a PDF\n"
       "\tfile (the kind told by the content) and decodes each that holds a code:\n"
       "\tone line per code, <page>\\t<x>,<y>\\t<document> (XML, JSON with\n"
       "\t--json), in order of pages and positions; x,y is the top-left corner of\n"
       "\tthe symbol in pixels (PDF pages at 300 dpi). The file is PATH, or the\n"
       "\tinput (- or none: standard input, or --input). With --lines each line names\n"
       "\ta file and each result line begins with <path>\\t. Error lines name the\n"
       "\tfile, and the page and position of a symbol: no image or PDF, unreadable,\n"
       "\ttoo large (64 MiB, 100 million pixels, 1000 pages), no symbol, a symbol\n"
       "\tthat holds no code (14, ERROR_SCAN), a code that does not decode (its\n"
       "\terror). Exit status 0 when codes were found and every symbol decoded,\n"
       "\telse the first failure's code; with --lines as for other bulk runs.\n";
  t += "\n--input=PATH\n"
       "\tReads the input from the file PATH instead of standard input (- for\n"
       "\tstandard input), in single and bulk mode. The last input given counts:\n"
       "\ta value after --encode=, --decode= or --sequence= replaces the file.\n";
  t += "\n--output=PATH\n"
       "\tWrites the results to the file PATH instead of standard output (- for\n"
       "\tstandard output). The file is written under a temporary name and\n"
       "\trenamed when the run has succeeded, so a failed run leaves PATH as it\n"
       "\twas. Only a regular file, or a symbolic link to one, is replaced; a\n"
       "\tdevice, a FIFO or /dev/stdout is written directly, as by any filter.\n";
  t += "\n--qr=PATH\n"
       "\tAlso writes each produced code as a QR symbol (alphanumeric mode).\n"
       "\tSingle mode: PATH is the image file; its extension .svg or .png picks\n"
       "\tthe format; - writes the symbol to standard output (with --qr_format),\n"
       "\tand the code only to an --output file. With --lines: PATH is a folder, created if missing, with one\n"
       "\timage per successful line, named by the input line number (000017.png)\n"
       "\tand with --invoice_id also by the InvoiceID (000017-INV-1.png).\n"
       "\tStandard output stays the same. A symbol that cannot be written gives\n"
       "\tan ERROR_QR error line (single mode: exit status 11). Not with --decode.\n";
  t += "\n--qr_format=svg|png\n"
       "\tThe image format, whatever the file name says. Default: the file's\n"
       "\textension; png for a folder.\n";
  t += "\n--qr_level=L|M|Q|H\n"
       "\tError-correction level: about 7, 15, 25 or 30 % of the symbol may be\n"
       "\tdamaged. Default: M.\n";
  t += "\n--qr_module=N\n"
       "\tPixels per module, 1 to 64 (the PNG's scale, the SVG's natural size).\n"
       "\tDefault: 4.\n";
  t += "\n--qr_margin=N\n"
       "\tThe white quiet zone around the symbol, 0 to 64 modules. Default: 4.\n";
  t += "\n--threads=N\n"
       "\tWith --lines (--encode, --decode, --sequence): converts the lines on N\n"
       "\tthreads, 0 for one per processor. The output, the error lines, the\n"
       "\tQR files and the report are the same as with one thread, in input\n"
       "\torder. Default: 1. With --scan: the files of --lines, or the pages of\n"
       "\tone PDF file, on N threads.\n";
  t += "\n--report=PATH\n"
       "\tWith --lines: writes PATH with one JSON object per line that was not\n"
       "\tblank (line number, status 0 or the error code, and the error name and\n"
       "\tmessage of a failed line, the InvoiceID of a document that has one),\n"
       "\tthen one summary object (lines read, succeeded, failed, skipped).\n"
       "\tWith --scan: one object per symbol found (with its page, position and\n"
       "\ttext) and one per file without one.\n";
  t += "\n--fail_on_error\n"
       "\tWith --lines: exit status of the first line that failed instead of 0\n"
       "\t(the results of every line are written all the same).\n";
  t += "\n--progress\n"
       "\tWith --lines, while standard error is a terminal: one progress line\n"
       "\t(lines done, lines per second, and for an input file its share done\n"
       "\tand the time left), redrawn a few times a second and erased at the end.\n";
  t += "\n--paths\n"
       "\tWith --lines: each input line is the name of a file that holds one\n"
       "\tinput (a document, with --decode a code, with --sequence a field-\n"
       "\tsequence line), read whole. Each result line starts with the name\n"
       "\tand a tab, and so does each error line; a file that cannot be read\n"
       "\tor is longer than 64 MiB gives an ERROR_STREAM line and the run goes\n"
       "\ton. With --qr each symbol is named after its file (FV-0142.png).\n";
  t += "\n--keep_lines\n"
       "\tWith --lines: every non-blank input line gives exactly one output\n"
       "\tline, an empty one for a line that failed (its error line still goes\n"
       "\tto standard error), so that the output stays in step with the input.\n";
  t += "\n--stamp=PDF\n"
       "\tWith --encode (or --decode): puts the code's payment box (the QR symbol\n"
       "\tas vector paths, with the amount, account, due date, variable symbol and\n"
       "\tInvoiceID as text) onto a page of the PDF file and writes the stamped\n"
       "\tfile to the output. The rest of the file is kept; the stamped page is\n"
       "\tread back before the file is written. A PDF that is damaged beyond\n"
       "\trepair, encrypted or signed, a page that does not exist or has no free\n"
       "\troom gives an ERROR_PDF line (15) and no output. With --lines --paths\n"
       "\teach line is DOCUMENT<TAB>PDF: give --stamp without a value and\n"
       "\t--stamp_folder=DIR, where each stamped file goes under its PDF's name;\n"
       "\tone line <PDF>\\t<stamped file> per file, on --threads threads.\n";
  t += "\n--stamp_page=first|last|N|new\n"
       "\tThe page to stamp; new appends a page. Default: first.\n";
  t += "\n--stamp_at=auto|X,Y\n"
       "\tWhere the box goes: auto finds the lowest free room on the page, clear\n"
       "\tof its marks; X,Y puts its lower-left corner X,Y millimetres from the\n"
       "\tpage's lower-left corner. Default: auto.\n";
  t += "\n--stamp_size=MM\n"
       "\tThe symbol's side with its quiet zone, 10 to 300 mm (modules of at\n"
       "\tleast 0.5 mm). Default: 30 mm, more for a larger symbol.\n";
  t += "\n--stamp_read_back=yes|no\n"
       "\tno skips reading the stamped symbol back (quicker). Default: yes.\n";
  t += "\n--qr=FILE.pdf, --qr_format=pdf\n"
       "\tThe payment box on an A4 page of its own (single mode).\n";
  t += "\n--einvoice[=pay|invoice]\n"
       "\tThe input is an EN 16931 e-invoice: UBL 2.1 Invoice or CreditNote, CII\n"
       "\tCrossIndustryInvoice (Factur-X, ZUGFeRD 2, XRechnung) or ZUGFeRD 1.0, as\n"
       "\tXML or as a PDF that carries it as an attached file (give a PDF with\n"
       "\t--input). It becomes a Pay document (pay, the default) or an Invoice\n"
       "\t(invoice): with --encode its code, with --check the document's problems\n"
       "\tafter what the invoice holds and the document cannot carry (warnings),\n"
       "\talone the document (XML, JSON with --json). Refused with one error line:\n"
       "\tnothing to pay, no account, an IBAN with wrong check digits, an account\n"
       "\twithout a BIC, no e-invoice. With --lines --paths each line names a file.\n"
       "\tSee docs/einvoice.md.\n";
  t += "\n--einvoice_bic=BIC\n"
       "\tThe BIC of every account the e-invoice gives without one (none is\n"
       "\tguessed).\n";
  t += "\n--einvoice_accounts=FILE\n"
       "\tA file of IBAN<TAB>BIC lines giving the BIC of an account the e-invoice\n"
       "\tgives without one; before --einvoice_bic.\n";
  t += "\n--einvoice_allow_credit\n"
       "\tReads an e-invoice with nothing to pay (a credit note, an amount due of\n"
       "\tzero or below) all the same instead of refusing it.\n";
  t += "\nOption names ignore letter case. Exit status: 0 on success, 1 for an "
       "unknown or missing option, 11 (ERROR_QR) for a bad value of a QR "
       "option, 12 (ERROR_STREAM) when standard input cannot be read, the "
       "result cannot be written to standard output or the input is longer "
       "than 64 MiB (also in bulk mode, where a longer line is only refused), "
       "13 (ERROR_JSON) for --json input that is not well-formed JSON or has "
       "values of the wrong JSON type, 14 (ERROR_SCAN) for a file that --scan "
       "cannot read a code from, "
       "otherwise the error's code (see the manual page, zarnex(1)).\n";
  return t;
}

std::string version_text() {
  return std::string("zarnex ") + kToolVersion + "\n";
}

}  // namespace zarnex::cli
