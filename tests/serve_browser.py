#!/usr/bin/python3
"""The web page of zarnex-serve in a real browser: headless Chromium driven
by Selenium fills and submits each form, compares what the page shows with
the command-line tool, scans a screenshot of the shown QR symbol with
zbarimg, uses the page with the keyboard alone and in a narrow window, and
checks labels and text contrast.

    serve_browser.py ZARNEX_SERVE ZARNEX_TOOL SOURCE_DIR [TEST ...]
"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import cairo
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import Select, WebDriverWait

SERVE, TOOL, SOURCE = sys.argv[1:4]
EXAMPLES = os.path.abspath(os.path.join(SOURCE, "examples"))
SERVER = None
DRIVER = None
URL = None


def tool(*args, data=b""):
    return subprocess.run([TOOL, *args], input=data, capture_output=True, timeout=60).stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


def setUpModule():
    global SERVER, DRIVER, URL
    log = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen([SERVE, "--port=0", "--threads=2"], stderr=log)
    port = None
    for _ in range(400):
        log.seek(0)
        match = re.search(r"127\.0\.0\.1:(\d+)/", log.read())
        if match:
            port = int(match.group(1))
            break
        time.sleep(0.05)
    SERVER = (process, log)
    if port is None:
        raise RuntimeError("zarnex-serve did not start")
    URL = "http://127.0.0.1:%d/" % port
    options = webdriver.ChromeOptions()
    for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                 "--disable-gpu", "--window-size=1200,1000", "--force-device-scale-factor=1"):
        options.add_argument(flag)
    DRIVER = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    DRIVER.set_page_load_timeout(30)


def tearDownModule():
    if DRIVER:
        DRIVER.quit()
    process, log = SERVER
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=30)
    log.close()


def wait_for(selector, timeout=20):
    return WebDriverWait(DRIVER, timeout).until(
        EC.visibility_of_element_located((By.CSS_SELECTOR, selector)))


def load_page(width=1200, height=1000):
    DRIVER.set_window_size(width, height)
    DRIVER.get(URL)
    wait_for("#encode-form")


def encode_with_file(path):
    DRIVER.find_element(By.ID, "encode-file").send_keys(path)
    WebDriverWait(DRIVER, 10).until(
        lambda d: d.find_element(By.ID, "encode-input").get_property("value").strip())
    DRIVER.find_element(By.ID, "encode-submit").click()
    return wait_for("#encode-code").text


def set_text(element_id, text):
    """Puts text into a text area as pasting does (typing a whole document
    key by key takes long and adds nothing), then announces the input."""
    DRIVER.execute_script(
        "const e = document.getElementById(arguments[0]); e.value = arguments[1];"
        "e.dispatchEvent(new Event('input', {bubbles: true}));", element_id, text)


def scan_element(element):
    WebDriverWait(DRIVER, 10).until(lambda d: d.execute_script(
        "arguments[0].scrollIntoView(); return arguments[0].complete && arguments[0].naturalWidth > 0",
        element))
    with tempfile.NamedTemporaryFile(suffix=".png") as shot:
        shot.write(element.screenshot_as_png)
        shot.flush()
        return subprocess.run(["zbarimg", "-q", "--raw", shot.name],
                              capture_output=True).stdout.strip()


class Forms(unittest.TestCase):

    def test_encode_shows_the_tools_code_and_a_readable_symbol(self):
        load_page()
        path = os.path.join(EXAMPLES, "invoice.xml")
        code = encode_with_file(path)
        self.assertEqual(code.encode(), tool("--encode", data=read(path)))
        image = wait_for("#encode-qr")
        WebDriverWait(DRIVER, 10).until(
            lambda d: d.execute_script("return arguments[0].complete && arguments[0].naturalWidth", image))
        self.assertEqual(scan_element(image), code.encode())
        for link, suffix in (("download-png", ".png"), ("download-svg", ".svg")):
            a = DRIVER.find_element(By.ID, link)
            self.assertTrue(a.get_attribute("href").startswith("blob:"))
            self.assertTrue(a.get_attribute("download").endswith(suffix))
        # The QR options reach the image: modules of 8 pixels double it.
        width = image.size["width"]
        module = DRIVER.find_element(By.ID, "qr-module")
        module.clear()
        module.send_keys("8")
        Select(DRIVER.find_element(By.ID, "qr-level")).select_by_value("H")
        DRIVER.find_element(By.ID, "encode-submit").click()
        WebDriverWait(DRIVER, 10).until(
            lambda d: d.find_element(By.ID, "encode-qr").size["width"] > width)
        self.assertEqual(scan_element(DRIVER.find_element(By.ID, "encode-qr")), code.encode())

    def test_encode_json_and_an_error(self):
        load_page()
        path = os.path.join(EXAMPLES, "json", "pay-standing-order.json")
        set_text("encode-input", read(path).decode())
        DRIVER.find_element(By.ID, "encode-submit").click()
        self.assertEqual(wait_for("#encode-code").text.encode(),
                         tool("--encode", "--json", data=read(path)))
        set_text("encode-input", "<Pay><Payments><Payment><Amount>1</Amount></Payment></Payments></Pay>")
        DRIVER.find_element(By.ID, "encode-submit").click()
        error = wait_for("#encode-result .error")
        self.assertIn("ERROR_INVALID_VALUE", error.text)
        self.assertEqual(error.get_attribute("role"), "alert")

    def test_decode_shows_readable_sections_and_the_document(self):
        """Each decoded document reads in sections, with words for labels and
        amounts, dates, rates and accounts as people write them; its XML or
        JSON, as the tool writes it, is one click away."""
        load_page()
        cases = [  # example, {path: shown}, section headings, format
            ("pay-one-off.xml", {"InvoiceID": "FV-2026-0142",
                                 "Payments[1].Amount": "1,250.40 EUR",
                                 "Payments[1].PaymentDueDate": "December 21, 2026",
                                 "Payments[1].PaymentOptions": "Payment order",
                                 "Payments[1].BankAccounts[1].IBAN": "SK31 1200 0000 1987 4263 7541"},
             ["Payment order", "Payments", "Payment 1", "Bank accounts", "Bank account 1"], "xml"),
            ("invoice.xml", {"IssueDate": "December 7, 2026",
                             "TaxCategorySummaries[1].ClassifiedTaxCategory": "23 %",
                             "TaxCategorySummaries[1].TaxAmount": "233.81 EUR",
                             "MonetarySummary.PayableAmount": "1,250.40 EUR",
                             "PaymentMeans": "Bank transfer"},
             ["Invoice", "Supplier", "Address", "Customer", "Tax summaries", "Tax summary 1", "Totals"], "json"),
            ("invoice-items-full.xml", {}, ["Invoice lines", "Lines", "Line 1"], "xml"),
        ]
        codes = [tool("--encode", data=read(os.path.join(EXAMPLES, name))).decode()
                 for name, _, _, _ in cases]
        for (name, shown, headings, form), code in zip(cases, codes):
            with self.subTest(example=name):
                box = DRIVER.find_element(By.ID, "decode-input")
                box.clear()
                box.send_keys(code + ("\nNOTACODE\n" if form == "xml" else ""))
                Select(DRIVER.find_element(By.ID, "decode-format")).select_by_value(form)
                DRIVER.find_element(By.ID, "decode-submit").click()
                wait_for("#decode-result article.decoded section.readable")
                first = DRIVER.find_element(By.CSS_SELECTOR, "#decode-result article.decoded")
                values = {dd.get_attribute("data-path"): dd.text
                          for dd in first.find_elements(By.CSS_SELECTOR, "dd")}
                for path, text in shown.items():
                    self.assertEqual(values.get(path), text, path)
                payable = first.find_elements(By.CSS_SELECTOR, "p.payable")
                self.assertEqual([p.text for p in payable],
                                 ["To pay: " + shown["MonetarySummary.PayableAmount"]]
                                 if "MonetarySummary.PayableAmount" in shown else [])
                titles = [h.text for h in first.find_elements(By.CSS_SELECTOR, "section.readable > :first-child")]
                for heading in headings:
                    self.assertIn(heading, titles)
                # Labels are words, never element names.
                for dt in first.find_elements(By.TAG_NAME, "dt"):
                    self.assertNotRegex(dt.text, r"[a-z][A-Z]")
                # The text: hidden until asked for, then exactly the tool's.
                raw = first.find_element(By.CSS_SELECTOR, "details.raw pre.document")
                self.assertFalse(raw.is_displayed())
                first.find_element(By.CSS_SELECTOR, "details.raw summary").click()
                self.assertEqual(raw.text.encode(), tool(
                    "--decode", *(["--json"] if form == "json" else []), data=code.encode()).strip())
                if form == "xml":
                    articles = DRIVER.find_elements(By.CSS_SELECTOR, "#decode-result article.decoded")
                    self.assertEqual(len(articles), 2)
                    self.assertIn("ERROR_", articles[1].find_element(By.CSS_SELECTOR, ".error").text)

    def test_check_shows_each_finding_beside_its_field(self):
        load_page()
        xml = read(os.path.join(EXAMPLES, "invoice.xml")).decode()
        wrong = xml.replace("<LocalCurrencyCode>EUR</LocalCurrencyCode>",
                            "<LocalCurrencyCode>EURO</LocalCurrencyCode>")
        set_text("check-input", wrong)
        DRIVER.find_element(By.ID, "check-strict").click()
        DRIVER.find_element(By.ID, "check-submit").click()
        row = wait_for('#check-result tr[data-path="LocalCurrencyCode"]')
        self.assertEqual(row.get_attribute("class"), "has-problem")
        # The field in words, its element's name beneath as findings spell it.
        self.assertEqual(row.find_element(By.TAG_NAME, "th").text.split("\n"), ["Currency", "LocalCurrencyCode"])
        summary = DRIVER.find_element(By.CSS_SELECTOR, '#check-result tr[data-path="TaxCategorySummaries/TaxCategorySummary[1]"] th')
        self.assertEqual(summary.text.split("\n"), ["Tax summary 1", "TaxCategorySummary[1]"])
        finding = row.find_element(By.CSS_SELECTOR, ".finding.problem")
        self.assertTrue(finding.text.startswith("Problem:"))
        self.assertIn("problem", DRIVER.find_element(By.CSS_SELECTOR, "#check-result h3").text)
        # The rows of fields without findings say nothing.
        quiet = DRIVER.find_element(By.CSS_SELECTOR, '#check-result tr[data-path="InvoiceID"]')
        self.assertEqual(quiet.find_element(By.CSS_SELECTOR, "td.findings").text, "")


def fill(path, text):
    """Types into the form's field of a JSON path, as a person does."""
    field = wait_for("#" + re.sub(r"-$", "", "f-" + re.sub(r"[^A-Za-z0-9]+", "-", path)))
    field.clear()
    field.send_keys(text)
    return field


