// The synchronous calls: their results in every form, the errors of the
// library as ZarnexError and bad arguments as Node's TypeError and
// RangeError, and the two entry points.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import * as zarnex from '../index.mjs';
import { BAD_CHECKSUM, example, exampleDocuments } from './helpers.mjs';

const { ZarnexError, check, decode, encode, header, qr } = zarnex;
const PAY = example('pay-one-off.xml');
const PAY_OBJECT = JSON.parse(example('json/pay-one-off.json'));

test('every example gives one code from XML, JSON text and object, and back from every form', () => {
  const documents = exampleDocuments();
  assert.ok(documents.length >= 15);
  for (const { name, xml, json } of documents) {
    const code = encode(xml);
    assert.equal(encode(json, { form: 'json' }), code, name);
    assert.equal(encode(JSON.parse(json)), code, name);
    assert.equal(encode(Buffer.from(xml)), code, name);
    const object = decode(code);
    assert.equal(object.type, JSON.parse(json).type, name);
    assert.equal(encode(object), code, name);
    assert.equal(encode(decode(code, { to: 'xml' })), code, name);
    assert.equal(encode(decode(code, { to: 'json' }), { form: 'json' }), code, name);
    assert.deepEqual(decode(code, { to: 'object' }), JSON.parse(decode(code, { to: 'json' })), name);
  }
});

test('field sequences, and the InvoiceID beside the code', () => {
  const [line] = example('sequences.txt').split('\n');
  const code = encode(line, { form: 'sequence' });
  assert.equal(decode(code).type, 'Pay');
  const invoice = example('invoice.xml');
  assert.deepEqual(encode(invoice, { invoiceId: true }), { invoiceId: 'FV-2026-0142', code: encode(invoice) });
});

test('decimals a double cannot hold are strings in objects, and encode from strings alike', () => {
  const pay = structuredClone(PAY_OBJECT);
  pay.Payments[0].Amount = '54385660370969512';
  const code = encode(pay);
  const object = decode(code);
  assert.equal(object.Payments[0].Amount, '54385660370969512');
  assert.match(decode(code, { to: 'json' }), /"Amount":54385660370969512[,}]/);
  assert.equal(encode(object), code);
  // A value a double holds stays a number, and as a string gives the same code.
  pay.Payments[0].Amount = '123456789.12345678';
  const exact = decode(encode(pay));
  assert.equal(exact.Payments[0].Amount, 123456789.12345678);
  assert.equal(encode(exact), encode(pay));
  // A string that is no decimal stays a string, which the library refuses.
  pay.Payments[0].Amount = '12,5';
  assert.throws(() => encode(pay), { name: 'ZarnexError', code: 'ERROR_JSON' });
});

test('header, QR images and findings', () => {
  const code = encode(example('credit-note.xml'));
  assert.deepEqual(header(code), { type: 1, version: 0, subKind: 2, kind: 'CreditNote' });
  assert.equal(header(encode(PAY)).kind, 'Pay');
  const png = qr(code);
  assert.ok(Buffer.isBuffer(png));
  assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  assert.ok(qr(code, { module: 8, margin: 0, level: 'H' }).length > png.length);
  const svg = qr(code, { format: 'svg' });
  assert.equal(typeof svg, 'string');
  assert.match(svg, /<svg[\s>]/);

  assert.deepEqual(check(PAY), []);
  const spoiled = PAY.replace(/<IBAN>[^<]*/, '<IBAN>SK0012').replace(/<CurrencyCode>[^<]*/, '<CurrencyCode>XYZ');
  const findings = check(spoiled, { strict: true });
  assert.ok(findings.length >= 2, JSON.stringify(findings));
  for (const finding of findings) {
    assert.deepEqual(Object.keys(finding).sort(),
      ['code', 'line', 'message', 'path', 'severity', 'status', 'subject']);
    assert.equal(finding.severity, 'problem');
    assert.equal(finding.code, 'ERROR_INVALID_VALUE');
    assert.ok(finding.line > 0 && finding.path.startsWith('Payments/Payment[1]/'), finding.path);
  }
  const invoice = JSON.parse(example('json/invoice.json'));
  invoice.MonetarySummary.TaxAmount = 1;
  const warnings = check(invoice);
  assert.ok(warnings.length > 0 && warnings.every((f) => f.severity === 'warning' && f.code === 'warning'
    && f.status === 0 && f.line === 0), JSON.stringify(warnings));
});

