// Reading JSON documents: syntax errors with their position, values of the
// wrong JSON type, the values that XML refuses as well (same codes and
// messages), skipped members, and the writer's string escapes.

#include "json/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "error/error.h"
#include "json/json.h"
#include "json/json_writer.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::json {
namespace {

// A Pay document of one payment whose members are @a members (JSON text
// without braces), and the same as XML with @a elements.
std::string pay_json(const std::string& members) {
  return R"({"type":"Pay","InvoiceID":"F1","Payments":[{"PaymentOptions":["paymentorder"],"Amount":10.5,"CurrencyCode":"EUR","BankAccounts":[{"IBAN":"SK8975000000000012345671","BIC":"TATRSKBX"}])" +
         (members.empty() ? "" : "," + members) + "}]}";
}
std::string pay_xml(const std::string& elements) {
  return "<Pay><InvoiceID>F1</InvoiceID><Payments><Payment><PaymentOptions>"
         "paymentorder</PaymentOptions><Amount>10.5</Amount><CurrencyCode>EUR"
         "</CurrencyCode><BankAccounts><BankAccount><IBAN>"
         "SK8975000000000012345671</IBAN><BIC>TATRSKBX</BIC></BankAccount>"
         "</BankAccounts>" +
         elements + "</Payment></Payments></Pay>";
}

TEST(JsonParse, SyntaxErrorsNameTheirPosition) {
  JsonTree tree;
  EXPECT_EQ(tree.parse("{\"type\":\"Pay\" \"InvoiceID\":1}"), 13);
  EXPECT_EQ(error_text(),
            "ERROR_JSON: JSON parse error at offset 14 (line 1, column 15): "
            "Missing a comma or '}' after an object member.");
  EXPECT_EQ(tree.parse("{\n  \"a\": [1,\n  2,,\n]}"), 13);
  EXPECT_EQ(error_text(),
            "ERROR_JSON: JSON parse error at offset 17 (line 3, column 5): "
            "Invalid value.");
  // An empty but non-null view passes the null check in document_from_json. It reaches rapidjson,
  // whose own reason is reported at offset 0.
  EXPECT_EQ(tree.parse(""), 13);
  EXPECT_EQ(error_text(),
            "ERROR_JSON: JSON parse error at offset 0 (line 1, column 1): The "
            "document is empty.");
  // Only one root value is taken. The rest of rapidjson's message is not pinned, so only a part of
  // it is matched.
  EXPECT_EQ(tree.parse("{} {}"), 13);
  EXPECT_NE(error_text().find("must not be followed by other values"),
            std::string::npos);
  // Bytes that are not UTF-8, and a NUL byte, which would end the text early.
  EXPECT_EQ(tree.parse("{\"a\":\"\xC3\"}"), 13);
  // The lone lead byte before the closing quote fails rapidjson's UTF-8 check. That check is on
  // only because kParseValidateEncodingFlag is among the reader's parse flags.
  EXPECT_NE(error_text().find("Invalid encoding in string."),
            std::string::npos);
  // The NUL scan runs before the text is copied and handed to rapidjson. This matters because the
  // in-place stream ends at the first NUL. The offset reported is that of the NUL itself, here
  // right after "{}".
  EXPECT_EQ(tree.parse(std::string("{}\0{", 4)), 13);
  EXPECT_EQ(error_text(),
            "ERROR_JSON: JSON parse error at offset 2 (line 1, column 3): A "
            "NUL byte is not allowed in JSON text.");
}

// TreeBuilder::open refuses once kMaxDepth (64) containers are already open. So 64 brackets parse,
// and the 65th stops the parser with the builder's own refusal rather than a rapidjson reason.
TEST(JsonParse, DeepNestingIsRefused) {
  JsonTree tree;
  EXPECT_EQ(tree.parse(std::string(64, '[') + std::string(64, ']')), 0);
  EXPECT_EQ(tree.parse(std::string(65, '[') + std::string(65, ']')), 13);
  EXPECT_NE(error_text().find("nested more than 64 deep"), std::string::npos);
}

TEST(JsonParse, TreeHoldsTextsAndOrder) {
  JsonTree tree;
  // The "a" key appears twice, and member() must return the first. The escapes in it are resolved
  // in place, and -1.50e2 must survive as text because of kParseNumbersAsStringsFlag.
  ASSERT_EQ(
      tree.parse(R"( {"a":"x\"\u00e9","n":-1.50e2,"a":2,"l":[null,true]} )"),
      0);
  const JsonValue& root = tree.root();
  ASSERT_EQ(root.type, JsonType::kObject);
  const JsonValue* a = tree.member(root, "a");  // the first of two wins
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->type, JsonType::kString);
  EXPECT_EQ(a->text, "x\"\xC3\xA9");
  const JsonValue* n = tree.member(root, "n");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->type, JsonType::kNumber);
  EXPECT_EQ(n->text, "-1.50e2");  // as written, for the decimal reader
  const JsonValue* l = tree.member(root, "l");
  ASSERT_NE(l, nullptr);
  // Array items are reached only through the first/next index links, in document order. A null
  // item is kept in the tree as a value; only find() treats null as absent.
  const JsonValue* first = tree.first_child(*l);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->type, JsonType::kNull);
  ASSERT_NE(tree.next_sibling(*first), nullptr);
  EXPECT_EQ(tree.next_sibling(*first)->type, JsonType::kTrue);
  EXPECT_EQ(tree.member(root, "missing"), nullptr);
}

