// The README's Node.js section, run as written: its programs (```js NAME
// blocks) in a folder where 'zarnex' is this package and examples/ the
// repository's; example.mjs prints the text block after it, and server.mjs
// answers a posted document with its QR symbol, which scans back to the
// document's code.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { encode, scan } from '../index.mjs';
import { example, examples, root } from './helpers.mjs';

const readme = readFileSync(join(root, 'README.md'), 'utf8');
const start = readme.indexOf('\n## Node.js\n');
const section = readme.slice(start, readme.indexOf('\n## ', start + 1));
const blocks = [...section.matchAll(/^```(\w+)(?: (\S+))?\n(.*?)^```$/gms)]
  .map(([, language, file, text]) => ({ language, file, text }));

function folder(t) {
  const dir = mkdtempSync(join(tmpdir(), 'zarnex-readme-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  mkdirSync(join(dir, 'node_modules'));
  symlinkSync(fileURLToPath(new URL('..', import.meta.url)), join(dir, 'node_modules', 'zarnex'));
  cpSync(examples, join(dir, 'examples'), { recursive: true });
  for (const block of blocks) if (block.file) writeFileSync(join(dir, block.file), block.text);
  return dir;
}

test('the README shows the install command and the two programs', () => {
  assert.match(section, /npm install \.\/node\/zarnex-\d+\.\d+\.\d+\.tgz/);
  assert.deepEqual(blocks.filter((b) => b.file).map((b) => b.file), ['example.mjs', 'server.mjs']);
  assert.ok(blocks[1].text.split('\n').length - 1 <= 16, 'the example is about 15 lines');
});

test('example.mjs prints what the README shows', (t) => {
  const dir = folder(t);
  const index = blocks.findIndex((b) => b.file === 'example.mjs');
  const shown = blocks.slice(index + 1).find((b) => b.language === 'text');
  const out = execFileSync(process.execPath, ['example.mjs'], { cwd: dir, encoding: 'utf8' });
  assert.equal(out, shown.text);
});

test('server.mjs answers a QR image of the posted document, and an error line', async (t) => {
  const dir = folder(t);
  const server = spawn(process.execPath, ['server.mjs'], { cwd: dir, env: { ...process.env, PORT: '0' } });
  t.after(() => server.kill());
  const port = await new Promise((resolve, reject) => {
    server.stdout.once('data', (data) => resolve(/listening on (\d+)/.exec(String(data))[1]));
    server.once('exit', (status) => reject(new Error(`server.mjs exited with ${status}`)));
  });
  const post = (body, type) => fetch(`http://127.0.0.1:${port}/`, { method: 'POST', body, headers: { 'content-type': type } });
  for (const [file, type] of [['invoice.xml', 'application/xml'], ['json/invoice.json', 'application/json']]) {
    const response = await post(example(file), type);
    assert.equal(response.status, 200);
    assert.equal(response.headers.get('content-type'), 'image/png');
    const found = await scan(Buffer.from(await response.arrayBuffer()));
    assert.equal(found.symbols[0].text, encode(example('invoice.xml')));
  }
  const refused = await post('<Pay/>', 'application/xml');
  assert.equal(refused.status, 422);
  assert.match(await refused.text(), /^ERROR_INVALID_VALUE: .*\n$/);
  assert.equal((await fetch(`http://127.0.0.1:${port}/`)).status, 405);
});