// Each error name the calls can give, with the subject the library names.
// The two codes are sealed by hand: BAD_CHECKSUM (helpers.mjs), and a
// stream of 0xff bytes.
const CASES = [
  ['ERROR_NULL_POINTER', -2, () => encode(example('pay-standing-order.xml'), { invoiceId: true }), 'InvoiceID'],
  ['ERROR_BASE32HEX', 1, () => decode('00092000agervbd2'), 'Invalid base32hex string.'],
  ['ERROR_CHECKSUM', 2, () => decode(BAD_CHECKSUM)],
  ['ERROR_COMPRESSION', 3, () => decode(`0004Q07${'V'.repeat(64)}O`)],
  ['ERROR_INVALID_VALUE', 4, () => encode('<Pay/>'), 'Payments'],
  ['ERROR_BAD_FORMAT', 5, () => encode('7\t0\tx', { form: 'sequence' })],
  ['ERROR_SEQUENCE_LIMIT_EXCEEDED', 7, () => {
    const pay = structuredClone(PAY_OBJECT);
    pay.Payments = Array.from({ length: 6 }, () => ({ ...PAY_OBJECT.Payments[0], PaymentNote: 'x'.repeat(140) }));
    return encode(pay);
  }],
  ['ERROR_UNKNOWN_DOCUMENT', 8, () => decode('00')],
  ['ERROR_UNKNOWN_DOCUMENT', 8, () => header('00')],
  ['ERROR_XML', 9, () => encode('<Pay>')],
  ['ERROR_QR', 11, () => qr('not a code'), 'Cannot make QR symbol'],
  ['ERROR_JSON', 13, () => encode('{', { form: 'json' })],
  ['ERROR_JSON', 13, () => encode({ type: 'Pay', Payments: 'none' })],
];

test('every error of the library is a ZarnexError with its name, status and subject', () => {
  for (const [name, status, call, subject] of CASES) {
    assert.throws(call, (error) => {
      assert.ok(error instanceof ZarnexError && error instanceof Error, name);
      assert.equal(error.name, 'ZarnexError');
      assert.equal(error.code, name);
      assert.equal(error.status, status, name);
      assert.ok(error.message.length > 0 && error.text.startsWith(name), error.text);
      assert.ok(error.text.endsWith(error.message), error.text);
      const own = error.subject.replace(/^: /, '').trim();
      assert.ok(own && error.message.includes(own), `${name}: ${error.subject} / ${error.message}`);
      if (subject !== undefined) assert.equal(own, subject);
      assert.match(error.stack, /^ZarnexError: /);
      return true;
    }, name);
  }
});

