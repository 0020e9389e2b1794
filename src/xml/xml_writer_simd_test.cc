#include "xml/xml_writer_simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/simd.h"
#include "base/text_buffer.h"
#include "error/error.h"
#include "base/xml_text.h"
#include "xml/xml_writer.h"

namespace zarnex::xml::scans {
namespace {

// Each scan of the writer as the build runs it against its portable twin
// (the same code where the vector scans are off), with every kind of byte
// and character at every offset around the 16-byte blocks of the vector
// code.

const char* ScansUnderTest() {
  return kVectorScans ? "vector scans against their portable twins"
                      : "portable scans only";
}

bool IsSpecial(unsigned char c) {
  return c == '&' || c == '<' || c == '>' || c == '\r' || c == '\n';
}

bool IsSuspect(unsigned char c) {
  return IsSpecial(c) || (c < 0x20 && c != '\t') || c >= 0x80;
}

TEST(XmlScans, MasksMarkEveryByteValueInEveryLane) {
  SCOPED_TRACE(ScansUnderTest());
  for (unsigned value = 0; value < 256; ++value) {
    for (unsigned lane = 0; lane < 16; ++lane) {
      // The neighbours are a plain letter or the byte itself.
      for (char filler : {'a', static_cast<char>(value)}) {
        std::string block(16, filler);
        block[lane] = static_cast<char>(value);
        unsigned special = 0;
        unsigned suspect = 0;
        for (unsigned k = 0; k < 16; ++k) {
          const auto c = static_cast<unsigned char>(block[k]);
          special |= unsigned{IsSpecial(c)} << k;
          suspect |= unsigned{IsSuspect(c)} << k;
        }
        ASSERT_EQ(special_mask_portable(block.data()), special)
            << "byte " << value << " lane " << lane;
        ASSERT_EQ(suspect_mask_portable(block.data()), suspect)
            << "byte " << value << " lane " << lane;
        ASSERT_EQ(special_mask(block.data()), special)
            << "byte " << value << " lane " << lane;
        ASSERT_EQ(suspect_mask(block.data()), suspect)
            << "byte " << value << " lane " << lane;
      }
    }
  }
}

struct Sample {
  const char* name;
  std::string bytes;
};

// One of each kind of byte and character the scans tell apart.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> kSamples = {
      {"ASCII", "q"},
      {"two-byte", "\xC3\xA9"},
      {"C1 control U+0085", "\xC2\x85"},
      {"three-byte", "\xE2\x82\xAC"},
      {"U+FFFD", "\xEF\xBF\xBD"},
      {"below the surrogates", "\xED\x9F\xBF"},
      {"above the surrogates", "\xEE\x80\x80"},
      {"four-byte", "\xF0\x9F\x98\x80"},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF"},
      {"lone continuation 80", "\x80"},
      {"lone continuation BF", "\xBF"},
      {"continuation after a character", "\xC3\xA9\x80"},
      {"truncated two-byte", "\xC3"},
      {"truncated three-byte", "\xE2\x82"},
      {"truncated four-byte", "\xF0\x9F\x98"},
      {"lead before ASCII", "\xE2" "ab"},
      {"overlong C0", "\xC0\x80"},
      {"overlong C1", "\xC1\xBF"},
      {"overlong three-byte", "\xE0\x9F\xBF"},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF"},
      {"surrogate D800", "\xED\xA0\x80"},
      {"surrogate DFFF", "\xED\xBF\xBF"},
      {"U+FFFE", "\xEF\xBF\xBE"},
      {"U+FFFF", "\xEF\xBF\xBF"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead F5", "\xF5\x80\x80\x80"},
      {"lead F8", "\xF8\x88\x80\x80\x80"},
      {"byte FF", "\xFF"},
      {"NUL", std::string(1, '\0')},
      {"control 01", "\x01"},
      {"control 1F", "\x1F"},
      {"DEL", "\x7F"},
      {"ampersand", "&"},
      {"less-than", "<"},
      {"greater-than", ">"},
      {"quote", "\""},
      {"apostrophe", "'"},
      {"near the angles", "=?:"},
      {"CR", "\r"},
      {"LF", "\n"},
      {"TAB", "\t"},
      {"CR LF after a character", "\xC3\xA9\r\n"},
  };
  return kSamples;
}

// What stands before and after a sample: plain letters; two-byte characters
// (and one letter where the length is odd), so that blocks hold characters
// before the sample; or letters after an '&', so that the character check
// starts its blocks at the text's first byte and a sample may end one.
enum class Filler { kLetters, kCharacters, kAmpersandFirst };

std::string Fill(std::size_t n, Filler kind) {
  std::string filler;
  if (kind == Filler::kLetters) return std::string(n, 'x');
  if (kind == Filler::kAmpersandFirst) {
    filler = std::string(n, 'x');
    if (n != 0) filler[0] = '&';
    return filler;
  }
  if (n % 2 == 1) filler += 'x';
  while (filler.size() < n) filler += "\xC5\xBD";
  return filler;
}

const char* Name(Filler kind) {
  switch (kind) {
    case Filler::kLetters: return "";
    case Filler::kCharacters: return " among characters";
    case Filler::kAmpersandFirst: return " after &";
  }
  return "";
}

// Calls @a check on every text made of a filler, one sample and another
// filler (then, once more, with '&' after it): the sample at offsets 0..33,
// the text's length past it around one and two blocks.
template <typename Check>
void ForEachText(Check check) {
  constexpr std::size_t kTails[] = {0, 1, 2, 3, 13, 14, 15, 16, 17, 31, 32, 33};
  for (const Sample& sample : Samples()) {
    for (Filler kind :
         {Filler::kLetters, Filler::kCharacters, Filler::kAmpersandFirst}) {
      for (std::size_t offset = 0; offset <= 33; ++offset) {
        for (std::size_t tail : kTails) {
          for (const char* after : {"", "&"}) {
            const std::string text = Fill(offset, kind) + sample.bytes +
                                     Fill(tail, kind == Filler::kCharacters
                                                    ? kind
                                                    : Filler::kLetters) +
                                     after;
            // An allocation of the text's size, so that a scan reading past
            // its end reads outside (which memory checkers report).
            const auto exact = std::make_unique<char[]>(text.size());
            std::copy(text.begin(), text.end(), exact.get());
            check(std::string_view(exact.get(), text.size()),
                  std::string(sample.name) + " at " +
                            std::to_string(offset) + ", " +
                            std::to_string(text.size()) + " bytes" +
                            Name(kind) +
                            (*after != '\0' ? ", & at the end" : ""));
            if (::testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

TEST(XmlScans, NextMarkedByteAgreesEverywhere) {
  SCOPED_TRACE(ScansUnderTest());
  ForEachText([](std::string_view text, const std::string& where) {
    for (std::size_t from = 0; from <= text.size(); ++from) {
      ASSERT_EQ(next_special(text, from), next_special_portable(text, from))
          << where << ", from " << from;
      ASSERT_EQ(next_suspect(text, from), next_suspect_portable(text, from))
          << where << ", from " << from;
    }
    // The portable scans against the byte classes themselves.
    std::size_t special = 0;
    while (special < text.size() &&
           !IsSpecial(static_cast<unsigned char>(text[special])))
      ++special;
    ASSERT_EQ(next_special_portable(text, 0), special) << where;
  });
}

TEST(XmlScans, CharacterCheckAgreesEverywhere) {
  SCOPED_TRACE(ScansUnderTest());
  ForEachText([](std::string_view text, const std::string& where) {
    const std::size_t from = next_suspect_portable(text, 0);
    std::size_t portable_special = 0;
    const bool portable = check_marked_portable(text, from, &portable_special);
    std::size_t special = 0;
    const bool checked = check_marked(text, from, &special);
    ASSERT_EQ(checked, portable) << where;
    // first_unwritable() of base/xml_text.h is the definition.
    ASSERT_EQ(portable, first_unwritable(text) == std::string::npos) << where;
    if (!portable) return;
    ASSERT_EQ(special, portable_special) << where;
    ASSERT_EQ(portable_special,
              std::min(text.find_first_of("&<>\r\n"), text.size()))
        << where;
  });
}

// Where the vector scans are on, a string shorter than a block is written
// first and looked at in place when the buffer has room for its element;
// otherwise (and everywhere else) it is looked at before it is written. Both
// ways must write, or refuse, the same.
TEST(XmlScans, ShortStringsWriteTheSameWithAndWithoutRoom) {
  SCOPED_TRACE(ScansUnderTest());
  for (const Sample& sample : Samples()) {
    for (std::size_t before = 0; before + sample.bytes.size() < 16; ++before) {
      for (std::size_t after = 0;
           before + sample.bytes.size() + after < 16; ++after) {
        const std::string text =
            std::string(before, 'x') + sample.bytes + std::string(after, 'y');
        SCOPED_TRACE(std::string(sample.name) + " in " +
                     ::testing::PrintToString(text));
        std::string results[2];
        std::string errors[2];
        for (int roomy = 0; roomy < 2; ++roomy) {
          reset_error();
          // A buffer with room for the element, or too little: written
          // directly or after growing.
          TextBuffer buffer(roomy != 0 ? 4096 : 8);
          buffer.append("<r>");
          XmlOut out(buffer);
          xml_write_string(out, "Note"_tag, text);
          results[roomy] = std::string(buffer.view());
          errors[roomy] = error_text();
        }
        EXPECT_EQ(results[1], results[0]);
        EXPECT_EQ(errors[1], errors[0]);
        EXPECT_EQ(results[0] == "<r>",
                  first_unwritable(text) != std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace zarnex::xml::scans
