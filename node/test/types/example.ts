// Compiled with tsc --strict by the tests: the package's types as a program
// uses them (it is type-checked, not run).
import { readFileSync } from 'node:fs';
import {
  check, decode, decodeMany, encode, encodeMany, header, qr, scan, slip, stamp, ZarnexError,
  type Invoice, type Pay, type ZarnexDocument,
} from 'zarnex';

const pay: Pay = {
  type: 'Pay',
  Payments: [{
    PaymentOptions: ['paymentorder'],
    Amount: '12345678901234.5',
    CurrencyCode: 'EUR',
    BankAccounts: [{ IBAN: 'SK3112000000198742637541' }],
  }],
};
const code: string = encode(pay);
const withId: { invoiceId: string; code: string } = encode(readFileSync('invoice.xml'), { invoiceId: true });
const document: ZarnexDocument = decode(code);
const xml: string = decode(code, { to: 'xml' });
if (document.type === 'Invoice') {
  const invoice: Invoice = document;
  console.log(invoice.MonetarySummary.PayableAmount);
}
for (const finding of check('<Pay/>', { strict: true })) {
  console.log(finding.path, finding.line, finding.severity === 'problem', finding.code);
}
const kind: ZarnexDocument['type'] = header(code).kind;
const svg: string = qr(code, { format: 'svg', level: 'Q' });
const png: Buffer = qr(code, { module: 8 });

async function bulk(signal: AbortSignal): Promise<number> {
  const encoded = await encodeMany([pay, '<Pay/>'], { threads: 2, signal });
  let codes = 0;
  for (const item of encoded) {
    if (item.ok) codes += item.value.length;
    else if (item.error instanceof ZarnexError) console.log(item.error.code, item.error.status, item.error.subject);
  }
  const decoded = await decodeMany([code], { to: 'json' });
  const texts: string[] = decoded.flatMap((item) => (item.ok ? [item.value] : []));
  const found = await scan(png);
  for (const symbol of found.symbols) if (symbol.value) console.log(symbol.value.type);
  const stamped: Buffer = await stamp(readFileSync('invoice.pdf'), pay, { page: 'last', at: { x: 15, y: 20 }, signal });
  const onNew: Buffer = await stamp(stamped, { code }, { page: 2, size: 35, readBack: false });
  const sticker: Buffer = await slip(readFileSync('pay.xml'), { paper: 'A6', strict: true });
  return stamped.length + onNew.length + sticker.length + codes + texts.length + withId.code.length + xml.length + kind.length + svg.length;
}
void bulk(new AbortController().signal);
