// Types of the zarnex package (index.cjs, index.mjs).

/**
 * A decimal of a document: a number, or a string of its decimal text
 * (`"12345678901234.12345678"`). decode() gives a string where a JavaScript
 * number would lose digits, a number otherwise.
 */
export type Decimal = number | string;
/** A date, `"YYYY-MM-DD"`. */
export type DateText = string;

export type PaymentOption = 'paymentorder' | 'standingorder' | 'directdebit';
export type MonthName = 'January' | 'February' | 'March' | 'April' | 'May' | 'June' | 'July'
  | 'August' | 'September' | 'October' | 'November' | 'December';
export type Periodicity = 'Daily' | 'Weekly' | 'Biweekly' | 'Monthly' | 'Bimonthly'
  | 'Quarterly' | 'Annually' | 'Semiannually';
export type PaymentMean = 'moneyTransfer' | 'cash' | 'cashOnDelivery' | 'creditCard'
  | 'advance' | 'mutualOffset' | 'other';

export interface BankAccount {
  IBAN: string;
  BIC?: string;
}

export interface StandingOrderExt {
  Day?: number;
  Month?: MonthName[];
  Periodicity: Periodicity;
  LastDate?: DateText;
}

export interface DirectDebitExt {
  DirectDebitScheme: 'other' | 'SEPA';
  DirectDebitType: 'one-off' | 'recurrent';
  VariableSymbol?: string;
  SpecificSymbol?: string;
  MandateID?: string;
  CreditorID?: string;
  ContractID?: string;
  OriginatorsReferenceInformation?: string;
  MaxAmount?: Decimal;
  ValidTillDate?: DateText;
}

export interface Payment {
  PaymentOptions: PaymentOption[];
  Amount?: Decimal;
  CurrencyCode: string;
  PaymentDueDate?: DateText;
  VariableSymbol?: string;
  ConstantSymbol?: string;
  SpecificSymbol?: string;
  OriginatorsReferenceInformation?: string;
  PaymentNote?: string;
  BankAccounts: BankAccount[];
  StandingOrderExt?: StandingOrderExt;
  DirectDebitExt?: DirectDebitExt;
}

/** A payment order. */
export interface Pay {
  type: 'Pay';
  InvoiceID?: string;
  Payments: Payment[];
}

export interface PostalAddress {
  StreetName: string;
  BuildingNumber?: string;
  CityName: string;
  PostalZone: string;
  State?: string;
  Country: string;
}

export interface Contact {
  Name?: string;
  Telephone?: string;
  EMail?: string;
}

export interface SupplierParty {
  PartyName: string;
  CompanyTaxID?: string;
  CompanyVATID?: string;
  CompanyRegisterID?: string;
  PostalAddress: PostalAddress;
  Contact?: Contact;
}

export interface CustomerParty {
  PartyName: string;
  CompanyTaxID?: string;
  CompanyVATID?: string;
  CompanyRegisterID?: string;
  PartyIdentification?: string;
}

export interface SingleInvoiceLine {
  OrderLineID?: string;
  DeliveryNoteLineID?: string;
  ItemName?: string;
  ItemEANCode?: string;
  PeriodFromDate?: DateText;
  PeriodToDate?: DateText;
  InvoicedQuantity: Decimal;
  UnitPriceTaxExclusiveAmount?: Decimal;
  UnitPriceTaxInclusiveAmount?: Decimal;
  UnitPriceTaxAmount?: Decimal;
}

export interface TaxCategorySummary {
  ClassifiedTaxCategory: Decimal;
  TaxExclusiveAmount: Decimal;
  TaxInclusiveAmount?: Decimal;
  TaxAmount: Decimal;
  AlreadyClaimedTaxExclusiveAmount: Decimal;
  AlreadyClaimedTaxInclusiveAmount?: Decimal;
  AlreadyClaimedTaxAmount: Decimal;
  DifferenceTaxExclusiveAmount?: Decimal;
  DifferenceTaxInclusiveAmount?: Decimal;
  DifferenceTaxAmount?: Decimal;
}

export interface MonetarySummary {
  TaxExclusiveAmount?: Decimal;
  TaxInclusiveAmount?: Decimal;
  TaxAmount?: Decimal;
  AlreadyClaimedTaxExclusiveAmount?: Decimal;
  AlreadyClaimedTaxInclusiveAmount?: Decimal;
  AlreadyClaimedTaxAmount?: Decimal;
  DifferenceTaxExclusiveAmount?: Decimal;
  DifferenceTaxInclusiveAmount?: Decimal;
  DifferenceTaxAmount?: Decimal;
  PayableRoundingAmount: Decimal;
  PaidDepositsAmount: Decimal;
  PayableAmount?: Decimal;
}

