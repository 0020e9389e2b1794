'use strict';
// zarnex for Node.js: the library's calls on the addon (src/addon.cc). This
// file checks and converts the arguments (throwing TypeError and RangeError
// as Node's own modules do), turns the JSON form into plain objects and
// back, and splits bulk work into slices for the libuv thread pool.

const os = require('node:os');
const path = require('node:path');

const addonPath = process.env.ZARNEX_NODE_ADDON ||
  path.join(__dirname, 'build', 'Release', 'zarnex.node');
const addon = require(addonPath);
// Stamping's addon, beside the other, loaded on the first stamp() or slip().
let pdfAddon;

/** A failure of the library: its error name, status, subject and message. */
class ZarnexError extends Error {
  constructor(status, code, subject, message, text) {
    super(message);
    this.name = 'ZarnexError';
    this.code = code;
    this.status = status;
    this.subject = subject;
    this.text = text === undefined ? `${code}: ${message}` : text;
  }
}
Object.defineProperty(ZarnexError.prototype, 'name', { value: 'ZarnexError', writable: true });
addon.setErrorClass(ZarnexError);

// Argument errors, shaped as Node's (code, message).
function describe(value) {
  if (value === null) return 'null';
  if (value === undefined) return 'undefined';
  if (typeof value === 'function') return `function ${value.name || '<anonymous>'}`;
  if (typeof value === 'object') {
    const name = value.constructor && value.constructor.name;
    return name ? `an instance of ${name}` : 'an object';
  }
  let shown = String(value).slice(0, 28);
  if (typeof value === 'string') shown = `'${shown}'`;
  return `type ${typeof value} (${shown})`;
}
function typeError(name, expected, value) {
  const error = new TypeError(`The "${name}" argument must be ${expected}. Received ${describe(value)}`);
  error.code = 'ERR_INVALID_ARG_TYPE';
  return error;
}
function valueError(name, value, reason) {
  const error = new TypeError(`The argument '${name}' ${reason}. Received ${describe(value)}`);
  error.code = 'ERR_INVALID_ARG_VALUE';
  return error;
}
function rangeError(name, range, value) {
  const error = new RangeError(`The value of "${name}" is out of range. It must be ${range}. Received ${value}`);
  error.code = 'ERR_OUT_OF_RANGE';
  return error;
}

function optionsObject(options) {
  if (options === undefined || options === null) return {};
  if (typeof options !== 'object') throw typeError('options', 'of type object', options);
  return options;
}
function choice(options, name, table, fallback) {
  const value = options[name];
  if (value === undefined) return table[fallback];
  if (typeof value !== 'string') throw typeError(`options.${name}`, 'of type string', value);
  if (!Object.prototype.hasOwnProperty.call(table, value)) {
    throw valueError(`options.${name}`, value,
      `must be one of: ${Object.keys(table).map((k) => `'${k}'`).join(', ')}`);
  }
  return table[value];
}
function flag(options, name) {
  const value = options[name];
  if (value === undefined) return false;
  if (typeof value !== 'boolean') throw typeError(`options.${name}`, 'of type boolean', value);
  return value;
}
function integer(options, name, min, max, fallback) {
  const value = options[name];
  if (value === undefined) return fallback;
  if (typeof value !== 'number') throw typeError(`options.${name}`, 'of type number', value);
  if (!Number.isInteger(value)) throw rangeError(`options.${name}`, 'an integer', value);
  if (value < min || value > max) throw rangeError(`options.${name}`, `>= ${min} && <= ${max}`, value);
  return value;
}

const FORMS = { xml: 0, json: 1, sequence: 2 };
const OUTPUTS = { object: 1, xml: 0, json: 1 };
const QR_FORMATS = { svg: 0, png: 1 };
const QR_LEVELS = { L: 0, M: 1, Q: 2, H: 3 };
const TYPES = ['Pay', 'Invoice', 'InvoiceItems'];
const INVOICE_KINDS = ['Invoice', 'ProformaInvoice', 'CreditNote', 'DebitNote', 'AdvanceInvoice'];

