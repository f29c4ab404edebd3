#!/usr/bin/env python3
"""The studio's page in a real browser, headless Chromium driven by Selenium.

    studio_browser_test.py TRAKKER WORK_DIR

Builds the demo installation in WORK_DIR, adds a texture container and a model
to one car with trakker's own commands, starts `trakker studio` on it and
checks what a user sees: the car list with its duplicates marked, a car's page,
thumbnails at their real sizes, a model drawn on the canvas and framed whole,
fedata edits of several fields and languages staged in the form and written with
one Save, a save undone from the History tab, and every view laid out within
the window at 1366x768 and 1920x1080. With TRAKKER_STUDIO_SCREENSHOT set to
DIR/NAME.png, saves the car's page there and each view at 1366x768 beside it as
NAME-VIEW.png.
"""
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

TIMEOUT = 60  # seconds for any one wait; the sanitizer build is slow
SIZES = [(1366, 768), (1920, 1080)]
HERE = os.path.dirname(os.path.abspath(__file__))
TEXTURES = [(b"car0", 64, 32), (b"dash", 16, 16)]
BACKGROUND = (0x1D, 0x23, 0x29)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=TIMEOUT).stdout


def fsh_container(images):
    """An SHPI container of 32-bit B, G, R, A images with a gradient and transparent corners."""
    directory, blocks = b"", b""
    start = 16 + 8 * len(images)
    for name, width, height in images:
        pixels = bytearray()
        for y in range(height):
            for x in range(width):
                alpha = 0 if x < 4 and y < 4 else 255
                pixels += bytes([x * 255 // width, y * 255 // height, 160, alpha])
        directory += name + struct.pack("<I", start + len(blocks))
        blocks += bytes([0x7D, 0, 0, 0]) + struct.pack("<HH", width, height) + bytes(8) + pixels
    return b"SHPI" + struct.pack("<II", 16 + len(directory) + len(blocks), len(images)) + b"GIMX" + directory + blocks


def box_obj():
    """A 2 x 1 x 4 box as one part, triangles with texture coordinates."""
    corners = [(x, y, z) for x in (-1, 1) for y in (0, 1) for z in (-2, 2)]
    quads = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    lines = ["o :HB", "vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1", "usemtl fce_t00000000_f00000000"]
    lines += ["v %d %d %d" % c for c in corners]
    for a, b, c, d in quads:
        lines.append("f %d/1 %d/2 %d/3" % (a + 1, b + 1, c + 1))
        lines.append("f %d/1 %d/3 %d/4" % (a + 1, c + 1, d + 1))
    return "\n".join(lines) + "\n"


def make_installation(trakker, work):
    demo = os.path.join(work, "demo")
    run(os.path.join(HERE, "..", "demo", "make_demo.sh"), trakker, demo)
    archive = os.path.join(demo, "DATA", "CARS", "car00", "car.viv")
    with open(os.path.join(work, "car.fsh"), "wb") as out:
        out.write(fsh_container(TEXTURES))
    with open(os.path.join(work, "car.obj"), "w") as out:
        out.write(box_obj())
    run(trakker, "fce", "create", os.path.join(work, "car.obj"), "-o", os.path.join(work, "car.fce"))
    run(trakker, "viv", "add", archive, "car.fsh", os.path.join(work, "car.fsh"))
    run(trakker, "viv", "replace", archive, "car.fce", os.path.join(work, "car.fce"))
    return demo, archive


def start_studio(trakker, demo):
    """The server in a process group of its own, and the address it printed."""
    server = subprocess.Popen([trakker, "studio", demo, "-port", "0", "-no-browser"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              start_new_session=True)
    deadline, printed = time.monotonic() + TIMEOUT, b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([server.stdout], [], [], 1)
        if ready:
            chunk = os.read(server.stdout.fileno(), 4096)
            if not chunk:
                break
            printed += chunk
            found = re.search(rb"http://(?:127\.0\.0\.1|localhost):\d+/\?token=[0-9A-Za-z_-]+", printed)
            if found:
                # Whatever it prints later is read and dropped, so that a full pipe never stops it.
                threading.Thread(target=server.stdout.read, daemon=True).start()
                return server, found.group().decode()
    raise AssertionError("the studio printed no address: %r" % printed)


def browser():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                     "--window-size=1360,1000", "--use-angle=swiftshader",
                     "--enable-unsafe-swiftshader"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(TIMEOUT)
    driver.set_script_timeout(TIMEOUT)
    return driver


def wait(driver, condition, what):
    return WebDriverWait(driver, TIMEOUT).until(lambda d: condition(d), "timed out waiting for " + what)


def check_car_list(driver):
    # The list is drawn again while a validation is pending; then it stays.
    rows = wait(driver, lambda d: len(d.find_elements(By.CSS_SELECTOR, "#cars tbody tr")) == 5 and
                not d.find_elements(By.CSS_SELECTOR, "#cars .badge-pending") and
                d.find_elements(By.CSS_SELECTOR, "#cars tbody tr"), "the car list, validated")
    by_folder = {row.find_element(By.CSS_SELECTOR, "td[data-column=folder]").text.split("/")[-1]: row
                 for row in rows}
    assert sorted(by_folder) == ["car00", "car01", "car02", "car03", "car50"], by_folder.keys()
    for folder, row in by_folder.items():
        serial = row.find_element(By.CSS_SELECTOR, "td[data-column=serial]")
        marked = "duplicate" in serial.get_attribute("class").split()
        assert marked == (folder in ("car00", "car02")), "%s: serial marked %s" % (folder, marked)
        assert row.find_elements(By.CSS_SELECTOR, "td[data-column=validation] .badge"), folder
    key = by_folder["car00"].get_attribute("data-key")
    driver.find_element(By.CSS_SELECTOR, "button.sort[data-column=name]").click()
    names = [cell.text for cell in driver.find_elements(By.CSS_SELECTOR, "#cars td[data-column=name]")]
    assert names == sorted(names, key=str.lower), names
    return key


def set_size(driver, width, height):
    """The page's viewport exactly width x height, whatever the window around it."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


def check_layout(driver, view):
    """At each size: no visible element's box reaches past the viewport's sides,
    and the page does not scroll sideways."""
    for width, height in SIZES:
        set_size(driver, width, height)
        outside = wait(driver, lambda d: d.execute_script("""
            if (window.innerWidth !== arguments[0]) return null;
            // The viewport less its vertical scroll bar, where there is one.
            const width = document.documentElement.clientWidth;
            const scrolls = document.documentElement.scrollWidth > width;
            const outside = [];
            for (const node of document.body.querySelectorAll('*')) {
              const box = node.getBoundingClientRect();
              if (box.width === 0 && box.height === 0) continue;
              if (box.left < -0.5 || box.right > width + 0.5) {
                outside.push(`${node.tagName.toLowerCase()}#${node.id}.${node.className} ${Math.round(box.left)}..${Math.round(box.right)}`);
              }
            }
            return {scrolls, outside: outside.slice(0, 10)};
        """, width), "the layout at %dx%d" % (width, height))
        assert not outside["scrolls"] and not outside["outside"], (view, width, height, outside)
    set_size(driver, *SIZES[0])


def shoot(driver, view, name=None):
    """A picture of the view at 1366x768 beside TRAKKER_STUDIO_SCREENSHOT."""
    screenshot = os.environ.get("TRAKKER_STUDIO_SCREENSHOT")
    if not screenshot:
        return
    set_size(driver, *SIZES[0])
    driver.execute_script("window.scrollTo(0, 0)")
    path = screenshot if name == "" else screenshot.replace(".png", "-%s.png" % (name or view))
    driver.save_screenshot(path)


def fedata_status(driver):
    return driver.find_element(By.ID, "fedata-status")


def status_text(driver):
    """The form's status as the page holds it now; a save draws the form anew."""
    return driver.execute_script(
        "const s = document.getElementById('fedata-status'); return s ? [s.className, s.textContent] : ['', '']")


def save_form(driver, outcome):
    """Saves the staged edits and waits for the answer: "saved" or "failed"."""
    driver.find_element(By.ID, "fedata-save").click()
    if outcome == "saved":
        return wait(driver, lambda d: status_text(d)[1].startswith("Saved") and status_text(d)[1], "the save")
    return wait(driver, lambda d: "failed" in status_text(d)[0].split() and status_text(d)[1], "the refusal")


def type_into(driver, element_id, value):
    box = driver.find_element(By.ID, element_id)
    box.clear()
    box.send_keys(value)


def check_car_page(driver, key):
    driver.find_element(By.CSS_SELECTOR, '#cars tr[data-key="%s"] td[data-column=folder] a' % key).click()
    wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, "#fedata input"), "the fedata form")
    entries = [cell.text for cell in driver.find_elements(By.CSS_SELECTOR, "#entries tbody td:first-child")]
    assert {"fedata.eng", "fedata.ger", "car.fsh", "car.fce"} <= set(entries), entries
    # Choices are selects, flags checkboxes; shared fields have one control.
    assert driver.find_element(By.ID, "fedata-class").tag_name == "select"
    assert driver.find_element(By.ID, "fedata-bonus").get_attribute("type") == "checkbox"
    assert not driver.find_elements(By.ID, "fedata-serial-eng"), "serial is edited per language"

    # Three fields, one of them a text in one language only, staged and saved at once.
    type_into(driver, "fedata-serial", "14")
    driver.find_element(By.CSS_SELECTOR, "#fedata-class option[value=B]").click()
    same = driver.find_element(By.ID, "fedata-car_name-same")
    if same.is_selected():
        same.click()
    type_into(driver, "fedata-car_name-eng", "F50 GT Studio")
    assert "3 changes" in fedata_status(driver).text, fedata_status(driver).text
    text = save_form(driver, "saved")
    assert "3 changes" in text, text
    # The form shows the file as read back.
    assert driver.find_element(By.ID, "fedata-serial").get_attribute("value") == "14"
    assert driver.find_element(By.ID, "fedata-class").get_attribute("value") == "B"
    assert driver.find_element(By.ID, "fedata-car_name-ger").get_attribute("value") == "F50 GT"

    # A refused value is named beside its field and stays staged, marked unsaved.
    type_into(driver, "fedata-serial", "not a number")
    text = save_form(driver, "failed")
    assert "not a number" in text, text
    row = driver.find_element(By.CSS_SELECTOR, 'tr[data-field="serial"]')
    assert row.find_element(By.CSS_SELECTOR, ".fedata-error").text, "no error beside serial"
    assert "changed" in row.get_attribute("class").split()
    driver.find_element(By.ID, "fedata-discard").click()
    wait(driver, lambda d: d.find_element(By.ID, "fedata-serial").get_attribute("value") == "14", "the discard")
    check_layout(driver, "overview")
    shoot(driver, "overview", "")


def check_history(driver, original_mass):
    """The History tab lists each save; restoring the newest undoes the mass save."""
    driver.find_element(By.ID, "tab-history").click()
    rows = wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, "#history tbody tr"), "the history")
    assert len(rows) >= 2, len(rows)
    newest = rows[0]
    assert "performance mass" in newest.find_element(By.CSS_SELECTOR, "td.change").text, newest.text
    assert "fedata serial, class, car_name" in rows[1].find_element(By.CSS_SELECTOR, "td.change").text, rows[1].text
    check_layout(driver, "history")
    shoot(driver, "history")
    count = len(rows)
    newest.find_element(By.CSS_SELECTOR, "button.restore").click()
    # Read in the page, since the restore draws the list anew.
    wait(driver, lambda d: d.execute_script(
        "return document.getElementById('history-status')?.textContent.startsWith('Restored')"), "the restore")
    # The restore is itself kept, so it can be undone too.
    assert len(driver.find_elements(By.CSS_SELECTOR, "#history tbody tr")) == count + 1
    return original_mass


