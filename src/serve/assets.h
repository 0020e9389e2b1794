#ifndef ZARNEX_SERVE_ASSETS_H_
#define ZARNEX_SERVE_ASSETS_H_

#include <string_view>

namespace zarnex::serve {

/// The files compiled into the binary from src/serve (the build writes
/// their bytes into a generated source).
std::string_view page_html();     // page.html: the page at "/"
std::string_view page_js();       // page.js: the page's script, at "/page.js"
std::string_view openapi_json();  // openapi.json: the description of the endpoints

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_ASSETS_H_