// Several inputs fail read_document with the same kBadType detail: a root that is not an object, a
// missing "type", "pay" (compared exactly, with no case folding there), and a non-string type.
TEST(JsonDocument, RootAndTypeAreChecked) {
  const struct {
    const char* json;
    const char* error;
  } kCases[] = {
      {"[]", "ERROR_JSON: The document must be a JSON object. "},
      {"{}",
       "ERROR_JSON: type must name the document kind: Pay, Invoice, "
       "ProformaInvoice, CreditNote, DebitNote, AdvanceInvoice or "
       "InvoiceItems. "},
      {R"({"type":"pay"})",
       "ERROR_JSON: type must name the document kind: "
       "Pay, Invoice, ProformaInvoice, CreditNote, "
       "DebitNote, AdvanceInvoice or InvoiceItems. "},
      {R"({"type":7})",
       "ERROR_JSON: type must name the document kind: Pay, "
       "Invoice, ProformaInvoice, CreditNote, DebitNote, "
       "AdvanceInvoice or InvoiceItems. "},
  };
  for (const auto& c : kCases) {
    Result result = encode(c.json, {.form = Form::kJson});
    EXPECT_EQ(result.status, 13) << c.json;
    EXPECT_EQ(result.error, c.error) << c.json;
  }
  DocumentPtr document;
  // "DebitNote" is found in kInvoiceTypeNames, so invoice_from_json receives its position as the
  // sub-kind. No member other than "type" is required for reading to succeed.
  ASSERT_EQ(document_from_json(R"({"type":"DebitNote"})", &document), 0);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->header.byte0, 0x10);
  EXPECT_EQ(document->header.byte1, 0x30);
  // A default string_view has a null data pointer. document_from_json returns the null-pointer
  // code, -2 here, before touching the workspace tree.
  EXPECT_EQ(document_from_json(std::string_view(), &document), -2);
}

TEST(JsonDocument, WrongJsonTypesAreRefused) {
  const std::pair<std::string, const char*> kCases[] = {
      {R"("VariableSymbol":123)",
       "ERROR_JSON: VariableSymbol must be a JSON string."},
      {R"("StandingOrderExt":{"Day":"15"})",
       "ERROR_JSON: Day must be a JSON number."},
      {R"("StandingOrderExt":[])",
       "ERROR_JSON: StandingOrderExt must be a JSON object."},
      {R"("StandingOrderExt":{"Month":"May"})",
       "ERROR_JSON: Month must be a JSON array of strings."},
      {R"("StandingOrderExt":{"Month":["May",5]})",
       "ERROR_JSON: Month must be a JSON array of strings."},
      {R"("DirectDebitExt":{"DirectDebitScheme":true})",
       "ERROR_JSON: DirectDebitScheme must be a JSON string."},
      {R"("DirectDebitExt":{"MaxAmount":true})",
       "ERROR_JSON: MaxAmount must be a JSON number."},
      {R"("PaymentNote":"a\u0001b")",
       "ERROR_JSON: PaymentNote holds a character that a document cannot carry "
       "(a control character, or a non-character). "},
  };
  for (const auto& [members, error] : kCases) {
    Result result = encode(pay_json(members), {.form = Form::kJson});
    EXPECT_EQ(result.status, 13) << members;
    EXPECT_EQ(result.error, error) << members;
  }
  // Both a non-array Payments and an array holding a non-object fail check_list. This happens
  // before any payment is read, so both give one message.
  Result list =
      encode(R"({"type":"Pay","Payments":{"Amount":1}})", {.form = Form::kJson});
  EXPECT_EQ(list.error,
            "ERROR_JSON: Payments must be a JSON array of objects.");
  Result items =
      encode(R"({"type":"Pay","Payments":[{"Amount":1},2]})", {.form = Form::kJson});
  EXPECT_EQ(items.error,
            "ERROR_JSON: Payments must be a JSON array of objects.");
}