// The members whose values are decimals: numbers in the JSON form, strings
// in objects where a JavaScript number would lose digits.
const DECIMALS = [
  'Amount', 'MaxAmount', 'CurrRate', 'ReferenceCurrRate', 'ClassifiedTaxCategory',
  'InvoicedQuantity', 'UnitPriceTaxExclusiveAmount', 'UnitPriceTaxInclusiveAmount',
  'UnitPriceTaxAmount', 'LineTaxExclusiveAmount', 'LineTaxInclusiveAmount', 'LineTaxAmount',
  'TaxExclusiveAmount', 'TaxInclusiveAmount', 'TaxAmount', 'AlreadyClaimedTaxExclusiveAmount',
  'AlreadyClaimedTaxInclusiveAmount', 'AlreadyClaimedTaxAmount', 'DifferenceTaxExclusiveAmount',
  'DifferenceTaxInclusiveAmount', 'DifferenceTaxAmount', 'PayableRoundingAmount',
  'PaidDepositsAmount', 'PayableAmount',
];
const QUOTED_DECIMAL = new RegExp(`"(${DECIMALS.join('|')})":"(-?\\d+(?:\\.\\d+)?)"`, 'g');
const JSON_TOKEN = /"(?:[^"\\]|\\.)*"|-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?/g;

/** The JSON text of a document object; decimals given as strings become numbers. */
function documentText(document, name) {
  let text;
  try {
    text = JSON.stringify(document);
  } catch (cause) {
    const error = valueError(name, document, `cannot be written as JSON (${cause.message})`);
    error.cause = cause;
    throw error;
  }
  return text.includes('":"') ? text.replace(QUOTED_DECIMAL, '"$1":$2') : text;
}

/** A decoded document's JSON text as an object: numbers that a double does not hold exactly stay strings. */
function documentObject(text) {
  return JSON.parse(text.replace(JSON_TOKEN, (token) =>
    token[0] === '"' || String(Number(token)) === token ? token : `"${token}"`));
}

// A document argument as [text, form].
function documentInput(document, options, name) {
  const form = choice(options, 'form', FORMS, 'xml');
  if (typeof document === 'string') return [document, form];
  if (document instanceof Uint8Array) return [Buffer.from(document.buffer, document.byteOffset, document.byteLength).toString('utf8'), form];
  if (document !== null && typeof document === 'object' && !Array.isArray(document)) {
    if (options.form !== undefined && options.form !== 'json') {
      throw valueError('options.form', options.form, "must be 'json' (or left out) for a document object");
    }
    return [documentText(document, name), FORMS.json];
  }
  throw typeError(name, 'of type string or an instance of Object, Buffer or Uint8Array', document);
}

function codeInput(code, name) {
  if (typeof code !== 'string') throw typeError(name, 'of type string', code);
  return code;
}

function withInvoiceId(output) {
  const tab = output.lastIndexOf('\t');
  return { invoiceId: output.slice(0, tab), code: output.slice(tab + 1) };
}

/** Encodes a document (XML or JSON text, field sequence, or a document object) into a code. */
function encode(document, options) {
  options = optionsObject(options);
  const [text, form] = documentInput(document, options, 'document');
  const invoiceId = flag(options, 'invoiceId');
  const output = addon.encode(text, form, flag(options, 'strict'), invoiceId);
  return invoiceId ? withInvoiceId(output) : output;
}

/** Decodes a code into a document object (default), or XML or JSON text. */
function decode(code, options) {
  options = optionsObject(options);
  const to = choice(options, 'to', OUTPUTS, 'object');
  const output = addon.decode(codeInput(code, 'code'), to);
  return options.to === undefined || options.to === 'object' ? documentObject(output) : output;
}

/** Every finding of a document: problems, then warnings. */
function check(document, options) {
  options = optionsObject(options);
  const [text, form] = documentInput(document, options, 'document');
  return addon.check(text, form, flag(options, 'strict')).map((f) => ({
    path: f[0],
    line: f[1],
    severity: f[2] === 0 ? 'problem' : 'warning',
    code: f[4],
    status: f[3],
    subject: f[5],
    message: f[6],
  }));
}

/** The header of a code: its document type, version and sub-kind. */
function header(code) {
  const [type, version, subKind] = addon.header(codeInput(code, 'code'));
  return { type, version, subKind, kind: type === 1 ? INVOICE_KINDS[subKind] : TYPES[type] };
}

/** A QR symbol of a code: SVG text, or PNG bytes in a Buffer (default). */
function qr(code, options) {
  options = optionsObject(options);
  return addon.qr(codeInput(code, 'code'), choice(options, 'format', QR_FORMATS, 'png'),
    choice(options, 'level', QR_LEVELS, 'M'), integer(options, 'module', 1, 64, 4),
    integer(options, 'margin', 0, 64, 4));
}

const processors = typeof os.availableParallelism === 'function'
  ? os.availableParallelism() : os.cpus().length;

function abortSignal(options) {
  const signal = options.signal;
  if (signal === undefined) return undefined;
  if (signal === null || typeof signal !== 'object' || typeof signal.aborted !== 'boolean' ||
      typeof signal.addEventListener !== 'function') {
    throw typeError('options.signal', 'an instance of AbortSignal', signal);
  }
  return signal;
}