/** An invoice; `type` is its kind. */
export interface Invoice {
  type: 'Invoice' | 'ProformaInvoice' | 'CreditNote' | 'DebitNote' | 'AdvanceInvoice';
  InvoiceID: string;
  IssueDate: DateText;
  TaxPointDate?: DateText;
  OrderID?: string;
  DeliveryNoteID?: string;
  LocalCurrencyCode: string;
  ForeignCurrencyCode?: string;
  CurrRate?: Decimal;
  ReferenceCurrRate?: Decimal;
  SupplierParty: SupplierParty;
  CustomerParty: CustomerParty;
  NumberOfInvoiceLines?: number;
  InvoiceDescription?: string;
  SingleInvoiceLine?: SingleInvoiceLine;
  TaxCategorySummaries: TaxCategorySummary[];
  MonetarySummary: MonetarySummary;
  PaymentMeans?: PaymentMean[];
}

export interface InvoiceLine {
  OrderReference?: { OrderID?: string; OrderLineID?: string };
  DeliveryNoteReference?: { DeliveryNoteID?: string; DeliveryNoteLineID?: string };
  ItemName?: string;
  ItemEANCode?: string;
  PeriodFromDate?: DateText;
  PeriodToDate?: DateText;
  InvoicedQuantity: Decimal;
  UnitPriceTaxExclusiveAmount: Decimal;
  UnitPriceTaxInclusiveAmount?: Decimal;
  UnitPriceTaxAmount: Decimal;
  LineTaxExclusiveAmount?: Decimal;
  LineTaxInclusiveAmount?: Decimal;
  LineTaxAmount?: Decimal;
  ClassifiedTaxCategory: Decimal;
}

/** The lines of an invoice, a document of their own. */
export interface InvoiceItems {
  type: 'InvoiceItems';
  InvoiceID: string;
  FirstInvoiceLineID: string;
  InvoiceLines: InvoiceLine[];
}

/** A document in its JSON form, as an object. */
export type ZarnexDocument = Pay | Invoice | InvoiceItems;

/**
 * A document to read: XML (the default form), JSON text (`form: 'json'`), a
 * field-sequence line (`form: 'sequence'`), such text as UTF-8 bytes, or a
 * document object (always the JSON form).
 */
export type DocumentInput = string | Uint8Array | ZarnexDocument;

export type Form = 'xml' | 'json' | 'sequence';
export type Output = 'object' | 'xml' | 'json';

export interface ReadOptions {
  /** The form of a text document; 'xml' by default. */
  form?: Form;
  /** Strict reading: refuses what the default reading skips, checks codes, IBANs, dates. */
  strict?: boolean;
}

export interface EncodeOptions extends ReadOptions {
  /** Gives `{invoiceId, code}` instead of the code alone. */
  invoiceId?: boolean;
}

export interface DecodeOptions {
  /** 'object' (default): the JSON form as an object; 'xml' or 'json': one line of text. */
  to?: Output;
}

export interface QrOptions {
  /** 'png' (default, a Buffer) or 'svg' (a string). */
  format?: 'svg' | 'png';
  /** The error-correction level, 'M' by default. */
  level?: 'L' | 'M' | 'Q' | 'H';
  /** Pixels per module, 1 to 64 (4). */
  module?: number;
  /** The quiet zone in modules, 0 to 64 (4). */
  margin?: number;
}

export interface ManyOptions {
  /** How many threads of the libuv pool work at once; one per processor by default. */
  threads?: number;
  /** Rejects the call with the signal's reason when it aborts. */
  signal?: AbortSignal;
}

/** One item's outcome of encodeMany or decodeMany. */
export type Outcome<T> = { ok: true; value: T } | { ok: false; error: ZarnexError | TypeError | RangeError };

export interface EncodedWithId {
  invoiceId: string;
  code: string;
}

export interface Header {
  /** 0 Pay, 1 Invoice, 2 InvoiceItems. */
  type: 0 | 1 | 2;
  version: number;
  /** Of invoices: 0 Invoice, 1 ProformaInvoice, 2 CreditNote, 3 DebitNote, 4 AdvanceInvoice. */
  subKind: number;
  /** The document's kind, as its JSON "type". */
  kind: ZarnexDocument['type'];
}