// What XML refuses, JSON refuses with the same code and the same message.
TEST(JsonDocument, ValuesFailAsInXml) {
  // Day 3.5 fails parse_int on its fraction, and 3000000000 exceeds the 32-bit range. "monthly",
  // "sepa" and "once" are not found by find_name's exact comparison. The repeated "May" sets a bit
  // already set in json_read_flags.
  const struct {
    const char* json_members;
    const char* xml_elements;
  } kCases[] = {
      {R"("StandingOrderExt":{"Day":3.5})",
       "<StandingOrderExt><Day>3.5</Day></StandingOrderExt>"},
      {R"("StandingOrderExt":{"Day":3000000000})",
       "<StandingOrderExt><Day>3000000000</Day></StandingOrderExt>"},
      {R"("StandingOrderExt":{"Periodicity":"monthly"})",
       "<StandingOrderExt><Periodicity>monthly</Periodicity></"
       "StandingOrderExt>"},
      {R"("StandingOrderExt":{"Month":["May","June","May"]})",
       "<StandingOrderExt><Month>May June May</Month></StandingOrderExt>"},
      {R"("DirectDebitExt":{"DirectDebitScheme":"sepa"})",
       "<DirectDebitExt><DirectDebitScheme>sepa</DirectDebitScheme></"
       "DirectDebitExt>"},
      {R"("DirectDebitExt":{"DirectDebitType":"once"})",
       "<DirectDebitExt><DirectDebitType>once</DirectDebitType></"
       "DirectDebitExt>"},
  };
  for (const auto& c : kCases) {
    Result from_xml = encode(pay_xml(c.xml_elements));
    Result from_json = encode(pay_json(c.json_members), {.form = Form::kJson});
    // Checking that XML really fails with 9 first keeps the equality checks below from passing
    // when both forms succeed.
    EXPECT_EQ(from_xml.status, 9) << c.xml_elements;
    EXPECT_EQ(from_json.status, from_xml.status) << c.json_members;
    EXPECT_EQ(from_json.error, from_xml.error) << c.json_members;
  }
  // A number beyond the range of a double is refused by the JSON parser
  // itself, before any member is read.
  Result huge =
      encode(pay_json(R"("DirectDebitExt":{"MaxAmount":1e999})"), {.form = Form::kJson});
  EXPECT_EQ(huge.status, 13);
  EXPECT_NE(huge.error.find("Number too big to be stored in double."),
            std::string::npos);
}

