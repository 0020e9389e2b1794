// Before `npm pack`: copies what building the addon needs of the library
// (its CMake project, sources, public headers and code tables) into zarnex/,
// which the package's CMakeLists.txt builds from once installed. With
// --clean (after packing) removes the copy again.
import { cpSync, rmSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const node = dirname(dirname(fileURLToPath(import.meta.url)));
const root = dirname(node);
const copy = join(node, 'zarnex');

rmSync(copy, { recursive: true, force: true });
if (process.argv[2] !== '--clean') {
  // The unit tests stay behind: the package's build does not compile them.
  const keep = (source) => !basename(source).endsWith('_test.cc');
  for (const entry of ['CMakeLists.txt', 'cmake', 'include', 'src', 'data', 'schema', 'zarnex.1', 'README.md']) {
    cpSync(join(root, entry), join(copy, entry), { recursive: true, filter: keep });
  }
  cpSync(join(root, 'docs'), join(copy, 'docs'), {
    recursive: true,
    filter: (source) => !source.endsWith('.png'),
  });
}
