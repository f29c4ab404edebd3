#!/usr/bin/env python3
"""A car of the previous game, its conversion and a ZELK car in the studio's 3D view.

    studio_convert_browser_test.py TRAKKER WORK_DIR

Builds the demo installation in WORK_DIR and gives four of its cars one model
each, all of one size and one skin of four coloured quarters: car01 a model of
the previous game (FCE3), car02 that model after `trakker fce convert`, car03 a
ZELK model made with `trakker fce create` from an OBJ file of the same car, and
car00 the conversion with its texture rows counted from the other end. The
studio fits its camera to a model's bounds, so all four are seen from one
camera. Headless Chromium draws each; the pixels show that the converted car
is drawn as the FCE3 car was, texture and all, that it faces the way the ZELK
car faces, stands on the same ground and has each wheel role at the ZELK
car's place for it, and that texture rows counted from the other end would put
the skin elsewhere. With TRAKKER_CONVERT_SCREENSHOT naming a folder, saves the
four pictures there.
"""
import base64
import os
import shutil
import signal
import struct
import sys

import studio_browser_test as studio

# The skin's quarters: top left red, top right green, bottom left yellow, bottom right blue.
QUARTERS = {"red": (220, 40, 40), "green": (40, 200, 60), "yellow": (230, 210, 40), "blue": (40, 70, 220)}
SKIN_SIZE = 64
# Where each kind of face takes its texture from, as (u0, v0, u1, v1) with v
# counted from the skin's top row: the roof from the red quarter, the body's
# other faces from the blue one, the wheels from the green one.
ROOF_UV = (0.05, 0.05, 0.45, 0.45)
BODY_UV = (0.55, 0.55, 0.95, 0.95)
WHEEL_UV = (0.55, 0.05, 0.95, 0.45)
WHEELS = {  # role: position of the wheel's centre, front at +z, left at -x
    "LFW": (-0.76, 0.33, 1.615), "RFW": (0.76, 0.33, 1.615),
    "LRW": (-0.76, 0.33, -1.3), "RRW": (0.76, 0.33, -1.3),
}


def skin_tga():
    """The skin as an uncompressed 32-bit TGA, top row first."""
    pixels = bytearray()
    for y in range(SKIN_SIZE):
        for x in range(SKIN_SIZE):
            top, left = y < SKIN_SIZE // 2, x < SKIN_SIZE // 2
            name = ("red" if left else "green") if top else ("yellow" if left else "blue")
            r, g, b = QUARTERS[name]
            pixels += bytes([b, g, r, 255])
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, SKIN_SIZE, SKIN_SIZE, 32, 0x28)
    return header + bytes(pixels)


def box(low, high, uv, roof_uv=None):
    """A box's eight corners and twelve triangles, each with its three (u, v)."""
    corners = [(x, y, z) for x in (low[0], high[0]) for y in (low[1], high[1]) for z in (low[2], high[2])]
    quads = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    triangles = []
    for n, (a, b, c, d) in enumerate(quads):
        u0, v0, u1, v1 = roof_uv if roof_uv and n == 3 else uv
        triangles.append(((a, b, c), ((u0, v0), (u1, v0), (u1, v1))))
        triangles.append(((a, c, d), ((u0, v0), (u1, v1), (u0, v1))))
    return corners, triangles


def wedge(shrink):
    """The body: low at the front (+z), high at the rear, its roof from the red quarter."""
    corners, triangles = box((-0.7 * shrink, 0.2, -2.2 * shrink), (0.7 * shrink, 1.0, 2.2 * shrink),
                             BODY_UV, ROOF_UV)
    # The roof rises from 0.68 at the front to 1.24 at the rear.
    corners = [(x, 0.2 + (1.04 if z < 0 else 0.48) * shrink if y > 0.2 else y, z) for x, y, z in corners]
    return corners, triangles


def wheel(centre, shrink):
    half = (0.12 * shrink, 0.33 * shrink, 0.33 * shrink)
    return box(tuple(c - h for c, h in zip(centre, half)), tuple(c + h for c, h in zip(centre, half)), WHEEL_UV)


def car_parts():
    """The parts in the previous game's order with the names a modder typed; the
    medium, low and tiny bodies lie a little inside the high ones. Part 6 says
    "rear" but sits at the front left, as in the real car."""
    names = ["S high body", "s high left front wheel", "s high right front wheel", "s high left rear wheel",
             "s high right rear wheel", "H medium body", "high  l rear wheel", "high  l front wheel",
             "high  r rear wheel", "high  r front wheel", "low body", "tiny body"]
    roles = ["HB", "HLFW", "HRFW", "HLRW", "HRRW", "MB", "MLFW", "MLRW", "MRFW", "MRRW", "LB", "TB"]
    parts = []
    for name, role in zip(names, roles):
        shrink = 1.0 if role[0] == "H" else 0.97 if role[0] == "M" else 0.94
        shape = wedge(shrink) if role.endswith("B") else wheel(WHEELS[role[1:]], shrink)
        parts.append((name, role, shape))
    return parts