// Unknown members are skipped, members come in any order, null and the empty
// string are absent, and the computed amounts are not read: each document
// gives the code of its XML counterpart.
TEST(JsonDocument, SkipsWhatXmlSkips) {
  // The unknown "Note" is skipped whole, nulls inside it included. The second case's null and
  // empty string count as absent. "Amount":"x" and the second VariableSymbol are never read,
  // because the first member of a name wins and the base payment already holds an Amount. The last
  // case compares JSON escapes with XML entities.
  const struct {
    const char* json_members;
    const char* xml_elements;
  } kCases[] = {
      {R"("Note":{"deep":[1,{"x":null}]},"PaymentNote":"hi")",
       "<Note><deep>1</deep></Note><PaymentNote>hi</PaymentNote>"},
      {R"("PaymentNote":null,"ConstantSymbol":"")", ""},
      {R"("CurrencyCode":"USD","Amount":"x")",
       "<CurrencyCode>USD</CurrencyCode><Amount>x</Amount>"},
      {R"("VariableSymbol":"1","VariableSymbol":"2")",
       "<VariableSymbol>1</VariableSymbol><VariableSymbol>2</VariableSymbol>"},
      {R"("PaymentNote":"a&b <c> \"q\" \\ é")",
       "<PaymentNote>a&amp;b &lt;c&gt; \"q\" \\ é</PaymentNote>"},
  };
  for (const auto& c : kCases) {
    Result from_xml = encode(pay_xml(c.xml_elements));
    Result from_json = encode(pay_json(c.json_members), {.form = Form::kJson});
    // Both must succeed before outputs are compared, since two failures would compare equal too.
    ASSERT_TRUE(from_xml) << from_xml.error;
    ASSERT_TRUE(from_json) << c.json_members << ": " << from_json.error;
    EXPECT_EQ(from_json.output, from_xml.output) << c.json_members;
  }
  // The members of the root in another order, an unknown one among them.
  Result reordered = encode(
      R"({"Payments":[{"CurrencyCode":"EUR","Amount":10.5,"X":1,"BankAccounts":[{"BIC":"TATRSKBX","IBAN":"SK8975000000000012345671"}],"PaymentOptions":["paymentorder"]}],"InvoiceID":"F1","type":"Pay"})",
      {.form = Form::kJson});
  // The reordered text has the same values plus an unknown "X" and "type" last. Equal outputs show
  // that member order does not matter and that unknown members are skipped at the root and in
  // nested records.
  EXPECT_EQ(reordered.output, encode(pay_json(""), {.form = Form::kJson}).output);
}

// JSON as serializers of other languages write it: a byte order mark, and
// exact amounts as strings, give the code of the XML counterpart; a member
// spelt with other letter case is refused, never dropped; strict reading
// takes decimals as numbers only and says so.
TEST(JsonDocument, ReadsWhatOtherLanguagesWrite) {
  // The base payment's amount written otherwise.
  auto amount = [](const std::string& text, const std::string& written) {
    std::string changed = text;
    // The base amount is located by its neighbours: '>' and '<' in XML, ':' and ',' in JSON. Each
    // replacement string therefore carries the same delimiters back.
    const std::string was = text.front() == '<' ? ">10.5<" : ":10.5,";
    return changed.replace(changed.find(was), was.size(), written);
  };
  const std::string plain = pay_json("");
  // The mark is stripped by JsonTree::parse. "10.50" passes json_number_text and gives the same
  // output as the number 10.5. The empty string counts as absent, exactly as null does.
  const std::pair<std::string, std::string> kSame[] = {
      {"\xEF\xBB\xBF" + plain, plain},
      {amount(plain, ":\"10.50\","), plain},
      {amount(plain, ":\"\","), amount(plain, ":null,")},
  };
  for (const auto& [json, same] : kSame) {
    Result read = encode(json, {.form = Form::kJson});
    ASSERT_TRUE(read) << json << ": " << read.error;
    EXPECT_EQ(read.output, encode(same, {.form = Form::kJson}).output) << json;
  }
  // This ties the kSame comparisons, made between JSON forms, to the XML output as well.
  EXPECT_EQ(encode(plain, {.form = Form::kJson}).output, encode(pay_xml("")).output);
  // A string not written as a JSON number is refused as any string was.
  for (const char* written : {":\"10,5\",", ":\"1.\",", ":\" 10.5\",", ":\"0x10\",", ":\"01\","}) {
    // json_number_text rejects each of these. "10,5" and "0x10" leave characters after the digits.
    // "1." has no digits after the dot. " 10.5" does not start with a digit. "01" breaks the
    // no-leading-zero rule.
    Result refused = encode(amount(plain, written), {.form = Form::kJson});
    EXPECT_EQ(refused.status, 13) << written;
    EXPECT_EQ(refused.error, "ERROR_JSON: Amount must be a JSON number.") << written;
  }
  // Without strict reading, a case-only variant such as "PAYMENTS" is caught by JsonObject::find's
  // same_but_case scan. That scan runs only when the exact name is missing. Strict reading reports
  // a path instead, whose payment index counts from 1.
  const struct {
    std::string json;
    bool strict;
    const char* error;
  } kRefused[] = {
      {pay_json(R"("paymentNote":"hi")"), false,
       "ERROR_JSON: PaymentNote is misspelt: a member \"paymentNote\" is "
       "given. Member names are case-sensitive. "},
      {R"({"type":"Pay","invoiceId":"F1"})", false,
       "ERROR_JSON: InvoiceID is misspelt: a member \"invoiceId\" is given. "
       "Member names are case-sensitive. "},
      {R"({"type":"Pay","PAYMENTS":[]})", false,
       "ERROR_JSON: Payments is misspelt: a member \"PAYMENTS\" is given. "
       "Member names are case-sensitive. "},
      {pay_json(R"("paymentNote":"hi")"), true,
       "ERROR_JSON: Payments[1].paymentNote: paymentNote is not a member of "
       "Payment; member names are case-sensitive: write \"PaymentNote\". "},
      {amount(plain, ":\"10.5\","), true,
       "ERROR_JSON: Payments[1].Amount: Amount must be a JSON number: strict "
       "reading does not take a decimal written as a JSON string. "},
  };
  for (const auto& c : kRefused) {
    Result result = encode(c.json, {.form = Form::kJson, .strict = c.strict});
    EXPECT_EQ(result.status, 13) << c.json;
    EXPECT_EQ(result.error, c.error) << c.json;
  }
  // A mark is read past, but positions still count it.
  JsonTree tree;
  // After the three mark bytes are skipped, rapidjson fails at offset 1, the end of "{". The
  // skipped bytes are added back, giving offset 4 and column 5.
  EXPECT_EQ(tree.parse("\xEF\xBB\xBF{"), 13);
  EXPECT_NE(error_text().find("at offset 4 (line 1, column 5)"),
            std::string::npos)
      << error_text();
}

