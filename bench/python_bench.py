#!/usr/bin/env python3
"""Measures the Python package against the tool's bulk throughput.

On the same generated documents (and their codes): calls per second of
zarnex.encode and zarnex.decode(to="xml") made one at a time from Python,
against the documents per second of `zarnex --encode --lines --threads=1`
and `zarnex --decode --lines --threads=1` (whole processes, as bench/run.sh
times them), both pinned to one processor; then encode_many and
decode_many on two threads against one, and two Python threads calling
encode against one, unpinned. Medians of alternating runs.

    python bench/python_bench.py --build=BUILD [--docs=10000] [--runs=5]
                                 [--decode-repeat=5] [--cpu=0|none]

Run it with the interpreter of an environment the package is installed in
(scripts/python-install.sh); BUILD holds the tool (zarnex) and the
generator (bench/zarnex_generate), built with -DZARNEX_BUILD_BENCH=ON.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import zarnex


def _children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def tool_rate(tool, arguments, path, count, cpu):
    """Documents per second of one tool run over the file at path: by wall
    time, and by the processor time the process used (which other work on
    the machine moves much less)."""
    command = [tool, *arguments]
    if cpu is not None:
        command = ["taskset", "-c", str(cpu), *command]
    with open(path, "rb") as data:
        start, start_cpu = time.perf_counter(), _children_cpu()
        subprocess.run(command, stdin=data, stdout=subprocess.DEVNULL, check=True)
        return (count / (time.perf_counter() - start),
                count / (_children_cpu() - start_cpu))


def loop_rate(call, items, **options):
    """Calls per second of call over items, one at a time: by wall time and
    by the processor time of this process (one thread)."""
    start, start_cpu = time.perf_counter(), time.process_time()
    for item in items:
        call(item, **options)
    return (len(items) / (time.perf_counter() - start),
            len(items) / (time.process_time() - start_cpu))


def bulk_rate(call, items, **options):
    start = time.perf_counter()
    call(items, **options)
    return len(items) / (time.perf_counter() - start)


def python_threads_rate(items, threads):
    """Calls per second of encode over items, shared out to Python threads."""
    shares = [items[k::threads] for k in range(threads)]
    workers = [threading.Thread(target=lambda s=s: [zarnex.encode(d) for d in s])
               for s in shares]
    start = time.perf_counter()
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    return len(items) / (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--docs", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--decode-repeat", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cpu", default="0", help="processor of the one-thread runs, or none")
    args = parser.parse_args()
    tool = str(args.build / "zarnex")
    generate = str(args.build / "bench" / "zarnex_generate")
    cpu = None if args.cpu == "none" else int(args.cpu)

    work = Path(tempfile.mkdtemp(prefix="zarnex-python-bench-"))
    docs_path, decode_path = work / "docs.txt", work / "decode.txt"
    docs = subprocess.run([generate, f"--seed={args.seed}", f"--count={args.docs}"],
                          capture_output=True, check=True).stdout
    docs_path.write_bytes(docs)
    codes_bytes = subprocess.run([tool, "--encode", "--lines"], input=docs,
                                 capture_output=True, check=True).stdout
    decode_path.write_bytes(codes_bytes * args.decode_repeat)
    documents = [line.decode() for line in docs.split(b"\n") if line]
    codes = [line.decode() for line in codes_bytes.split(b"\n") if line]
    if zarnex.encode_many(documents) != codes:
        sys.exit("the package's codes differ from the tool's")
    decode_items = codes * args.decode_repeat

    names = ["tool encode", "python encode", "tool decode", "python decode(to='xml')",
             "encode_many 1", "encode_many 2", "decode_many 1", "decode_many 2",
             "python threads 1", "python threads 2"]
    one_thread = names[:4]
    rates = {name: [] for name in names}
    cpu_rates = {name: [] for name in one_thread}
    all_cpus = os.sched_getaffinity(0)
    for run in range(args.runs):
        print(f"run {run + 1} of {args.runs} ...", file=sys.stderr)
        if cpu is not None:
            os.sched_setaffinity(0, {cpu})
        for name, (wall, processor) in (
                ("tool encode", tool_rate(tool, ["--encode", "--lines", "--threads=1"],
                                          docs_path, len(documents), cpu)),
                ("python encode", loop_rate(zarnex.encode, documents)),
                ("tool decode", tool_rate(tool, ["--decode", "--lines", "--threads=1"],
                                          decode_path, len(decode_items), cpu)),
                ("python decode(to='xml')", loop_rate(zarnex.decode, decode_items, to="xml"))):
            rates[name].append(wall)
            cpu_rates[name].append(processor)
        os.sched_setaffinity(0, all_cpus)
        for threads in (1, 2):
            rates[f"encode_many {threads}"].append(
                bulk_rate(zarnex.encode_many, documents, threads=threads))
            rates[f"decode_many {threads}"].append(
                bulk_rate(zarnex.decode_many, decode_items, to="xml", threads=threads))
            rates[f"python threads {threads}"].append(python_threads_rate(documents, threads))

    median = {name: statistics.median(values) for name, values in rates.items()}
    cpu_median = {name: statistics.median(values) for name, values in cpu_rates.items()}
    print(f"zarnex {zarnex.__version__}, {len(documents)} generated documents "
          f"(seed {args.seed}), their codes {args.decode_repeat} times over to decode; "
          f"{args.runs} runs, medians; {os.cpu_count()} CPUs, load {os.getloadavg()[0]:.2f}")
    print(f"one-thread runs pinned to CPU {args.cpu}")
    print(f"{'':32} {'calls/s':>10} {'us/call':>9} {'per cpu s':>10}")
    for name in names:
        per_cpu = f"{cpu_median[name]:10.0f}" if name in cpu_median else ""
        print(f"{name:32} {median[name]:10.0f} {1e6 / median[name]:9.1f} {per_cpu}")
    for label, table in (("wall time", median), ("processor time", cpu_median)):
        print("python / tool (one thread, %s): encode %.3f, decode to XML %.3f (target 0.8)" % (
            label, table["python encode"] / table["tool encode"],
            table["python decode(to='xml')"] / table["tool decode"]))
    print("2 threads / 1: encode_many %.3f, decode_many %.3f, python threads calling "
          "encode %.3f (target 1.6)" % (
              median["encode_many 2"] / median["encode_many 1"],
              median["decode_many 2"] / median["decode_many 1"],
              median["python threads 2"] / median["python threads 1"]))
    for path in (docs_path, decode_path):
        path.unlink()
    work.rmdir()


if __name__ == "__main__":
    main()
