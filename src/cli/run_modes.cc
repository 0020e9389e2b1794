/*
 * Operation turns a run mode into one library step and its options when it is built, then runs
 * that step on each input text. read_einvoices makes the encoding and e-invoice steps first read
 * each input as an e-invoice. operator() is const and keeps all per-input state in the caller's
 * Outcome, so threads can share one Operation. For decoding, first_step_for gives unpack, whose
 * packed result the next call on that Outcome decodes instead of the text.
 */
#include "cli/run_modes.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "cli/einvoice_input.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::cli {

Operation::Operation(Mode mode, bool json, bool strict) {
  const Form document_form = json ? Form::kJson : Form::kXml;
  switch (mode) {
    case Mode::kEncodeXml:
    case Mode::kEncodeXmlWithId:
      step_ = Step::kEncode;
      options_.form = document_form;
      options_.strict = strict;
      break;
    case Mode::kDecodeToXml:
      step_ = Step::kDecode;
      options_.form = document_form;
      break;
    case Mode::kEncodeSequence:
    case Mode::kEncodeSequenceWithId:
      step_ = Step::kSequence;
      options_.form = Form::kSequence;
      break;
    case Mode::kEInvoice:
      step_ = Step::kEInvoice;
      options_.form = document_form;
      break;
    case Mode::kCheck:
    case Mode::kScan:
    case Mode::kNone:
      break;
  }
  // Set after the switch, for the two WithId modes only.
  options_.with_invoice_id =
      mode == Mode::kEncodeXmlWithId || mode == Mode::kEncodeSequenceWithId;
}

void Operation::read_einvoices(zarnex::EInvoiceOptions einvoice) {
  einvoices_ = true;
  einvoice_ = std::move(einvoice);
  // The document read is encoded in the form it is written in.
  einvoice_.form = options_.form == Form::kJson ? Form::kJson : Form::kXml;
}

int Operation::operator()(std::string& text, TextBuffer& out,
                          Outcome& outcome) const {
  // The decode and sequence steps ignore read_einvoices.
  if (einvoices_ && (step_ == Step::kEncode || step_ == Step::kEInvoice)) {
    outcome.result = read_einvoice_input(text, einvoice_);
    if (!outcome.result) return outcome.result.status;
    if (step_ == Step::kEncode) {
      // Moved out so that encode does not read the document from the Result it writes into.
      const std::string document = std::move(outcome.result.output);
      return zarnex::encode(document, options_, out, outcome.result);
    }
    out.append(outcome.result.output);
    // The document is already in out, so the Result keeps no second copy.
    outcome.result.output.clear();
    return 0;
  }
  switch (step_) {
    case Step::kEncode:
      return zarnex::encode(text, options_, out, outcome.result);
    case Step::kDecode:
      // Cleared first, so a later input on this Outcome without a new first step decodes its own
      // text.
      if (outcome.unpacked_ready) {
        outcome.unpacked_ready = false;
        return zarnex::decode(outcome.unpacked, options_, out, outcome.result);
      }
      return zarnex::decode(text, options_, out, outcome.result);
    case Step::kSequence: {
      Result prefix = zarnex::header(text, options_);
      if (!prefix.ok()) {
        // std::min keeps substr in range when position lies past the text's end.
        std::string_view rest = std::string_view(text).substr(
            std::min(prefix.position, text.size()));
        // The shown rest stops at the first NUL byte: text "AB\0CD" with position 1 gives "B".
        rest = rest.substr(0, rest.find('\0'));
        outcome.note.assign("bad input format \n ");
        outcome.note.append(rest).append(" \n\nBad format input data");
        outcome.result = std::move(prefix);
        return outcome.result.status;
      }
      // Encoded with its prefix; only the error text afterwards shows the sequence alone.
      const int status = zarnex::encode(text, options_, out, outcome.result);
      // From here on the line is the field sequence alone.
      text.erase(0, prefix.position);
      return status;
    }
    case Step::kEInvoice:
    case Step::kNone:
      break;
  }
  return 0;
}

namespace {

void unpack(const std::string& text, Outcome& outcome) {
  zarnex::unpack(text, outcome.unpacked);
  outcome.unpacked_ready = true;
}

}  // namespace

FirstStep first_step_for(Mode mode) {
  // Decoding is the only mode with a first step.
  return mode == Mode::kDecodeToXml ? unpack : nullptr;
}

}  // namespace zarnex::cli
