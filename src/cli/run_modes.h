#ifndef ZARNEX_CLI_RUN_MODES_H_
#define ZARNEX_CLI_RUN_MODES_H_

#include <string>

#include "cli/options.h"
#include "zarnex/einvoice.hpp"
#include "zarnex/zarnex.hpp"

namespace zarnex::cli {

/// What an operation leaves beside its output: the Result of its call (on
/// failure the error line's text in result.error; the document's InvoiceID,
/// which a report gives when want_id is set), and a note that goes to
/// standard error before the error line (the sequence mode's diagnostic of
/// a malformed prefix; empty otherwise). A run keeps one Outcome per thread
/// for all its inputs.
struct Outcome {
  Result result;
  std::string note;
  bool want_id = false;
  // What the first step of a two-step operation left for the next call of
  // the operation on this Outcome (see FirstStep).
  UnpackedCode unpacked;
  bool unpacked_ready = false;
};

/// A run-mode operation: one input text in; on success the output is
/// appended to @a out and 0 returned, otherwise the failing status is
/// returned, its error put into outcome.result and nothing appended.
/// The text may be rewritten (the sequence mode drops its prefix once it has
/// been accepted) so that an error line shows what the operation worked on.
/// Operations write nothing themselves, so they may run on several threads
/// at once, each with its own Outcome.
///
/// Every mode is the same few steps with other library options: encoding
/// (XML or JSON, with or without the InvoiceID, strict or not), decoding
/// (to XML or JSON) and the field sequence, whose prefix is read first. A
/// sequence line with a malformed prefix also leaves a diagnostic with the
/// unreadable rest of the line in outcome.note.
class Operation {
 public:
  /// No operation: for the modes that run none per input (kNone, kCheck,
  /// kScan).
  Operation() = default;
  /// The operation of @a mode; with @a json the XML modes read or write
  /// JSON instead (the sequence modes stay as they are), with @a strict the
  /// encoding modes of XML and JSON read strictly (zarnex::Options::strict).
  Operation(Mode mode, bool json, bool strict);

  /// Each input is an e-invoice, read with @a einvoice into the document
  /// that the encoding mode encodes (kEncodeXml, kEncodeXmlWithId) or that
  /// is the output (kEInvoice).
  void read_einvoices(zarnex::EInvoiceOptions einvoice);

  explicit operator bool() const { return step_ != Step::kNone; }

  int operator()(std::string& text, TextBuffer& out, Outcome& outcome) const;

 private:
  enum class Step { kNone, kEncode, kDecode, kSequence, kEInvoice };

  Step step_ = Step::kNone;
  zarnex::Options options_;
  bool einvoices_ = false;
  zarnex::EInvoiceOptions einvoice_;
};

/// The first step of an operation that runs in two: a bulk run takes it for
/// a block of lines before it runs the operation on each of them, which then
/// goes on from what the step left in the line's Outcome. Decoding unpacks
/// its codes first (zarnex::unpack), so that the decompressor runs for
/// a whole block before the reader and writer of documents do.
using FirstStep = void (*)(const std::string& text, Outcome& outcome);

/// The first step of a mode's operation; null for the operations in one
/// step.
FirstStep first_step_for(Mode mode);

}  // namespace zarnex::cli

#endif  // ZARNEX_CLI_RUN_MODES_H_
