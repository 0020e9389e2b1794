/* zarnex: the error table, the one list of the library's error codes (C and
 * C++).
 *
 * ZARNEX_ERROR_TABLE(X) calls X(VALUE, NAME, Name) once per code:
 *   VALUE  the code: the status of every call and the command-line tool's
 *          exit status; 0 (success) is not in the table
 *   NAME   the name after "ERROR_": the C enumerator ZARNEX_ERROR_NAME and
 *          the error name "ERROR_NAME" that begins every error text
 *   Name   the C++ enumerator Error::kName; the Python exception NameError
 *
 * The C and C++ enums (zarnex.h, zarnex.hpp), error_name(), the Python
 * exception classes and the service's metrics labels are all made from it,
 * and the tests hold the man page's list to it: adding an error is one line
 * here (and its paragraph in the man page). Values are never reused. */
#ifndef ZARNEX_ERROR_TABLE_H_
#define ZARNEX_ERROR_TABLE_H_

/* clang-format off */
#define ZARNEX_ERROR_TABLE(X)                                                    \
  /* memory ran out: returned by the C interfaces (zarnex.h, scan.h); C++      \
     calls throw std::bad_alloc */                                              \
  X(-4, NO_MEMORY, NoMemory)                                                    \
  /* reserved: no call returns it */                                            \
  X(-3, IO, Io)                                                                 \
  /* a missing input: encode with with_invoice_id of a document without an     \
     InvoiceID; in C a NULL input with a length, or a NULL result, unpacked     \
     code or finding; in scan.h a NULL result or data */                        \
  X(-2, NULL_POINTER, NullPointer)                                              \
  /* an argument out of range: an Options::form the call does not take; in C   \
     also an options size below the first version's, a finding index past the \
     last, and an exception other than memory running out (a fault of the      \
     library, its text the message) */                                         \
  X(-1, ILLEGAL_ARGUMENT, IllegalArgument)                                      \
  /* a character outside the code's alphabet */                                 \
  X(1, BASE32HEX, Base32hex)                                                    \
  /* a checksum that is missing or does not match */                            \
  X(2, CHECKSUM, Checksum)                                                      \
  /* compressed data that is missing or corrupt */                              \
  X(3, COMPRESSION, Compression)                                                \
  /* a value that breaks the rules of its document */                           \
  X(4, INVALID_VALUE, InvalidValue)                                             \
  /* a field-sequence line with a malformed prefix */                           \
  X(5, BAD_FORMAT, BadFormat)                                                   \
  /* reserved: no call returns it */                                            \
  X(6, MAX_PRIORITY_REACHED, MaxPriorityReached)                                \
  /* a document longer than 550 bytes */                                        \
  X(7, SEQUENCE_LIMIT_EXCEEDED, SequenceLimitExceeded)                          \
  /* a code too short to hold a header; an XML file that is no EN 16931        \
     invoice (zarnex/einvoice.hpp) */                                           \
  X(8, UNKNOWN_DOCUMENT, UnknownDocument)                                       \
  /* XML that cannot be read or written */                                      \
  X(9, XML, Xml)                                                                \
  /* reserved: no call returns it */                                            \
  X(10, MISSING_LOGO, MissingLogo)                                              \
  /* a QR symbol that cannot be made or written (its error text has no ": "    \
     after the name) */                                                         \
  X(11, QR, Qr)                                                                 \
  /* the command-line tool's input that cannot be read, or output not          \
     written; no library call returns it */                                     \
  X(12, STREAM, Stream)                                                         \
  /* JSON that cannot be read */                                                \
  X(13, JSON, Json)                                                             \
  /* an image or PDF without a readable code (zarnex/scan.hpp, scan.h, the     \
     tool's --scan) */                                                          \
  X(14, SCAN, Scan)                                                             \
  /* a PDF file that cannot be stamped, or a stamp that does not read back     \
     (zarnex/pdf.hpp, pdf.h, the tool's --stamp) */                             \
  X(15, PDF, Pdf)
/* clang-format on */

#endif /* ZARNEX_ERROR_TABLE_H_ */