def check_textures(driver):
    driver.find_element(By.ID, "tab-textures").click()
    sizes = wait(driver, lambda d: d.execute_script("""
        const images = [...document.querySelectorAll('#textures img.thumb')];
        if (images.length === 0 || !images.every((i) => i.complete && i.naturalWidth)) return null;
        return images.map((i) => [i.naturalWidth, i.naturalHeight, +i.dataset.width, +i.dataset.height]);
    """), "the thumbnails")
    # The container's images beside the demo's own 8 by 8 skin, car00.tga.
    expected = [[w, h] for _, w, h in TEXTURES] + [[8, 8]]
    assert sorted(s[:2] for s in sizes) == sorted(expected), sizes
    for natural_w, natural_h, listed_w, listed_h in sizes:
        assert (natural_w, natural_h) == (listed_w, listed_h), sizes
    driver.find_element(By.CSS_SELECTOR, "#textures .thumb-button").click()
    info = wait(driver, lambda d: d.find_element(By.ID, "texture-info").text, "the large view")
    assert re.search(r"\d+×\d+", info), info
    check_layout(driver, "textures")
    shoot(driver, "textures")


def check_model(driver):
    driver.find_element(By.ID, "tab-model").click()
    wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, "#model-canvas[data-drawn=true]"), "the model")
    assert driver.find_elements(By.CSS_SELECTOR, "#parts input[type=checkbox]"), "no parts listed"
    drawn = wait(driver, lambda d: d.execute_script("""
        const canvas = document.getElementById('model-canvas');
        const copy = document.createElement('canvas');
        copy.width = canvas.width; copy.height = canvas.height;
        const context = copy.getContext('2d');
        context.drawImage(canvas, 0, 0);
        const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
        let other = 0;
        for (let i = 0; i < pixels.length; i += 4) {
          const d = Math.abs(pixels[i] - arguments[0]) + Math.abs(pixels[i + 1] - arguments[1]) +
                    Math.abs(pixels[i + 2] - arguments[2]);
          if (d > 24) ++other;
        }
        return other > pixels.length / 4 / 100 ? other : null;
    """, *BACKGROUND), "the model's pixels")
    print("model: %d pixels other than the background" % drawn)
    # Framed whole on opening: every corner of its box in view, filling most of it.
    extent = float(driver.find_element(By.ID, "model-canvas").get_attribute("data-extent"))
    assert 0.75 <= extent <= 1.0, extent
    check_layout(driver, "model")
    shoot(driver, "model")


