// The field order of each kind against the element tables: for every element
// that the readers take, of every record of the three documents, a valid
// document with only that element set to a value of its own encodes to a
// code that decodes back with that value. An element left out of a kind's
// field order (or two fields that trade places) fails here, naming the
// element.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "code/envelope.h"
#include "code/test_documents.h"
#include "error/error.h"
#include "model/element_tables.h"

namespace zarnex::code {
namespace {

// One element to be set: its path in the document, and how to set it in a
// document (making the records and the first list item on the way) and
// find it again in the decoded one.
template <class Root>
struct ElementCase {
  std::string path;
  std::function<void(Root&)> set;
  std::function<bool(const Root&, std::string*)> matches;
};

// A value of the element's kind, different for each element (@a n counts
// them), that validation accepts.
template <class Entry>
typename Entry::Holder distinctive_value(int n) {
  if constexpr (Entry::kind == ElementKind::kText) {
    switch (Entry::form) {
      case TextForm::kDate: {
        const unsigned month = 1 + static_cast<unsigned>(n) % 12;
        const unsigned day = 1 + static_cast<unsigned>(n) % 28;
        char date[16];
        std::snprintf(date, sizeof date, "2031-%02u-%02u", month, day);
        return std::string(date);
      }
      case TextForm::kIban: return std::string("CZ6508000000192000145399");
      case TextForm::kBic: return std::string("GIBACZPX");
      case TextForm::kCurrency: return std::string("CZK");
      case TextForm::kCountry: return std::string("AUT");
      case TextForm::kAny: break;
    }
    // Digits, which the symbols (variable, constant, specific) require.
    return std::to_string(70 + n);
  } else if constexpr (Entry::kind == ElementKind::kDecimal) {
    // Exact in binary and in eight places, and below 1 (a tax rate).
    return (n + 1) / 128.0;
  } else if constexpr (Entry::kind == ElementKind::kInteger) {
    return 1 + n % 28;
  } else if constexpr (Entry::kind == ElementKind::kEnum) {
    return static_cast<std::int32_t>(Entry::words.size() - 1);
  } else if constexpr (Entry::kind == ElementKind::kCode) {
    return std::string(Entry::codes[Entry::codes.size() - 1]);
  } else {
    static_assert(Entry::kind == ElementKind::kFlags);
    return std::int32_t{1} << (Entry::words.size() - 1);
  }
}

template <class Value>
std::string shown(const std::optional<Value>& value) {
  if (!value) return "(absent)";
  if constexpr (std::is_same_v<Value, std::string>) {
    return "\"" + *value + "\"";
  } else {
    return std::to_string(*value);
  }
}

// Where a record sits in the document: @a create makes it (and the records
// above it, and a first item of each list on the way) when missing;
// otherwise a missing one is null.
template <class Root, class Record>
using Locate = std::function<Record*(Root&, bool create)>;

template <class Root, class Record>
void gather(const Locate<Root, Record>& locate, const std::string& path,
            int& counter, std::vector<ElementCase<Root>>& cases) {
  ElementsOf<Record>::each([&](auto entry) {
    using Entry = decltype(entry);
    const std::string name = path + "/" + std::string(Entry::name.view());
    if constexpr (Entry::kind == ElementKind::kRecord) {
      using Nested = typename Entry::Record;
      gather<Root, Nested>(
          [locate](Root& root, bool create) -> Nested* {
            Record* record = locate(root, create);
            if (record == nullptr) return nullptr;
            auto& holder = record->*Entry::member;
            if (holder == nullptr && create) holder = std::make_unique<Nested>();
            return holder.get();
          },
          name, counter, cases);
    } else if constexpr (Entry::kind == ElementKind::kList) {
      using Item = typename Entry::Record;
      gather<Root, Item>(
          [locate](Root& root, bool create) -> Item* {
            Record* record = locate(root, create);
            if (record == nullptr) return nullptr;
            auto& list = record->*Entry::member;
            if (!list && create) list.emplace();
            if (!list) return nullptr;
            if (list->empty() && create) list->append(std::make_unique<Item>());
            return list->get(0);
          },
          name + "[1]/" + std::string(Entry::item.view()), counter, cases);
    } else if constexpr (Entry::read) {
      const auto value = distinctive_value<Entry>(counter++);
      cases.push_back(ElementCase<Root>{
          name,
          [locate, value](Root& root) {
            locate(root, true)->*Entry::member = value;
          },
          [locate, value](const Root& decoded, std::string* got) {
            const Record* record = locate(const_cast<Root&>(decoded), false);
            if (record == nullptr) {
              *got = "(no record)";
              return false;
            }
            *got = shown(record->*Entry::member);
            return record->*Entry::member == value;
          }});
    }
  });
}

template <class Root>
std::vector<ElementCase<Root>> cases_of(const std::string& root_name) {
  std::vector<ElementCase<Root>> cases;
  int counter = 0;
  gather<Root, Root>([](Root& root, bool) { return &root; }, root_name,
                     counter, cases);
  return cases;
}

bool Within(const std::string& path, const std::string& part) {
  return path.find(part) != std::string::npos;
}

// What the rules ask for beside one element set, for each kind: the other
// elements a rule ties to it.

// A line's item is named by its name or its EAN code, not both; a period
// has both of its ends.
template <class Line>
void CompleteLine(const std::string& path, Line& line) {
  if (Within(path, "/ItemEANCode")) line.ItemName.reset();
  if (!line.ItemName && !line.ItemEANCode) line.ItemName = "Item";
  if (line.PeriodFromDate || line.PeriodToDate) {
    if (!line.PeriodFromDate) line.PeriodFromDate = "2030-01-01";
    if (!line.PeriodToDate) line.PeriodToDate = "2032-12-31";
  }
  if (!line.InvoicedQuantity) line.InvoicedQuantity = 1.0;
}

void Companions(const std::string& path, Pay& pay) {
  Payment& payment = *pay.Payments->get(0);
  if (Within(path, "Payment/PaymentOptions")) {
    // The distinctive flag is the direct debit, which comes with its
    // extension.
    payment.DirectDebitExt = std::make_unique<DirectDebitExt>();
  } else if (Within(path, "/StandingOrderExt/")) {
    payment.PaymentOptions = kStandingOrder;
    // Monthly: a period that takes a day and months.
    if (!payment.StandingOrderExt->Periodicity)
      payment.StandingOrderExt->Periodicity = "m";
  } else if (Within(path, "Payment/OriginatorsReferenceInformation")) {
    payment.VariableSymbol.reset();  // one or the other
  }
  if (DirectDebitExt* debit = payment.DirectDebitExt.get()) {
    payment.PaymentOptions = kDirectDebit;
    if (!debit->DirectDebitScheme) debit->DirectDebitScheme = 0;
    if (!debit->DirectDebitType) debit->DirectDebitType = 0;
    // A mandate is named by its ID and its creditor's, together.
    if (*debit->DirectDebitScheme != 0 || debit->MandateID ||
        debit->CreditorID || debit->ContractID) {
      if (!debit->MandateID) debit->MandateID = "M1";
      if (!debit->CreditorID) debit->CreditorID = "C1";
    }
  }
}

void Companions(const std::string& path, Invoice& invoice) {
  if (Within(path, "CurrencyCode") || Within(path, "CurrRate")) {
    // A foreign currency comes with both of its rates.
    if (!invoice.ForeignCurrencyCode) invoice.ForeignCurrencyCode = "USD";
    if (!invoice.CurrRate) invoice.CurrRate = 1.5;
    if (!invoice.ReferenceCurrRate) invoice.ReferenceCurrRate = 1.0;
  }
  if (Within(path, "/SingleInvoiceLine/")) {
    invoice.NumberOfInvoiceLines.reset();  // one line, or a count of them
    CompleteLine(path, *invoice.SingleInvoiceLine);
  }
}

void Companions(const std::string& path, InvoiceItems& items) {
  CompleteLine(path, *items.InvoiceLines->get(0));
}

template <class Root, class MakeValid>
void ExpectEveryElementRoundTrips(const std::string& root_name,
                                  MakeValid make_valid, std::size_t at_least) {
  const std::vector<ElementCase<Root>> cases = cases_of<Root>(root_name);
  EXPECT_GE(cases.size(), at_least) << "the tables were not walked";
  for (const ElementCase<Root>& element : cases) {
    SCOPED_TRACE(element.path);
    std::unique_ptr<Root> document = make_valid();
    element.set(*document);
    Companions(element.path, *document);
    std::string code;
    if (encode_document(document.get(), &code) != 0) {
      ADD_FAILURE() << "not encoded: " << error_text();
      continue;
    }
    DocumentPtr decoded;
    if (decode_document(code, &decoded) != 0) {
      ADD_FAILURE() << "not decoded: " << error_text();
      continue;
    }
    const auto* back = dynamic_cast<const Root*>(decoded.get());
    ASSERT_NE(back, nullptr);
    std::string got;
    EXPECT_TRUE(element.matches(*back, &got)) << "decoded as " << got;
  }
}

TEST(FieldOrder, EveryPayElementRoundTrips) {
  ExpectEveryElementRoundTrips<Pay>(
      "Pay", [] { return testing::valid_pay(); }, 26);
}

TEST(FieldOrder, EveryInvoiceElementRoundTrips) {
  ExpectEveryElementRoundTrips<Invoice>(
      "Invoice", [] { return testing::valid_invoice(); }, 44);
}

TEST(FieldOrder, EveryInvoiceItemsElementRoundTrips) {
  ExpectEveryElementRoundTrips<InvoiceItems>(
      "InvoiceItems", [] { return testing::valid_invoice_items(); }, 10);
}

}  // namespace
}  // namespace zarnex::code