export interface Finding {
  /** The element the finding is about ("Payments[2].Amount", "(document)"). */
  path: string;
  /** The XML line; 0 for JSON and when unknown. */
  line: number;
  severity: 'problem' | 'warning';
  /** The error name ("ERROR_INVALID_VALUE"), or "warning". */
  code: string;
  /** The error's status; 0 for a warning. */
  status: number;
  subject: string;
  message: string;
}

export interface ScannedSymbol<T> {
  /** From 1; 1 for an image. */
  page: number;
  x: number;
  y: number;
  /** What the symbol holds. */
  text: string;
  isCode: boolean;
  ok: boolean;
  /** The decoded document, when ok. */
  value?: T;
  /** Why the symbol gives no document, when not ok. */
  error?: ZarnexError;
}

export interface ScanOutcome<T> {
  pages: number;
  symbols: ScannedSymbol<T>[];
}

/** A failure of the library. */
export class ZarnexError extends Error {
  constructor(status: number, code: string, subject: string, message: string, text?: string);
  readonly name: 'ZarnexError';
  /** The error name, "ERROR_CHECKSUM". */
  code: string;
  /** The error's status (the tool's exit status), 2. */
  status: number;
  /** The field or element the message is about, or the whole sentence. */
  subject: string;
  /** The whole error line, "ERROR_CHECKSUM: ...". */
  text: string;
}

export function encode(document: DocumentInput, options: EncodeOptions & { invoiceId: true }): EncodedWithId;
export function encode(document: DocumentInput, options?: EncodeOptions): string;

export function decode(code: string, options: { to: 'xml' | 'json' }): string;
export function decode(code: string, options?: { to?: 'object' }): ZarnexDocument;
export function decode(code: string, options?: DecodeOptions): ZarnexDocument | string;

export function check(document: DocumentInput, options?: ReadOptions): Finding[];

export function header(code: string): Header;

export function qr(code: string, options: QrOptions & { format: 'svg' }): string;
export function qr(code: string, options?: QrOptions & { format?: 'png' }): Buffer;
export function qr(code: string, options?: QrOptions): string | Buffer;

export function encodeMany(documents: readonly DocumentInput[],
  options: EncodeOptions & ManyOptions & { invoiceId: true }): Promise<Outcome<EncodedWithId>[]>;
export function encodeMany(documents: readonly DocumentInput[],
  options?: EncodeOptions & ManyOptions): Promise<Outcome<string>[]>;

export function decodeMany(codes: readonly string[],
  options: ManyOptions & { to: 'xml' | 'json' }): Promise<Outcome<string>[]>;
export function decodeMany(codes: readonly string[],
  options?: ManyOptions & { to?: 'object' }): Promise<Outcome<ZarnexDocument>[]>;

export function scan(data: Uint8Array,
  options: { to: 'xml' | 'json'; signal?: AbortSignal }): Promise<ScanOutcome<string>>;
export function scan(data: Uint8Array,
  options?: { to?: 'object'; signal?: AbortSignal }): Promise<ScanOutcome<ZarnexDocument>>;

/** What a payment box is of: a document (as encode() takes it), or a code. */
export type BoxInput = DocumentInput | { code: string };

export interface BoxOptions extends ReadOptions {
  /** The symbol's side with its quiet zone, 10 to 300 mm; 0 (default) for 30 mm, or more for modules of 0.5 mm. */
  size?: number;
  /** Render the stamped page and read its symbol back before giving the file (default true). */
  readBack?: boolean;
  /** Rejects the call with the signal's reason when it aborts. */
  signal?: AbortSignal;
}

export interface StampOptions extends BoxOptions {
  /** 'first' (default), 'last', 'new' (a page appended) or a page number from 1. */
  page?: 'first' | 'last' | 'new' | number;
  /** 'auto' (default): the lowest free room on the page; or the box's lower-left corner in mm from the page's. */
  at?: 'auto' | { x: number; y: number };
  /** Stamp a file holding digital signatures (breaking them). */
  allowSigned?: boolean;
}

export interface SlipOptions extends BoxOptions {
  /** The page size, 'A4' by default. */
  paper?: 'A4' | 'A6';
}

/**
 * Puts the payment box (the QR symbol, amount, account, due date and
 * references) onto a page of a PDF file, on the thread pool. Rejects with
 * a ZarnexError: ERROR_PDF for a file that cannot be stamped, the
 * document's or code's own error otherwise.
 */
export function stamp(pdf: Uint8Array, document: BoxInput, options?: StampOptions): Promise<Buffer>;

/** A one-page PDF file holding the payment box alone; as stamp() otherwise. */
export function slip(document: BoxInput, options?: SlipOptions): Promise<Buffer>;

/** The library's version. */
export const version: string;
