/*
 * Tests the content reader by turning what it reads from small byte strings into text and
 * comparing that with the expected text, then with qpdf's parser on real files. shown and
 * operations write operands and operations compactly: names after a slash, strings in parentheses,
 * other operands after a tilde. They read from a buffer of the data's exact size. Table-driven
 * tests cover each token, inline images and parts left open, and other tests check the reader's
 * bounds, its count of malformed numbers and its numbers against strtod. The last test builds PDF
 * files with the library, decodes their content with qpdf, and requires both readers to give the
 * same operators and operand kinds.
 */
#include "content/tokens.h"

// qpdf's headers ask which of its smart pointers a program uses: none.
#define POINTERHOLDER_TRANSITION 4
#include <gtest/gtest.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/scan_pictures.h"
#include "zarnex/pdf.hpp"

namespace zarnex::content {
namespace {

// Bytes as a test reads them: printable ones as they are, others as \xNN.
std::string shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // Space and backslash are escaped as well, so a decoded space shows as \x20 and a decoded
    // backslash as \x5C, never to be confused with an escape the test writes.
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

// Each kind gets its own mark, so an expected string tells a name, a string and an unknown word
// apart. For example /A#20B comes out as /A\x20B, and a malformed 1.2.3 as ~1.2.3.
std::string shown(const Operand& operand) {
  switch (operand.kind) {
    case Operand::Kind::kNumber: {
      char number[32];
      // %g drops trailing zeros and keeps the sign of zero, so -3. shows as -3, .5 as 0.5 and -0
      // as -0.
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
        // out starts as "[", so a space goes between items but not before the first.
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
  // The view given to the reader covers only data.size() bytes of a fresh heap block, so a read
  // past the data leaves the block's bounds as the sanitizers see them.
  const std::unique_ptr<char[]> exact(new char[data.size() + 1]);
  std::memcpy(exact.get(), data.data(), data.size());
  Reader reader(std::string_view(exact.get(), data.size()));
  Operation operation;
  std::string out;
  while (reader.next(operation)) {
    if (!out.empty()) out += "; ";
    // Every operand is followed by a space, which gives "1 0 m" for operands 1 and 0 before m, and
    // just "q" for an operator without operands.
    for (const Operand& operand : operation.operands) out += shown(operand) + " ";
    out += operation.op;
    if (operation.op == "BI") out += "{" + shown(operation.data) + "}";
  }
  // Besides the text, each case checks that the reader consumed every byte and that next keeps
  // returning false once the data has ended.
  EXPECT_EQ(reader.offset(), data.size()) << data;
  EXPECT_FALSE(reader.next(operation));
  return out;
}

// data is a std::string so that a case can hold a NUL byte, as "NUL is white space" does with its
// three-byte "q\0Q".
struct Case {
  const char* what;
  std::string data;
  const char* expected;
};

// Octal escapes keep only the low eight bits and take at most three digits: \1234 is S then 4,
// \400 is 0400 = 256, which becomes \x00, and \08 is \x00 then 8. Hexadecimal strings pad an odd
// last digit with 0, so <414> reads as A then @.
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

// Without a length, the data ends at the first EI that has white space before it and white space,
// a delimiter or the end after it. A /L or /Length is used only when it lands exactly on such an
// EI. Otherwise the search decides, so /L 1 and /L 99 both give "ab".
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

// An unclosed string, array or dictionary ends the stream at the operation it would belong to, and
// only the operations completed before it are returned.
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
  // Follows arrays of exactly one item. For [[[1]]] it returns 3 and sets inner to the number 1.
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
    // With n = 2^20 brackets, the kOther below the 32 read levels holds the remaining n - 32 open
    // and n - 32 close brackets, which gives 2 * (n - 32) bytes. The reader then goes on to Q and
    // q.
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
    // Numbers 0 to 999 come before x, and only the last 64 are kept: 999 - 63 = 936 is the first.
    // y then has no operands of its own.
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
    // The inner array gets 65536 - 2 items, because the outer array's 1 and the inner array itself
    // count toward the same 65536.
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

// The counts after each operation: 1e5 before q makes 1, 1.2.3 before TJ makes 2 (1x and 2.3.4 in
// the array are not counted), and -- in BI's dictionary makes 3. The trailing 4- has no operator,
// so next returns false, yet the count still rises to 4.
TEST(ContentReader, CountsMalformedNumbers) {
  // Those where an operator may stand, in an inline image's dictionary too
  // and at the end, not those within arrays.
  const std::string data = "1e5 q 1.2.3 [1x 2.3.4] TJ BI /W -- ID x\nEI 4-";
  Reader reader(data);
  Operation operation;
  std::size_t counts[3] = {};
  for (std::size_t& count : counts) {
    ASSERT_TRUE(reader.next(operation));
    count = reader.malformed();
  }
  EXPECT_FALSE(reader.next(operation));
  EXPECT_EQ(counts[0], 1u);
  EXPECT_EQ(counts[1], 2u);
  EXPECT_EQ(counts[2], 3u);
  EXPECT_EQ(reader.malformed(), 4u);
}

TEST(ContentReader, ReadsNumbersExactly) {
  // A 1 followed by 400 zeros overflows a double and reads as infinity. 0. with 400 zeros and then
  // a 1 falls below the smallest double and reads as 0.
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
  // Numbers of up to 24 digits with the point anywhere, on both sides of
  // the short cut for 15 significant digits: each the double that strtod
  // rounds it to.
  std::uint64_t state = 42;
  // A 64-bit linear congruential generator with a fixed seed, so the same 20000 numbers are tried
  // on every run. The high bits after the shift are taken, since the low bits of such a generator
  // repeat quickly.
  const auto random = [&state](int below) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(below));
  };
  std::string text;
  for (int n = 0; n < 20000; ++n) {
    // point runs from 0 to length inclusive. When it equals length, no point is written, so some
    // of the numbers are integers.
    const int length = 1 + random(24), point = random(length + 1);
    text.clear();
    if (random(4) == 0) text += random(2) ? '-' : '+';
    for (int i = 0; i < length; ++i) {
      if (i == point) text += '.';
      // A digit is 0 one time in three besides the zeros random(10) gives, so leading, trailing
      // and inner zeros are common.
      text += static_cast<char>('0' + (random(3) ? random(10) : 0));
    }
    const std::string line = text + " x";
    Reader line_reader(line);
    ASSERT_TRUE(line_reader.next(operation)) << text;
    ASSERT_EQ(operation.operands.size(), 1u) << text;
    ASSERT_EQ(operation.operands[0].kind, Operand::Kind::kNumber) << text;
    // Exact equality: the reader must give the very double strtod rounds the text to, not merely a
    // close one.
    EXPECT_EQ(operation.operands[0].number, std::strtod(text.c_str(), nullptr)) << text;
  }
}

// The operators of a content stream with the kinds of the operands before
// each ("n" a number, "/" a name, "s" a string, "a" an array, "d" a
// dictionary, "o" another), "op/kinds" joined by spaces, as qpdf reads them:
// an inline image is its BI, its ID after the dictionary's keys and values,
// and its EI after the image's data (an operand of another kind).
class QpdfOperators : public QPDFObjectHandle::ParserCallbacks {
 public:
  static std::string of(QPDF& pdf, const std::string& data) {
    QpdfOperators operators;
    // The data becomes a stream of pdf so that qpdf's content parser can call handleObject for
    // each object in turn.
    QPDFObjectHandle::newStream(&pdf, data).parseAsContents(&operators);
    return operators.text_;
  }
  // Operand kinds pile up in operands_ until an operator comes. The operator is then written as
  // "op/kinds", and the pile starts again empty.
  void handleObject(QPDFObjectHandle object) override {
    if (!object.isOperator()) {
      operands_ += object.isNumber()       ? 'n'
                   : object.isName()       ? '/'
                   : object.isString()     ? 's'
                   : object.isArray()      ? 'a'
                   : object.isDictionary() ? 'd'
                                           : 'o';
      return;
    }
    if (!text_.empty()) text_ += ' ';
    text_ += object.getOperatorValue() + "/" + operands_;
    operands_.clear();
  }
  // Nothing is left to do at the end, because operands with no operator after them are dropped, as
  // this reader also drops them.
  void handleEOF() override {}

