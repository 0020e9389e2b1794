#!/usr/bin/env python3
"""Encodes a folder of line files with Dask: one document per line, the
codes written beside each file, in input order.

    encode_folder.py FOLDER [--pattern=*.txt] [--json] [--invoice_id]
                     [--scheduler=ADDRESS | --workers=N] [--blocksize=SIZE]
                     [--threads=N]

For each FOLDER/NAME.txt it writes FOLDER/NAME.codes, which holds what
`zarnex --encode --lines < NAME.txt` writes to standard output (one code
per document that encodes, in input order; blank lines skipped), and
FOLDER/NAME.errors with what the tool writes to standard error (one error
line per document that fails).

Without --scheduler it starts a cluster of --workers processes on this
machine (listening on 127.0.0.1 only); with --scheduler=tcp://HOST:8786 it
runs on the workers of that scheduler (every worker needs the zarnex
package installed; FOLDER must be readable from every worker, e.g. a shared
file system). Large files are cut into blocks of --blocksize bytes (default
16MiB), each a task of its own; their codes are written in block order, so
each output file keeps the order of its input.
"""

import argparse
import sys
from pathlib import Path


def encode_lines(lines, json_form, invoice_id, threads):
    """One partition: the lines of one block of one file, as (line, path)
    pairs, encoded on the worker. Gives (path, failed, text) triples."""
    # Imported here, on the worker: a task carries its function by pickle,
    # and the extension's calls cannot be pickled.
    import zarnex

    paths, documents = [], []
    for line, path in lines:
        line = line.rstrip("\r\n")
        if line.strip():
            paths.append(path)
            documents.append(line)
    results = zarnex.encode_many(documents, form="json" if json_form else "xml",
                                 invoice_id=invoice_id, threads=threads)
    out = []
    for path, result in zip(paths, results):
        if isinstance(result, Exception):
            out.append((path, True, str(result)))
        else:
            out.append((path, False, "\t".join(result) if invoice_id else result))
    return out


def run(client, files, args):
    import dask.bag as db

    # include_path pairs each line with its file; errors="surrogateescape"
    # keeps bytes that are not UTF-8 as they are (the package encodes them
    # back). Without a block size read_text makes one partition per file.
    bag = db.read_text([str(f) for f in files], blocksize=args.blocksize, include_path=True,
                       encoding="utf-8", errors="surrogateescape")
    parts = bag.map_partitions(encode_lines, args.json, args.invoice_id,
                               args.threads).to_delayed()
    futures = client.compute(parts)
    outputs = {}
    for f in files:
        outputs[str(f)] = (open(f.with_suffix(".codes"), "w", encoding="utf-8",
                                errors="surrogateescape", newline="\n"),
                           open(f.with_suffix(".errors"), "w", encoding="utf-8",
                                newline="\n"))
    try:
        # The partitions come in the order of the files and of the blocks
        # in each; the workers run ahead while each one is written.
        for future in futures:
            for path, failed, text in future.result():
                codes, errors = outputs[_same_path(path, outputs)]
                (errors if failed else codes).write(text + "\n")
            future.release()
    finally:
        for codes, errors in outputs.values():
            codes.close()
            errors.close()


def _same_path(path, outputs):
    # read_text gives the path as its file system spells it.
    if path in outputs:
        return path
    resolved = str(Path(path).resolve())
    for name in outputs:
        if str(Path(name).resolve()) == resolved:
            return name
    raise KeyError(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", type=Path)
    parser.add_argument("--pattern", default="*.txt")
    parser.add_argument("--json", action="store_true", help="JSON documents instead of XML")
    parser.add_argument("--invoice_id", action="store_true",
                        help="write the InvoiceID and a tab before each code")
    parser.add_argument("--scheduler", help="address of a running scheduler")
    parser.add_argument("--workers", type=int, default=2,
                        help="worker processes of the local cluster (default 2)")
    parser.add_argument("--blocksize", default="16MiB",
                        help="bytes of a file per task (default 16MiB)")
    parser.add_argument("--threads", type=int, default=1,
                        help="threads of each task (default 1: one task per worker thread)")
    args = parser.parse_args()

    files = sorted(p for p in args.folder.glob(args.pattern) if p.is_file())
    if not files:
        sys.exit(f"no {args.pattern} files in {args.folder}")

    from dask.distributed import Client, LocalCluster

    if args.scheduler:
        with Client(args.scheduler) as client:
            run(client, files, args)
    else:
        # Processes, not threads: each worker its own interpreter. The
        # scheduler listens on this machine only, without a dashboard.
        with LocalCluster(n_workers=args.workers, processes=True, threads_per_worker=1,
                          host="127.0.0.1", dashboard_address=None) as cluster, \
                Client(cluster) as client:
            run(client, files, args)


# The guard is needed: the worker processes of a local cluster start by
# importing this file, and must not start a cluster of their own.
if __name__ == "__main__":
    main()