def encoded_text():
    """The code of the text the form wrote, from the page and from the tool."""
    text = DRIVER.find_element(By.ID, "encode-input").get_property("value")
    DRIVER.find_element(By.ID, "encode-submit").click()
    return wait_for("#encode-code").text, text


class FillIn(unittest.TestCase):
    """The form of each kind, made from the API description's schemas."""

    def test_each_kind_from_nothing_gives_the_tools_code(self):
        load_page()
        Select(DRIVER.find_element(By.ID, "fill-kind")).select_by_value("Pay")
        wait_for("#f-Payments-add").click()
        DRIVER.find_element(By.ID, "f-Payments-1-PaymentOptions-paymentorder").click()
        fill("Payments[1].Amount", "1250.40")
        fill("Payments[1].CurrencyCode", "EUR")
        fill("Payments[1].VariableSymbol", "2026014201")
        DRIVER.find_element(By.ID, "f-Payments-1-BankAccounts-add").click()
        fill("Payments[1].BankAccounts[1].IBAN", "SK3112000000198742637541")
        fill("Payments[1].BankAccounts[1].BIC", "TATRSKBX")
        code, text = encoded_text()
        expected = tool("--encode", data=(
            "<Pay><Payments><Payment><PaymentOptions>paymentorder</PaymentOptions>"
            "<Amount>1250.40</Amount><CurrencyCode>EUR</CurrencyCode>"
            "<VariableSymbol>2026014201</VariableSymbol><BankAccounts><BankAccount>"
            "<IBAN>SK3112000000198742637541</IBAN><BIC>TATRSKBX</BIC></BankAccount>"
            "</BankAccounts></Payment></Payments></Pay>").encode())
        self.assertEqual(code.encode(), expected, text)

        load_page()
        Select(DRIVER.find_element(By.ID, "fill-kind")).select_by_value("InvoiceItems")
        fill("InvoiceID", "FV-1")
        fill("FirstInvoiceLineID", "1")
        for line, (name, quantity, price, tax) in enumerate(
                [("Pen", "10", "1.5", "0.3"), ("Desk", "1", "118.6", "23.72")], 1):
            DRIVER.find_element(By.ID, "f-InvoiceLines-add").click()
            fill(f"InvoiceLines[{line}].ItemName", name)
            fill(f"InvoiceLines[{line}].InvoicedQuantity", quantity)
            fill(f"InvoiceLines[{line}].UnitPriceTaxExclusiveAmount", price)
            fill(f"InvoiceLines[{line}].UnitPriceTaxAmount", tax)
            fill(f"InvoiceLines[{line}].ClassifiedTaxCategory", "0.2")
        # What decoding computes is not asked for; each field says what it takes.
        self.assertEqual(DRIVER.find_elements(By.ID, "f-InvoiceLines-1-LineTaxAmount"), [])
        self.assertIn("decimal", DRIVER.find_element(By.ID, "f-InvoiceLines-1-InvoicedQuantity-help").text)
        code, text = encoded_text()
        self.assertEqual(code.encode(), tool("--encode", "--json", data=text.encode()))
        self.assertIn('"ItemName": "Desk"', text)

        # An invoice: its example loaded, one field changed in the form.
        load_page()
        Select(DRIVER.find_element(By.ID, "fill-kind")).select_by_value("Invoice")
        DRIVER.find_element(By.ID, "fill-example").click()
        fill("InvoiceDescription", "Chairs")
        code, text = encoded_text()
        example = read(os.path.join(EXAMPLES, "json", "invoice.json")).decode()
        self.assertEqual(code.encode(), tool("--encode", "--json", data=example.replace(
            "Office furniture, order OBJ-5521", "Chairs").encode()))

    def test_the_form_follows_the_text_and_checks_as_one_types(self):
        load_page()
        document = read(os.path.join(EXAMPLES, "json", "pay-several.json")).decode()
        set_text("encode-input", document.replace('"Amount":18.5', '"Amount":77.25'))
        field = wait_for("#f-Payments-2-Amount")
        self.assertEqual(field.get_property("value"), "77.25")
        self.assertEqual(Select(DRIVER.find_element(By.ID, "fill-kind")).first_selected_option
                         .get_attribute("value"), "Pay")
        self.assertEqual(len(DRIVER.find_elements(By.CSS_SELECTOR, "fieldset.list[data-path='Payments'] > fieldset > button[id$='-remove']")), 3)
        # A currency that is none: the finding appears beside its field.
        fill("Payments[1].CurrencyCode", "EURO")
        note = WebDriverWait(DRIVER, 20).until(lambda d: d.find_element(
            By.ID, "f-Payments-1-CurrencyCode-note").text)
        self.assertIn("Problem", note)
        # Removing an item removes it from the text.
        DRIVER.find_element(By.ID, "f-Payments-3-remove").click()
        text = json.loads(DRIVER.find_element(By.ID, "encode-input").get_property("value"))
        self.assertEqual([p["Amount"] for p in text["Payments"]], [310, 77.25])
        self.assertEqual(DRIVER.switch_to.active_element.get_attribute("id"), "f-Payments-add")

    def test_each_error_has_a_hint_and_the_tools_line(self):
        load_page()
        set_text("encode-input", "Please pay 12 EUR to my account")
        DRIVER.find_element(By.ID, "encode-submit").click()
        self.assertIn("not an XML or JSON document", wait_for("#encode-result .error").text)
        self.assertIn("ERROR_XML", DRIVER.find_element(By.CSS_SELECTOR, "#encode-result .tool-line").text)
        set_text("encode-input", read(os.path.join(EXAMPLES, "json", "pay-one-off.json")).decode()
                 .replace('"CurrencyCode":"EUR"', '"CurrencyCode":"EURO"'))
        DRIVER.find_element(By.ID, "encode-submit").click()
        self.assertRegex(wait_for("#encode-result .error").text, r"EURO.*nearest are EUR\b")
        set_text("encode-input", '{"type":"Pay","invoiceId":"F1"}')
        DRIVER.find_element(By.ID, "encode-submit").click()
        self.assertIn("capital letters", wait_for("#encode-result .error").text)
        # A misspelt element: a code all the same, and a warning of it.
        set_text("encode-input", read(os.path.join(EXAMPLES, "pay-one-off.xml")).decode()
                 .replace("<Amount>", "<Amout>1</Amout><Amount>"))
        DRIVER.find_element(By.ID, "encode-submit").click()
        self.assertIn("Amout", wait_for("#encode-warnings").text)
        code = tool("--encode", data=read(os.path.join(EXAMPLES, "pay-one-off.xml"))).decode()
        DRIVER.find_element(By.ID, "decode-input").send_keys(code.lower())
        DRIVER.find_element(By.ID, "decode-submit").click()
        self.assertIn("upper case", wait_for("#decode-result .case-note").text)
        self.assertIn("Pay", DRIVER.find_element(By.CSS_SELECTOR, "#decode-result h3").text)

    def test_every_field_and_option_is_labelled_and_explained(self):
        """Each field of each kind's form is labelled and explained in the
        words of docs/fields.md, its help tied to it and readable in a
        phone-wide window; each option of the page has help of its own."""
        labels, helps = {}, {}
        with open(os.path.join(SOURCE, "docs", "fields.md"), encoding="utf-8") as f:
            for line in f:
                cells = [c.strip().strip("`") for c in line.strip().strip("|").split("|")]
                if line.startswith("| `"):
                    labels[cells[0]] = cells[1]
                    if len(cells) > 2:
                        helps[cells[0]] = cells[2]
        load_page(390, 844)
        width = DRIVER.execute_script("return document.documentElement.clientWidth")
        described = """
          const text = (c) => (c.getAttribute('aria-describedby') || '').split(/\\s+/)
            .map((id) => document.getElementById(id)).filter((n) => n).map((n) => n.textContent).join(' ').trim();
          const out = [];
          for (const c of document.querySelectorAll(arguments[0])) {
            const label = c.tagName === 'FIELDSET' ? c.querySelector('legend').textContent
              : Array.from(document.querySelectorAll('label[for="' + c.id + '"]')).map((l) => l.textContent).join('');
            const help = document.getElementById((c.getAttribute('aria-describedby') || '').split(' ')[0]);
            const box = help ? help.getBoundingClientRect() : { right: 0 };
            out.push([c.id, c.getAttribute('data-path') || '', c.type || c.tagName, label, text(c),
                      box.right, help ? parseFloat(getComputedStyle(help).fontSize) : 0]);
          }
          return out;"""
        seen = set()
        for kind, example in (("Pay", "pay-standing-order.json"), ("Pay", "pay-direct-debit.json"),
                              ("Invoice", "invoice-foreign-currency.json"),
                              ("Invoice", "invoice-single-line.json"), ("InvoiceItems", "invoice-items-full.json")):
            set_text("encode-input", read(os.path.join(EXAMPLES, "json", example)).decode())
            wait_for("#fill-fields [data-path]")
            rows = DRIVER.execute_script(described, "#fill-fields input, #fill-fields select, #fill-fields fieldset")
            self.assertGreater(len(rows), 10, example)
            for id_, path, type_, label, help_, right, size in rows:
                with self.subTest(example=example, field=id_ or path):
                    if type_ == "checkbox":  # a word of a flag set
                        word = DRIVER.find_element(By.ID, id_).get_attribute("value")
                        self.assertEqual(label, labels.get(word, word))
                        continue
                    item = re.search(r"([A-Za-z]+)\[(\d+)\]$", path)
                    key = re.sub(r"\[\d+\]$", "", path).split(".")[-1]
                    if item:  # an item of a list: the label of its record, numbered
                        record = DRIVER.find_element(By.CSS_SELECTOR, f'fieldset[data-path="{path}"] > legend').text
                        self.assertRegex(record, r"^[A-Z][a-z ]+ \d+$")
                        continue
                    seen.add(key)
                    self.assertEqual(label, labels[key])
                    self.assertTrue(help_.startswith(helps[key]), help_)
                    self.assertLessEqual(right, width)
                    self.assertGreaterEqual(size, 12)
        # Every element with a form field was met (computed ones have none).
        self.assertGreater(len(seen), 60)
        options = DRIVER.execute_script(described, "main form input, main form select, main form textarea")
        for id_, _, _, label, help_, right, size in options:
            with self.subTest(option=id_):
                self.assertTrue(label.strip())
                self.assertGreater(len(help_), 20)
                self.assertLessEqual(right, width)

    def test_keyboard_alone_in_a_phone_wide_window(self):
        load_page(390, 844)
        actions = webdriver.ActionChains(DRIVER)
        for _ in range(10):
            actions.send_keys(Keys.TAB).perform()
            if DRIVER.switch_to.active_element.get_attribute("id") == "fill-kind":
                break
        self.assertEqual(DRIVER.switch_to.active_element.get_attribute("id"), "fill-kind")
        actions.send_keys(Keys.ARROW_DOWN).perform()  # a payment order
        actions.send_keys(Keys.TAB).send_keys(Keys.ENTER).perform()  # Load an example
        wait_for("#f-Payments-1-Amount")
        field = DRIVER.find_element(By.ID, "f-Payments-1-Amount")
        self.assertEqual(field.get_property("value"), "1250.4")
        overflow = DRIVER.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        self.assertLessEqual(overflow, 0)
        # Tab on to the encode button and press it.
        for _ in range(200):
            actions.send_keys(Keys.TAB).perform()
            if DRIVER.switch_to.active_element.get_attribute("id") == "encode-submit":
                break
        actions.send_keys(Keys.ENTER).perform()
        self.assertEqual(wait_for("#encode-code").text.encode(), tool(
            "--encode", "--json", data=read(os.path.join(EXAMPLES, "json", "pay-one-off.json"))))