function abortError(signal) {
  if (signal.reason !== undefined) return signal.reason;
  const error = new Error('The operation was aborted');
  error.name = 'AbortError';
  error.code = 'ABORT_ERR';
  return error;
}

// Rejects when the signal aborts; the returned function stops listening.
function onAbort(signal, reject) {
  if (!signal) return () => {};
  const listener = () => reject(abortError(signal));
  signal.addEventListener('abort', listener, { once: true });
  return () => signal.removeEventListener('abort', listener);
}

// The most items one slice of a batch holds: reading a slice's inputs and
// making its results happen on the event loop, so a slice is kept to about
// a millisecond of that work.
const SLICE = 512;

/**
 * Runs the items through `queue` (the addon's batch call) in slices, on up
 * to `threads` threads of the pool at once; results in input order.
 * `prepare` gives an item's text and form; an item it refuses (a bad
 * argument) gets its error as its result, and the rest go on.
 */
function runMany(items, name, options, prepare, queue, finish) {
  if (!Array.isArray(items)) throw typeError(name, 'an instance of Array', items);
  const threads = integer(options, 'threads', 1, 1024, processors);
  const signal = abortSignal(options);
  if (signal && signal.aborted) return Promise.reject(abortError(signal));
  const count = items.length;
  const results = new Array(count);
  const slice = Math.max(1, Math.min(SLICE, Math.ceil(count / threads)));
  let next = 0;
  let stopped = false;
  return new Promise((resolve, reject) => {
    const stopListening = onAbort(signal, (error) => { stopped = true; reject(error); });
    const lane = async () => {
      while (!stopped && next < count) {
        const start = next;
        const end = Math.min(count, start + slice);
        next = end;
        const texts = [];
        const forms = new Uint8Array(end - start);
        const at = [];
        for (let i = start; i < end; ++i) {
          try {
            const [text, form] = prepare(items[i], `${name}[${i}]`);
            forms[texts.length] = form;
            texts.push(text);
            at.push(i);
          } catch (error) {
            results[i] = { ok: false, error };
          }
        }
        const done = texts.length === 0 ? [] : await queue(texts, forms);
        if (stopped) return;
        for (let k = 0; k < done.length; ++k) {
          const item = done[k];
          if (item.ok) {
            try {
              item.value = finish(item.value);
            } catch (error) {
              results[at[k]] = { ok: false, error };
              continue;
            }
          }
          results[at[k]] = item;
        }
      }
    };
    const lanes = [];
    for (let t = 0; t < Math.min(threads, Math.ceil(count / slice)); ++t) lanes.push(lane());
    Promise.all(lanes).then(() => {
      stopListening();
      if (!stopped) resolve(results);
    }, (error) => {
      stopListening();
      stopped = true;
      reject(error);
    });
  });
}

/** Encodes many documents on the thread pool: one {ok, value} or {ok: false, error} per document, in order. */
function encodeMany(documents, options) {
  options = optionsObject(options);
  choice(options, 'form', FORMS, 'xml');
  const strict = flag(options, 'strict');
  const invoiceId = flag(options, 'invoiceId');
  return runMany(documents, 'documents', options,
    (document, name) => documentInput(document, options, name),
    (texts, forms) => addon.encodeBatch(texts, forms, strict, invoiceId),
    invoiceId ? withInvoiceId : (code) => code);
}

/** Decodes many codes on the thread pool: one {ok, value} or {ok: false, error} per code, in order. */
function decodeMany(codes, options) {
  options = optionsObject(options);
  const to = choice(options, 'to', OUTPUTS, 'object');
  const asObject = options.to === undefined || options.to === 'object';
  return runMany(codes, 'codes', options, (code, name) => [codeInput(code, name), to],
    (texts, forms) => addon.decodeBatch(texts, forms),
    asObject ? documentObject : (text) => text);
}

/**
 * Scans a PNG, JPEG or PDF file's bytes on the thread pool for QR symbols;
 * those holding codes are decoded (to: 'object' by default).
 */
function scan(data, options) {
  options = optionsObject(options);
  if (!(data instanceof Uint8Array)) throw typeError('data', 'an instance of Buffer or Uint8Array', data);
  const to = choice(options, 'to', OUTPUTS, 'object');
  const asObject = options.to === undefined || options.to === 'object';
  const signal = abortSignal(options);
  if (signal && signal.aborted) return Promise.reject(abortError(signal));
  return new Promise((resolve, reject) => {
    const stopListening = onAbort(signal, reject);
    addon.scan(data, to === OUTPUTS.json).then((found) => {
      stopListening();
      if (asObject) {
        for (const symbol of found.symbols) {
          if (symbol.ok) symbol.value = documentObject(symbol.value);
        }
      }
      resolve(found);
    }, (error) => {
      stopListening();
      reject(error);
    });
  });
}