def fce3_model(parts):
    """An FCE3 model: a 0x1F04-byte header, then the vertex, normal and triangle
    tables and three reserved tables; vertices relative to their part's origin."""
    header = bytearray(0x1F04)
    vertices, normals, triangles = b"", b"", b""
    vertex_count = triangle_count = 0
    struct.pack_into("<I", header, 0, 0x026C0020)
    struct.pack_into("<I", header, 0x0C, 1)
    struct.pack_into("<I", header, 0xF8, len(parts))
    for i, (name, _, (corners, faces)) in enumerate(parts):
        origin = tuple((min(c[a] for c in corners) + max(c[a] for c in corners)) / 2 for a in range(3))
        struct.pack_into("<3f", header, 0xFC + 12 * i, *origin)
        struct.pack_into("<I", header, 0x3FC + 4 * i, vertex_count)
        struct.pack_into("<I", header, 0x4FC + 4 * i, len(corners))
        struct.pack_into("<I", header, 0x5FC + 4 * i, triangle_count)
        struct.pack_into("<I", header, 0x6FC + 4 * i, len(faces))
        header[0xE04 + 64 * i:0xE04 + 64 * i + len(name)] = name.encode()
        for corner in corners:
            vertices += struct.pack("<3f", *(c - o for c, o in zip(corner, origin)))
            normals += struct.pack("<3f", 0, 1, 0)
        for corners_of, uvs in faces:
            triangles += struct.pack("<4I", 0, *corners_of) + struct.pack("<3I", *[0xFF00FF00] * 3)
            triangles += struct.pack("<I", 0) + struct.pack("<3f", *(u for u, _ in uvs))
            triangles += struct.pack("<3f", *(v for _, v in uvs))
        vertex_count += len(corners)
        triangle_count += len(faces)
    struct.pack_into("<II", header, 0x04, triangle_count, vertex_count)
    tables = [vertices, normals, triangles, bytes(32 * vertex_count), bytes(12 * vertex_count),
              bytes(12 * vertex_count)]
    offset = 0
    for n, table in enumerate(tables):
        struct.pack_into("<I", header, 0x10 + 4 * n, offset)
        offset += len(table)
    struct.pack_into("<3f", header, 0x28, 0.88, 1.24, 2.2)
    dummies = [("HFRE", (0.6, 0.6, 2.2)), ("HFLO", (-0.6, 0.6, 2.2)), ("TRLN", (-0.6, 0.7, -2.1)),
               ("TRRN", (0.6, 0.7, -2.1))]
    struct.pack_into("<I", header, 0x34, len(dummies))
    for i, (name, position) in enumerate(dummies):
        struct.pack_into("<3f", header, 0x38 + 12 * i, *position)
        header[0xA04 + 64 * i:0xA04 + 64 * i + len(name)] = name.encode()
    struct.pack_into("<I", header, 0x7FC, 1)
    struct.pack_into("<4i", header, 0x800, 0, 0, 240, 0)
    return bytes(header) + b"".join(tables)


def zelk_obj(parts):
    """The same car as an OBJ file for fce create: one object per role; OBJ
    counts v from the bottom row, so vt holds 1 - v."""
    lines, base, uv_base = [], 1, 1
    for _, role, (corners, faces) in parts:
        lines.append("o " + role)
        lines += ["v %r %r %r" % c for c in corners]
        lines.append("usemtl fce_t00000000_f00000000")
        for corners_of, uvs in faces:
            lines += ["vt %r %r" % (u, 1 - v) for u, v in uvs]
            lines.append("f " + " ".join("%d/%d" % (base + c, uv_base + k) for k, c in enumerate(corners_of)))
            uv_base += 3
        base += len(corners)
    return "\n".join(lines) + "\n"


def flipped_rows(fce4):
    """An FCE4 model with every V replaced by 1 - V."""
    model = bytearray(fce4)
    count, = struct.unpack_from("<I", model, 0x08)
    table = 0x2038 + struct.unpack_from("<I", model, 0x1C)[0]
    for t in range(count):
        at = table + 56 * t + 44
        model[at:at + 12] = struct.pack("<3f", *(1 - v for v in struct.unpack_from("<3f", model, at)))
    return bytes(model)