def check_sounds(driver):
    driver.find_element(By.ID, "tab-sounds").click()
    wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, "#car-body h2"), "the sounds")
    check_layout(driver, "sounds")
    shoot(driver, "sounds")


def check_performance(driver, key):
    """The Performance tab draws the torque curve and saves a field."""
    driver.find_element(By.ID, "tab-performance").click()
    wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, "#torque-chart path.series"), "the torque curve")
    path = driver.find_element(By.CSS_SELECTOR, '#torque-chart path[data-series="torque (Nm)"]')
    assert path.get_attribute("d").count("L") == 20, path.get_attribute("d")
    assert driver.find_elements(By.CSS_SELECTOR, "#gear-chart path.series"), "no gear speeds drawn"
    form = driver.find_element(By.CSS_SELECTOR, 'form.carp-field[data-field="mass"]')
    box = form.find_element(By.CSS_SELECTOR, "input")
    result = form.find_element(By.CSS_SELECTOR, ".carp-result")
    for value, outcome in (("heavy", "failed"), ("1450", "saved")):
        box.clear()
        box.send_keys(value)
        form.find_element(By.CSS_SELECTOR, "button.save").click()
        wait(driver, lambda d: outcome in result.get_attribute("class").split(), "mass " + outcome)
    assert box.get_attribute("value") == "1450.000000", box.get_attribute("value")
    check_layout(driver, "performance")
    shoot(driver, "performance")


