// 10,000 generated documents of every kind: the package gives the tool's
// codes from XML, JSON text and objects, singly and in bulk, and decodes
// them in every form back to the same codes.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { decode, decodeMany, encode, encodeMany } from '../index.mjs';
import { generate, tool } from './helpers.mjs';

const COUNT = 10000;
const xml = generate(COUNT, 'xml');
const json = generate(COUNT, 'json');
const codes = tool(['--encode', '--lines'], xml.join('\n') + '\n');

test('the tool and the generator agree on the documents', () => {
  assert.equal(xml.length, COUNT);
  assert.equal(json.length, COUNT);
  assert.equal(codes.length, COUNT);
  assert.deepEqual(tool(['--encode', '--json', '--lines'], json.join('\n') + '\n'), codes);
  assert.equal(new Set(codes).size, COUNT);
});

test('encode gives the tool\'s code from XML, JSON text and objects', () => {
  for (let i = 0; i < COUNT; ++i) {
    assert.equal(encode(xml[i]), codes[i], xml[i]);
    assert.equal(encode(json[i], { form: 'json' }), codes[i], json[i]);
    assert.equal(encode(JSON.parse(json[i])), codes[i], json[i]);
  }
});

test('decode in every form encodes back to the same code', () => {
  for (let i = 0; i < COUNT; ++i) {
    const code = codes[i];
    assert.equal(encode(decode(code)), code);
    assert.equal(encode(decode(code, { to: 'xml' })), code);
    assert.equal(encode(decode(code, { to: 'json' }), { form: 'json' }), code);
  }
});

test('encodeMany and decodeMany give the same, in order', async () => {
  const fromXml = await encodeMany(xml, { threads: 2 });
  assert.deepEqual(fromXml.map((item) => item.value), codes);
  const fromObjects = await encodeMany(json.map((text) => JSON.parse(text)), { threads: 3 });
  assert.deepEqual(fromObjects.map((item) => item.value), codes);
  const decoded = await decodeMany(codes, { to: 'json', threads: 2 });
  assert.ok(decoded.every((item) => item.ok));
  assert.deepEqual(tool(['--encode', '--json', '--lines'], decoded.map((item) => item.value).join('\n') + '\n'), codes);
  const objects = await decodeMany(codes);
  assert.deepEqual(objects.map((item) => encode(item.value)), codes);
});
