// The C interface of scanning over zarnex::scan.
#include "zarnex/scan.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "zarnex/scan.hpp"

namespace {

// A copy of @a text in memory of malloc(), as the C interface hands out.
char* copy_text(const std::string& text) {
  // One byte more than the text holds for the closing '\0', so empty text still gives a one-byte
  // string; a failed allocation throws so that c_result can undo what it has built.
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// The size of the first zarnex_scan_settings, up to the end of its last
// member rounded up to its alignment: members added later start at or
// after it and are read only when a caller's size covers them.
constexpr std::size_t kFirstSettingsSize =
    (offsetof(zarnex_scan_settings, max_file_size) + sizeof(std::size_t) +
     alignof(zarnex_scan_settings) - 1) /
    alignof(zarnex_scan_settings) * alignof(zarnex_scan_settings);
// This holds only while max_file_size is the last member and ends the struct, so adding a member
// after it stops the build until that member gets its own test of settings->size.
static_assert(kFirstSettingsSize == sizeof(zarnex_scan_settings),
              "members added to zarnex_scan_settings are read by their own size test");

// A result of @a scanned in memory of malloc(); throws std::bad_alloc with
// nothing left behind.
zarnex_scan_result* c_result(const zarnex::ScanResult& scanned) {
  // calloc leaves every pointer null and count at 0, so zarnex_scan_free can take a result that is
  // only partly filled: freeing a null pointer does nothing.
  auto* out = static_cast<zarnex_scan_result*>(std::calloc(1, sizeof(zarnex_scan_result)));
  if (out == nullptr) throw std::bad_alloc();
  out->status = scanned.status;
  out->pages = scanned.pages;
  try {
    // A successful result keeps its four error strings null.
    if (!scanned.ok()) {
      out->error = copy_text(scanned.error);
      out->error_name = copy_text(scanned.error_name);
      out->subject = copy_text(scanned.subject);
      out->message = copy_text(scanned.message);
    }
    if (!scanned.symbols.empty()) {
      out->symbols = static_cast<zarnex_scan_symbol*>(
          std::calloc(scanned.symbols.size(), sizeof(zarnex_scan_symbol)));
      if (out->symbols == nullptr) throw std::bad_alloc();
    }
    for (const zarnex::ScannedSymbol& symbol : scanned.symbols) {
      // count grows before the slot's strings are copied, so a throw midway still leaves that
      // zeroed slot within the range zarnex_scan_free walks.
      zarnex_scan_symbol& c = out->symbols[out->count++];
      c.page = symbol.page;
      c.x = symbol.x;
      c.y = symbol.y;
      c.is_code = symbol.is_code ? 1 : 0;
      c.status = symbol.document.status;
      c.text = copy_text(symbol.text);
      // Each symbol gets its document or its error text, never both; the other stays null.
      if (symbol.document.ok())
        c.document = copy_text(symbol.document.output);
      else
        c.error = copy_text(symbol.document.error);
    }
  } catch (const std::bad_alloc&) {
    // Everything allocated so far is freed before the exception goes on, so a caller gets no
    // half-built result.
    zarnex_scan_free(out);
    throw;
  }
  return out;
}

// Scans with @a options into *result. No exception may leave a C function:
// running out of memory gives a null result and ZARNEX_ERROR_NO_MEMORY.
int scan_into(const char* data, std::size_t size, const zarnex::ScanOptions& options,
              zarnex_scan_result** result) {
  try {
    *result = c_result(zarnex::scan(std::string_view(data != nullptr ? data : "", size), options));
    return (*result)->status;
  } catch (const std::bad_alloc&) {
    return ZARNEX_ERROR_NO_MEMORY;
  }
}

// A result refusing the call's settings: ZARNEX_ERROR_ILLEGAL_ARGUMENT.
int refuse(const std::string& sentence, zarnex_scan_result** result) {
  zarnex::ScanResult refused;
  refused.status = ZARNEX_ERROR_ILLEGAL_ARGUMENT;
  refused.error_name = zarnex::error_name(refused.status);
  refused.subject = sentence;
  refused.message = sentence + " ";
  // Built here from the name and message, as no scan runs to build it.
  refused.error = refused.error_name + ": " + refused.message;
  try {
    *result = c_result(refused);
    return refused.status;
  } catch (const std::bad_alloc&) {
    return ZARNEX_ERROR_NO_MEMORY;
  }
}

}  // namespace

extern "C" {

// The older options struct has no threads member, so this struct carries only the five values it
// has room for.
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

// Only the first count slots are walked, as those are the only ones c_result has written.
void zarnex_scan_free(zarnex_scan_result* result) {
  if (result == nullptr) return;
  for (std::size_t i = 0; i < result->count; ++i) {
    std::free(result->symbols[i].text);
    std::free(result->symbols[i].document);
    std::free(result->symbols[i].error);
  }
  std::free(result->symbols);
  std::free(result->error);
  std::free(result->error_name);
  std::free(result->subject);
  std::free(result->message);
  std::free(result);
}

int zarnex_scan(const char* data, std::size_t size, const zarnex_scan_options* options,
                zarnex_scan_result** result) {
  // Null options mean the defaults; otherwise threads keeps the default that
  // zarnex_scan_settings_init sets, as the older struct has no way to give it.
  if (options == nullptr) return zarnex_scan_with(data, size, nullptr, result);
  zarnex_scan_settings settings;
  zarnex_scan_settings_init(&settings);
  settings.max_file_size = options->max_file_size;
  settings.max_pixels = options->max_pixels;
  settings.max_pages = options->max_pages;
  settings.dpi = options->dpi;
  settings.retry = options->retry;
  settings.form = options->json != 0 ? ZARNEX_FORM_JSON : ZARNEX_FORM_XML;
  return zarnex_scan_with(data, size, &settings, result);
}

void zarnex_scan_settings_init(zarnex_scan_settings* settings) {
  if (settings == nullptr) return;
  const zarnex::ScanOptions defaults;
  // Set to the size this header gives, so a caller that starts from this function always passes
  // the size test in zarnex_scan_with.
  settings->size = sizeof(zarnex_scan_settings);
  settings->form = static_cast<int>(defaults.form);
  settings->retry = defaults.retry ? 1 : 0;
  settings->dpi = defaults.dpi;
  settings->max_pages = defaults.max_pages;
  settings->threads = defaults.threads;
  settings->max_pixels = defaults.max_pixels;
  settings->max_file_size = defaults.max_file_size;
}

int zarnex_scan_with(const char* data, std::size_t size, const zarnex_scan_settings* settings,
                     zarnex_scan_result** result) {
  // *result is made null at once, so the early returns below never leave it pointing to stale
  // memory.
  if (result == nullptr) return ZARNEX_ERROR_NULL_POINTER;
  *result = nullptr;
  if (data == nullptr && size != 0) return ZARNEX_ERROR_NULL_POINTER;
  zarnex::ScanOptions cxx;
  if (settings != nullptr) {
    // A caller built against a smaller struct gets an ILLEGAL_ARGUMENT result rather than having
    // memory past its struct read.
    if (settings->size < kFirstSettingsSize)
      return refuse("Scan settings size is smaller than that of the first "
                    "zarnex_scan_settings (" + std::to_string(kFirstSettingsSize) + " bytes).",
                    result);
    // Only the two known values are let through, so the cast to zarnex::Form below never sees
    // another number.
    if (settings->form != ZARNEX_FORM_XML && settings->form != ZARNEX_FORM_JSON)
      return refuse("Scan settings form is neither ZARNEX_FORM_XML nor ZARNEX_FORM_JSON.",
                    result);
    cxx.form = static_cast<zarnex::Form>(settings->form);
    cxx.retry = settings->retry != 0;
    // dpi is passed on as given; scan_pdf later clamps it to 72 through 1200.
    cxx.dpi = settings->dpi;
    cxx.max_pages = settings->max_pages;
    cxx.threads = settings->threads;
    cxx.max_pixels = settings->max_pixels;
    cxx.max_file_size = settings->max_file_size;
  }
  return scan_into(data, size, cxx, result);
}

}  // extern "C"
