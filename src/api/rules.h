#ifndef ZARNEX_API_RULES_H_
#define ZARNEX_API_RULES_H_

#include "model/document.h"

namespace zarnex::api {

/// Checks @a document by the rules of its kind (document_validate): 0, or
/// the code of the first failing rule with the error recorded. The files
/// that define the public calls reach the rules through this, since the
/// rules' header declares the namespace zarnex::validate, which the public
/// call validate() may not share a file with.
int validate_document(const Document* document);

}  // namespace zarnex::api

#endif  // ZARNEX_API_RULES_H_
