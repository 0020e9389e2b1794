// zarnex from e-invoices: an EN 16931 invoice (UBL 2.1 Invoice or
// CreditNote, UN/CEFACT CII CrossIndustryInvoice, or the older CII of
// ZUGFeRD 1.0), given as XML, read into the zarnex document a payer needs
// (Pay) or an Invoice, as the XML or JSON text that encode() takes. The
// mapping is described row by row, with the standard's business terms
// (BT-1, BG-17, ...), in docs/einvoice.md.
//
// A hybrid PDF (an invoice carrying its XML as an attached file) is read by
// zarnex/pdf.hpp (read_einvoice_pdf), which finds the attachment first.
#ifndef ZARNEX_EINVOICE_HPP_
#define ZARNEX_EINVOICE_HPP_

#include <string>
#include <string_view>

#include "zarnex/export.h"
#include "zarnex/zarnex.hpp"

namespace zarnex {

/// The document an e-invoice becomes.
enum class EInvoiceKind {
  kPay = 0,      // a payment order: amount, currency, due date, accounts
  kInvoice = 1,  // an Invoice of the sub-kind the invoice type code names
};

struct EInvoiceOptions {
  EInvoiceKind kind = EInvoiceKind::kPay;
  /// The form of the document written: Form::kXml or Form::kJson.
  Form form = Form::kXml;
  /// Pay: the BIC of every account that the invoice gives without one
  /// (BT-86 is optional in EN 16931, a code needs one); empty: none. A BIC
  /// is never guessed: an account without one, in the invoice, in
  /// @a accounts or here, is refused.
  std::string bic;
  /// Pay: the text of an accounts file, lines IBAN<TAB>BIC (blank lines and
  /// lines starting with # skipped; blanks inside an IBAN ignored), giving
  /// the BIC of an account the invoice gives without one. It goes before
  /// @a bic.
  std::string accounts;
  /// Pay: read an invoice with nothing to pay (a credit note, an amount due
  /// of zero or below) all the same, instead of refusing it.
  bool allow_credit = false;
};

/// Reads the EN 16931 invoice @a xml into a zarnex document of
/// options.kind, written in options.form (one line, as decode writes it).
///
/// On success the output holds the document, has_invoice_id and
/// invoice_id its InvoiceID (BT-1), header its kind, and findings the
/// warnings of what the invoice holds and the document cannot carry (each
/// with status 0, error_name "warning", path the business term, "BT-20" or
/// "BG-16[2]/BT-82", and line the XML line of its element).
///
/// Failures, each one error and no output: XML that cannot be read, under
/// the bounds every XML reading of the library keeps (ERROR_XML); a root
/// that is no EN 16931 invoice (ERROR_UNKNOWN_DOCUMENT); and for Pay
/// (ERROR_INVALID_VALUE): nothing to pay without options.allow_credit, no
/// amount due (BT-115) or currency (BT-5), no account to pay to (BG-17; for
/// a direct debit the debited account, BT-91), an IBAN (BT-84) whose form,
/// length or check digits are wrong, an account without a BIC that neither
/// options.accounts nor options.bic give, a malformed BIC or accounts line,
/// and a direct debit without its mandate (BT-89) or creditor (BT-90). The
/// document is not checked by the rules of its kind beyond these: encode()
/// does that.
ZARNEX_API Result read_einvoice(std::string_view xml, const EInvoiceOptions& options = {});

}  // namespace zarnex

#endif  // ZARNEX_EINVOICE_HPP_
