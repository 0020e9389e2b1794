// The C interface of scanning over zarnex::scan.
#include "zarnex/scan.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "zarnex/scan.hpp"

namespace {

// A copy of @a text in memory of malloc(), as the C interface hands out.
char* copy_text(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace

extern "C" {

void zarnex_scan_default_options(zarnex_scan_options* options) {
  if (options == nullptr) return;
  const zarnex::ScanOptions defaults;
  options->max_file_size = defaults.max_file_size;
  options->max_pixels = defaults.max_pixels;
  options->max_pages = defaults.max_pages;
  options->dpi = defaults.dpi;
  options->retry = defaults.retry ? 1 : 0;
  options->json = defaults.form == zarnex::Form::kJson ? 1 : 0;
}

void zarnex_scan_free(zarnex_scan_result* result) {
  if (result == nullptr) return;
  for (std::size_t i = 0; i < result->count; ++i) {
    std::free(result->symbols[i].text);
    std::free(result->symbols[i].document);
    std::free(result->symbols[i].error);
  }
  std::free(result->symbols);
  std::free(result->error);
  std::free(result);
}

int zarnex_scan(const char* data, std::size_t size, const zarnex_scan_options* options,
                zarnex_scan_result** result) {
  if (result == nullptr) return ZARNEX_ERROR_NULL_POINTER;
  *result = nullptr;
  if (data == nullptr && size != 0) return ZARNEX_ERROR_NULL_POINTER;
  zarnex::ScanOptions cxx;
  if (options != nullptr) {
    cxx.max_file_size = options->max_file_size;
    cxx.max_pixels = options->max_pixels;
    cxx.max_pages = options->max_pages;
    cxx.dpi = options->dpi;
    cxx.retry = options->retry != 0;
    cxx.form = options->json != 0 ? zarnex::Form::kJson : zarnex::Form::kXml;
  }
  // No exception may leave a C function: running out of memory gives
  // a null result and ZARNEX_ERROR_NO_MEMORY.
  try {
    const zarnex::ScanResult scanned =
        zarnex::scan(std::string_view(data != nullptr ? data : "", size), cxx);
    auto* out = static_cast<zarnex_scan_result*>(std::calloc(1, sizeof(zarnex_scan_result)));
    if (out == nullptr) return ZARNEX_ERROR_NO_MEMORY;
    out->status = scanned.status;
    out->pages = scanned.pages;
    try {
      if (!scanned.ok()) out->error = copy_text(scanned.error);
      if (!scanned.symbols.empty()) {
        out->symbols = static_cast<zarnex_scan_symbol*>(
            std::calloc(scanned.symbols.size(), sizeof(zarnex_scan_symbol)));
        if (out->symbols == nullptr) throw std::bad_alloc();
      }
      for (const zarnex::ScannedSymbol& symbol : scanned.symbols) {
        zarnex_scan_symbol& c = out->symbols[out->count++];
        c.page = symbol.page;
        c.x = symbol.x;
        c.y = symbol.y;
        c.is_code = symbol.is_code ? 1 : 0;
        c.status = symbol.document.status;
        c.text = copy_text(symbol.text);
        if (symbol.document.ok())
          c.document = copy_text(symbol.document.output);
        else
          c.error = copy_text(symbol.document.error);
      }
    } catch (const std::bad_alloc&) {
      zarnex_scan_free(out);
      return ZARNEX_ERROR_NO_MEMORY;
    }
    *result = out;
    return out->status;
  } catch (const std::bad_alloc&) {
    return ZARNEX_ERROR_NO_MEMORY;
  }
}

}  // extern "C"
