#include "content/tokens.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace zarnex::content {
namespace {

// Bytes as a test reads them: printable ones as they are, others as \xNN.
std::string shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u > 0x20 && u < 0x7F && c != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
      out += escaped;
    }
  }
  return out;
}

std::string shown(const Operand& operand) {
  switch (operand.kind) {
    case Operand::Kind::kNumber: {
      char number[32];
      std::snprintf(number, sizeof number, "%g", operand.number);
      return number;
    }
    case Operand::Kind::kName:
      return "/" + shown(operand.text);
    case Operand::Kind::kString:
      return "(" + shown(operand.text) + ")";
    case Operand::Kind::kArray: {
      std::string out = "[";
      for (const Operand& item : operand.items) {
        if (out.size() > 1) out += ' ';
        out += shown(item);
      }
      return out + "]";
    }
    case Operand::Kind::kDictionary:
      return operand.text;
    case Operand::Kind::kOther:
      return "~" + operand.text;
  }
  return "?";
}

// The operations of @a data, "operands op" each, joined by "; "; an inline
// image's data in braces after its BI. The data is read from a buffer of
// its exact size, so that a read past it is caught by the sanitizers.
std::string operations(std::string_view data) {
  const std::unique_ptr<char[]> exact(new char[data.size() + 1]);
  std::memcpy(exact.get(), data.data(), data.size());
  Reader reader(std::string_view(exact.get(), data.size()));
  Operation operation;
  std::string out;
  while (reader.next(operation)) {
    if (!out.empty()) out += "; ";
    for (const Operand& operand : operation.operands) out += shown(operand) + " ";
    out += operation.op;
    if (operation.op == "BI") out += "{" + shown(operation.data) + "}";
  }
  EXPECT_EQ(reader.offset(), data.size()) << data;
  EXPECT_FALSE(reader.next(operation));
  return out;
}

struct Case {
  const char* what;
  std::string data;
  const char* expected;
};

TEST(ContentReader, ReadsEachKindOfToken) {
  const Case cases[] = {
      {"nothing", "", ""},
      {"white space and comments", " \t\r\n\f% a comment\r\n1 0 0 1 0 0 cm %q\rQ%",
       "1 0 0 1 0 0 cm; Q"},
      {"NUL is white space", std::string("q\0Q", 3), "q; Q"},
      {"numbers", "0 007 -3. .5 +1 -.25 3.25 -0 x", "0 7 -3 0.5 1 -0.25 3.25 -0 x"},
      {"malformed numbers", "1.2.3 -- + . - 1e5 4- x", "~1.2.3 ~-- ~+ ~. ~- ~1e5 ~4- x"},
      {"names", "/F1 /A#20B /#41#62 /a#2 /a#zz / /a.b-c_d x",
       "/F1 /A\\x20B /Ab /a#2 /a#zz / /a.b-c_d x"},
      {"a name ends at a delimiter", "/A/B(c)/D[/E]/F<41>x", "/A /B (c) /D [/E] /F (A) x"},
      {"simple escapes", "(a\\nb\\rc\\td\\be\\ff\\(\\)\\\\) Tj",
       "(a\\x0Ab\\x0Dc\\x09d\\x08e\\x0Cf()\\x5C) Tj"},
      {"octal escapes", "(\\101\\0\\1234\\7a\\400\\08) Tj", "(A\\x00S4\\x07a\\x00\\x008) Tj"},
      {"line continuations", "(ab\\\ncd\\\r\nef\\\rgh) Tj", "(abcdefgh) Tj"},
      {"an unknown escape keeps its byte", "(\\q\\8\\ ) Tj", "(q8\\x20) Tj"},
      {"balanced parentheses", "(a(b(c))d) Tj", "(a(b(c))d) Tj"},
      {"ends of line within a string", "(a\r\nb\rc\nd) Tj", "(a\\x0Ab\\x0Ac\\x0Ad) Tj"},
      {"hexadecimal strings", "<41 4\n2><414><>< 6 1 > x", "(AB) (A@) () (a) x"},
      {"other bytes in a hexadecimal string", "<4g1> x", "(A) x"},
      {"arrays", "[1 [2 /a] (s) <41>] TJ [] d", "[1 [2 /a] (s) (A)] TJ; [] d"},
      {"a word within an array", "[1 x true] y", "[1 ~x ~true] y"},
      {"dictionaries as written",
       "/OC <</A <</B 1>> /C (>>) /D <3E3E> /E [<<>>]>> BDC /P<<>>BDC",
       "/OC <</A <</B 1>> /C (>>) /D <3E3E> /E [<<>>]>> BDC; /P <<>> BDC"},
      {"a comment within a dictionary", "<</A 1 % >>\n>> x", "<</A 1 % >>\n>> x"},
      {"true false null", "true false null x", "~true ~false ~null x"},
      {"operators", "(a) ' 1 2 (b) \" T* d0 BT ET", "(a) '; 1 2 (b) \"; T*; d0; BT; ET"},
      {"operators against delimiters", "q[1]0 d/F 1 Tf(x)Tj<41>Tj",
       "q; [1] 0 d; /F 1 Tf; (x) Tj; (A) Tj"},
      {"stray delimiters", "] >> ) } { > 1 0 m ]", "1 0 m"},
      {"operands without an operator at the end", "q 1 2 3", "q"},
  };
  for (const Case& c : cases) EXPECT_EQ(operations(c.data), c.expected) << c.what;
}