TEST(JsonDocument, ComputedAmountsAreNotRead) {
  const char* base =
      R"({"type":"InvoiceItems","InvoiceID":"F1","FirstInvoiceLineID":"1","InvoiceLines":[{"ItemName":"Pen","InvoicedQuantity":10,"UnitPriceTaxExclusiveAmount":1.5,"UnitPriceTaxAmount":0.3,"ClassifiedTaxCategory":0.2%s}]})";
  char plain[512], extra[512];
  // The base text is a printf format, and its %s inside the line object takes the extra members. A
  // percent sign anywhere else in it would be read as a conversion.
  std::snprintf(plain, sizeof plain, base, "");
  // The added amounts are never looked up. So even the non-number "x" does not fail, and b's
  // output equals a's.
  std::snprintf(extra, sizeof extra, base,
                R"(,"LineTaxAmount":99,"UnitPriceTaxInclusiveAmount":"x")");
  Result a = encode(plain, {.form = Form::kJson}),
         b = encode(extra, {.form = Form::kJson});
  ASSERT_TRUE(a) << a.error;
  EXPECT_EQ(b.output, a.output);
  Result decoded = decode(a.output, {.form = Form::kJson});
  ASSERT_TRUE(decoded) << decoded.error;
  // The decoded LineTaxAmount is 3, although neither input gave 3; the 99 of the extra case leaves
  // no trace.
  EXPECT_NE(decoded.output.find(R"("LineTaxAmount":3,)"), std::string::npos)
      << decoded.output;
}