def make_installation(trakker, work):
    demo = os.path.join(work, "demo")
    studio.run(os.path.join(studio.HERE, "..", "demo", "make_demo.sh"), trakker, demo)
    files = {name: os.path.join(work, name) for name in
             ("fce3.fce", "fce3.zelk.fce", "zelk.obj", "zelk.fce", "flipped.fce", "car00.tga")}
    parts = car_parts()
    with open(files["fce3.fce"], "wb") as out:
        out.write(fce3_model(parts))
    report = studio.run(trakker, "fce", "convert", files["fce3.fce"])
    print(report, end="")
    assert "as :MLFW\n" in report and "part 6 \"high  l rear wheel\"" in report, report
    with open(files["zelk.obj"], "w") as out:
        out.write(zelk_obj(parts))
    studio.run(trakker, "fce", "create", files["zelk.obj"], "-o", files["zelk.fce"])
    with open(files["fce3.zelk.fce"], "rb") as converted, open(files["flipped.fce"], "wb") as out:
        out.write(flipped_rows(converted.read()))
    with open(files["car00.tga"], "wb") as out:
        out.write(skin_tga())
    models = {"car01": "fce3.fce", "car02": "fce3.zelk.fce", "car03": "zelk.fce", "car00": "flipped.fce"}
    for folder, model in models.items():
        archive = os.path.join(demo, "DATA", "CARS", folder, "car.viv")
        studio.run(trakker, "viv", "replace", archive, "car.fce", files[model])
        studio.run(trakker, "viv", "replace", archive, "car00.tga", files["car00.tga"])
    studio.run(trakker, "viv", "validate", os.path.join(demo, "DATA", "CARS", "car02", "car.viv"))
    return demo


def car_keys(driver):
    rows = studio.wait(driver, lambda d: d.execute_script("""
        const rows = [...document.querySelectorAll('#cars tbody tr')];
        if (rows.length < 5) return null;
        return rows.map((r) => [r.querySelector('td[data-column=folder]').textContent, r.dataset.key]);
    """), "the car list")
    return {folder.split("/")[-1]: key for folder, key in rows}


CANVAS_PIXELS = """
    const canvas = document.getElementById('model-canvas');
    const copy = document.createElement('canvas');
    copy.width = canvas.width; copy.height = canvas.height;
    const context = copy.getContext('2d');
    context.drawImage(canvas, 0, 0);
    const data = context.getImageData(0, 0, copy.width, copy.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return [copy.width, copy.height, btoa(text)];
"""


class Picture:
    def __init__(self, width, height, rgba):
        self.width, self.height, self.rgba = width, height, rgba

    def pixel(self, x, y):
        at = 4 * (y * self.width + x)
        return self.rgba[at], self.rgba[at + 1], self.rgba[at + 2]

    def drawn(self):
        """The pixels that are not the background."""
        found = set()
        for y in range(self.height):
            for x in range(self.width):
                r, g, b = self.pixel(x, y)
                if abs(r - studio.BACKGROUND[0]) + abs(g - studio.BACKGROUND[1]) + abs(b - studio.BACKGROUND[2]) > 24:
                    found.add((x, y))
        return found

    def colours(self):
        """How many pixels show each quarter's colour, under any light."""
        counts = dict.fromkeys(QUARTERS, 0)
        for at in range(0, len(self.rgba), 4):
            r, g, b = self.rgba[at], self.rgba[at + 1], self.rgba[at + 2]
            if r > 2 * b and g > 2 * b and r > 60 and g > 60:
                counts["yellow"] += 1
            elif r > 2 * g and r > 2 * b and r > 60:
                counts["red"] += 1
            elif g > 2 * r and g > 2 * b and g > 60:
                counts["green"] += 1
            elif b > 2 * r and b > 2 * g and b > 60:
                counts["blue"] += 1
        return counts


def picture(driver):
    width, height, data = driver.execute_script(CANVAS_PIXELS)
    return Picture(width, height, base64.b64decode(data))


def show_parts(driver, roles):
    """Draws only the parts named in roles (all with None), without the dummies' markers."""
    driver.execute_script("""
        const boxes = [...document.querySelectorAll('#parts input[type=checkbox]'),
                       document.getElementById('show-dummies')];
        for (const box of boxes) {
          const want = box.id !== 'show-dummies' && (arguments[0] === null || arguments[0].includes(box.dataset.part));
          if (box.checked !== want) { box.checked = want; box.dispatchEvent(new Event('change')); }
        }
    """, roles)
    return picture(driver)


