/*
 * Tests that prepare_path removes only line ends, that SymbolFileNames numbers repeated names, and
 * that read_document_file returns either the whole file or status 12 (ERROR_STREAM) with one error
 * text. The read test works in a temporary folder named by the process id and removes it at the
 * end.
 */
#include "cli/document_files.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace zarnex::cli {
namespace {

TEST(PreparePath, OnlyTheLineEndGoes) {
  // The blank, the tab and the trailing space stay, because they belong to the name; only "\r\n"
  // goes.
  std::string line = " a b\t.xml \r\n";
  ASSERT_TRUE(prepare_path(line));
  EXPECT_EQ(line, " a b\t.xml ");
  line = "a.xml";
  ASSERT_TRUE(prepare_path(line));
  EXPECT_EQ(line, "a.xml");
  // A last line without its line feed may still end in a carriage return.
  line = "a.xml\r";
  ASSERT_TRUE(prepare_path(line));
  EXPECT_EQ(line, "a.xml");
  // Each of these holds only bytes of code 0x20 or less, so each is skipped.
  for (std::string blank : {"", "\n", " \t\r\n", "   "}) EXPECT_FALSE(prepare_path(blank));
}

TEST(SymbolFileNames, BaseNameWithoutExtensionAndANumberForRepeats) {
  SymbolFileNames names(QrFormat::kPng);
  EXPECT_EQ(names.next("march/FV-0142.xml"), "FV-0142.png");
  EXPECT_EQ(names.next("april/FV-0142.xml"), "FV-0142-2.png");
  // The extension is dropped before names are compared, so a .json file with the same base is
  // still a repeat.
  EXPECT_EQ(names.next("FV-0142.json"), "FV-0142-3.png");
  // A file whose own name is a numbered one takes the next free number.
  EXPECT_EQ(names.next("may/FV-0142-2.xml"), "FV-0142-2-2.png");
  EXPECT_EQ(names.next("archive.tar.xml"), "archive.tar.png");
  EXPECT_EQ(names.next(".hidden"), ".hidden.png");
  EXPECT_EQ(names.next("noextension"), "noextension.png");
  EXPECT_EQ(names.next("folder/"), "document.png");
  // ".." is named "document" as well, and since "document.png" is taken it becomes
  // "document-2.png".
  EXPECT_EQ(names.next(".."), "document-2.png");
  EXPECT_EQ(names.next("a b\tc.xml"), "a b\tc.png");
  SymbolFileNames svg(QrFormat::kSvg);
  EXPECT_EQ(svg.next("FV-0142.xml"), "FV-0142.svg");
}

TEST(ReadDocumentFile, WholeFileOrOneErrorText) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zarnex-read-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "doc.xml").string();
  std::ofstream(file, std::ios::binary) << "<Pay>\r\n  line two\n</Pay>\n";
  // The text starts filled, to show that a read replaces it rather than appending to it.
  std::string text = "left over", error;
  EXPECT_EQ(read_document_file(file, text, error), 0);
  EXPECT_EQ(text, "<Pay>\r\n  line two\n</Pay>\n");

  text = "left over";
  EXPECT_EQ(read_document_file((dir / "none").string(), text, error), 12);
  EXPECT_EQ(text, "");
  EXPECT_EQ(error, "ERROR_STREAM: Cannot read the file: No such file or directory. ");
  EXPECT_EQ(read_document_file(dir.string(), text, error), 12);
  EXPECT_EQ(error, "ERROR_STREAM: Cannot read the file: Is a directory. ");
  // One byte beyond the bound, as a sparse file.
  std::filesystem::resize_file(file, kMaxInput + 1);
  EXPECT_EQ(read_document_file(file, text, error), 12);
  EXPECT_EQ(error, "ERROR_STREAM: File is longer than 64 MiB (67108864 bytes). ");
  // Cutting the file back to 5 bytes shows that the same file reads again after a refusal.
  std::filesystem::resize_file(file, 5);
  EXPECT_EQ(read_document_file(file, text, error), 0);
  EXPECT_EQ(text, "<Pay>");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zarnex::cli