def invoice_pdf(path):
    """A one-page A4 invoice drawn with cairo: a heading and a table of
    lines in the upper half, the lower half free for the payment box."""
    surface = cairo.PDFSurface(path, 595, 842)
    context = cairo.Context(surface)
    context.select_font_face("Liberation Sans")
    context.set_font_size(20)
    context.move_to(50, 80)
    context.show_text("Invoice FV-2026-0142")
    context.set_font_size(11)
    for row, (item, price) in enumerate([("Office chair", "812.00"), ("Desk lamp", "204.59")]):
        context.move_to(50, 140 + 20 * row)
        context.show_text(item)
        context.move_to(450, 140 + 20 * row)
        context.show_text(price)
    context.rectangle(45, 125, 505, 45)
    context.stroke()
    surface.finish()


def download(link_id, folder):
    """The file a download link of the page gives, saved by the browser
    into @a folder as a person's click saves it."""
    DRIVER.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
    link = DRIVER.find_element(By.ID, link_id)
    path = os.path.join(folder, link.get_attribute("download"))
    link.click()
    WebDriverWait(DRIVER, 30).until(lambda d: os.path.exists(path) and os.path.getsize(path) > 0)
    return read(path)


class Stamp(unittest.TestCase):
    """The form that puts the code on an invoice PDF."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.pdf = os.path.join(self.folder.name, "invoice.pdf")
        invoice_pdf(self.pdf)

    def tearDown(self):
        self.folder.cleanup()

    def stamped_code(self):
        """The preview shown and the code read back from the downloaded PDF's page."""
        shown = WebDriverWait(DRIVER, 60).until(lambda d: d.find_elements(
            By.CSS_SELECTOR, "#stamp-preview, #stamp-result .error"))[0]
        self.assertEqual(shown.get_attribute("id"), "stamp-preview", shown.text)
        preview = shown
        # The result takes the focus, so a screen reader reads it next.
        self.assertEqual(DRIVER.switch_to.active_element.text, "The stamped page")
        WebDriverWait(DRIVER, 10).until(lambda d: d.execute_script(
            "return arguments[0].complete && arguments[0].naturalWidth > 400", preview))
        self.assertTrue(DRIVER.find_element(By.ID, "stamp-download").get_attribute("download")
                        .endswith(".pdf"))
        stamped = os.path.join(self.folder.name, "stamped.pdf")
        saved = os.path.join(self.folder.name, "saved")
        os.mkdir(saved)
        with open(stamped, "wb") as f:
            f.write(download("stamp-download", saved))
        page = os.path.join(self.folder.name, "page")
        subprocess.run(["pdftoppm", "-r", "150", "-png", "-singlefile", stamped, page],
                       check=True, timeout=60)
        return subprocess.run(["zbarimg", "-q", "--raw", page + ".png"],
                              capture_output=True, timeout=60).stdout.strip()

    def test_the_document_of_the_form_stamped_and_read_back(self):
        load_page()
        Select(DRIVER.find_element(By.ID, "fill-kind")).select_by_value("Pay")
        DRIVER.find_element(By.ID, "fill-example").click()
        wait_for("#f-Payments-1-Amount")
        DRIVER.find_element(By.ID, "stamp-pdf").send_keys(self.pdf)
        Select(DRIVER.find_element(By.ID, "stamp-page")).select_by_value("last")
        DRIVER.find_element(By.ID, "stamp-submit").click()
        expected = tool("--encode", "--json",
                        data=read(os.path.join(EXAMPLES, "json", "pay-one-off.json")))
        self.assertEqual(self.stamped_code(), expected)
        # The stamped file scanned on the page reads as the payment it carries.
        DRIVER.find_element(By.ID, "scan-file").send_keys(os.path.join(self.folder.name, "stamped.pdf"))
        DRIVER.find_element(By.ID, "scan-submit").click()
        amount = wait_for('#scan-result dd[data-path="Payments[1].Amount"]', timeout=60)
        self.assertEqual(amount.text, "1,250.40 EUR")
        self.assertEqual(DRIVER.find_element(By.CSS_SELECTOR, "#scan-result section.readable > h5").text,
                         "Payment order")
        # The service's refusals shown as the page shows errors, each with
        # a hint and the tool's line: a file that is no PDF, a page with no
        # room for the box.
        text = os.path.join(self.folder.name, "notes.pdf")
        with open(text, "w") as f:
            f.write("not a PDF at all\n")
        full = os.path.join(self.folder.name, "full.pdf")
        surface = cairo.PDFSurface(full, 300, 300)
        context = cairo.Context(surface)
        context.rectangle(0, 0, 300, 300)
        context.fill()
        surface.finish()
        for path, hint in ((text, "not a PDF file"), (full, "A new page at the end")):
            with self.subTest(pdf=os.path.basename(path)):
                DRIVER.find_element(By.ID, "stamp-pdf").send_keys(path)
                DRIVER.find_element(By.ID, "stamp-submit").click()
                error = wait_for("#stamp-result .error", timeout=60)
                self.assertEqual(error.get_attribute("role"), "alert")
                self.assertIn(hint, error.text)
                self.assertIn("ERROR_PDF", DRIVER.find_element(By.CSS_SELECTOR, "#stamp-result .tool-line").text)

    def test_a_code_stamped_with_the_keyboard_alone_in_a_phone_wide_window(self):
        load_page(390, 844)
        code = tool("--encode", data=read(os.path.join(EXAMPLES, "invoice.xml")))
        actions = webdriver.ActionChains(DRIVER)
        for _ in range(12):  # the link to the section, among the first stops
            actions.send_keys(Keys.TAB).perform()
            if (DRIVER.switch_to.active_element.get_attribute("href") or "").endswith("#stamp"):
                break
        actions.send_keys(Keys.ENTER).send_keys(Keys.TAB).perform()
        self.assertEqual(DRIVER.switch_to.active_element.get_attribute("id"), "stamp-source-document")
        actions.send_keys(Keys.ARROW_DOWN).send_keys(Keys.TAB).perform()  # "A code", then its box
        self.assertEqual(DRIVER.switch_to.active_element.get_attribute("id"), "stamp-code")
        actions.send_keys(code.decode().lower()).perform()  # taken in upper case
        actions.send_keys(Keys.TAB).perform()
        self.assertEqual(DRIVER.switch_to.active_element.get_attribute("id"), "stamp-pdf")
        # A file is chosen in the system's dialog, which Selenium stands in for.
        DRIVER.find_element(By.ID, "stamp-pdf").send_keys(self.pdf)
        actions.send_keys(Keys.TAB).perform()
        stops = []
        for _ in range(12):
            active = DRIVER.switch_to.active_element
            stops.append(active.get_attribute("id"))
            if stops[-1] == "stamp-submit":
                break
            if stops[-1] == "stamp-size":
                active.send_keys("40")
            actions.send_keys(Keys.TAB).perform()
        # Disabled choices are passed over until chosen.
        self.assertEqual(stops, ["stamp-page", "stamp-at", "stamp-size", "stamp-read-back", "stamp-submit"])
        actions.send_keys(Keys.ENTER).perform()
        self.assertEqual(self.stamped_code(), code)
        overflow = DRIVER.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        self.assertLessEqual(overflow, 0)