const PAGES = { first: 1, last: -1, new: 0 };
const PAPERS = { A4: false, A6: true };

// A millimetre option from @a min to @a max.
function millimetres(value, name, min, max) {
  if (typeof value !== 'number') throw typeError(name, 'of type number', value);
  if (!(value >= min && value <= max)) throw rangeError(name, `>= ${min} && <= ${max}`, value);
  return value;
}

// What the box is of: a document (as encode() takes it) or {code}, as the
// bytes and options stamping takes.
function boxInput(input, options, settings) {
  if (input !== null && typeof input === 'object' && !(input instanceof Uint8Array) &&
      !Array.isArray(input) && Object.prototype.hasOwnProperty.call(input, 'code') &&
      !Object.prototype.hasOwnProperty.call(input, 'type')) {
    settings.isCode = true;
    settings.form = FORMS.xml;
    return Buffer.from(codeInput(input.code, 'document.code'), 'utf8');
  }
  const [text, form] = documentInput(input, options, 'document');
  settings.isCode = false;
  settings.form = form;
  return Buffer.from(text, 'utf8');
}

function boxSettings(options) {
  const size = options.size === undefined || options.size === 0
    ? 0 : millimetres(options.size, 'options.size', 10, 300);
  // Every setting the addon reads; stamp() sets the page's and place's.
  return {
    size,
    strict: flag(options, 'strict'),
    readBack: options.readBack === undefined ? true : flag(options, 'readBack'),
    page: PAGES.first,
    autoPlace: true,
    x: 0,
    y: 0,
    allowSigned: false,
    a6: false,
  };
}

// Runs stamping's addon on the thread pool; the PDF file, or its ZarnexError.
function runStamp(pdf, input, settings, signal) {
  if (signal && signal.aborted) return Promise.reject(abortError(signal));
  if (pdfAddon === undefined) pdfAddon = require(path.join(path.dirname(addonPath), 'zarnex_pdf.node'));
  return new Promise((resolve, reject) => {
    const stopListening = onAbort(signal, reject);
    pdfAddon.call(pdf, input, settings).then(([status, file, text, name, subject, message]) => {
      stopListening();
      if (status === 0) resolve(file);
      else reject(new ZarnexError(status, name, subject, message, text));
    }, (error) => {
      stopListening();
      reject(error);
    });
  });
}

/**
 * Puts the payment box of a document (or of {code}) onto a page of a PDF
 * file's bytes, on the thread pool: the stamped file in a Buffer.
 */
function stamp(pdf, document, options) {
  if (!(pdf instanceof Uint8Array)) throw typeError('pdf', 'an instance of Buffer or Uint8Array', pdf);
  options = optionsObject(options);
  const settings = boxSettings(options);
  const input = boxInput(document, options, settings);
  if (typeof options.page === 'number') {
    settings.page = integer(options, 'page', 1, 1000000, 1);
  } else if (options.page === undefined || typeof options.page === 'string') {
    settings.page = choice(options, 'page', PAGES, 'first');
  } else {
    throw typeError('options.page', 'of type string or number', options.page);
  }
  const at = options.at === undefined ? 'auto' : options.at;
  if (at === 'auto') {
    settings.autoPlace = true;
  } else if (at !== null && typeof at === 'object') {
    settings.autoPlace = false;
    settings.x = millimetres(at.x, 'options.at.x', 0, 10000);
    settings.y = millimetres(at.y, 'options.at.y', 0, 10000);
  } else {
    throw valueError('options.at', at, "must be 'auto' or {x, y} in millimetres");
  }
  settings.allowSigned = flag(options, 'allowSigned');
  const signal = abortSignal(options);
  return runStamp(pdf, input, settings, signal);
}

/** A one-page PDF file (A4, or A6 for a sticker) holding the payment box alone; as stamp() otherwise. */
function slip(document, options) {
  options = optionsObject(options);
  const settings = boxSettings(options);
  const input = boxInput(document, options, settings);
  settings.a6 = choice(options, 'paper', PAPERS, 'A4');
  return runStamp(null, input, settings, abortSignal(options));
}

module.exports = {
  ZarnexError,
  encode,
  decode,
  check,
  header,
  qr,
  encodeMany,
  decodeMany,
  scan,
  stamp,
  slip,
  version: addon.version,
};
