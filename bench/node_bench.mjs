// Measures the Node.js package against the tool's bulk throughput.
//
// On the same generated documents (and their codes): calls per second of
// encode() and decode(code, {to: 'xml'}) made one at a time on the event
// loop, against the documents per second of `zarnex --encode --lines
// --threads=1` and `zarnex --decode --lines --threads=1` (whole processes,
// as bench/run.sh times them), both pinned to one processor; then
// encodeMany and decodeMany on two threads of the pool against one,
// unpinned. Medians of alternating runs, by wall time and, for the
// one-thread runs, by processor time (which other work on a busy machine
// moves much less).
//
//   node bench/node_bench.mjs --build=BUILD [--docs=10000] [--runs=5]
//                             [--decode-repeat=5] [--cpu=0|none]
//
// On a busy machine the figures by wall time, and the two-thread ratios,
// say more of the other work than of this one: run it at real-time
// priority then (`chrt -f 10 node bench/node_bench.mjs ...`, as root), as
// bench/run.sh does with REALTIME=1.
//
// BUILD holds the tool (zarnex), the generator (bench/zarnex_generate) and
// the addon (node/zarnex.node, -DZARNEX_BUILD_NODE=ON), built with
// -DZARNEX_BUILD_BENCH=ON; node/node_modules is installed (npm ci).
import { execFileSync, spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';

const { values: args } = parseArgs({
  options: {
    build: { type: 'string' },
    docs: { type: 'string', default: '10000' },
    runs: { type: 'string', default: '5' },
    'decode-repeat': { type: 'string', default: '5' },
    seed: { type: 'string', default: '1' },
    cpu: { type: 'string', default: '0' },
  },
});
if (!args.build) {
  console.error('usage: node bench/node_bench.mjs --build=BUILD [--docs=N] [--runs=N] [--decode-repeat=N] [--cpu=N|none]');
  process.exit(2);
}
const build = resolve(args.build);
process.env.ZARNEX_NODE_ADDON ||= join(build, 'node', 'zarnex.node');
const zarnex = await import('../node/index.mjs');
const tool = join(build, 'zarnex');
const cpu = args.cpu === 'none' ? null : args.cpu;
const runs = Number(args.runs);
const repeat = Number(args['decode-repeat']);

const work = mkdtempSync(join(tmpdir(), 'zarnex-node-bench-'));
const docsText = execFileSync(join(build, 'bench', 'zarnex_generate'),
  [`--seed=${args.seed}`, `--count=${args.docs}`], { maxBuffer: 1 << 30 });
const codesText = execFileSync(tool, ['--encode', '--lines'], { input: docsText, maxBuffer: 1 << 30 });
writeFileSync(join(work, 'docs.txt'), docsText);
writeFileSync(join(work, 'decode.txt'), Buffer.concat(Array(repeat).fill(codesText)));
const documents = docsText.toString().split('\n').slice(0, -1);
const codes = codesText.toString().split('\n').slice(0, -1);
const decodeItems = Array(repeat).fill(codes).flat();
const made = await zarnex.encodeMany(documents);
if (made.some((item, i) => item.value !== codes[i])) throw new Error("the package's codes differ from the tool's");

// This process's threads (the event loop and the pool's) on @a cpus.
function pinSelf(cpus) {
  if (cpu !== null) execFileSync('taskset', ['-a', '-p', '-c', cpus, String(process.pid)], { stdio: 'ignore' });
}

// Documents per second of one tool run over the file (its standard input):
// [wall, processor time], told by GNU time.
function toolRate(options, file, count) {
  const command = [...(cpu === null ? [] : ['taskset', '-c', cpu]), tool, ...options];
  const input = openSync(file, 'r');
  const run = spawnSync('/usr/bin/time', ['-f', '%e %U %S', ...command], {
    stdio: [input, 'ignore', 'pipe'], encoding: 'utf8',
  });
  closeSync(input);
  const [wall, user, system] = run.stderr.trim().split('\n').pop().split(' ').map(Number);
  if (run.status !== 0 || !(wall > 0)) throw new Error(`the tool failed: ${run.stderr}`);
  return [count / wall, count / (user + system)];
}

// Calls per second of `call` over the items on the event loop: [wall, processor time].
function loopRate(call, items) {
  const start = performance.now();
  const startCpu = process.cpuUsage();
  for (const item of items) call(item);
  const used = process.cpuUsage(startCpu);
  return [items.length / ((performance.now() - start) / 1e3), items.length / ((used.user + used.system) / 1e6)];
}

async function bulkRate(call, items, options) {
  const start = performance.now();
  await call(items, options);
  return items.length / ((performance.now() - start) / 1e3);
}

const names = ['tool encode', 'node encode', 'tool decode', "node decode(to: 'xml')",
  'encodeMany 1', 'encodeMany 2', 'decodeMany 1', 'decodeMany 2'];
const rates = Object.fromEntries(names.map((n) => [n, []]));
const cpuRates = Object.fromEntries(names.slice(0, 4).map((n) => [n, []]));
const toXml = { to: 'xml' };
for (let run = 0; run < runs; ++run) {
  console.error(`run ${run + 1} of ${runs} ...`);
  pinSelf(cpu ?? '');
  for (const [name, [wall, processor]] of [
    ['tool encode', toolRate(['--encode', '--lines', '--threads=1'], join(work, 'docs.txt'), documents.length)],
    ['node encode', loopRate((d) => zarnex.encode(d), documents)],
    ['tool decode', toolRate(['--decode', '--lines', '--threads=1'], join(work, 'decode.txt'), decodeItems.length)],
    ["node decode(to: 'xml')", loopRate((c) => zarnex.decode(c, toXml), decodeItems)],
  ]) {
    rates[name].push(wall);
    cpuRates[name].push(processor);
  }
  pinSelf(`0-${cpus().length - 1}`);
  for (const threads of [1, 2]) {
    rates[`encodeMany ${threads}`].push(await bulkRate(zarnex.encodeMany, documents, { threads }));
    rates[`decodeMany ${threads}`].push(await bulkRate(zarnex.decodeMany, decodeItems, { to: 'xml', threads }));
  }
}
rmSync(work, { recursive: true, force: true });

const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];
const m = Object.fromEntries(Object.entries(rates).map(([n, v]) => [n, median(v)]));
const c = Object.fromEntries(Object.entries(cpuRates).map(([n, v]) => [n, median(v)]));
console.log(`zarnex ${zarnex.version}, Node.js ${process.version}, ${documents.length} generated documents `
  + `(seed ${args.seed}), their codes ${repeat} times over to decode; ${runs} runs, medians; `
  + `${cpus().length} CPUs, load ${loadavg()[0].toFixed(2)}`);
console.log(cpu === null ? 'one-thread runs unpinned' : `one-thread runs pinned to CPU ${cpu}`);
console.log(`${''.padEnd(28)} ${'calls/s'.padStart(10)} ${'us/call'.padStart(9)} ${'per cpu s'.padStart(10)}`);
for (const name of names) {
  console.log(`${name.padEnd(28)} ${m[name].toFixed(0).padStart(10)} ${(1e6 / m[name]).toFixed(1).padStart(9)} `
    + `${name in c ? c[name].toFixed(0).padStart(10) : ''}`);
}
for (const [label, table] of [['wall time', m], ['processor time', c]]) {
  console.log(`node / tool (one thread, ${label}): encode ${(table['node encode'] / table['tool encode']).toFixed(3)}, `
    + `decode to XML ${(table["node decode(to: 'xml')"] / table['tool decode']).toFixed(3)} (target 0.8)`);
}
console.log(`2 threads / 1: encodeMany ${(m['encodeMany 2'] / m['encodeMany 1']).toFixed(3)}, `
  + `decodeMany ${(m['decodeMany 2'] / m['decodeMany 1']).toFixed(3)} (target 1.6)`);
