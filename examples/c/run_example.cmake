# Runs the C example program on examples/invoice.xml and checks what it
# prints: the code (the one the tool makes of the same document), the
# decoded document, the findings of the spoiled document with path, line,
# severity and name, then encoding's refusal with the same status.
#   cmake -DPROGRAM=... -DTOOL=... -DDOCUMENT=... -P run_example.cmake
execute_process(COMMAND ${PROGRAM} ${DOCUMENT}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example exited with ${status}:\n${out}${err}")
endif()
execute_process(COMMAND ${TOOL} --encode INPUT_FILE ${DOCUMENT}
  OUTPUT_VARIABLE code OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT code MATCHES "^[0-9A-V]+$")
  message(FATAL_ERROR "the tool gave no code for ${DOCUMENT}")
endif()
set(line "[^\n]*")
string(CONCAT expected
  "^code of ${line}invoice.xml \\(InvoiceID FV-2026-0142\\):\n"
  "${code}\n"
  "decoded \\(type 1, sub-kind 0\\):\n"
  "<\\?xml version=\"1.0\" encoding=\"utf-8\"\\?><Invoice ${line}"
  "<ClassifiedTaxCategory>0.23</ClassifiedTaxCategory>${line}</Invoice>\n"
  "check of the spoiled document: status 9 \\(ERROR_XML\\), [1-9][0-9]* findings?\n"
  "  TaxCategorySummaries/TaxCategorySummary\\[1\\]/ClassifiedTaxCategory:35: "
  "problem ERROR_XML: ClassifiedTaxCategory ${line}decimal${line}\n"
  "(  ${line}\n)*"
  "encoding it gives status 9: ERROR_XML: ClassifiedTaxCategory ${line}\n$")
if(NOT out MATCHES "${expected}")
  message(FATAL_ERROR "the example printed\n${out}\nwhich does not match\n${expected}")
endif()
