<?php
// The C interface of libzarnex from PHP, through FFI: encodes a document
// (XML, or JSON when its name ends in .json), prints its code, decodes the
// code, and checks the document once more with its first decimal point
// written as a decimal comma, printing each finding. It prints what the C
// example (examples/c) prints.
//
//   php zarnex_example.php [DOCUMENT]      (examples/invoice.xml by default)
//
// FFI must be enabled (ffi.enable, on for the command line by default).
// ZARNEX_LIBRARY names the shared library (libzarnex.so.2, found by the
// dynamic loader, by default), ZARNEX_HEADER its zarnex.h (the one beside
// this example's repository, or /usr/include/zarnex/zarnex.h).

// zarnex.h as FFI reads it: FFI parses declarations, not the preprocessor,
// so the header goes through the C preprocessor first (`cpp`, which expands
// the error table's macro and the includes beside it), with the export
// attribute defined away and the C++ guards left out.
function zarnex_ffi(): FFI {
    $header = getenv('ZARNEX_HEADER') ?: __DIR__ . '/../../include/zarnex/zarnex.h';
    if (!is_file($header)) $header = '/usr/include/zarnex/zarnex.h';
    $include = dirname($header, 2);
    $command = ['cpp', '-P', '-undef', '-DZARNEX_C_API=', '-I', $include, $header];
    $cpp = proc_open($command, [1 => ['pipe', 'w']], $pipes);
    if ($cpp === false) throw new RuntimeException('cannot run cpp');
    $text = stream_get_contents($pipes[1]);
    fclose($pipes[1]);
    if (proc_close($cpp) !== 0 || $text === '') throw new RuntimeException("cpp failed on $header");
    return FFI::cdef($text, getenv('ZARNEX_LIBRARY') ?: 'libzarnex.so.2');
}

// A text of the library as a PHP string: FFI hands `const char*` results
// over as strings already (NUL-terminated texts), a char pointer of a
// structure as CData; NULL stays null.
function text($value): ?string {
    return $value instanceof FFI\CData ? FFI::string($value) : $value;
}

$z = zarnex_ffi();
$path = $argv[1] ?? 'examples/invoice.xml';
$document = file_get_contents($path);
if ($document === false) exit(1);

$options = $z->new('zarnex_options');
$z->zarnex_options_init(FFI::addr($options));
if (str_ends_with($path, '.json')) $options->form = 1;  // ZARNEX_FORM_JSON

// One result serves every call: each call refills it. It is freed at the end
// (and by the finally block when a call fails).
$result = $z->zarnex_result_new();
try {
    $report = function (string $what) use ($z, $result): int {
        fprintf(STDERR, "%s failed: %s\n  (name %s, subject \"%s\")\n", $what,
            text($z->zarnex_result_error($result)), text($z->zarnex_result_error_name($result)),
            text($z->zarnex_result_subject($result)));
        return $z->zarnex_result_status($result);
    };
    if ($z->zarnex_encode(null, $document, strlen($document), FFI::addr($options), $result) != 0) {
        exit($report('encode'));
    }
    $code = text($z->zarnex_result_output($result, null));
    $id = text($z->zarnex_result_invoice_id($result));
    printf("code of %s (InvoiceID %s):\n%s\n", $path, $id ?? 'none', $code);

    if ($z->zarnex_decode(null, $code, strlen($code), FFI::addr($options), $result) != 0) {
        exit($report('decode'));
    }
    $type = FFI::new('int');
    $subKind = FFI::new('int');
    $z->zarnex_result_header($result, FFI::addr($type), null, FFI::addr($subKind));
    printf("decoded (type %d, sub-kind %d):\n%s\n", $type->cdata, $subKind->cdata,
        text($z->zarnex_result_output($result, null)));

    // The document spoiled: its first decimal point after the root (between
    // two digits) becomes a comma. A check lists every finding.
    $root = strpos($document, $options->form == 1 ? '{' : '?>');
    if (preg_match('/(?<=[0-9])\.(?=[0-9])/', $document, $m, PREG_OFFSET_CAPTURE, $root ?: 0)) {
        $document[$m[0][1]] = ',';
    }
    $status = $z->zarnex_check(null, $document, strlen($document), FFI::addr($options), $result);
    $count = $z->zarnex_result_finding_count($result);
    printf("check of the spoiled document: status %d (%s), %d finding%s\n", $status,
        $status ? text($z->zarnex_error_name($status)) : 'no problem', $count, $count == 1 ? '' : 's');
    $finding = $z->new('zarnex_finding');
    for ($i = 0; $i < $count; ++$i) {
        if ($z->zarnex_result_finding($result, $i, FFI::addr($finding)) != 0) break;
        printf("  %s:%d: %s %s: %s\n", text($finding->path), $finding->line,
            $finding->severity == 0 ? 'problem' : 'warning', text($finding->error_name),
            text($finding->message));
    }

    // Encoding refuses what the check found, with the same status.
    $refused = $z->zarnex_encode(null, $document, strlen($document), FFI::addr($options), $result);
    printf("encoding it gives status %d: %s\n", $refused, text($z->zarnex_result_error($result)));
    $exit = $refused == $status ? 0 : 1;
} finally {
    $z->zarnex_result_free($result);
}
exit($exit);
