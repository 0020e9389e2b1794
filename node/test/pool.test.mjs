// The calls on the libuv thread pool: batches with bad items, threads and
// abort signals, scans, stamps, the event loop kept free, both processors used,
// memory and handles flat, and the addon in Workers.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PerformanceObserver, performance } from 'node:perf_hooks';
import { test } from 'node:test';
import { Worker } from 'node:worker_threads';

import { decode, decodeMany, encode, encodeMany, qr, scan, slip, stamp, ZarnexError } from '../index.mjs';
import { BAD_CHECKSUM, example, examples, generate } from './helpers.mjs';

const PAY = example('pay-one-off.xml');
const INVOICE = example('invoice.xml');
const DOCUMENTS = generate(2000, 'xml', 7);
const CODES = DOCUMENTS.map((d) => encode(d));
const INVOICE_PDF = readFileSync(join(examples, 'invoice.pdf'));

test('a batch keeps its order and gives each bad item its own error', async () => {
  const items = [PAY, '<Pay/>', 42, JSON.parse(example('json/invoice.json')), '<Pay', null, INVOICE];
  const results = await encodeMany(items, { threads: 2 });
  assert.equal(results.length, items.length);
  assert.deepEqual(results.map((r) => r.ok), [true, false, false, true, false, false, true]);
  assert.equal(results[0].value, encode(PAY));
  assert.equal(results[3].value, encode(INVOICE));
  assert.equal(results[6].value, encode(INVOICE));
  assert.ok(results[1].error instanceof ZarnexError && results[1].error.code === 'ERROR_INVALID_VALUE');
  assert.equal(results[1].error.subject, 'Payments');
  assert.ok(results[2].error instanceof TypeError && results[2].error.code === 'ERR_INVALID_ARG_TYPE');
  assert.match(results[2].error.message, /"documents\[2\]"/);
  assert.equal(results[4].error.code, 'ERROR_XML');
  assert.ok(results[5].error instanceof TypeError);

  const withIds = await encodeMany([INVOICE, PAY.replace(/<InvoiceID>[^<]*<\/InvoiceID>/, '')], { invoiceId: true });
  assert.deepEqual(withIds[0].value, encode(INVOICE, { invoiceId: true }));
  assert.equal(withIds[1].error.code, 'ERROR_NULL_POINTER');

  const decoded = await decodeMany([CODES[0], 'zz', 7, CODES[1]], { to: 'xml', threads: 1 });
  assert.deepEqual(decoded.map((r) => r.ok), [true, false, false, true]);
  assert.equal(decoded[0].value, decode(CODES[0], { to: 'xml' }));
  assert.equal(decoded[1].error.code, 'ERROR_UNKNOWN_DOCUMENT');
  assert.equal(decoded[2].error.code, 'ERR_INVALID_ARG_TYPE');
  assert.deepEqual(await encodeMany([]), []);
  for (const threads of [1, 3, 64]) {
    const all = await encodeMany(DOCUMENTS, { threads });
    assert.deepEqual(all.map((r) => r.value), CODES, `threads ${threads}`);
  }
});

