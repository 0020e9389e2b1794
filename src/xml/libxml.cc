/*
 * Resolves libxml2's functions by name from a shared library into a table, and loads that table
 * once per process. libxml2() keeps a static LibraryTable whose fill step resolves every entry
 * and, only when all were found, runs the parser set-up.
 */
#include "xml/libxml.h"

#include "platform/shared_library.h"

namespace zarnex::xml {

// Every lookup runs even after one fails; success is judged once, by library.ok(), after all of
// them.
void fill_libxml2(platform::SharedLibrary& library, LibXml2& table) {
  library.resolve("xmlInitParser", table.xmlInitParser);
  library.resolve("xmlSetGenericErrorFunc", table.xmlSetGenericErrorFunc);
  library.resolve("xmlSetStructuredErrorFunc", table.xmlSetStructuredErrorFunc);
  library.resolve("__xmlGenericError", table.__xmlGenericError);
  library.resolve("__xmlGenericErrorContext", table.__xmlGenericErrorContext);
  library.resolve("__xmlStructuredError", table.__xmlStructuredError);
  library.resolve("__xmlStructuredErrorContext", table.__xmlStructuredErrorContext);
  library.resolve("xmlGetLastError", table.xmlGetLastError);
  library.resolve("xmlResetLastError", table.xmlResetLastError);
  library.resolve("xmlCopyError", table.xmlCopyError);
  library.resolve("xmlResetError", table.xmlResetError);
  library.resolve("xmlReadMemory", table.xmlReadMemory);
  library.resolve("xmlDocGetRootElement", table.xmlDocGetRootElement);
  library.resolve("xmlGetProp", table.xmlGetProp);
  library.resolve("xmlNodeListGetString", table.xmlNodeListGetString);
  library.resolve("xmlGetDocEntity", table.xmlGetDocEntity);
  library.resolve("xmlFreeDoc", table.xmlFreeDoc);
  library.resolve("xmlStrcmp", table.xmlStrcmp);
  library.resolve("xmlGetLineNo", table.xmlGetLineNo);
  library.resolve("xmlFree", table.xmlFree);
}

// A function-local static is built exactly once even when several threads call at once, so the
// fill and the parser set-up run a single time.
const LibXml2* libxml2(std::string* why) {
  // libxml2's one-time set-up is done with the loading, before threads
  // parse at once.
  static const platform::LibraryTable<LibXml2> loaded(
      ZARNEX_LIBXML2_SONAME, [](platform::SharedLibrary& library, LibXml2& table) {
        fill_libxml2(library, table);
        // Skipped when any lookup failed, since xmlInitParser could then be a null pointer.
        if (library.ok()) table.xmlInitParser();
      });
  return loaded.get(why);
}

}  // namespace zarnex::xml
