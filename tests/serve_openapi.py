#!/usr/bin/python3
"""The service's API description as client generators use it: fetched from
a live zarnex-serve, linted by @redocly/cli (no error allowed), turned into
TypeScript types by openapi-typescript, and a typed openapi-fetch client
(tests/openapi/client.ts) compiled with tsc --strict and run against the
same service. The npm packages come from tests/openapi/package-lock.json
(npm ci, run here when node_modules is missing or older than the lock).

    serve_openapi.py ZARNEX_SERVE SOURCE_DIR WORK_DIR
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import unittest
import urllib.request

SERVE, SOURCE, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The server is started as the end-to-end test starts it.
from serve_e2e import start_server  # noqa: E402
PACKAGE = os.path.join(SOURCE, "tests", "openapi")
BIN = os.path.join(PACKAGE, "node_modules", ".bin")
SERVER = None  # (process, port, log)


def install_packages():
    lock = os.path.join(PACKAGE, "package-lock.json")
    stamp = os.path.join(PACKAGE, "node_modules", ".package-lock.json")
    if os.path.exists(stamp) and os.path.getmtime(stamp) >= os.path.getmtime(lock):
        return
    subprocess.run(["npm", "ci", "--ignore-scripts", "--no-audit", "--no-fund",
                    "--loglevel=error"], cwd=PACKAGE, check=True, timeout=600)


def run(*args, cwd=None):
    result = subprocess.run(list(args), cwd=cwd, capture_output=True, text=True,
                            timeout=300)
    return result.returncode, result.stdout + result.stderr


def setUpModule():
    global SERVER
    install_packages()
    SERVER = start_server()
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    with urllib.request.urlopen(f"http://127.0.0.1:{SERVER[1]}/v1/openapi.json") as answer:
        with open(os.path.join(WORK, "openapi.json"), "wb") as out:
            out.write(answer.read())


def tearDownModule():
    SERVER[0].send_signal(signal.SIGTERM)
    SERVER[0].wait(timeout=30)


class Description(unittest.TestCase):
    def test_lints_without_error(self):
        status, output = run(os.path.join(BIN, "redocly"), "lint", "--format=stylish",
                             "--config", os.path.join(PACKAGE, "redocly.yaml"),
                             os.path.join(WORK, "openapi.json"))
        self.assertEqual(status, 0, output)
        self.assertNotRegex(output, r"\berror\b", output)

    def test_every_operation_has_an_id_and_an_example(self):
        with open(os.path.join(WORK, "openapi.json"), encoding="utf-8") as f:
            description = json.load(f)
        self.assertTrue(description["servers"])
        ids = set()
        for path, item in description["paths"].items():
            for method, operation in item.items():
                ids.add(operation["operationId"])
                contents = [r.get("content", {}) for r in operation["responses"].values()]
                contents.append(operation.get("requestBody", {}).get("content", {}))
                examples = [m for c in contents for m in c.values() if "example" in m]
                if path.startswith("/v1/") and path != "/v1/openapi.json":
                    self.assertTrue(examples, f"{method} {path} has no example")
        self.assertEqual(len(ids), sum(len(item) for item in description["paths"].values()))
        # The documents' schemas are the element tables': a member of each.
        schemas = description["components"]["schemas"]
        self.assertIn("ClassifiedTaxCategory", schemas["InvoiceLine"]["properties"])
        self.assertEqual(schemas["Payment"]["properties"]["PaymentOptions"]["items"]["enum"][0],
                         "paymentorder")
        # People's words (docs/fields.md) as title and help, then the element
        # reference's words; computed amounts read-only.
        iban = schemas["BankAccount"]["properties"]["IBAN"]
        self.assertEqual(iban["title"], "IBAN")
        self.assertTrue(iban["description"].startswith("The account number in international form"))
        self.assertTrue(iban["description"].endswith(" (" + iban["x-reference"] + ")"))
        self.assertTrue(iban["x-reference"].startswith("IBAN: two upper-case letters"))
        self.assertEqual(schemas["Payment"]["properties"]["PaymentDueDate"]["title"], "Due date")
        self.assertEqual(schemas["Payment"]["properties"]["PaymentOptions"]["items"]["x-labels"]
                         ["directdebit"], "Direct debit")
        self.assertTrue(schemas["MonetarySummary"]["properties"]["PayableAmount"]["readOnly"])
        self.assertNotIn("readOnly", schemas["MonetarySummary"]["properties"]["PaidDepositsAmount"])


    def test_examples_are_the_example_files(self):
        with open(os.path.join(WORK, "openapi.json"), encoding="utf-8") as f:
            examples = json.load(f)["components"]["examples"]
        for kind, name in (("Pay", "pay-one-off"), ("Invoice", "invoice"),
                           ("InvoiceItems", "invoice-items")):
            with open(os.path.join(SOURCE, "examples", "json", name + ".json"), encoding="utf-8") as f:
                self.assertEqual(examples[kind]["value"], json.load(f), kind)


class GeneratedClient(unittest.TestCase):
    def test_readme_shows_an_excerpt_of_the_client(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            block = re.search(r"^```ts\n(.*?)^```", f.read(), re.S | re.M).group(1)
        with open(os.path.join(PACKAGE, "client.ts"), encoding="utf-8") as f:
            client = iter(f.read().splitlines())
        for line in filter(str.strip, block.splitlines()):
            self.assertIn(line, client, "not in client.ts, or out of order")


    def test_typed_client_runs_against_the_service(self):
        status, output = run(os.path.join(BIN, "openapi-typescript"), "openapi.json",
                             "--output", "api.d.ts", cwd=WORK)
        self.assertEqual(status, 0, output)
        shutil.copy(os.path.join(PACKAGE, "client.ts"), WORK)
        with open(os.path.join(WORK, "package.json"), "w") as f:
            f.write('{"type": "module"}\n')
        link = os.path.join(WORK, "node_modules")
        if not os.path.exists(link):
            os.symlink(os.path.join(PACKAGE, "node_modules"), link)
        status, output = run(os.path.join(BIN, "tsc"), "--strict", "--noEmitOnError",
                             "--target", "es2022", "--module", "nodenext",
                             "--moduleResolution", "nodenext", "--skipLibCheck",
                             "client.ts", cwd=WORK)
        self.assertEqual(status, 0, output)
        status, output = run("node", "client.js", f"http://127.0.0.1:{SERVER[1]}", cwd=WORK)
        self.assertEqual(status, 0, output)
        result = json.loads(output)
        self.assertGreater(result["findings"], 0)
        self.assertEqual(result["bulk"][0], 0)
        self.assertNotEqual(result["bulk"][1], 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
