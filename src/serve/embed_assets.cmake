# Writes OUTPUT, a C++ source that holds the bytes of PAGE, SCRIPT and
# OPENAPI as the functions of serve/assets.h, so that the service reads no
# file at run time.
#   cmake -DOUTPUT=assets.cc -DPAGE=page.html -DSCRIPT=page.js -DOPENAPI=openapi.json
#     -P embed_assets.cmake
function(embed_bytes variable file)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # Forty bytes a line keeps the compiler's lines short.
  string(REGEX REPLACE "(('[^']*',){40})" "\\1\n    " bytes "${bytes}")
  set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()
embed_bytes(page_bytes ${PAGE})
embed_bytes(script_bytes ${SCRIPT})
embed_bytes(openapi_bytes ${OPENAPI})
file(WRITE ${OUTPUT}.tmp "// Generated from page.html, page.js and openapi.json by embed_assets.cmake.
#include \"serve/assets.h\"

namespace zarnex::serve {
namespace {
constexpr char kPage[] = {
    ${page_bytes}};
constexpr char kScript[] = {
    ${script_bytes}};
constexpr char kOpenApi[] = {
    ${openapi_bytes}};
}  // namespace

std::string_view page_html() { return std::string_view(kPage, sizeof kPage); }
std::string_view page_js() { return std::string_view(kScript, sizeof kScript); }
std::string_view openapi_json() { return std::string_view(kOpenApi, sizeof kOpenApi); }

}  // namespace zarnex::serve
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
