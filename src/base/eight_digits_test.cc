#include "base/eight_digits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace zarnex::code {
namespace {

// What the writers are checked against: the digits as std::to_string
// writes them.
std::string plain_digits(std::uint32_t n) { return std::to_string(n); }

std::string plain_places(std::uint32_t fraction) {
  std::string places = std::to_string(100000000 + fraction).substr(1);
  while (places.back() == '0') places.pop_back();
  return "." + places;
}

// The writers' texts; the bytes they may scratch are filled with a mark
// first, and those past the returned length are left out.
std::string written_digits(std::uint32_t n) {
  char out[16];
  std::fill(std::begin(out), std::end(out), '#');
  const int length = write_up_to_eight_digits(n, out);
  EXPECT_EQ(out[8], '#') << n;  // eight bytes at most are written
  return std::string(out, static_cast<std::size_t>(length));
}

std::string written_places(std::uint32_t fraction) {
  char out[16];
  std::fill(std::begin(out), std::end(out), '#');
  const int length = write_places(fraction, out);
  EXPECT_EQ(out[9], '#') << fraction;  // nine bytes at most are written
  return std::string(out, static_cast<std::size_t>(length));
}

// Numbers of every digit count (1 to 8) that hold each digit 0 to 9 at each
// position, the other positions filled with zeros, with nines, or at
// random; the first digit of a number longer than one digit is never 0.
std::vector<std::uint32_t> every_digit_at_every_position() {
  std::mt19937 random(8);
  std::vector<std::uint32_t> numbers;
  for (int count = 1; count <= 8; ++count) {
    for (int position = 0; position < count; ++position) {
      for (char digit = '0'; digit <= '9'; ++digit) {
        for (int fill = 0; fill < 4; ++fill) {
          std::string text(static_cast<std::size_t>(count), '0');
          for (char& c : text) {
            c = fill == 0   ? '0'
                : fill == 1 ? '9'
                            : static_cast<char>('0' + random() % 10);
          }
          text[static_cast<std::size_t>(position)] = digit;
          if (count > 1 && text[0] == '0') text[0] = '1';
          numbers.push_back(static_cast<std::uint32_t>(std::stoul(text)));
        }
      }
    }
  }
  return numbers;
}

TEST(EightDigits, EveryDigitAtEveryPositionAndCount) {
  std::vector<std::uint32_t> numbers = every_digit_at_every_position();
  // The edges of each digit count.
  for (std::uint32_t power = 1; power <= 10000000; power *= 10) {
    numbers.push_back(power - 1);
    numbers.push_back(power);
    numbers.push_back(power + 1);
  }
  numbers.push_back(99999999);
  for (std::uint32_t n : numbers)
    ASSERT_EQ(written_digits(n), plain_digits(n)) << n;
}

// The places: eight digits with leading zeros kept and trailing zeros
// dropped, so each position holds each digit with every count of places
// (1 to 8) and every count of leading zeros.
TEST(EightDigits, PlacesAtEveryPositionAndCount) {
  std::vector<std::uint32_t> fractions;
  for (std::uint32_t n : every_digit_at_every_position()) {
    // n has count digits; scaled to end at each place, with zeros before
    // and after it.
    for (std::uint32_t scaled = n; scaled != 0 && scaled < 100000000;
         scaled *= 10)
      fractions.push_back(scaled);
  }
  for (std::uint32_t power = 1; power < 100000000; power *= 10) {
    fractions.push_back(power);
    fractions.push_back(power * 9);
    fractions.push_back(100000000 - power);
  }
  for (std::uint32_t fraction : fractions)
    ASSERT_EQ(written_places(fraction), plain_places(fraction)) << fraction;
}

// The lane arithmetic divides by 100 and by 10 through multiplications
// that hold only for the ranges of four and two digits; a wide sample of
// the whole range, both writers.
TEST(EightDigits, AgreeWithAPlainWriterOverTheRange) {
  std::mt19937 random(100000000);
  for (std::uint32_t n = 0; n < 100000000; n += 1 + random() % 397) {
    ASSERT_EQ(written_digits(n), plain_digits(n)) << n;
    if (n != 0) {
      ASSERT_EQ(written_places(n), plain_places(n)) << n;
    }
  }
  // Every group of four digits, as the high and the low half.
  for (std::uint32_t half = 0; half < 10000; ++half) {
    for (std::uint32_t n : {half * 10000 + 4321, 12340000 + half}) {
      ASSERT_EQ(written_digits(n), plain_digits(n)) << n;
      ASSERT_EQ(written_places(n), plain_places(n)) << n;
    }
  }
}

}  // namespace
}  // namespace zarnex::code
