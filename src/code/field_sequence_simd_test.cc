#include "code/field_sequence_simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/simd.h"
#include "code/field_sequence.h"

namespace zarnex::code::scans {
namespace {

// Each scan as the build runs it against its portable twin (the same code
// where the vector scans are off) and against the answer worked out here,
// at every position around the 16-byte blocks of the vector code.

constexpr std::size_t kMaxLength = 70;

const char* ScansUnderTest() {
  return kVectorScans ? "vector scans against their portable twins"
                      : "portable scans only";
}

// @a length bytes of text in a buffer whose bytes after them are TABs and
// no NUL, so that a scan reading past the end would count or find them.
// The text is lowercase letters with bytes near TAB among them (0x08, 0x0A,
// 0x89, 0xC9: TAB with another bit set or cleared).
std::string TextWithTabsAfter(std::size_t length) {
  std::string buffer(length + 32, '\t');
  constexpr char kNear[] = {'\x08', '\x0A', '\x89', '\xC9'};
  for (std::size_t i = 0; i < length; ++i)
    buffer[i] = i % 7 == 3 ? kNear[i % 4] : static_cast<char>('a' + i % 26);
  return buffer;
}

TEST(FieldScans, FindTabAtEveryPositionAroundTheBlocks) {
  SCOPED_TRACE(ScansUnderTest());
  for (std::size_t length = 0; length <= kMaxLength; ++length) {
    // No TAB, one TAB at each position, and one there with another later.
    for (std::size_t tab = 0; tab <= length; ++tab) {
      for (std::size_t second : {0, 1, 16}) {
        std::string buffer = TextWithTabsAfter(length);
        if (tab < length) buffer[tab] = '\t';
        if (second != 0 && tab + second < length) buffer[tab + second] = '\t';
        const std::string_view text(buffer.data(), length);
        for (std::size_t from = 0; from <= length; ++from) {
          const std::size_t found = text.find('\t', from);
          const std::size_t expected =
              found == std::string_view::npos ? length : found;
          const std::size_t portable =
              find_tab_portable(buffer.data(), from, length);
          ASSERT_EQ(portable, expected)
              << "length " << length << " tab " << tab << " from " << from;
          ASSERT_EQ(find_tab(buffer.data(), from, length), portable)
              << "length " << length << " tab " << tab << " from " << from;
        }
      }
    }
  }
}

// The TextScan of @a text worked out byte by byte.
TextScan Expected(std::string_view text) {
  const std::size_t nul = std::min(text.find('\0'), text.size());
  return {nul, static_cast<std::uint32_t>(
                   std::count(text.begin(), text.begin() + nul, '\t'))};
}

void ExpectScansAgree(std::string_view text, const std::string& where) {
  const TextScan expected = Expected(text);
  const TextScan portable = scan_text_portable(text);
  const TextScan scanned = scan_text(text);
  ASSERT_EQ(portable.length, expected.length) << where;
  ASSERT_EQ(portable.tabs, expected.tabs) << where;
  ASSERT_EQ(scanned.length, portable.length) << where;
  ASSERT_EQ(scanned.tabs, portable.tabs) << where;
}

TEST(FieldScans, ScanTextWithNulAndTabAtEveryPositionAroundTheBlocks) {
  SCOPED_TRACE(ScansUnderTest());
  for (std::size_t length = 0; length <= kMaxLength; ++length) {
    for (std::size_t nul = 0; nul <= length; ++nul) {
      for (std::size_t tab = 0; tab <= length; ++tab) {
        std::string buffer = TextWithTabsAfter(length);
        if (tab < length) buffer[tab] = '\t';
        if (nul < length) buffer[nul] = '\0';
        ExpectScansAgree(std::string_view(buffer.data(), length),
                         "length " + std::to_string(length) + " NUL " +
                             std::to_string(nul) + " TAB " +
                             std::to_string(tab));
      }
    }
  }
}

// The vector scan counts TABs in byte lanes and adds the lanes up every 254
// whole blocks; the block after them (the bytes after the last whole block,
// or the one with the NUL) counts into the same lanes. Texts of TABs only
// fill every lane to the limit. Lengths and NULs stand around one and two
// such sums and around 255 blocks, where a lane would wrap.
TEST(FieldScans, ScanTextAcrossTheLaneSums) {
  SCOPED_TRACE(ScansUnderTest());
  for (std::size_t edge : {254 * 16, 255 * 16, 2 * 254 * 16, 2 * 255 * 16}) {
    for (std::size_t length = edge - 33; length <= edge + 33; ++length) {
      std::string tabs(length + 32, '\t');
      ExpectScansAgree(std::string_view(tabs.data(), length),
                       "length " + std::to_string(length));
      for (std::size_t nul : {edge - 17, edge - 16, edge - 1, edge, edge + 1,
                              edge + 15, edge + 16, length - 1}) {
        if (nul >= length) continue;
        std::string cut = tabs;
        cut[nul] = '\0';
        ExpectScansAgree(std::string_view(cut.data(), length),
                         "length " + std::to_string(length) + " NUL " +
                             std::to_string(nul));
      }
    }
  }
  // Beyond 255 blocks before the first sum: 256 TABs in every lane would
  // read as none once a lane wrapped.
  const std::string many(256 * 16 + 5, '\t');
  ExpectScansAgree(many, "4101 TABs");
}

// A text of 255 blocks of TABs and a few more bytes once lost 256 fields per
// lane filled: the last fields of such a sequence read as absent.
TEST(FieldScans, SplitCountsEveryFieldOfALongText) {
  for (std::size_t length : {255 * 16 + 1, 255 * 16 + 15, 2 * 255 * 16 + 7}) {
    FieldList fields;
    fields.append_split(std::string(length, '\t') + "last");
    EXPECT_EQ(fields.size(), length + 1) << length;
    EXPECT_EQ(fields.text().size(), length + 4) << length;
  }
}

}  // namespace
}  // namespace zarnex::code::scans
