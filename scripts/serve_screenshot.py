#!/usr/bin/python3
"""Takes the screenshots of zarnex-serve's page shown in README.md: the form
that puts the code on an invoice in headless Chromium, after stamping
examples/invoice.pdf with the example payment order, saved as a PNG; with a
folder instead, one screenshot of each section in a 390-pixel-wide window
(serve-form.png: a payment order filled in the form, serve-encode.png,
serve-decode.png, serve-check.png).

    scripts/serve_screenshot.py build/zarnex-serve docs/serve-page.png
    scripts/serve_screenshot.py build/zarnex-serve docs/
"""
import base64
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import Select, WebDriverWait

serve, output = sys.argv[1:3]


def shoot(driver, element_id, path, most=1800):
    """Saves the element of @a element_id, however far below the window it
    reaches, down to @a most pixels from its top."""
    box = driver.execute_script(
        "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
        "return [r.left + scrollX, r.top + scrollY, r.width, Math.min(r.height, arguments[1])];",
        element_id, most)
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": True,
        "clip": dict(zip(("x", "y", "width", "height"), box), scale=1)})
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot["data"]))


def sections(driver, url, folder):
    driver.set_window_size(390, 1400)
    driver.get(url)
    wait = WebDriverWait(driver, 20)
    Select(driver.find_element(By.ID, "fill-kind")).select_by_value("Pay")
    driver.find_element(By.ID, "fill-example").click()
    wait.until(EC.visibility_of_element_located((By.ID, "f-Payments-1-Amount")))
    wait.until(lambda d: d.find_element(By.ID, "fill-status").text.startswith("Checked"))
    shoot(driver, "fill", os.path.join(folder, "serve-form.png"))
    driver.find_element(By.ID, "encode-submit").click()
    wait.until(EC.visibility_of_element_located((By.ID, "encode-qr")))
    time.sleep(0.5)
    shoot(driver, "encode-result", os.path.join(folder, "serve-encode.png"))
    code = driver.find_element(By.ID, "encode-code").text
    driver.find_element(By.ID, "decode-input").send_keys(code.lower())
    driver.find_element(By.ID, "decode-submit").click()
    wait.until(EC.visibility_of_element_located((By.CSS_SELECTOR, "#decode-result section.readable")))
    shoot(driver, "decode", os.path.join(folder, "serve-decode.png"))
    text = driver.find_element(By.ID, "encode-input").get_property("value")
    driver.execute_script("const e = document.getElementById('check-input'); e.value = arguments[0];",
                          text.replace('"EUR"', '"EURO"'))
    driver.find_element(By.ID, "check-submit").click()
    wait.until(EC.visibility_of_element_located((By.CSS_SELECTOR, "#check-result table")))
    shoot(driver, "check", os.path.join(folder, "serve-check.png"))
invoice = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "examples", "invoice.pdf"))
log = tempfile.TemporaryFile(mode="w+")
server = subprocess.Popen([serve, "--port=0", "--log=off"], stderr=log)
try:
    port = None
    for _ in range(200):
        log.seek(0)
        match = re.search(r"127\.0\.0\.1:(\d+)/", log.read())
        if match:
            port = match.group(1)
            break
        time.sleep(0.05)
    options = webdriver.ChromeOptions()
    for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                 "--window-size=1000,1500", "--force-device-scale-factor=1", "--hide-scrollbars"):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    if os.path.isdir(output):
        try:
            sections(driver, "http://127.0.0.1:%s/" % port, output)
        finally:
            driver.quit()
        sys.exit(0)
    try:
        driver.get("http://127.0.0.1:%s/" % port)
        Select(driver.find_element(By.ID, "fill-kind")).select_by_value("Pay")
        driver.find_element(By.ID, "fill-example").click()
        WebDriverWait(driver, 10).until(
            lambda d: d.find_element(By.ID, "encode-input").get_property("value"))
        driver.find_element(By.ID, "stamp-pdf").send_keys(invoice)
        driver.find_element(By.ID, "stamp-submit").click()
        preview = WebDriverWait(driver, 60).until(EC.visibility_of_element_located((By.ID, "stamp-preview")))
        WebDriverWait(driver, 10).until(lambda d: d.execute_script(
            "return arguments[0].complete && arguments[0].naturalWidth > 0", preview))
        shoot(driver, "stamp", output)
    finally:
        driver.quit()
finally:
    server.send_signal(signal.SIGTERM)
    server.wait()
