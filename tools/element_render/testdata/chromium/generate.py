#!/usr/bin/env python3
"""Renders each element description beside this script as HTML in headless Chromium.

Every NAME.json here is an element_render description that uses only the style fields this
script knows (boxes laid out as flex rows, with backgrounds, borders, corner radii and box
shadows). It is written as the same boxes in HTML and CSS, drawn by Chromium at the
description's size and scale, and saved as NAME.png: what element_render_test compares the
framework's picture with.

A shadow's blur is the standard deviation of its Gaussian in the framework; CSS takes twice
the standard deviation as its blur, so the CSS blur is twice the description's.

Chromium is needed only to regenerate the pictures, never to run the tests:
    apt-get install -y chromium
    python3 tools/element_render/testdata/chromium/generate.py
"""

import json
import pathlib
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = pathlib.Path(__file__).parent


def length(value):
    if isinstance(value, str):
        return value
    return f"{value}px"


def edges(value):
    values = value if isinstance(value, list) else [value]
    return " ".join(length(v) for v in values)


def background(value):
    if isinstance(value, str):
        return f"background:{value}"
    g = value["gradient"]
    return f"background:linear-gradient({g.get('angle', 180)}deg,{g['from']},{g['to']})"


def shadow(s):
    x, y = s.get("offset", [0, 0])
    inset = "inset " if s.get("inset") else ""
    return f"{inset}{x}px {y}px {2 * s.get('blur', 0)}px {s.get('spread', 0)}px {s['color']}"


def css(style):
    rules = ["box-sizing:border-box", "flex-shrink:1", "min-width:0", "min-height:0"]
    for key, value in style.items():
        if key == "display":
            rules.append(f"display:{value}")
        elif key == "flex_direction":
            rules.append(f"flex-direction:{value}")
        elif key == "align_items":
            rules.append(f"align-items:{value}")
        elif key == "size":
            w, h = value if isinstance(value, list) else [value, value]
            rules += [f"width:{length(w)}", f"height:{length(h)}"]
        elif key == "padding":
            rules.append(f"padding:{edges(value)}")
        elif key == "gap":
            rules.append(f"gap:{length(value)}")
        elif key == "background":
            rules.append(background(value))
        elif key == "border_widths":
            rules += ["border-style:solid", f"border-width:{edges(value)}"]
        elif key == "border_color":
            rules.append(f"border-color:{value}")
        elif key == "corner_radii":
            rules.append(f"border-radius:{edges(value)}")
        elif key == "box_shadow":
            rules.append("box-shadow:" + ",".join(shadow(s) for s in value))
        else:
            sys.exit(f"{key} is not drawn by this script")
    # A border width without a colour is transparent in the framework, black in CSS.
    if "border_widths" in style and "border_color" not in style:
        rules.append("border-color:transparent")
    return ";".join(rules)


def node(description):
    children = "".join(node(child) for child in description.get("children", []))
    return f'<div style="{css(description.get("style", {}))}">{children}</div>'


def page(description):
    size = f"width:{description['width']}px;height:{description['height']}px"
    return ("<!DOCTYPE html><html><head><style>"
            f"html,body{{margin:0;overflow:hidden;background:#fff;{size}}}</style></head>"
            f"<body>{node(description['root'])}</body></html>")


def read_png(data):
    """The rows of an 8-bit RGB or RGBA PNG as bytes of RGB pixels, and its size."""
    pos, chunks = 8, []
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunks.append((kind, data[pos + 8:pos + 8 + size]))
        pos += 12 + size
    width, height, depth, color = struct.unpack(">IIBB", dict(chunks)[b"IHDR"][:10])
    if depth != 8 or color not in (2, 6):
        sys.exit("Chromium wrote a PNG this script cannot read")
    channels = 3 if color == 2 else 4
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride, rows, previous = width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if channels == 3 else bytes(v for i, v in enumerate(line) if i % 4 != 3))
        previous = line
    return rows, width, height


def write_png(path, rows, width, height):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + row[:width * 3] for row in rows[:height])
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# Headless Chromium keeps room for a browser's own bars in its window: the page gets the
# window less that room, so the window is made taller and the picture cut to the page.
EXTRA_HEIGHT = 200


def render(path):
    description = json.loads(path.read_text())
    scale = description.get("scale", 1)
    with tempfile.TemporaryDirectory() as tmp:
        html = pathlib.Path(tmp) / "page.html"
        html.write_text(page(description))
        subprocess.run(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--no-first-run", f"--user-data-dir={tmp}/profile",
             f"--force-device-scale-factor={scale}",
             f"--window-size={description['width']},{description['height'] + EXTRA_HEIGHT}",
             f"--screenshot={tmp}/shot.png", "file://" + str(html)],
            check=True, capture_output=True)
        rows, _, _ = read_png((pathlib.Path(tmp) / "shot.png").read_bytes())
    width, height = round(description["width"] * scale), round(description["height"] * scale)
    write_png(path.with_suffix(".png"), rows, width, height)


def main():
    for path in sorted(HERE.glob("*.json")):
        render(path)
        print(path.with_suffix(".png").name)


if __name__ == "__main__":
    main()