 private:
  std::string text_;
  std::string operands_;
};

std::string kinds(const std::vector<Operand>& operands) {
  std::string text;
  // The enum's order kNumber, kName, kString, kArray, kDictionary, kOther indexes the letters n,
  // /, s, a, d, o.
  for (const Operand& operand : operands) text += "n/sado"[static_cast<int>(operand.kind)];
  return text;
}

// The same as this reader reads them.
std::string reader_operators(const std::string& data) {
  Reader reader(data);
  Operation operation;
  std::string text;
  while (reader.next(operation)) {
    if (!text.empty()) text += ' ';
    const std::string op(operation.op);
    // qpdf reports an inline image as three operators: BI with no operands, ID after the
    // dictionary's keys and values, and EI after the image data as one operand of kind o. One BI
    // operation is therefore written out in that form.
    if (op == "BI") {
      text += "BI/ ID/" + kinds(operation.operands) + " EI/o";
    } else {
      text += op + "/" + kinds(operation.operands);
    }
  }
  return text;
}

// The decoded content streams of a PDF file: each page's and each form
// XObject's.
std::vector<std::string> content_streams(QPDF& pdf) {
  std::vector<std::string> streams;
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    Pl_Buffer buffer("page");
    // pipeContents gives the page's content, decoded, whether it is one stream or an array of
    // them.
    page.pipeContents(&buffer);
    // The Buffer that Pl_Buffer hands over belongs to the caller, so it is held until its bytes
    // are copied into the string.
    std::unique_ptr<Buffer> bytes(buffer.getBuffer());
    streams.emplace_back(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
  }
  for (QPDFObjectHandle& object : pdf.getAllObjects()) {
    // Form XObjects are found among all of the file's objects by their /Subtype, not by walking
    // page resources.
    if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
      // qpdf_dl_generalized decodes the common filters, so the reader sees the decoded bytes, just
      // as it does for pages.
      std::shared_ptr<Buffer> bytes = object.getStreamData(qpdf_dl_generalized);
      streams.emplace_back(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
    }
  }
  return streams;
}

// Every operator of the syntax, each class in turn.
constexpr char kEveryOperator[] =
    "0.5 w 1 J 0 j 4 M [3 1] 0 d /Perceptual ri 1 i /GS1 gs\n"
    "q 1 0 0 1 10 20 cm Q\n"
    "0 0 m 10 10 l 1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y h 0 0 5 5 re\n"
    "S s f F f* B B* b b* n W n W* n\n"
    "BT 1 Tc 2 Tw 100 Tz 12 TL /F1 9 Tf 0 Tr 0 Ts 1 2 Td 1 2 TD 1 0 0 1 5 5 Tm T*\n"
    "(a) Tj [(a) -20 <62> 3.5 (c)] TJ (b) ' 1 2 (c) \" ET\n"
    "500 0 d0 500 0 0 0 100 100 d1\n"
    "/DeviceRGB CS /DeviceGray cs 1 0 0 SC 0.5 0.5 0.5 /P SCN 0.2 sc /P scn 0.1 G 0.9 g "
    "1 0 0 RG 0 1 0 rg 0 0 0 1 K 0 0 1 0 k\n"
    "/Sh1 sh\n"
    "BI /W 2 /H 2 /BPC 8 /CS /G /F /AHx ID 00ff00ff>\nEI\n"
    "BI /W 1 /H 1 /BPC 8 /CS /G /L 4 ID EI\x01\x02\nEI\n"
    "/Im1 Do\n"
    "/Tag MP /Tag /P1 DP /Tag BMC /Span <</ActualText (x>>) /MCID 3>> BDC EMC EMC\n"
    "BX /Unknown 1 2 3 true null zz EX\n";

// Three files are compared: a slip holding the payment box, a page of text with the same box
// stamped at a fixed place, and one page holding kEveryOperator.
TEST(ContentReader, ReadsRealStreamsAsQpdfDoes) {
  std::vector<std::string> files;
  StampOptions options;
  options.input_is_code = true;
  options.read_back = false;
  // The payment box of a small payment order, on a slip of its own and
  // stamped onto a page of print.
  const char* code =
      "00092000AGERVBD2R9E52CQLO5HSUF37AP14RJUH3M9OG92OL51LP2HPJ1IM04D761C4PFMFGBV3AT41EN5J61F5"
      "LMCMO6R1QM8P9VFUR6PLCQAFQ4N4MI5DFMABG8FQ67IOT4VJQP2OMTGKRJIVP9UMFA1717N4E489TQQK38J732"
      "H4O385824BQ3CT3670VVCJHM00";
  const Result slip = zarnex::slip(code, options);
  ASSERT_TRUE(slip.ok()) << slip.error;
  files.push_back(slip.output);
  options.auto_place = false;
  options.x_mm = options.y_mm = 10;
  // A fixed place instead of an automatic one, so the stamp does not depend on looking for free
  // room on the page.
  const Result stamped = zarnex::stamp(testing::pdf_file({testing::pdf_text(20)}), code, options);
  ASSERT_TRUE(stamped.ok()) << stamped.error;
  files.push_back(stamped.output);
  files.push_back(testing::pdf_file({kEveryOperator}));
  std::size_t streams = 0, operators = 0;
  for (const std::string& file : files) {
    QPDF pdf;
    pdf.processMemoryFile("test", file.data(), file.size());
    // Every decoded stream of each file is read both by qpdf and by this reader, and the two
    // "op/kinds" texts must match.
    for (const std::string& data : content_streams(pdf)) {
      const std::string expected = QpdfOperators::of(pdf, data);
      EXPECT_EQ(reader_operators(data), expected);
      ++streams;
      // Spaces separate operators, so a stream with k operators adds k - 1. This undercounts a
      // little, which is enough for the lower bound below.
      operators += static_cast<std::size_t>(std::count(expected.begin(), expected.end(), ' '));
    }
  }
  // The box's hundreds of rectangles among them.
  EXPECT_GE(streams, 4u);
  // More than 1000 operators shows that the comparison ran over real content, not just the short
  // kEveryOperator page.
  EXPECT_GT(operators, 1000u);
}

}  // namespace
}  // namespace zarnex::content
