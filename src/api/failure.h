#ifndef ZARNEX_API_FAILURE_H_
#define ZARNEX_API_FAILURE_H_

#include "zarnex/zarnex.hpp"

namespace zarnex::api {

/// Puts @a result back to a success without output: status 0, every text
/// and finding cleared (their storage kept), no InvoiceID, an empty header.
void clear_result(Result& result) noexcept;

/// Fills the error fields of @a result with the recorded error of a call
/// that failed with @a status: its name, subject, text and message. The
/// output and the other fields are left as they are.
void fill_failure(Result& result, int status);

/// The Result of a call that failed with @a status: the recorded error's
/// name, subject, text and message.
Result failure(int status);

}  // namespace zarnex::api

#endif  // ZARNEX_API_FAILURE_H_
