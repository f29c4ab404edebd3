#!/usr/bin/env python3
"""New paint and new sounds in the studio's page, in headless Chromium at 1366 x 768.

    studio_media_browser_test.py TRAKKER WORK_DIR

Builds the demo installation with a texture container, a model and a sound bank
in one car, starts `trakker studio` on it, and does what a user does: drops a PNG
on a texture (the thumbnail shows it before anything is written, Save stores it,
and the file on disk decodes to the dropped pixels), shows the images without
alpha, and drops a 44.1 kHz stereo float recording on a sample, which plays in
the page and is stored at the bank's 22,050 Hz mono 16-bit. With
TRAKKER_STUDIO_SHOTS set to a folder, saves a picture of each step there.
"""
import base64
import os
import shutil
import signal
import struct
import sys
import math
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from studio_browser_test import TIMEOUT, browser, make_installation, run, start_studio, wait  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402

WIDTH, HEIGHT = 64, 32  # the container's image "car0"
FRAMES = 4000


def painted_pixels():
    """R, G, B, A rows of a red and blue checkerboard, its left half half-transparent."""
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            red = (x // 8 + y // 8) % 2 == 0
            row += bytes([230 if red else 20, 40, 20 if red else 230, 128 if x < WIDTH // 2 else 255])
        rows.append(bytes(row))
    return rows


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def bank():
    """A BNKl bank of one mono 16-bit 22,050 Hz stream looped to its last frame."""
    def prop(key, value, width):
        return bytes([key, width]) + value.to_bytes(width, "big")
    pool = 128
    header = (b"PT\0\0\xFD" + prop(0x82, 1, 1) + prop(0x84, 22050, 2) + prop(0x85, FRAMES, 4) +
              prop(0x86, 0, 2) + prop(0x87, FRAMES - 1, 4) + prop(0x88, pool, 4) + prop(0x8A, 0, 1) + b"\xFF")
    data = b"".join(struct.pack("<h", int(3000 * math.sin(i / 10))) for i in range(FRAMES))
    head = b"BNKl" + struct.pack("<HHIII", 4, 1, pool, len(data), 0) + struct.pack("<I", 4)
    head += header
    return head + bytes(pool - len(head)) + data


def float_recording():
    """One second of a 441 Hz tone, 44.1 kHz stereo 32-bit float."""
    samples = b"".join(struct.pack("<ff", v, v) for v in
                       (0.5 * math.sin(2 * math.pi * 441 * i / 44100) for i in range(44100)))
    fmt = struct.pack("<HHIIHH", 3, 2, 44100, 44100 * 8, 8, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def drop(driver, selector, name, kind, data):
    """Drops a file of those bytes on the element, as a file dragged from the desktop."""
    driver.execute_script("""
        const [selector, name, kind, encoded] = arguments;
        const bytes = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], name, {type: kind}));
        const target = document.querySelector(selector);
        for (const type of ['dragenter', 'dragover', 'drop']) {
          target.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true}));
        }
    """, selector, name, kind, base64.b64encode(data).decode())


def thumbnail_pixel(driver, selector, x, y):
    """R, G, B, A of the shown thumbnail's pixel (x, y), once it has loaded."""
    return driver.execute_script("""
        const [selector, x, y] = arguments;
        const image = document.querySelector(selector);
        if (!image.complete || !image.naturalWidth) return null;
        const canvas = document.createElement('canvas');
        canvas.width = image.naturalWidth; canvas.height = image.naturalHeight;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return [...context.getImageData(x, y, 1, 1).data];
    """, selector, x, y)


def shoot(driver, name):
    folder = os.environ.get("TRAKKER_STUDIO_SHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        driver.save_screenshot(os.path.join(folder, name))


def open_car(driver, address):
    """Opens the page of car00 from the car list."""
    driver.get(address)
    links = wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, "#cars td[data-column=folder] a"),
                 "the car list")
    link = next((a for a in links if a.text.endswith("car00")), None)
    assert link, [a.text for a in links]
    link.click()
    wait(driver, lambda d: d.find_elements(By.ID, "tab-textures"), "the car's page")


def check_paint(driver, trakker, archive, work):
    driver.find_element(By.ID, "tab-textures").click()
    figure = wait(driver, lambda d: next((f for f in d.find_elements(By.CSS_SELECTOR, "figure.texture")
                                          if f.find_element(By.CSS_SELECTOR, ".name").text == "car0"), None),
                  "the car0 thumbnail")
    selector = 'figure.texture[data-id="%s"]' % figure.get_attribute("data-id")
    thumb = selector + " img.thumb"
    wait(driver, lambda d: thumbnail_pixel(d, thumb, 0, 0), "the stored thumbnail")
    before = open(archive, "rb").read()
    rows = painted_pixels()
    drop(driver, selector, "paint.png", "image/png", png(rows))
    wait(driver, lambda d: "pending" in d.find_element(By.CSS_SELECTOR, selector).get_attribute("class"),
         "the dropped image's preview")
    # Pixel (33, 4) of the drop: red and opaque; the thumbnail shows it, the file is as it was.
    shown = wait(driver, lambda d: (lambda p: p if p and p[0] > 200 and p[2] < 40 else None)(
        thumbnail_pixel(d, thumb, 33, 4)), "the thumbnail to show the dropped image")
    assert shown == [230, 40, 20, 255], shown
    assert open(archive, "rb").read() == before, "the preview wrote the archive"
    shoot(driver, "studio-media-textures-preview.png")

    driver.find_element(By.CSS_SELECTOR, selector + " button.save-upload").click()
    wait(driver, lambda d: "saved" in d.find_element(By.CSS_SELECTOR, selector).get_attribute("class").split(),
         "the saved paint")
    shoot(driver, "studio-media-textures-saved.png")

    # On disk: the container's image decodes to the dropped pixels, alpha kept.
    folder = os.path.join(work, "painted")
    run(trakker, "viv", "read", archive, "car.fsh", "-o", folder + ".fsh")
    run(trakker, "fsh", "extract", folder + ".fsh", "-o", folder)
    tga = open(os.path.join(folder, "000_car0.tga"), "rb").read()
    width, height = struct.unpack("<HH", tga[12:16])
    assert (width, height, tga[2], tga[16]) == (WIDTH, HEIGHT, 2, 32), tga[:18]
    stored = tga[18:18 + WIDTH * HEIGHT * 4]
    expected = b"".join(bytes([r[i + 2], r[i + 1], r[i], r[i + 3]]) for r in rows for i in range(0, len(r), 4))
    assert stored == expected, "the stored image is not the dropped one"
    run(trakker, "viv", "validate", archive)

    driver.find_element(By.ID, "without-alpha").click()
    wait(driver, lambda d: (lambda p: p if p and p[3] == 255 else None)(thumbnail_pixel(d, thumb, 4, 4)),
         "the image without alpha")
    shoot(driver, "studio-media-textures-without-alpha.png")
    download = driver.find_element(By.CSS_SELECTOR, selector + " a.download")
    assert download.get_attribute("download").endswith(".png"), download.get_attribute("download")


def check_sound(driver, trakker, archive, work):
    driver.find_element(By.ID, "tab-sounds").click()
    wait(driver, lambda d: d.find_elements(By.CSS_SELECTOR, "#sounds td.sound-drop"), "the sounds table")
    drop(driver, "#sounds td.sound-drop", "engine.wav", "audio/wav", float_recording())
    player = "#sounds audio.preview-player"
    wait(driver, lambda d: d.execute_script(
        "const p = document.querySelector(arguments[0]); return p && !p.hidden && p.src.startsWith('blob:')", player),
        "the converted recording's player")
    # It plays in the page: its length is the recording's, and playing it advances.
    duration = wait(driver, lambda d: d.execute_script("""
        const player = document.querySelector(arguments[0]);
        return player.readyState >= 1 && isFinite(player.duration) ? player.duration : null;
    """, player), "the player to load")
    assert abs(duration - 1.0) < 0.01, duration
    played = driver.execute_async_script("""
        const [selector, done] = arguments;
        const player = document.querySelector(selector);
        player.muted = true;
        player.play().then(() => setTimeout(() => done(player.currentTime), 300), (e) => done(String(e)));
    """, player)
    assert isinstance(played, (int, float)) and played > 0, played
    shoot(driver, "studio-media-sounds-preview.png")
    driver.find_element(By.CSS_SELECTOR, "#sounds button.save-upload").click()
    saved = wait(driver, lambda d: d.find_elements(By.ID, "sound-saved"), "the saved sound")[0].text
    assert "converted 44100 Hz, 2 channel(s), 32-bit float to 22050 Hz, 1 channel(s), 16-bit PCM" in saved, saved
    shoot(driver, "studio-media-sounds-saved.png")

    folder = os.path.join(work, "sounds")
    run(trakker, "viv", "read", archive, "car.bnk", "-o", folder + ".bnk")
    run(trakker, "bnk", "extract", folder + ".bnk", "-o", folder)
    wav = open(os.path.join(folder, "sample_000.wav"), "rb").read()
    channels, rate = struct.unpack("<HI", wav[22:28])
    bits = struct.unpack("<H", wav[34:36])[0]
    assert (rate, channels, bits) == (22050, 1, 16), (rate, channels, bits)


def check_console(driver):
    severe = [entry["message"] for entry in driver.get_log("browser")
              if entry["level"] == "SEVERE" and "favicon.ico" not in entry["message"]]
    assert not severe, severe


def main():
    trakker, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    demo, archive = make_installation(trakker, work)
    bank_file = os.path.join(work, "car.bnk")
    with open(bank_file, "wb") as out:
        out.write(bank())
    run(trakker, "viv", "add", archive, "car.bnk", bank_file)
    server = driver = None
    try:
        server, address = start_studio(trakker, demo)
        driver = browser()
        driver.set_window_size(1366, 768)
        open_car(driver, address)
        check_paint(driver, trakker, archive, work)
        check_sound(driver, trakker, archive, work)
        check_console(driver)
    finally:
        if driver:
            driver.quit()
        if server:
            os.killpg(server.pid, signal.SIGKILL)
            server.wait(timeout=TIMEOUT)
    print("new paint and sounds in the browser: every check passed")


if __name__ == "__main__":
    main()