// Every name of every table reads as in XML: the same code, or the same
// complaint of the rules that run after reading (an unknown name would fail
// the reading instead).
TEST(JsonDocument, EveryNameAsInXml) {
  const char* kMonths[] = {"January",   "February", "March",    "April",
                           "May",       "June",     "July",     "August",
                           "September", "October",  "November", "December"};
  const char* kPeriods[] = {"Daily",    "Weekly",      "Biweekly",
                            "Monthly",  "Bimonthly",   "Quarterly",
                            "Annually", "Semiannually"};
  for (int i = 0; i < 12; ++i) {
    std::string month = kMonths[i];
    // i % 8 cycles through the eight periodicities, so each is paired with at least one of the
    // twelve months.
    std::string period = kPeriods[i % 8];
    Result from_xml = encode(pay_xml("<StandingOrderExt><Day>1</Day><Month>" + month +
                                     "</Month><Periodicity>" + period +
                                     "</Periodicity></StandingOrderExt>"));
    Result from_json = encode(pay_json(R"("StandingOrderExt":{"Day":1,"Month":[")" +
                                       month + R"("],"Periodicity":")" + period + "\"}"),
                              {.form = Form::kJson});
    EXPECT_EQ(from_json.status, from_xml.status) << month;
    EXPECT_EQ(from_json.output, from_xml.output) << month << " " << period;
    EXPECT_EQ(from_json.error, from_xml.error) << month << " " << period;
  }
  const char* kMeans[] = {"moneyTransfer", "cash",    "cashOnDelivery",
                          "creditCard",    "advance", "mutualOffset",
                          "other"};
  for (const char* means : kMeans) {
    Result from_xml =
        encode(std::string("<Invoice><InvoiceID>F1</InvoiceID><PaymentMeans>") + means +
               "</PaymentMeans></Invoice>");
    // PaymentMeans is a JSON array of names here, compared with a single XML element holding one
    // name. Each name is therefore read on its own.
    Result from_json =
        encode(std::string(R"({"type":"Invoice","InvoiceID":"F1","PaymentMeans":[")") +
                   means + "\"]}",
               {.form = Form::kJson});
    EXPECT_EQ(from_json.status, from_xml.status) << means;
    EXPECT_EQ(from_json.output, from_xml.output) << means;
    EXPECT_EQ(from_json.error, from_xml.error) << means;
  }
  // All four pairs of scheme and type are tried. Status, output and error must all match,
  // whichever way a pair ends.
  for (const char* scheme : {"other", "SEPA"}) {
    for (const char* type : {"one-off", "recurrent"}) {
      Result from_xml =
          encode(pay_xml(std::string("<DirectDebitExt><DirectDebitScheme>") + scheme +
                         "</DirectDebitScheme><DirectDebitType>" + type +
                         "</DirectDebitType></DirectDebitExt>"));
      Result from_json =
          encode(pay_json(std::string(R"("DirectDebitExt":{"DirectDebitScheme":")") +
                          scheme + R"(","DirectDebitType":")" + type + "\"}"),
                 {.form = Form::kJson});
      EXPECT_EQ(from_json.status, from_xml.status) << scheme << type;
      EXPECT_EQ(from_json.output, from_xml.output) << scheme << type;
      EXPECT_EQ(from_json.error, from_xml.error) << scheme << type;
    }
  }
}

TEST(JsonWriter, StringsAreEscaped) {
  const std::pair<std::string, std::string> kCases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\x01\t\n\r\x1f", 5),
       "\"\\u0001\\u0009\\u000a\\u000d\\u001f\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      // A lone continuation byte, a cut sequence, an overlong form and a
      // surrogate become U+FFFD each.
      {"a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& [text, expected] : kCases) {
    TextBuffer buffer;
    JsonOut out(buffer);
    json_append_string(out, text);
    EXPECT_EQ(buffer.view(), expected);
  }
}

TEST(JsonWriter, EmptyRecordsAndListsAreLeftOut) {
  // A payment whose values are all absent and an empty bank-account list
  // write nothing, as in XML.
  DocumentPtr document;
  // The first payment holds only an empty list, and the second only an empty record. Both write
  // nothing, so only the third payment appears. Its Day 0 is still written because it is a present
  // value, and the quote in InvoiceID round-trips as an escape.
  ASSERT_EQ(
      document_from_json(
          R"({"type":"Pay","InvoiceID":"F\"1","Payments":[{"BankAccounts":[]},{"StandingOrderExt":{}},{"Amount":-0.000000001,"StandingOrderExt":{"Day":0}}]})",
          &document),
      0);
  std::string json;
  // This overload writes into the workspace's TextBuffer, copying into json only on success.
  ASSERT_EQ(document_to_json(*document, &json), 0);
  EXPECT_EQ(
      json,
      R"({"type":"Pay","InvoiceID":"F\"1","Payments":[{"Amount":-0,"StandingOrderExt":{"Day":0}}]})");
  // Giving the Pay a sub-kind of 1 makes check_writable fail. The JSON writer then returns XML's
  // code 9 and XML's message.
  document->header.set_sub_kind(1);
  EXPECT_EQ(document_to_json(*document, &json), 9);
  EXPECT_EQ(error_text(), "ERROR_XML: Error in getting root and type ");
}

}  // namespace
}  // namespace zarnex::json
