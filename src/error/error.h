#ifndef ZARNEX_ERROR_ERROR_H_
#define ZARNEX_ERROR_ERROR_H_

#include <string>
#include <string_view>

#include "zarnex/error_table.h"

namespace zarnex {

/// Error codes. Every fallible operation returns one of these as an int
/// status (0 for success); the value is part of the tool's interface, as it
/// becomes the process exit status. The codes are those of the public table
/// (zarnex/error_table.h), which also says what each means.
#define ZARNEX_ERROR_CODE_(value, NAME, Name) k##Name = (value),
enum class ErrorCode : int { kOk = 0, ZARNEX_ERROR_TABLE(ZARNEX_ERROR_CODE_) };
#undef ZARNEX_ERROR_CODE_

/// The name of an error code ("ERROR_CHECKSUM"), a static text; "" for 0 and
/// "ZARNEX_ERROR_UNKNOWN" for codes not in the table. The error text begins
/// with it, followed by ": " for every code but 0, 11 (ERROR_QR) and the
/// unknown ones.
const char* code_name(int code);

/// Records @a code and @a subject with an empty detail and returns @a code.
/// The subject must stay alive until the next error is recorded (callers
/// pass string literals or other static texts).
int set_error(int code, std::string_view subject);
int set_error(ErrorCode code, std::string_view subject);

/// Records code, subject and a borrowed detail; returns @a code.
int set_error_detail(int code, std::string_view subject, std::string_view detail);
int set_error_detail(ErrorCode code, std::string_view subject,
                     std::string_view detail);

/// Records code and subject and hands the detail over to the error state,
/// which keeps it until another error replaces it.
int set_error_detail_owned(ErrorCode code, std::string_view subject,
                           std::string detail);

/// The code of the last recorded error (0 when none was recorded).
int error_code();

/// The subject of the last recorded error ("" when none was recorded).
std::string_view error_subject();

/// The error text of @a code, @a subject and @a detail: the name, ": " when
/// code_name's rule puts it there, the subject, one blank unless the detail
/// begins with a blank, and the detail. The one rule of every error text.
std::string compose_error_text(int code, std::string_view subject,
                               std::string_view detail);

/// The error text of the last recorded error. Reading it leaves the error
/// state as it is.
std::string error_text();

/// Puts the error state back to its initial value (code 0, empty texts).
/// Used by tests.
void reset_error();

}  // namespace zarnex

#endif  // ZARNEX_ERROR_ERROR_H_
