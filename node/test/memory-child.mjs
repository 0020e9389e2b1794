// Run by pool.test.mjs with --expose-gc: the resident memory and the active
// handles after 20,000 calls, and again after 200,000 more (sync calls of
// each kind and batches on the pool), as one line of JSON.
import { check, decode, encode, encodeMany, header, qr } from '../index.mjs';
import { example } from './helpers.mjs';

const documents = [example('pay-one-off.xml'), example('invoice.xml'), example('invoice-items.xml')];
const codes = documents.map((d) => encode(d));

async function calls(count) {
  for (let i = 0; i < count; i += 8) {
    const k = i % 3;
    encode(documents[k]);
    decode(codes[k]);
    decode(codes[k], { to: 'xml' });
    header(codes[k]);
    try { decode(`${codes[k]}0`); } catch { /* ERROR_CHECKSUM, its error object dropped */ }
    if (i % 800 === 0) {
      qr(codes[k]);
      check(documents[k], { strict: true });
      await encodeMany(documents, { threads: 2 });
    } else {
      encode(documents[k], { invoiceId: true });
      encode(documents[k], { strict: true });
      decode(codes[k], { to: 'json' });
    }
  }
}

function settle() {
  for (let i = 0; i < 4; ++i) globalThis.gc();
  return process.memoryUsage().rss;
}

await calls(20000);
const before = settle();
const handlesBefore = process.getActiveResourcesInfo().length;
await calls(200000);
const after = settle();
const handlesAfter = process.getActiveResourcesInfo().length;
process.stdout.write(JSON.stringify({ before, after, handlesBefore, handlesAfter }));
