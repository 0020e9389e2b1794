#include "validate/rule_place.h"

#include <gtest/gtest.h>

#include "model/value.h"
#include "validate/validators.h"

namespace zarnex::rules {
namespace {

TEST(RulePlace, FailingChecksMarkTheirElementWithinTheScopes) {
  FailureRecording recording;
  {
    const RecordScope payment("Payments", "Payment", 2);
    const RecordScope account("BankAccounts", "BankAccount", 1);
    EXPECT_NE(check_iban("IBAN", StringValue("3112")), 0);
    EXPECT_EQ(recording.take(),
              "Payments/Payment[2]/BankAccounts/BankAccount[1]/IBAN");
  }
  {
    const RecordScope line("SingleInvoiceLine");
    EXPECT_NE(check_period(StringValue("2026-02-01"), StringValue("2026-01-01")),
              0);
    EXPECT_EQ(recording.take(), "SingleInvoiceLine/PeriodFromDate");
    // The range failure of a date (ERROR_XML) is marked as well.
    EXPECT_NE(check_date("PeriodToDate", "2026-13-01"), 0);
    EXPECT_EQ(recording.take(), "SingleInvoiceLine/PeriodToDate");
  }
  // Out of every scope, at the root; taking forgets the mark.
  EXPECT_NE(check_not_empty("InvoiceID", StringValue()), 0);
  EXPECT_EQ(recording.take(), "InvoiceID");
  EXPECT_EQ(recording.take(), "");
  // A check that passes marks nothing.
  EXPECT_EQ(check_not_empty("InvoiceID", StringValue("A")), 0);
  EXPECT_EQ(recording.take(), "");
}

TEST(RulePlace, NothingIsKeptWithoutARecording) {
  {
    const RecordScope payment("Payments", "Payment", 1);
    EXPECT_NE(check_currency_code("CurrencyCode", StringValue("eur")), 0);
  }
  FailureRecording recording;
  EXPECT_EQ(recording.take(), "");
  // Scopes popped in order leave the root as the current record.
  EXPECT_NE(check_currency_code("CurrencyCode", StringValue("eur")), 0);
  EXPECT_EQ(recording.take(), "CurrencyCode");
}

}  // namespace
}  // namespace zarnex::rules