test('bad batch arguments are thrown at once, not per item', () => {
  const cases = [
    [() => encodeMany(PAY), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => decodeMany(new Set(CODES)), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => encodeMany([PAY], { threads: 0 }), RangeError, 'ERR_OUT_OF_RANGE'],
    [() => encodeMany([PAY], { threads: 1.5 }), RangeError, 'ERR_OUT_OF_RANGE'],
    [() => encodeMany([PAY], { threads: '2' }), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => encodeMany([PAY], { signal: {} }), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => decodeMany(CODES, { to: 'yaml' }), TypeError, 'ERR_INVALID_ARG_VALUE'],
    [() => scan('picture.png'), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => stamp('invoice.pdf', PAY), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => stamp(INVOICE_PDF, undefined), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => stamp(INVOICE_PDF, { code: 12 }), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => stamp(INVOICE_PDF, PAY, { page: 0 }), RangeError, 'ERR_OUT_OF_RANGE'],
    [() => stamp(INVOICE_PDF, PAY, { page: 1.5 }), RangeError, 'ERR_OUT_OF_RANGE'],
    [() => stamp(INVOICE_PDF, PAY, { page: 'middle' }), TypeError, 'ERR_INVALID_ARG_VALUE'],
    [() => stamp(INVOICE_PDF, PAY, { page: true }), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => stamp(INVOICE_PDF, PAY, { at: 'top' }), TypeError, 'ERR_INVALID_ARG_VALUE'],
    [() => stamp(INVOICE_PDF, PAY, { at: [15, 20] }), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => stamp(INVOICE_PDF, PAY, { at: { x: -1, y: 20 } }), RangeError, 'ERR_OUT_OF_RANGE'],
    [() => stamp(INVOICE_PDF, PAY, { at: { x: 15, y: NaN } }), RangeError, 'ERR_OUT_OF_RANGE'],
    [() => stamp(INVOICE_PDF, PAY, { size: 5 }), RangeError, 'ERR_OUT_OF_RANGE'],
    [() => stamp(INVOICE_PDF, PAY, { size: '30' }), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => stamp(INVOICE_PDF, PAY, { readBack: 'no' }), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => stamp(INVOICE_PDF, PAY, { allowSigned: 1 }), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => stamp(INVOICE_PDF, PAY, { signal: {} }), TypeError, 'ERR_INVALID_ARG_TYPE'],
    [() => slip(PAY, { paper: 'A5' }), TypeError, 'ERR_INVALID_ARG_VALUE'],
    [() => slip(PAY, { size: 301 }), RangeError, 'ERR_OUT_OF_RANGE'],
    [() => slip(PAY, { form: 'yaml' }), TypeError, 'ERR_INVALID_ARG_VALUE'],
  ];
  for (const [call, kind, code] of cases) {
    assert.throws(call, (error) => error.constructor === kind && error.code === code, call.toString());
  }
});

test('an abort signal rejects the call with its reason', async () => {
  const many = Array.from({ length: 20 }, () => DOCUMENTS).flat();
  await assert.rejects(encodeMany(many, { signal: AbortSignal.abort() }), { name: 'AbortError' });
  const controller = new AbortController();
  const running = encodeMany(many, { threads: 1, signal: controller.signal });
  setTimeout(() => controller.abort(), 5);
  await assert.rejects(running, { name: 'AbortError' });
  const reason = new Error('enough');
  const decoding = new AbortController();
  const pending = decodeMany(Array.from({ length: 20 }, () => CODES).flat(), { signal: decoding.signal });
  decoding.abort(reason);
  await assert.rejects(pending, (error) => error === reason);
  const scanning = new AbortController();
  const scanned = scan(qr(CODES[0]), { signal: scanning.signal });
  scanning.abort();
  await assert.rejects(scanned, { name: 'AbortError' });
  const stamping = new AbortController();
  const stamped = stamp(INVOICE_PDF, PAY, { signal: stamping.signal });
  stamping.abort(reason);
  await assert.rejects(stamped, (error) => error === reason);
  await assert.rejects(slip(PAY, { signal: AbortSignal.abort() }), { name: 'AbortError' });
  // The work of a call aborted in flight ends, and the next one goes on.
  assert.equal((await encodeMany([PAY]))[0].value, encode(PAY));
});