def open_model(driver, address, key):
    # By the car list, so that no canvas of the car before is left.
    driver.get(address.split("#")[0] + "#/")
    car_keys(driver)
    driver.get(address.split("#")[0] + "#/car/%s/model" % key)
    studio.wait(driver, lambda d: d.find_elements("css selector", "#model-canvas[data-drawn=true]"), "the model")
    # The skin arrives after the first drawing; it is there when the quarters' colours are.
    studio.wait(driver, lambda d: sum(picture(d).colours().values()) > 2000, "the skin on the model")
    status = driver.find_element("id", "model-status").text
    dummies = driver.find_element("css selector", "label[for=show-dummies]").text
    return status, dummies


def centre(pixels):
    assert pixels, "nothing drawn"
    return (sum(x for x, _ in pixels) / len(pixels), sum(y for _, y in pixels) / len(pixels))


def look(driver, address, key, shots, name):
    status, dummies = open_model(driver, address, key)
    if shots:
        show_parts(driver, None)
        driver.find_element("id", "model-canvas").screenshot(os.path.join(shots, "convert-%s.png" % name))
    whole = show_parts(driver, None)
    roles = {role: show_parts(driver, [":" + role]).drawn()
             for role in ["HB"] + ["%s%s" % (lod, wheel) for lod in "HM" for wheel in WHEELS]}
    return {"status": status, "dummies": dummies, "whole": whole, "roles": roles}


def compare(views):
    fce3, converted, zelk, flipped = views["fce3"], views["converted"], views["zelk"], views["flipped"]
    print("converted:", converted["status"], "|", converted["dummies"])
    assert "12 parts" in converted["status"] and "Dummies (4)" in converted["dummies"], converted
    assert (fce3["whole"].width, fce3["whole"].height) == (converted["whole"].width, converted["whole"].height)

    # Drawn as the FCE3 car was: the same pixels, skin and all.
    a, b = fce3["whole"].rgba, converted["whole"].rgba
    differing = sum(1 for i in range(0, len(a), 4)
                    if abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > 30)
    print("converted against FCE3: %d of %d pixels differ" % (differing, len(a) // 4))
    assert differing < len(a) // 4 // 200, differing

    # The texture lands where it did: the roof red, the body blue, the wheels
    # green, and no yellow; with V counted from the other end the roof is yellow.
    for name, view in views.items():
        print(name, "colours:", view["whole"].colours())
    kept, other = converted["whole"].colours(), flipped["whole"].colours()
    assert kept["red"] > 1000 and kept["blue"] > 1000 and kept["green"] > 200, kept
    assert kept["yellow"] < kept["red"] // 50, kept
    assert other["yellow"] > 1000 and other["red"] < other["yellow"] // 50, other
    assert abs(kept["red"] - zelk["whole"].colours()["red"]) < kept["red"] // 10, zelk["whole"].colours()

    # Faces the way the ZELK car faces: the bodies cover the same pixels.
    body, zelk_body = converted["roles"]["HB"], zelk["roles"]["HB"]
    overlap = len(body & zelk_body) / len(body | zelk_body)
    print("body against the ZELK body: %.3f of their pixels shared" % overlap)
    assert overlap > 0.97, overlap
    # Stands on the same ground: the lowest drawn row.
    lowest = max(y for _, y in converted["whole"].drawn())
    zelk_lowest = max(y for _, y in zelk["whole"].drawn())
    print("lowest row: converted %d, ZELK %d" % (lowest, zelk_lowest))
    assert abs(lowest - zelk_lowest) <= 2, (lowest, zelk_lowest)
    # Each wheel role at the ZELK car's place for it.
    for role, pixels in converted["roles"].items():
        (x, y), (zx, zy) = centre(pixels), centre(zelk["roles"][role])
        print("%s: converted at (%.1f, %.1f), ZELK at (%.1f, %.1f)" % (role, x, y, zx, zy))
        assert abs(x - zx) < 3 and abs(y - zy) < 3, role


def main():
    trakker, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    demo = make_installation(trakker, work)
    shots = os.environ.get("TRAKKER_CONVERT_SCREENSHOT")
    if shots:
        os.makedirs(shots, exist_ok=True)
    server = driver = None
    try:
        server, address = studio.start_studio(trakker, demo)
        driver = studio.browser()
        driver.get(address)
        keys = car_keys(driver)
        cars = {"fce3": "car01", "converted": "car02", "zelk": "car03", "flipped": "car00"}
        views = {name: look(driver, address, keys[folder], shots, name) for name, folder in cars.items()}
    finally:
        if driver:
            driver.quit()
        if server:
            os.killpg(server.pid, signal.SIGKILL)
            server.wait(timeout=studio.TIMEOUT)
    compare(views)
    print("converted car in the browser: every check passed")


if __name__ == "__main__":
    main()