class Access(unittest.TestCase):

    def test_keyboard_alone(self):
        load_page()
        code = tool("--encode", data=read(os.path.join(EXAMPLES, "pay-several.xml"))).decode()
        # From the top of the page, Tab reaches the decode area, Enter on its button submits.
        seen = []
        for _ in range(40):
            webdriver.ActionChains(DRIVER).send_keys(Keys.TAB).perform()
            active = DRIVER.switch_to.active_element
            seen.append(active.get_attribute("id") or active.tag_name)
            if active.get_attribute("id") == "decode-input":
                break
        self.assertEqual(seen[-1], "decode-input", seen)
        for control in ("encode-input", "encode-file", "encode-strict", "qr-level", "qr-module",
                        "qr-margin", "encode-submit"):
            self.assertIn(control, seen)
        active = DRIVER.switch_to.active_element
        active.send_keys(code)
        webdriver.ActionChains(DRIVER).send_keys(Keys.TAB).send_keys(Keys.TAB).perform()
        self.assertEqual(DRIVER.switch_to.active_element.get_attribute("id"), "decode-submit")
        webdriver.ActionChains(DRIVER).send_keys(Keys.ENTER).perform()
        heading = wait_for("#decode-result h3")
        self.assertIn("Pay", heading.text)
        # The result takes the focus, so a screen reader reads it next.
        self.assertEqual(DRIVER.switch_to.active_element, heading)
        # The document's text opens from the keyboard too.
        webdriver.ActionChains(DRIVER).send_keys(Keys.TAB).perform()
        self.assertEqual(DRIVER.switch_to.active_element.tag_name, "summary")
        webdriver.ActionChains(DRIVER).send_keys(Keys.ENTER).perform()
        self.assertTrue(wait_for("#decode-result details.raw pre.document").text.startswith("<"))

    def test_narrow_window(self):
        load_page(360, 740)
        encode_with_file(os.path.join(EXAMPLES, "invoice-items-full.xml"))
        code = DRIVER.find_element(By.ID, "encode-code").text
        DRIVER.find_element(By.ID, "decode-input").send_keys(code)
        DRIVER.find_element(By.ID, "decode-submit").click()
        wait_for("#decode-result section.readable")
        # Nothing sticks out sideways: the page scrolls only down.
        overflow = DRIVER.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        self.assertLessEqual(overflow, 0)
        for control in ("encode-input", "decode-input", "check-input"):
            box = DRIVER.find_element(By.ID, control)
            self.assertLessEqual(box.rect["x"] + box.rect["width"], 360)

    def test_labels_and_contrast(self):
        load_page()
        # Results and errors on the page too, so that they are checked.
        encode_with_file(os.path.join(EXAMPLES, "pay-one-off.xml"))
        set_text("check-input", read(os.path.join(EXAMPLES, "invoice.xml")).decode()
                 .replace("<LocalCurrencyCode>EUR<", "<LocalCurrencyCode>EURO<"))
        DRIVER.find_element(By.ID, "check-strict").click()
        DRIVER.find_element(By.ID, "check-submit").click()
        wait_for("#check-result tr.has-problem")
        DRIVER.find_element(By.ID, "decode-input").send_keys("NOTACODE")
        DRIVER.find_element(By.ID, "decode-submit").click()
        wait_for("#decode-result .error")

        unlabelled = DRIVER.execute_script("""
          const out = [];
          for (const c of document.querySelectorAll('input, select, textarea, button')) {
            let text = '';
            if (c.id) for (const l of document.querySelectorAll('label[for="' + c.id + '"]')) text += l.textContent;
            if (c.closest('label')) text += c.closest('label').textContent;
            text += (c.getAttribute('aria-label') || '');
            if (c.tagName === 'BUTTON') text += c.textContent;
            if (!text.trim()) out.push(c.outerHTML.slice(0, 80));
          }
          for (const img of document.querySelectorAll('img'))
            if (!(img.getAttribute('alt') || '').trim()) out.push(img.outerHTML.slice(0, 80));
          return out;""")
        self.assertEqual(unlabelled, [])

        # WCAG contrast of every text against the background it is drawn on.
        low = DRIVER.execute_script("""
          const rgba = (s) => { const m = s.match(/[\\d.]+/g).map(Number); return m.length === 3 ? m.concat(1) : m; };
          const lum = (c) => { const f = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
                               return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]); };
          const background = (e) => {
            const layers = [];
            for (let n = e; n; n = n.parentElement) {
              const c = rgba(getComputedStyle(n).backgroundColor);
              if (c[3] > 0) { layers.push(c); if (c[3] >= 1) break; }
            }
            let out = [255, 255, 255];
            for (const c of layers.reverse()) out = out.map((v, i) => c[i] * c[3] + v * (1 - c[3]));
            return out;
          };
          const low = [];
          const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
          const seen = new Set();
          while (walker.nextNode()) {
            const node = walker.currentNode;
            const e = node.parentElement;
            if (!node.textContent.trim() || seen.has(e) || e.closest('script, style')) continue;
            seen.add(e);
            const r = e.getBoundingClientRect();
            if (r.width === 0 || r.height === 0 || getComputedStyle(e).visibility === 'hidden') continue;
            const fg = rgba(getComputedStyle(e).color);
            const bg = background(e);
            const color = fg.slice(0, 3).map((v, i) => v * fg[3] + bg[i] * (1 - fg[3]));
            const [a, b] = [lum(color), lum(bg)].sort((x, y) => y - x);
            const ratio = (a + 0.05) / (b + 0.05);
            if (ratio < 4.5) low.push(e.tagName + ' "' + node.textContent.trim().slice(0, 30) + '" ' + ratio.toFixed(2));
          }
          return [low, seen.size];""")
        self.assertEqual(low[0], [])
        self.assertGreater(low[1], 50)  # the walk did look at the page


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[4:]])
