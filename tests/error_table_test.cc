// Every front-end lists the error codes of the one table
// (zarnex/error_table.h): the C++ and C names, the service's metrics labels
// and the man page's ERRORS section. (The Python package's classes are held
// to the man page by its own tests.)
#include <map>
#include <regex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "serve/metrics.h"
#include "tests/tool_runner.h"
#include "zarnex/zarnex.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::testing {
namespace {

// The table, by code: "ERROR_NAME".
std::map<int, std::string> table() {
  std::map<int, std::string> names;
#define ZARNEX_TABLE_NAME_(value, NAME, Name) names[(value)] = "ERROR_" #NAME;
  ZARNEX_ERROR_TABLE(ZARNEX_TABLE_NAME_)
#undef ZARNEX_TABLE_NAME_
  return names;
}

// The names the man page's ERRORS section gives with their codes:
// ".B ERROR_CHECKSUM (2)" and "\fBERROR_IO\fR (\-3)".
std::map<int, std::string> man_page() {
  const std::string page = read_source_file("zarnex.1");
  const std::size_t begin = page.find(".SH ERRORS");
  const std::size_t end = page.find(".SH", begin + 1);
  const std::string section = page.substr(begin, end - begin);
  const std::regex entry(R"((ERROR_[A-Z0-9_]+)(?:\\fR)? \((\\-)?([0-9]+)\))");
  std::map<int, std::string> names;
  for (auto it = std::sregex_iterator(section.begin(), section.end(), entry);
       it != std::sregex_iterator(); ++it) {
    const int code = std::stoi((*it)[3]) * ((*it)[2].matched ? -1 : 1);
    names[code] = (*it)[1];
  }
  return names;
}

TEST(ErrorTable, EveryFrontEndListsTheSameCodes) {
  const std::map<int, std::string> names = table();
  ASSERT_EQ(names.size(), std::size(kErrors));
  for (const auto& [code, name] : names) {
    EXPECT_EQ(error_name(code), name);
    EXPECT_STREQ(zarnex_error_name(code), name.c_str());
  }
  // Codes outside the table have no name.
  for (int code : {0, names.begin()->first - 1, names.rbegin()->first + 1})
    EXPECT_EQ(std::string_view(error_name(code)), code == 0 ? "" : "ZARNEX_ERROR_UNKNOWN")
        << code;

  EXPECT_EQ(man_page(), names);

  // The service counts failures under each name of the table.
  serve::Metrics metrics;
  for (const auto& [code, name] : names) {
    metrics.started();
    metrics.finished(serve::Endpoint::kEncode, 422, name, 0.001);
  }
  const std::string text = metrics.render();
  for (const auto& [code, name] : names) {
    EXPECT_NE(text.find("endpoint=\"encode\",error=\"" + name + "\"} 1\n"), std::string::npos)
        << name;
  }
  EXPECT_EQ(text.find("error=\"OTHER\""), std::string::npos);
}

}  // namespace
}  // namespace zarnex::testing
