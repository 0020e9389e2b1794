/*
 * Checks that the process-wide libxml2 table is loaded once with every entry filled, and that a
 * library lacking libxml2's functions is refused with the missing name in its error.
 */
#include "xml/libxml.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/shared_library.h"

namespace zarnex::xml {
namespace {

TEST(LibXml2Table, EveryFunctionIsLoaded) {
  std::string why;
  const LibXml2* lib = libxml2(&why);
  ASSERT_NE(lib, nullptr) << why;
  EXPECT_EQ(lib, libxml2());  // loaded once
  // An entry left out of the loading would be a null pointer here.
  EXPECT_NE(lib->xmlInitParser, nullptr);
  EXPECT_NE(lib->xmlSetGenericErrorFunc, nullptr);
  EXPECT_NE(lib->xmlSetStructuredErrorFunc, nullptr);
  EXPECT_NE(lib->__xmlGenericError, nullptr);
  EXPECT_NE(lib->__xmlGenericErrorContext, nullptr);
  EXPECT_NE(lib->__xmlStructuredError, nullptr);
  EXPECT_NE(lib->__xmlStructuredErrorContext, nullptr);
  EXPECT_NE(lib->xmlGetLastError, nullptr);
  EXPECT_NE(lib->xmlResetLastError, nullptr);
  EXPECT_NE(lib->xmlCopyError, nullptr);
  EXPECT_NE(lib->xmlResetError, nullptr);
  EXPECT_NE(lib->xmlReadMemory, nullptr);
  EXPECT_NE(lib->xmlDocGetRootElement, nullptr);
  EXPECT_NE(lib->xmlGetProp, nullptr);
  EXPECT_NE(lib->xmlNodeListGetString, nullptr);
  EXPECT_NE(lib->xmlGetDocEntity, nullptr);
  EXPECT_NE(lib->xmlFreeDoc, nullptr);
  EXPECT_NE(lib->xmlStrcmp, nullptr);
  // xmlFree points to libxml2's variable, so the pointer is asserted before the next line
  // dereferences it.
  ASSERT_NE(lib->xmlFree, nullptr);
  EXPECT_NE(*lib->xmlFree, nullptr);
}

TEST(LibXml2Table, ALibraryWithoutTheFunctionsIsRefused) {
  // Built directly rather than through libxml2(), so the shared table stays as it was; the C
  // library does not hold libxml2's functions.
  const platform::LibraryTable<LibXml2> wrong("libc.so.6", fill_libxml2);
  EXPECT_EQ(wrong.get(), nullptr);
  // xmlInitParser is the first entry fill_libxml2 resolves.
  EXPECT_NE(wrong.error().find("xmlInitParser"), std::string::npos)
      << wrong.error();
}

}  // namespace
}  // namespace zarnex::xml