test('scan reads codes from PNG, JPEG and PDF data', async (t) => {
  const code = encode(INVOICE);
  const png = qr(code);
  const found = await scan(png);
  assert.equal(found.pages, 1);
  assert.equal(found.symbols.length, 1);
  const [symbol] = found.symbols;
  assert.equal(symbol.text, code);
  assert.equal(symbol.isCode, true);
  assert.equal(symbol.ok, true);
  assert.equal(encode(symbol.value), code);
  assert.equal((await scan(new Uint8Array(png), { to: 'xml' })).symbols[0].value, decode(code, { to: 'xml' }));

  await assert.rejects(scan(Buffer.from('not a picture')),
    (error) => error instanceof ZarnexError && error.code === 'ERROR_SCAN' && error.status === 14
      && /Not a PNG, JPEG or PDF file/.test(error.message));
  const other = (await scan(qr('HELLO'))).symbols[0];
  assert.deepEqual([other.text, other.isCode, other.ok, other.error.code], ['HELLO', false, false, 'ERROR_SCAN']);

  const dir = mkdtempSync(join(tmpdir(), 'zarnex-scan-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  writeFileSync(join(dir, 'code.png'), qr(code, { module: 6 }));
  const made = [];
  if (existsSync('/usr/bin/convert')) {
    execFileSync('/usr/bin/convert', [join(dir, 'code.png'), '-quality', '95', join(dir, 'code.jpg')]);
    made.push(['code.jpg', 1]);
  }
  if (existsSync('/usr/bin/img2pdf')) {
    execFileSync('/usr/bin/img2pdf', ['--output', join(dir, 'code.pdf'), join(dir, 'code.png'), join(dir, 'code.png')]);
    made.push(['code.pdf', 2]);
  }
  if (made.length < 2) t.diagnostic('ImageMagick or img2pdf is missing: JPEG or PDF not scanned');
  for (const [file, pages] of made) {
    const result = await scan(readFileSync(join(dir, file)), { to: 'json' });
    assert.equal(result.pages, pages, file);
    assert.deepEqual(result.symbols.map((s) => [s.page, s.ok, s.value]),
      Array.from({ length: pages }, (_, i) => [i + 1, true, decode(code, { to: 'json' })]), file);
  }
});

// The gaps between the firings of a 10 ms interval timer while `work`
// runs: in wall-clock time, and in the main thread's own processor time
// (from /proc), which other programs on a busy machine do not take. The
// own time leaves out V8's garbage collection in the gap: its pauses grow
// when a busy machine starves its helper threads, and they are not work
// done on the event loop.
async function timerGaps(work) {
  const schedstat = `/proc/self/task/${process.pid}/schedstat`;
  const ownTime = existsSync(schedstat)
    ? () => Number(readFileSync(schedstat, 'utf8').split(' ')[0]) / 1e6
    : () => performance.now();
  const collections = [];
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) collections.push([entry.startTime, entry.startTime + entry.duration]);
  });
  observer.observe({ entryTypes: ['gc'] });
  const gaps = [];  // [from, to, own time]
  let last = performance.now();
  let lastOwn = ownTime();
  const timer = setInterval(() => {
    const now = performance.now();
    const nowOwn = ownTime();
    gaps.push([last, now, nowOwn - lastOwn]);
    last = now;
    lastOwn = nowOwn;
  }, 10);
  const start = performance.now();
  try {
    await work();
  } finally {
    clearInterval(timer);
  }
  const duration = performance.now() - start;
  // The observer is told of the last collections after a turn of the loop.
  await new Promise((resolve) => setImmediate(resolve));
  observer.disconnect();
  const collecting = (from, to) => collections.reduce(
    (sum, [begin, end]) => sum + Math.max(0, Math.min(to, end) - Math.max(from, begin)), 0);
  const wall = gaps.map(([from, to]) => to - from).sort((x, y) => x - y);
  const own = gaps.map(([from, to, time]) => Math.max(0, time - collecting(from, to)));
  return {
    duration,
    count: gaps.length,
    wallMedian: wall[wall.length >> 1],
    wallMax: wall[wall.length - 1],
    ownMax: Math.max(...own),
    ownMaxWithCollections: Math.max(...gaps.map((gap) => gap[2])),
  };
}

// The tool's stamped file for the same input: `zarnex ARGS` with the
// document on standard input and the file on standard output.
function toolPdf(args, input) {
  return execFileSync(process.env.ZARNEX_TOOL, args, { input, maxBuffer: 1 << 28 });
}

// A Node.js that carries its own zlib (not the system's) exports it, and
// the PDF libraries then compress the box's streams with it: other bytes,
// the same content. Such files are compared as qpdf writes them out
// uncompressed; under a Node.js on the system's zlib, as they are. The
// file's ID (made of its bytes) and a slip's creation time (the clock's)
// are left out.
const OWN_ZLIB = !process.config.variables.node_shared_zlib;
function comparable(pdf, dir) {
  let text = pdf.toString('latin1');
  if (OWN_ZLIB) {
    writeFileSync(join(dir, 'in.pdf'), pdf);
    execFileSync('qpdf', ['--qdf', '--object-streams=disable', join(dir, 'in.pdf'), join(dir, 'out.pdf')]);
    text = readFileSync(join(dir, 'out.pdf'), 'latin1');
  }
  return text.replace(/\/ID \[<[0-9a-f]{32}><[0-9a-f]{32}>\]/, '/ID [<><>]')
    .replace(/\/CreationDate \(D:\d{14}Z\)/, '/CreationDate (D:)');
}

