/*
 * Passes a document straight to document_validate and returns its status unchanged.
 */
#include "api/rules.h"

#include "validate/document_rules.h"

namespace zarnex::api {

int validate_document(const Document* document) {
  return document_validate(document);
}

}  // namespace zarnex::api
