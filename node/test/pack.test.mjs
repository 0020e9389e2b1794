// The packed package: `npm pack` holds the sources a build needs and no
// build output, and `npm install ./zarnex-<version>.tgz` in an empty folder
// builds the addon and works. It builds the library anew (a minute or more),
// so it runs when ZARNEX_PACK_TEST names a folder to work in (the test
// command sets it).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { encode } from '../index.mjs';
import { example, examples } from './helpers.mjs';

const folder = process.env.ZARNEX_PACK_TEST;
// Set: the package installed there by an earlier run (under another Node.js)
// is tested as it is, not packed and built again.
const installed = process.env.ZARNEX_PACK_INSTALLED === '1';
const npm = (args, cwd) => execFileSync('npm', args, {
  cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'],
  env: { ...process.env, ZARNEX_NODE_ADDON: '' },
});

const skip = !folder ? 'ZARNEX_PACK_TEST is not set'
  : installed && !existsSync(join(folder, 'app', 'node_modules', 'zarnex')) && 'no package installed there';
test('the packed tarball installs in an empty folder and works', { skip }, () => {
  const node = fileURLToPath(new URL('..', import.meta.url));
  const app = join(folder, 'app');
  if (!installed) {
    rmSync(folder, { recursive: true, force: true });
    mkdirSync(app, { recursive: true });
    const [packed] = JSON.parse(npm(['pack', '--json', '--pack-destination', folder], node));
    const files = packed.files.map((f) => f.path);
    for (const needed of ['package.json', 'index.cjs', 'index.mjs', 'index.d.ts', 'CMakeLists.txt',
      'src/addon.cc', 'src/pdf_addon.cc', 'src/promise_worker.h', 'zarnex/CMakeLists.txt',
      'zarnex/include/zarnex/zarnex.hpp', 'zarnex/src/api/zarnex.cc', 'zarnex/src/pdf/stamp.cc']) {
      assert.ok(files.includes(needed), needed);
    }
    assert.ok(!files.some((f) => /(^|\/)(build|node_modules)\/|_test\.cc$|\.node$/.test(f)), files.join('\n'));
    writeFileSync(join(app, 'package.json'), '{"name": "app", "private": true}\n');
    npm(['install', '--no-audit', '--no-fund', '--foreground-scripts', join(folder, packed.filename)], app);
  }
  const pay = example('pay-one-off.xml');
  writeFileSync(join(app, 'pay.xml'), pay);
  const smoke = (file, source) => {
    writeFileSync(join(app, file), source);
    return execFileSync(process.execPath, [file], {
      cwd: app, encoding: 'utf8', env: { ...process.env, ZARNEX_NODE_ADDON: '' },
    }).trim();
  };
  const code = encode(pay);
  assert.equal(smoke('smoke.cjs', `const z = require('zarnex');
    const code = z.encode(require('fs').readFileSync('pay.xml', 'utf8'));
    z.encodeMany([z.decode(code)]).then((r) => console.log(r[0].value === code ? code : 'differs'));`), code);
  assert.equal(smoke('smoke.mjs', `import { decode, encode } from 'zarnex';
    import { readFileSync } from 'node:fs';
    console.log(encode(decode(encode(readFileSync('pay.xml', 'utf8')), { to: 'xml' })));`), code);
  cpSync(join(examples, 'invoice.pdf'), join(app, 'invoice.pdf'));
  assert.equal(smoke('stamp.mjs', `import { stamp } from 'zarnex';
    import { readFileSync } from 'node:fs';
    const pdf = await stamp(readFileSync('invoice.pdf'), readFileSync('pay.xml'));
    console.log(pdf.subarray(0, 5).toString());`), '%PDF-');
  const ours = JSON.parse(readFileSync(join(node, 'package.json'), 'utf8'));
  const theirs = JSON.parse(readFileSync(join(app, 'node_modules', 'zarnex', 'package.json'), 'utf8'));
  assert.equal(theirs.version, ours.version);
});