test('stamp and slip give the bytes the tool gives for the same inputs', async (t) => {
  const pdf = join(examples, 'invoice.pdf');
  const code = encode(PAY);
  const dir = mkdtempSync(join(tmpdir(), 'zarnex-stamp-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const cases = [
    [() => stamp(INVOICE_PDF, PAY), ['--encode', `--stamp=${pdf}`], PAY],
    [() => stamp(new Uint8Array(INVOICE_PDF), decode(code), { page: 'new', size: 40 }),
      ['--encode', `--stamp=${pdf}`, '--stamp_page=new', '--stamp_size=40'], PAY],
    [() => stamp(INVOICE_PDF, example('json/invoice.json'), { form: 'json', page: 'last', at: { x: 15, y: 20 } }),
      ['--encode', '--json', `--stamp=${pdf}`, '--stamp_page=last', '--stamp_at=15,20'], example('json/invoice.json')],
    [() => stamp(INVOICE_PDF, { code }, { page: 1, readBack: false }),
      ['--decode', `--stamp=${pdf}`, '--stamp_page=1', '--stamp_read_back=no'], code],
    [() => slip(Buffer.from(PAY)), ['--encode', `--qr=${join(dir, 'slip.pdf')}`], PAY],
  ];
  for (const [call, args, input] of cases) {
    const mine = await call();
    assert.ok(Buffer.isBuffer(mine), args.join(' '));
    const theirs = args[1].startsWith('--qr=')
      ? (toolPdf(args, input), readFileSync(join(dir, 'slip.pdf'))) : toolPdf(args, input);
    assert.ok(theirs.subarray(0, 5).toString() === '%PDF-', args.join(' '));
    assert.ok(comparable(mine, dir) === comparable(theirs, dir),
      `${args.join(' ')}: ${mine.length} bytes, the tool's ${theirs.length}`);
  }
  if (OWN_ZLIB) t.diagnostic('this Node.js has its own zlib: files compared uncompressed');
  // An A6 slip (the tool has none) holds the code, as the tool reads it.
  const a6 = await slip({ code }, { paper: 'A6' });
  const found = await scan(a6);
  assert.deepEqual(found.symbols.map((s) => [s.page, s.text]), [[1, code]]);
  assert.ok(!a6.equals(await slip({ code })));
});

test('each refusal of stamp and slip rejects with its ZarnexError', async () => {
  const cases = [
    [() => stamp(Buffer.from('hello'), PAY), 'ERROR_PDF', 15, 'Not a PDF file. '],
    [() => stamp(INVOICE_PDF.subarray(0, 400), PAY), 'ERROR_PDF', 15, /^The PDF file is damaged beyond repair/],
    [() => stamp(INVOICE_PDF, PAY, { page: 9 }), 'ERROR_PDF', 15, 'PDF file of 1 pages has no page 9. '],
    [() => stamp(INVOICE_PDF, PAY, { at: { x: 9000, y: 20 } }), 'ERROR_PDF', 15, /^A box of .* mm at 9000/],
    [() => slip(INVOICE, { size: 10 }), 'ERROR_PDF', 15, /^A symbol of 10\.0 mm is out of range/],
    [() => stamp(INVOICE_PDF, { code: '0' }), 'ERROR_UNKNOWN_DOCUMENT', 8],
    [() => stamp(INVOICE_PDF, { code: BAD_CHECKSUM }), 'ERROR_CHECKSUM', 2],
    [() => slip('<Pay/>'), 'ERROR_INVALID_VALUE', 4],
    [() => slip('<Pay'), 'ERROR_XML', 9],
    [() => slip('{', { form: 'json' }), 'ERROR_JSON', 13],
  ];
  for (const [call, name, status, message] of cases) {
    await assert.rejects(call(), (error) => {
      assert.ok(error instanceof ZarnexError, name);
      assert.deepEqual([error.code, error.status], [name, status], error.text);
      assert.ok(error.text.startsWith(`${name}:`) && error.text.endsWith(error.message), error.text);
      if (typeof message === 'string') assert.equal(error.message, message);
      else if (message) assert.match(error.message, message);
      return true;
    }, name);
  }
});

test('the event loop keeps running while encodeMany works through 200,000 documents', async (t) => {
  const documents = Array.from({ length: 100 }, () => DOCUMENTS).flat();
  assert.equal(documents.length, 200000);
  let results;
  const gaps = await timerGaps(async () => { results = await encodeMany(documents, { threads: 2 }); });
  assert.ok(results.every((r, i) => r.value === CODES[i % CODES.length]));
  // The timer fires all along, and the event loop never works for more than
  // 20 ms between two firings. That is counted in the main thread's own
  // time: on a busy machine other programs hold the processors for a
  // while, and the timer's wall-clock gaps then grow with no fault here.
  // Garbage collection is left out: on a busy machine its pauses reach
  // 30 ms and more, and they are V8's, not work done on the event loop. The
  // work of 200,000 documents done on the event loop would take seconds:
  // in chunks of 5,000, 575 ms of the main thread's own between two
  // firings. Results that a starved main thread finds waiting are handed
  // over together, and handing them over took up to 30 ms on a loaded
  // machine (a clean-clone run's two processors busy with the tests): 50 ms
  // still tells the two apart by ten times.
  assert.ok(gaps.count >= gaps.duration / 50, JSON.stringify(gaps));
  t.diagnostic(JSON.stringify(gaps));
  assert.ok(gaps.ownMax <= 50, JSON.stringify(gaps));
});

// How often, sampled every few milliseconds while `work` runs, at least
// two threads other than the main one are running or ready to run.
async function parallelShare(work) {
  const main = String(process.pid);
  let samples = 0;
  let parallel = 0;
  const timer = setInterval(() => {
    let running = 0;
    for (const task of readdirSync('/proc/self/task')) {
      if (task === main) continue;
      try {
        const stat = readFileSync(`/proc/self/task/${task}/stat`, 'utf8');
        if (stat[stat.lastIndexOf(')') + 2] === 'R') ++running;
      } catch {
        // the thread has ended
      }
    }
    ++samples;
    if (running >= 2) ++parallel;
  }, 3);
  try {
    await work();
  } finally {
    clearInterval(timer);
  }
  return { samples, share: parallel / samples };
}

test('two encodeMany calls at once run on two threads of the pool together', { skip: !existsSync('/proc/self/task') }, async () => {
  const documents = Array.from({ length: 5 }, () => DOCUMENTS).flat();
  // Two threads busy at once for most of the run: the processors, when the
  // machine has two free, both work. One batch alone keeps one thread busy.
  const two = await parallelShare(() => Promise.all([
    encodeMany(documents, { threads: 1 }), encodeMany(documents, { threads: 1 })]));
  const one = await parallelShare(() => encodeMany(documents, { threads: 1 }));
  assert.ok(two.samples >= 10 && two.share >= 0.5, JSON.stringify({ two, one }));
  assert.ok(one.share < two.share / 2, JSON.stringify({ two, one }));
});

test('memory and handles stay flat over 200,000 calls', () => {
  // In a process of its own, with the collector at hand: 20,000 calls to
  // settle, then 200,000 more; a leak of 100 bytes a call would show as 20 MB.
  const child = spawnSync(process.execPath, ['--expose-gc', new URL('memory-child.mjs', import.meta.url).pathname], {
    env: process.env, encoding: 'utf8', timeout: 600000,
  });
  assert.equal(child.status, 0, child.stderr);
  const { before, after, handlesBefore, handlesAfter } = JSON.parse(child.stdout);
  assert.ok(after - before < 12 * 2 ** 20, `resident memory grew from ${before} to ${after}`);
  assert.equal(handlesAfter, handlesBefore);
});

test('the addon loads in a Worker, in two at once, and in one ended while it works', async () => {
  const script = `
    const { parentPort, workerData } = require('node:worker_threads');
    const zarnex = require(workerData.entry);
    if (workerData.stop) { zarnex.encodeMany(Array(20000).fill(workerData.document)); parentPort.postMessage('started'); }
    else zarnex.encodeMany([workerData.document, '<Pay/>']).then((r) => parentPort.postMessage(
      [zarnex.encode(workerData.document), r[0].value, r[1].error instanceof zarnex.ZarnexError && r[1].error.code]));`;
  const entry = new URL('../index.cjs', import.meta.url).pathname;
  const run = (document, stop = false) => new Promise((resolve, reject) => {
    const worker = new Worker(script, { eval: true, workerData: { entry, document, stop } });
    worker.once('message', (message) => {
      if (stop) worker.terminate().then(() => resolve(message), reject);
      else resolve(message);
    });
    worker.once('error', reject);
  });
  assert.deepEqual(await run(PAY), [encode(PAY), encode(PAY), 'ERROR_INVALID_VALUE']);
  const [a, b] = await Promise.all([run(INVOICE), run(PAY)]);
  assert.deepEqual(a, [encode(INVOICE), encode(INVOICE), 'ERROR_INVALID_VALUE']);
  assert.deepEqual(b, [encode(PAY), encode(PAY), 'ERROR_INVALID_VALUE']);
  for (let i = 0; i < 4; ++i) assert.equal(await run(INVOICE, true), 'started');
  assert.equal(decode(encode(INVOICE)).InvoiceID, 'FV-2026-0142');
});
