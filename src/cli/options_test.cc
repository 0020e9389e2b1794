/*
 * Tests the command-line option reader by feeding argument lists to parse_options and checking the
 * ParsedOptions it returns: the action, the mode, the input, the bulk flags, the QR settings, and
 * the exact failure line and exit status. split_option is also tested on its own. The usage text
 * is pinned at its start, at some of its lines and at its end.
 */
#include "cli/options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zarnex::cli {
namespace {

// The vector holds only the arguments, with no program name, matching what parse_options expects;
// its pointers are string literals, so they stay valid while parsing.
ParsedOptions Parse(std::vector<const char*> args) {
  return parse_options(static_cast<int>(args.size()), args.data());
}

// With no arguments at all, the result is kUsage rather than a run in Mode::kNone.
TEST(Options, NoArgumentsPrintsUsage) {
  EXPECT_EQ(Parse({}).action, ParsedOptions::Action::kUsage);
}

// Only the first "=" cuts, so quotes and any later "=" stay in the value; without "=" the value is
// empty.
TEST(Options, SplitOptionCutsAtFirstEquals) {
  auto [name, value] = split_option("--encode=<a b='c'/>");
  EXPECT_EQ(name, "--encode");
  EXPECT_EQ(value, "<a b='c'/>");
  auto [bare, none] = split_option("-d");
  EXPECT_EQ(bare, "-d");
  EXPECT_EQ(none, "");
}

// Option names match in any case, but values keep theirs: "--Decode=ABC" yields the input "ABC".
TEST(Options, NamesIgnoreCase) {
  EXPECT_EQ(Parse({"-E"}).options.mode, Mode::kEncodeXml);
  ParsedOptions decode = Parse({"--Decode=ABC"});
  EXPECT_EQ(decode.options.mode, Mode::kDecodeToXml);
  EXPECT_EQ(decode.options.input, "ABC");
  EXPECT_TRUE(Parse({"-d", "--LINES"}).options.bulk);
  EXPECT_TRUE(Parse({"-d", "-F"}).options.format_stderr);
}

// Where -i comes relative to -e or -s makes no difference. Decoding has no with-id mode, so -d
// stays kDecodeToXml, and the last mode option wins, as "-e -i -d" shows.
TEST(Options, InvoiceIdSelectsTheWithIdModes) {
  EXPECT_EQ(Parse({"-i", "-e"}).options.mode, Mode::kEncodeXmlWithId);
  EXPECT_EQ(Parse({"-e", "-i"}).options.mode, Mode::kEncodeXmlWithId);
  EXPECT_EQ(Parse({"-d", "-i"}).options.mode, Mode::kDecodeToXml);
  EXPECT_EQ(Parse({"-i", "-s"}).options.mode, Mode::kEncodeSequenceWithId);
  EXPECT_EQ(Parse({"-s", "-i"}).options.mode, Mode::kEncodeSequenceWithId);
  EXPECT_EQ(Parse({"-e", "-i", "-d"}).options.mode, Mode::kDecodeToXml);
}

// An empty value leaves input unset, which means standard input. A later mode option without a
// value keeps the earlier input ("X" stays under -d), while a later value replaces it. "-e=a=b"
// gives "a=b" because the cut is at the first "=".
TEST(Options, InputValues) {
  EXPECT_FALSE(Parse({"--encode="}).options.input);  // empty: standard input
  ParsedOptions later = Parse({"-e=X", "-d"});
  EXPECT_EQ(later.options.mode, Mode::kDecodeToXml);
  EXPECT_EQ(later.options.input, "X");
  EXPECT_EQ(Parse({"-e=X", "-d=Y"}).options.input, "Y");
  EXPECT_EQ(Parse({"-e=a=b"}).options.input, "a=b");
  // A sequence given as the option's value is the input.
  ParsedOptions sequence = Parse({"--sequence=0\t0\tX"});
  EXPECT_EQ(sequence.options.mode, Mode::kEncodeSequence);
  EXPECT_EQ(sequence.options.input, "0\t0\tX");
}

TEST(Options, ShortLinesOptionIsAccepted) {
  ParsedOptions parsed = Parse({"-l", "-d"});
  EXPECT_EQ(parsed.action, ParsedOptions::Action::kRun);
  EXPECT_TRUE(parsed.options.bulk);
}

// The message names only the part before "=" and reports the first unknown argument, not
// "--nothing". Failure lines end in a space and a newline. "--encodex" fails, so names are not
// matched by prefix. -i and --lines alone still lack a mode.
TEST(Options, Failures) {
  ParsedOptions unknown = Parse({"-d", "--foo=bar", "--nothing"});
  EXPECT_EQ(unknown.action, ParsedOptions::Action::kFail);
  EXPECT_EQ(unknown.message, "Unknown argument --foo. \n");
  ParsedOptions missing = Parse({"-i", "--lines"});
  EXPECT_EQ(missing.action, ParsedOptions::Action::kFail);
  EXPECT_EQ(missing.message, "Missing argument --encode or --decode. \n");
  EXPECT_EQ(Parse({"--encodex"}).action, ParsedOptions::Action::kFail);
}

TEST(Options, UsageTextHasItsTwentyFourWrites) {
  std::string usage = usage_text();
  // rfind with position 0 succeeds only at the start, so this checks a prefix.
  EXPECT_EQ(usage.rfind("Zarnex encoder tool. Version: 1.0.10\n\nReads standard", 0), 0u);
  EXPECT_NE(usage.find("\nUsage linux: ./zarnex [optoins] > output\n"), std::string::npos);
  EXPECT_NE(usage.find("\n--encode=\"<Pay xsi:type='Pay'>...</Pay>\tshort: -e=\"<Pay xsi:type='Pay'>...</Pay>\n"),
            std::string::npos);
  EXPECT_NE(usage.find("\n--lines\tshort: -l\n"), std::string::npos);
  const std::string kEnd =
      "\n--format_stderr\tshort: -f\n"
      "\tPrint errors as: <timestamp>\\t<input>\\t<error>\\n\n";
  // This guard keeps substr from being called with an out-of-range start if the text is shorter
  // than kEnd.
  ASSERT_GE(usage.size(), kEnd.size());
  EXPECT_EQ(usage.substr(usage.size() - kEnd.size()), kEnd);
}

TEST(Options, QrSettings) {
  ParsedOptions none = Parse({"-e"});
  EXPECT_TRUE(none.options.qr.path.empty());
  // Defaults: level M, 4 pixels a module, a quiet zone of 4 modules; the
  // extension picks the format.
  ParsedOptions svg = Parse({"-e", "--qr=out/code.SVG"});
  ASSERT_EQ(svg.action, ParsedOptions::Action::kRun) << svg.message;
  EXPECT_EQ(svg.options.qr.path, "out/code.SVG");
  EXPECT_EQ(svg.options.qr.settings.qr_format, QrFormat::kSvg);
  EXPECT_EQ(svg.options.qr.settings.qr_level, QrLevel::kM);
  EXPECT_EQ(svg.options.qr.settings.qr_module_size, 4);
  EXPECT_EQ(svg.options.qr.settings.qr_margin, 4);
  // --qr_format comes before --qr here and still beats the ".svg" extension, because the format is
  // settled after all options are read.
  ParsedOptions tuned = Parse({"--QR_LEVEL=h", "--qr_module=64", "--qr_margin=0",
                               "--qr_format=png", "--qr=code.svg", "-s"});
  ASSERT_EQ(tuned.action, ParsedOptions::Action::kRun) << tuned.message;
  EXPECT_EQ(tuned.options.qr.settings.qr_format, QrFormat::kPng);  // explicit wins
  EXPECT_EQ(tuned.options.qr.settings.qr_level, QrLevel::kH);
  EXPECT_EQ(tuned.options.qr.settings.qr_module_size, 64);
  EXPECT_EQ(tuned.options.qr.settings.qr_margin, 0);
  // A folder in bulk mode: PNG unless told otherwise, whatever its name.
  EXPECT_EQ(Parse({"-e", "--qr=symbols.svg", "--lines"}).options.qr.settings.qr_format,
            QrFormat::kPng);
  EXPECT_EQ(Parse({"-l", "--qr=s", "--qr_format=SVG", "-e"}).options.qr.settings.qr_format,
            QrFormat::kSvg);
}

TEST(Options, QrFailuresAreQrErrors) {
  const struct {
    std::vector<const char*> args;
    std::string message;
  } kCases[] = {
      {{"-e", "--qr_format=gif", "--qr=a.png"},
       "ERROR_QR: Unknown QR symbol format 'gif': expected svg or png. \n"},
      {{"-e", "--qr=a.png", "--qr_level=X"},
       "ERROR_QR: Unknown QR error-correction level 'X': expected L, M, Q or H. \n"},
      {{"-e", "--qr=a.png", "--qr_module=0"},
       "ERROR_QR: Invalid QR module size '0': expected a whole number of pixels "
       "from 1 to 64. \n"},
      {{"-e", "--qr=a.png", "--qr_module=4px"},
       "ERROR_QR: Invalid QR module size '4px': expected a whole number of pixels "
       "from 1 to 64. \n"},
      {{"-e", "--qr=a.png", "--qr_margin="},
       "ERROR_QR: Invalid QR quiet zone '': expected a whole number of modules "
       "from 0 to 64. \n"},
      {{"-e", "--qr=a.png", "--qr_margin=65"},
       "ERROR_QR: Invalid QR quiet zone '65': expected a whole number of modules "
       "from 0 to 64. \n"},
      {{"-e", "--qr=code.gif"},
       "ERROR_QR: Unknown QR symbol format of file 'code.gif': name it .svg or "
       ".png, or give --qr_format=svg or --qr_format=png. \n"},
      {{"-e", "--qr"},
       "ERROR_QR: The option --qr needs a file or folder name, as in "
       "--qr=code.png. \n"},
      {{"-d", "--qr=a.png"},
       "ERROR_QR: The option --qr draws the codes that encoding produces; it "
       "cannot be used with --decode. \n"},
  };
  // Every case fails with status 11, the ERROR_QR status, together with its exact line.
  for (const auto& c : kCases) {
    ParsedOptions parsed = Parse(c.args);
    EXPECT_EQ(parsed.action, ParsedOptions::Action::kFail) << c.message;
    EXPECT_EQ(parsed.status, 11);
    EXPECT_EQ(parsed.message, c.message);
  }
  // Other option errors keep status 1 and come first.
  ParsedOptions missing = Parse({"--qr=a.gif"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.message, "Missing argument --encode or --decode. \n");
}

}  // namespace
}  // namespace zarnex::cli
