#include "model/element_tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>

#include "model/document.h"

namespace zarnex {
namespace {

// The bytes of @a record that each table entry's member takes: offset to
// size. An offset given twice is a member listed twice.
template <class Record>
std::map<std::size_t, std::size_t> member_bytes(const Record& record,
                                                int* repeated) {
  std::map<std::size_t, std::size_t> bytes;
  const char* const base = reinterpret_cast<const char*>(&record);
  ElementsOf<Record>::each([&]<class Entry>(Entry) {
    const auto& member = record.*Entry::member;
    const auto offset = static_cast<std::size_t>(
        reinterpret_cast<const char*>(&member) - base);
    if (!bytes.emplace(offset, sizeof member).second) ++*repeated;
  });
  return bytes;
}

// Every member of a record is in its table once: the members of the table
// cover the record's bytes from @a first on, without a gap (the records
// hold only optionals and pointers, whose sizes are multiples of their
// alignment, so there is no padding between them).
template <class Record>
void ExpectEveryMemberOnce(const char* name, std::size_t first = 0) {
  Record record;
  int repeated = 0;
  std::map<std::size_t, std::size_t> bytes = member_bytes(record, &repeated);
  EXPECT_EQ(repeated, 0) << name << " lists a member twice";
  std::size_t covered = first;
  for (const auto& [offset, size] : bytes) {
    if (offset < first) continue;  // the frame's fields, before the kind's
    EXPECT_EQ(offset, covered) << name << ": a member before byte " << offset
                               << " is in no table entry";
    covered = offset + size;
  }
  EXPECT_EQ(covered, sizeof(Record))
      << name << ": a member after byte " << covered
      << " is in no table entry";
}

TEST(ElementTables, EveryMemberOfEveryRecordOnce) {
  ExpectEveryMemberOnce<BankAccount>("BankAccount");
  ExpectEveryMemberOnce<StandingOrderExt>("StandingOrderExt");
  ExpectEveryMemberOnce<DirectDebitExt>("DirectDebitExt");
  ExpectEveryMemberOnce<Payment>("Payment");
  ExpectEveryMemberOnce<PostalAddress>("PostalAddress");
  ExpectEveryMemberOnce<Contact>("Contact");
  ExpectEveryMemberOnce<SupplierParty>("SupplierParty");
  ExpectEveryMemberOnce<CustomerParty>("CustomerParty");
  ExpectEveryMemberOnce<SingleInvoiceLine>("SingleInvoiceLine");
  ExpectEveryMemberOnce<TaxCategorySummary>("TaxCategorySummary");
  ExpectEveryMemberOnce<MonetarySummary>("MonetarySummary");
  ExpectEveryMemberOnce<OrderReference>("OrderReference");
  ExpectEveryMemberOnce<DeliveryNoteReference>("DeliveryNoteReference");
  ExpectEveryMemberOnce<InvoiceLine>("InvoiceLine");
}

// The documents: the kind's own members follow the frame (Document), and
// InvoiceID, the frame's one element, comes first in every table.
TEST(ElementTables, EveryMemberOfEveryDocumentOnce) {
  ExpectEveryMemberOnce<Pay>("Pay", sizeof(Document));
  ExpectEveryMemberOnce<Invoice>("Invoice", sizeof(Document));
  ExpectEveryMemberOnce<InvoiceItems>("InvoiceItems", sizeof(Document));
  auto first_name = []<class... Entries>(const ElementList<Entries...>&) {
    std::string names[] = {std::string(Entries::name.view())...};
    return names[0];
  };
  EXPECT_EQ(first_name(ElementsOf<Pay>{}), "InvoiceID");
  EXPECT_EQ(first_name(ElementsOf<Invoice>{}), "InvoiceID");
  EXPECT_EQ(first_name(ElementsOf<InvoiceItems>{}), "InvoiceID");
}

// The walk stops at the first failing entry and gives its status.
TEST(ElementTables, WalkStopsAtTheFirstFailure) {
  std::string visited;
  const int status =
      ElementsOf<BankAccount>::each_until_failure([&]<class Entry>(Entry) {
        visited += Entry::name.view();
        visited += ' ';
        return Entry::name.view() == "IBAN" ? 9 : 0;
      });
  EXPECT_EQ(status, 9);
  EXPECT_EQ(visited, "IBAN ");
  visited.clear();
  EXPECT_EQ(ElementsOf<BankAccount>::each_until_failure([&]<class Entry>(
                Entry) {
    visited += Entry::name.view();
    visited += ' ';
    return 0;
  }),
            0);
  EXPECT_EQ(visited, "IBAN BIC ");
}

}  // namespace
}  // namespace zarnex
