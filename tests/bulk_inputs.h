#ifndef ZARNEX_TESTS_BULK_INPUTS_H_
#define ZARNEX_TESTS_BULK_INPUTS_H_

// Inputs of bulk runs shared by the tests of bulk mode on several threads
// and several processes: generated documents, their codes and field
// sequences, each with damaged lines mixed in.

#include <cstddef>
#include <string>
#include <vector>

namespace zarnex::testing {

/// The lines of @a text without their newlines.
std::vector<std::string> SplitLines(const std::string& text);

/// The newlines in @a text.
std::size_t CountLines(const std::string& text);

/// Bulk inputs of about 1500 lines each, with results and failures mixed:
/// lines cut in half, blank, garbage or with a byte changed.
struct Inputs {
  std::string xml;        // XML documents of every kind
  std::string json;       // the same documents as JSON
  std::string codes;      // their codes
  std::string sequences;  // field sequences, malformed prefixes among them
};

/// Made once per test process (it runs the tool to make codes and JSON).
const Inputs& MixedInputs();

}  // namespace zarnex::testing

#endif  // ZARNEX_TESTS_BULK_INPUTS_H_
