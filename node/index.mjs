// The ES module entry point: the same objects as require('zarnex').
import { createRequire } from 'node:module';

const zarnex = createRequire(import.meta.url)('./index.cjs');

export const {
  ZarnexError, encode, decode, check, header, qr, encodeMany, decodeMany, scan, stamp, slip, version,
} = zarnex;
export default zarnex;
