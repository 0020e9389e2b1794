#!/usr/bin/python3
"""Takes the screenshot of zarnex-serve's page shown in README.md: the page
in headless Chromium after encoding an example, saved as a PNG.

    scripts/serve_screenshot.py build/zarnex-serve docs/serve-page.png
"""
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
from selenium.webdriver.support.ui import WebDriverWait

serve, output = sys.argv[1:3]
example = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "examples", "invoice.xml"))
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
    try:
        driver.get("http://127.0.0.1:%s/" % port)
        driver.find_element(By.ID, "encode-file").send_keys(example)
        WebDriverWait(driver, 10).until(
            lambda d: d.find_element(By.ID, "encode-input").get_property("value"))
        driver.find_element(By.ID, "encode-submit").click()
        WebDriverWait(driver, 20).until(EC.visibility_of_element_located((By.ID, "encode-qr")))
        time.sleep(0.5)
        driver.execute_script("window.scrollTo(0, 0)")
        driver.save_screenshot(output)
    finally:
        driver.quit()
finally:
    server.send_signal(signal.SIGTERM)
    server.wait()
