// What the tests share: the repository's examples, and the tool and the
// document generator of the build under test (ZARNEX_TOOL, ZARNEX_GENERATE;
// scripts/node-test.sh sets them with ZARNEX_NODE_ADDON).
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const examples = join(root, 'examples');

/** A code sealed by hand: a field sequence of the first line of
 * examples/sequences.txt with a wrong CRC-32. */
export const BAD_CHECKSUM = '0004Q0003I5VO662K08T9FJTN7LS3V1F69C3SIQTIICBC21IH15O0MKLUREFMTKKMBLG487F0PTK134SK5C7P6OQM50OD9QDLOML1JEUH78VLJQ8D14GHTEOVVKM5000';

export function example(name) {
  return readFileSync(join(examples, name), 'utf8');
}

/** Each example document: its name, XML text and JSON text. */
export function exampleDocuments() {
  return readdirSync(join(examples, 'json')).filter((f) => f.endsWith('.json')).map((f) => {
    const name = f.replace(/\.json$/, '');
    return { name, xml: example(`${name}.xml`), json: example(`json/${name}.json`).trim() };
  });
}

function program(variable) {
  const path = process.env[variable];
  if (!path) throw new Error(`${variable} is not set (scripts/node-test.sh sets it)`);
  return path;
}

/** Runs the command-line tool on @a input; its standard output's lines. */
export function tool(args, input) {
  return execFileSync(program('ZARNEX_TOOL'), args, { input, maxBuffer: 1 << 30 })
    .toString().split('\n').slice(0, -1);
}

/** Generated documents, one per line, in the generator's @a output form. */
export function generate(count, output, seed = 1) {
  return execFileSync(program('ZARNEX_GENERATE'),
    [`--seed=${seed}`, `--count=${count}`, `--output=${output}`], { maxBuffer: 1 << 30 })
    .toString().split('\n').slice(0, -1);
}