TEST(ContentReader, ReadsInlineImages) {
  const Case cases[] = {
      {"data to the first EI with white space around it",
       "q BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02\nEI Q",
       "q; /W 2 /H 1 /CS /G /BPC 8 BI{\\x01\\x02}; Q"},
      {"EI within the data, not preceded or not followed by white space",
       "BI /W 4 ID aEIb EIx\nEI q", "/W 4 BI{aEIb\\x20EIx}; q"},
      {"EI followed by a delimiter or the end", "BI ID a EI[1] d BI ID b EI",
       "BI{a}; [1] d; BI{b}"},
      {"/L gives the length", "BI /L 5 ID ab\nEI\nEI Q", "/L 5 BI{ab\\x0AEI}; Q"},
      {"/Length gives the length", "BI /Length 5 ID ab\nEI EI Q",
       "/Length 5 BI{ab\\x0AEI}; Q"},
      {"a length that lands on no EI is not used", "BI /L 1 ID ab\nEI Q", "/L 1 BI{ab}; Q"},
      {"a length past the end is not used", "BI /L 99 ID ab\nEI Q", "/L 99 BI{ab}; Q"},
      {"values of every kind, other words passed over", "BI /D [1 0] /F /AHx x ID 00>\nEI",
       "/D [1 0] /F /AHx BI{00>}"},
      {"empty data", "BI ID\nEI q", "BI{}; q"},
      {"no EI: the data runs to the end", "q BI /W 1 ID abcEI", "q"},
      {"no ID", "q BI /W 1", "q"},
  };
  for (const Case& c : cases) EXPECT_EQ(operations(c.data), c.expected) << c.what;
}

TEST(ContentReader, EndsAtAPartLeftOpen) {
  const Case cases[] = {
      {"a string", "1 0 m (abc) Tj (ab(c) Tj", "1 0 m; (abc) Tj"},
      {"a string ending in a backslash", "q (ab\\", "q"},
      {"a hexadecimal string", "q <41 Tj", "q"},
      {"an array", "q [1 [2] 3 TJ", "q"},
      {"a dictionary", "q /P <</A <</B 1>> BDC", "q"},
      {"a dictionary ending in <", "q <</A 1 <", "q"},
      {"a string within a dictionary", "q <</A (>>)", "q"},
  };
  for (const Case& c : cases) EXPECT_EQ(operations(c.data), c.expected) << c.what;
  // A megabyte of nested arrays neither recurses that deep nor reads past
  // the end.
  EXPECT_EQ(operations("q " + std::string(1 << 20, '[')), "q");
}

// The arrays an operand nests, to the first item that is not one.
int depth_of(const Operand* operand, const Operand** inner) {
  int depth = 0;
  while (operand->kind == Operand::Kind::kArray && operand->items.size() == 1) {
    operand = &operand->items[0];
    ++depth;
  }
  *inner = operand;
  return depth;
}

TEST(ContentReader, KeepsItsBounds) {
  Operation operation;
  const Operand* inner = nullptr;
  {
    // 32 arrays deep are read; the one within them is kept as written.
    const std::string data = std::string(40, '[') + "1" + std::string(40, ']') + " x";
    Reader reader(data);
    ASSERT_TRUE(reader.next(operation));
    ASSERT_EQ(operation.operands.size(), 1u);
    EXPECT_EQ(depth_of(&operation.operands[0], &inner), 32);
    EXPECT_EQ(inner->kind, Operand::Kind::kOther);
    EXPECT_EQ(inner->text, std::string(8, '[') + "1" + std::string(8, ']'));
  }
  {
    const std::size_t n = 1 << 20;
    const std::string data = std::string(n, '[') + std::string(n, ']') + " Q q";
    Reader reader(data);
    ASSERT_TRUE(reader.next(operation));
    EXPECT_EQ(operation.op, "Q");
    ASSERT_EQ(operation.operands.size(), 1u);
    EXPECT_EQ(depth_of(&operation.operands[0], &inner), 32);
    EXPECT_EQ(inner->text.size(), 2 * (n - 32));
    ASSERT_TRUE(reader.next(operation));
    EXPECT_EQ(operation.op, "q");
    EXPECT_FALSE(reader.next(operation));
  }
  {
    // The last 64 operands are kept.
    std::string data;
    for (int i = 0; i < 1000; ++i) data += std::to_string(i) + " ";
    data += "x y";
    Reader reader(data);
    ASSERT_TRUE(reader.next(operation));
    ASSERT_EQ(operation.operands.size(), 64u);
    EXPECT_EQ(operation.operands.front().number, 936);
    EXPECT_EQ(operation.operands.back().number, 999);
    ASSERT_TRUE(reader.next(operation));
    EXPECT_TRUE(operation.operands.empty());
  }
  {
    // An array keeps its first 65536 items, within arrays too.
    std::string data = "[1 [";
    for (int i = 0; i < 70000; ++i) data += "0 ";
    data += "] 2] x";
    Reader reader(data);
    ASSERT_TRUE(reader.next(operation));
    ASSERT_EQ(operation.operands.size(), 1u);
    const Operand& array = operation.operands[0];
    ASSERT_EQ(array.items.size(), 2u);
    EXPECT_EQ(array.items[1].items.size(), 65536u - 2);
  }
}

TEST(ContentReader, ReadsNumbersExactly) {
  const std::string zeros(400, '0');
  const std::string data = "0.1 -3. .5 +1 -.25 123456789012 1" + zeros + " -1" + zeros +
                           " 0." + zeros + "1 -0." + zeros + "1 x";
  Reader reader(data);
  Operation operation;
  ASSERT_TRUE(reader.next(operation));
  const double expected[] = {0.1, -3, 0.5, 1, -0.25, 123456789012.0,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 0, 0};
  ASSERT_EQ(operation.operands.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(operation.operands[i].kind, Operand::Kind::kNumber) << i;
    EXPECT_EQ(operation.operands[i].number, expected[i]) << i;
  }
}

}  // namespace
}  // namespace zarnex::content
