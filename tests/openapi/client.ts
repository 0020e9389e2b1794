// A client as a TypeScript developer would write it: types generated from
// the service's API description by openapi-typescript (api.d.ts), calls
// through openapi-fetch, compiled with tsc --strict. Run against a live
// service: encode, decode, check and bulk encode, each answer used through
// its generated type.
//
//   node client.js BASE_URL

import createClient from "openapi-fetch";
import type { components, paths } from "./api.js";

// Node's own, without its type package.
declare const process: { argv: string[] };

type Pay = components["schemas"]["Pay"];
type Invoice = components["schemas"]["Invoice"];
type BulkLine = components["schemas"]["BulkLine"];

function fail(what: string, detail: unknown): never {
  throw new Error(`${what}: ${JSON.stringify(detail)}`);
}

const client = createClient<paths, `${string}/json`>({ baseUrl: process.argv[2] });

// An exact amount as Java and PHP serializers send it: a decimal string.
const pay: Pay = {
  type: "Pay",
  InvoiceID: "FV-2026-0142",
  Payments: [
    {
      PaymentOptions: ["paymentorder"],
      Amount: "1250.40",
      CurrencyCode: "EUR",
      PaymentDueDate: "2026-12-21",
      VariableSymbol: "2026014201",
      BankAccounts: [{ IBAN: "SK3112000000198742637541", BIC: "TATRSKBX" }],
    },
  ],
};

const encoded = await client.POST("/v1/encode", {
  body: pay,
  headers: { Accept: "application/json" },
});
if (encoded.error !== undefined || encoded.data === undefined) fail("encode", encoded.error);
const code: string = encoded.data.code;
if (encoded.data.warnings !== undefined) fail("encode warned", encoded.data.warnings);

const decoded = await client.POST("/v1/decode", {
  body: { code },
  headers: { Accept: "application/json" },
});
if (decoded.error !== undefined || decoded.data === undefined) fail("decode", decoded.error);
const document = decoded.data;
if (document.type !== "Pay") fail("decode gave", document);
const amount = document.Payments?.[0]?.Amount;
if (Number(amount) !== 1250.4) fail("decoded amount", amount);

// An invoice whose tax is not its rate times its base: check warns of it.
const invoice: Invoice = {
  type: "Invoice",
  InvoiceID: "FV-1",
  IssueDate: "2026-12-01",
  LocalCurrencyCode: "EUR",
  SupplierParty: {
    PartyName: "Supplier s.r.o.",
    PostalAddress: { StreetName: "Hlavná", BuildingNumber: "5", CityName: "Bratislava", PostalZone: "81101", Country: "SVK" },
  },
  CustomerParty: { PartyName: "Customer a.s." },
  NumberOfInvoiceLines: 1,
  TaxCategorySummaries: [
    { ClassifiedTaxCategory: 0.23, TaxExclusiveAmount: 100, TaxAmount: 25, AlreadyClaimedTaxExclusiveAmount: 0, AlreadyClaimedTaxAmount: 0 },
  ],
  MonetarySummary: { PayableRoundingAmount: 0, PaidDepositsAmount: 0 },
};
const checked = await client.POST("/v1/check", { body: invoice });
if (checked.error !== undefined || checked.data === undefined) fail("check", checked.error);
const findings: components["schemas"]["Finding"][] = checked.data.findings;
if (!findings.some((f) => f.severity === "warning" && f.path.includes("TaxAmount"))) fail("check findings", findings);

const bulk = await client.POST("/v1/bulk/encode", {
  body: JSON.stringify(pay) + "\n" + JSON.stringify({ type: "Pay", Payments: {} }) + "\n",
  headers: { "Content-Type": "application/x-ndjson" },
  bodySerializer: (body) => body as string,
  parseAs: "text",
});
if (bulk.error !== undefined || bulk.data === undefined) fail("bulk", bulk.error);
const lines: BulkLine[] = String(bulk.data)
  .trim()
  .split("\n")
  .map((line) => JSON.parse(line) as BulkLine);
if (lines.length !== 2 || lines[0].code !== code || lines[1].status === undefined) fail("bulk lines", lines);

console.log(JSON.stringify({ code, findings: findings.length, bulk: lines.map((l) => l.status ?? 0) }));
