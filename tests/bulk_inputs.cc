#include "tests/bulk_inputs.h"

#include <cstdint>

#include "tests/generator.h"
#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

// @a lines with damage at random lines: cut in half, blank, garbage, a
// byte changed; the same seed gives the same damage.
std::string Damaged(const std::vector<std::string>& lines, std::uint64_t seed) {
  generated::Random random(seed);
  std::string text;
  for (std::string line : lines) {
    switch (random.below(20)) {
      case 0: line.resize(line.size() / 2); break;
      case 1: line = random.chance(50) ? "" : "   "; break;
      case 2: line = "NOT-A-CODE <x/> {"; break;
      case 3:
        if (!line.empty()) line[random.below(static_cast<std::uint32_t>(line.size()))] = 'Z';
        break;
      default: break;
    }
    text += line + "\n";
  }
  return text;
}

// Generated documents of every kind, one XML document per line.
std::vector<std::string> XmlDocuments(int count) {
  generated::DocumentGenerator generator(41);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(generator.next());
  return lines;
}

// Field-sequence lines: payment orders with changing values, the example
// lines, and prefixes the sequence mode refuses (with its diagnostic).
std::vector<std::string> SequenceLines(int count) {
  std::vector<std::string> lines = SplitLines(read_source_file("examples/sequences.txt"));
  for (int i = 0; static_cast<int>(lines.size()) < count; ++i) {
    if (i % 37 == 5) {
      lines.push_back("9\t0\tX-" + std::to_string(i));
      continue;
    }
    lines.push_back("0\t0\tID-" + std::to_string(i) + "\t1\t1\t" + std::to_string(i) +
                    (i % 29 == 3 ? ",5x" : ".5") +
                    "\tEUR\t\t\t\t\t\t\t1\tSK3112000000198742637541\tTATRSKBX\t0\t0");
  }
  return lines;
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::size_t CountLines(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

const Inputs& MixedInputs() {
  static const Inputs inputs = [] {
    Inputs made;
    const std::vector<std::string> documents = XmlDocuments(1500);
    std::string clean;
    for (const std::string& d : documents) clean += d + "\n";
    ToolResult codes = run_tool({"-e", "-l"}, clean);
    ToolResult json = run_tool({"-d", "-l", "--json"}, codes.out);
    made.xml = Damaged(documents, 1);
    made.json = Damaged(SplitLines(json.out), 2);
    made.codes = Damaged(SplitLines(codes.out), 3);
    made.sequences = Damaged(SequenceLines(1500), 4);
    return made;
  }();
  return inputs;
}

}  // namespace zarnex::testing