def check_console(driver):
    """No script error, refused resource or policy violation in the browser's log but the
    missing icon and the refused save of the bad serial."""
    expected = re.compile(r"favicon\.ico|/(fedata|performance) - Failed to load resource: .* status of 400")
    severe = [entry["message"] for entry in driver.get_log("browser")
              if entry["level"] == "SEVERE" and not expected.search(entry["message"])]
    assert not severe, severe


def carp_mass(trakker, archive):
    return json.loads(run(trakker, "carp", "export", archive))["mass"]


def check_on_disk(trakker, archive, original_mass):
    records = {lang: json.loads(run(trakker, "fedata", "show", "-json", "-lang", lang, archive))
               for lang in ("eng", "ger")}
    assert records["eng"]["name"] == "F50 GT Studio", records["eng"]["name"]
    assert records["ger"]["name"] == "F50 GT", records["ger"]["name"]
    for lang in ("eng", "ger"):
        assert records[lang]["serial"] == 14, (lang, records[lang]["serial"])
        assert records[lang]["class"] == "B", (lang, records[lang]["class"])
    # The mass save was undone.
    mass = carp_mass(trakker, archive)
    assert mass == original_mass, (mass, original_mass)


def main():
    trakker, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    demo, archive = make_installation(trakker, work)
    server = driver = None
    try:
        server, address = start_studio(trakker, demo)
        driver = browser()
        driver.get(address)
        original_mass = carp_mass(trakker, archive)
        key = check_car_list(driver)
        check_layout(driver, "cars")
        shoot(driver, "cars")
        check_car_page(driver, key)
        check_textures(driver)
        check_model(driver)
        check_sounds(driver)
        check_performance(driver, key)
        check_history(driver, original_mass)
        check_console(driver)
    finally:
        if driver:
            driver.quit()
        if server:
            os.killpg(server.pid, signal.SIGKILL)
            server.wait(timeout=TIMEOUT)
    check_on_disk(trakker, archive, original_mass)
    print("studio in the browser: every check passed")


if __name__ == "__main__":
    main()
