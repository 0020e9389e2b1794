#include "cli/run_modes.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "zarnex/zarnex.hpp"

namespace zarnex::cli {
namespace {

// The options of each operation.
constexpr zarnex::Options kXml{};
constexpr zarnex::Options kXmlWithId{.with_invoice_id = true};
constexpr zarnex::Options kJson{.form = Form::kJson};
constexpr zarnex::Options kJsonWithId{.form = Form::kJson,
                                      .with_invoice_id = true};
constexpr zarnex::Options kSequence{.form = Form::kSequence};
constexpr zarnex::Options kSequenceWithId{.form = Form::kSequence,
                                          .with_invoice_id = true};
constexpr zarnex::Options kXmlStrict{.strict = true};
constexpr zarnex::Options kXmlWithIdStrict{.strict = true,
                                           .with_invoice_id = true};
constexpr zarnex::Options kJsonStrict{.form = Form::kJson, .strict = true};
constexpr zarnex::Options kJsonWithIdStrict{
    .form = Form::kJson, .strict = true, .with_invoice_id = true};

int encode_typed_sequence(std::string& text, TextBuffer& out, Outcome& outcome,
                          const zarnex::Options& options) {
  Result prefix = zarnex::header(text, kSequence);
  if (!prefix.ok()) {
    std::string_view rest = std::string_view(text).substr(
        std::min(prefix.position, text.size()));
    rest = rest.substr(0, rest.find('\0'));
    outcome.note.assign("bad input format \n ");
    outcome.note.append(rest).append(" \n\nBad format input data");
    outcome.result = std::move(prefix);
    return outcome.result.status;
  }
  const int status = zarnex::encode(text, options, out, outcome.result);
  // From here on the line is the field sequence alone.
  text.erase(0, prefix.position);
  return status;
}

}  // namespace

int encode_xml(std::string& text, TextBuffer& out, Outcome& outcome) {
  return zarnex::encode(text, kXml, out, outcome.result);
}

int encode_xml_with_id(std::string& text, TextBuffer& out, Outcome& outcome) {
  return zarnex::encode(text, kXmlWithId, out, outcome.result);
}

int decode_to_xml(std::string& text, TextBuffer& out, Outcome& outcome) {
  if (outcome.unpacked_ready) {
    outcome.unpacked_ready = false;
    return zarnex::decode(outcome.unpacked, kXml, out, outcome.result);
  }
  return zarnex::decode(text, kXml, out, outcome.result);
}

int encode_json(std::string& text, TextBuffer& out, Outcome& outcome) {
  return zarnex::encode(text, kJson, out, outcome.result);
}

int encode_json_with_id(std::string& text, TextBuffer& out, Outcome& outcome) {
  return zarnex::encode(text, kJsonWithId, out, outcome.result);
}

int decode_to_json(std::string& text, TextBuffer& out, Outcome& outcome) {
  if (outcome.unpacked_ready) {
    outcome.unpacked_ready = false;
    return zarnex::decode(outcome.unpacked, kJson, out, outcome.result);
  }
  return zarnex::decode(text, kJson, out, outcome.result);
}

int encode_sequence(std::string& text, TextBuffer& out, Outcome& outcome) {
  return encode_typed_sequence(text, out, outcome, kSequence);
}

int encode_sequence_with_id(std::string& text, TextBuffer& out,
                            Outcome& outcome) {
  return encode_typed_sequence(text, out, outcome, kSequenceWithId);
}

namespace {

int encode_xml_strict(std::string& text, TextBuffer& out, Outcome& outcome) {
  return zarnex::encode(text, kXmlStrict, out, outcome.result);
}

int encode_xml_with_id_strict(std::string& text, TextBuffer& out,
                              Outcome& outcome) {
  return zarnex::encode(text, kXmlWithIdStrict, out, outcome.result);
}

int encode_json_strict(std::string& text, TextBuffer& out, Outcome& outcome) {
  return zarnex::encode(text, kJsonStrict, out, outcome.result);
}

int encode_json_with_id_strict(std::string& text, TextBuffer& out,
                               Outcome& outcome) {
  return zarnex::encode(text, kJsonWithIdStrict, out, outcome.result);
}

}  // namespace

Operation strict_operation_for(Mode mode, bool json) {
  switch (mode) {
    case Mode::kEncodeXml: return json ? encode_json_strict : encode_xml_strict;
    case Mode::kEncodeXmlWithId:
      return json ? encode_json_with_id_strict : encode_xml_with_id_strict;
    default: return operation_for(mode, json);
  }
}

namespace {

void unpack(const std::string& text, Outcome& outcome) {
  zarnex::unpack(text, outcome.unpacked);
  outcome.unpacked_ready = true;
}

}  // namespace

FirstStep first_step_for(Mode mode) {
  return mode == Mode::kDecodeToXml ? unpack : nullptr;
}

Operation operation_for(Mode mode, bool json) {
  switch (mode) {
    case Mode::kEncodeXml: return json ? encode_json : encode_xml;
    case Mode::kEncodeXmlWithId:
      return json ? encode_json_with_id : encode_xml_with_id;
    case Mode::kDecodeToXml: return json ? decode_to_json : decode_to_xml;
    case Mode::kEncodeSequence: return encode_sequence;
    case Mode::kEncodeSequenceWithId: return encode_sequence_with_id;
    case Mode::kCheck:
    case Mode::kScan:
    case Mode::kNone: break;
  }
  return nullptr;
}

}  // namespace zarnex::cli