// Bad arguments: [call, error class, Node's code].
const ARGUMENTS = [
  [() => encode(5), TypeError, 'ERR_INVALID_ARG_TYPE'],
  [() => encode(null), TypeError, 'ERR_INVALID_ARG_TYPE'],
  [() => encode([PAY]), TypeError, 'ERR_INVALID_ARG_TYPE'],
  [() => encode(PAY, 'xml'), TypeError, 'ERR_INVALID_ARG_TYPE'],
  [() => encode(PAY, { form: 'yaml' }), TypeError, 'ERR_INVALID_ARG_VALUE'],
  [() => encode(PAY, { form: 1 }), TypeError, 'ERR_INVALID_ARG_TYPE'],
  [() => encode(PAY, { strict: 'yes' }), TypeError, 'ERR_INVALID_ARG_TYPE'],
  [() => encode(PAY_OBJECT, { form: 'xml' }), TypeError, 'ERR_INVALID_ARG_VALUE'],
  [() => encode({ type: 'Pay', n: 1n }), TypeError, 'ERR_INVALID_ARG_VALUE'],
  [() => { const o = { type: 'Pay' }; o.self = o; encode(o); }, TypeError, 'ERR_INVALID_ARG_VALUE'],
  [() => decode(Buffer.from('00')), TypeError, 'ERR_INVALID_ARG_TYPE'],
  [() => decode('00', { to: 'sequence' }), TypeError, 'ERR_INVALID_ARG_VALUE'],
  [() => check(undefined), TypeError, 'ERR_INVALID_ARG_TYPE'],
  [() => header({}), TypeError, 'ERR_INVALID_ARG_TYPE'],
  [() => qr('00', { format: 'gif' }), TypeError, 'ERR_INVALID_ARG_VALUE'],
  [() => qr('00', { level: 'X' }), TypeError, 'ERR_INVALID_ARG_VALUE'],
  [() => qr('00', { module: '4' }), TypeError, 'ERR_INVALID_ARG_TYPE'],
  [() => qr('00', { module: 0 }), RangeError, 'ERR_OUT_OF_RANGE'],
  [() => qr('00', { module: 65 }), RangeError, 'ERR_OUT_OF_RANGE'],
  [() => qr('00', { margin: -1 }), RangeError, 'ERR_OUT_OF_RANGE'],
  [() => qr('00', { margin: 1.5 }), RangeError, 'ERR_OUT_OF_RANGE'],
  [() => qr('00', { module: NaN }), RangeError, 'ERR_OUT_OF_RANGE'],
];

test('bad arguments throw TypeError and RangeError as Node does, and the process lives on', () => {
  for (const [call, kind, code] of ARGUMENTS) {
    assert.throws(call, (error) => error.constructor === kind && error.code === code
      && /^The (argument |value of )?["']/.test(error.message), call.toString());
  }
  assert.equal(decode(encode(PAY)).type, 'Pay');
});

test('texts with NUL bytes and lone surrogates are read as what they are, others back as they were', () => {
  const note = 'Ľščťžýáíé – 10 € 😀 漢字 \u00a0end';
  const noted = PAY.replace(/<PaymentNote>[^<]*/, `<PaymentNote>${note}`);
  const code = encode(noted);
  assert.equal(decode(code).Payments[0].PaymentNote, note);
  assert.ok(decode(code, { to: 'xml' }).includes(`<PaymentNote>${note}</PaymentNote>`));
  assert.ok(decode(code, { to: 'json' }).includes(`"PaymentNote":"${note}"`));
  assert.throws(() => decode(`${encode(PAY)}\0`), { name: 'ZarnexError', code: 'ERROR_BASE32HEX' });
  // JSON.stringify writes a lone surrogate escaped, which JSON reading
  // refuses; a text is handed over as UTF-8, with U+FFFD in its place.
  const pay = structuredClone(PAY_OBJECT);
  pay.Payments[0].PaymentNote = 'a\ud800b';
  assert.throws(() => encode(pay), { name: 'ZarnexError', code: 'ERROR_JSON' });
  const xml = PAY.replace(/<PaymentNote>[^<]*/, '<PaymentNote>a\ud800b');
  assert.equal(decode(encode(xml)).Payments[0].PaymentNote, 'a\ufffdb');
});

test('the CommonJS and ES module entry points are the same package', () => {
  const cjs = createRequire(import.meta.url)('../index.cjs');
  for (const name of Object.keys(cjs)) assert.equal(zarnex[name], cjs[name], name);
  assert.equal(zarnex.default, cjs);
  assert.match(cjs.version, /^\d+\.\d+\.\d+$/);
  // The package is the version of the library it carries.
  assert.equal(createRequire(import.meta.url)('../package.json').version, cjs.version);
});
