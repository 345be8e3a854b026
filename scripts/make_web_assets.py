#!/usr/bin/env python3
"""Writes the web UI's pictures (web/assets/*.svg): avatars, achievement badges and icons."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "assets")
BG = ["#f6c1c8", "#b9d7f4", "#c7e8c3", "#f9dcaa", "#d9c8f2", "#f4b8d6", "#bfe6e3", "#f2e2b6",
      "#cfd6f7", "#f7cdb4", "#d2efb8", "#e6c3ef"]
SKIN = ["#f5d0b5", "#e8b48f", "#c98e64", "#a86e4a", "#f1c7a8", "#7c5238"]
HAIR = ["#3b2a20", "#6b4226", "#c48a3f", "#1f1b24", "#9c9c9c", "#e0c068", "#8a3b2e"]


def write(name, body, size=200):
    with open(os.path.join(OUT, name + ".svg"), "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {size} {size}">{body}</svg>\n')


def avatar(i):
    bg, skin, hair = BG[i % len(BG)], SKIN[(i * 5) % len(SKIN)], HAIR[(i * 3) % len(HAIR)]
    style = i % 4
    older = i in (7, 8)  # granny, grandpa
    if older:
        hair = "#d8d8d8"
    parts = [f'<circle cx="100" cy="100" r="100" fill="{bg}"/>',
             f'<path d="M40 200 Q100 130 160 200 Z" fill="{HAIR[(i + 2) % len(HAIR)]}" opacity=".55"/>']
    if style == 1:  # long hair behind the face
        parts.append(f'<path d="M48 100 Q48 40 100 40 Q152 40 152 100 L156 160 L44 160 Z" fill="{hair}"/>')
    parts.append(f'<circle cx="100" cy="98" r="46" fill="{skin}"/>')
    if style in (0, 1):
        parts.append(f'<path d="M54 92 Q60 48 100 48 Q140 48 146 92 Q124 70 100 72 Q76 70 54 92 Z" fill="{hair}"/>')
    elif style == 2:
        parts.append(f'<path d="M56 86 Q58 50 100 50 Q142 50 144 86 Z" fill="{hair}"/>'
                     f'<circle cx="100" cy="46" r="16" fill="{hair}"/>')
    else:
        parts.append(f'<path d="M58 84 Q70 56 100 56 Q130 56 142 84 Q130 74 100 76 Q70 74 58 84 Z" fill="{hair}"/>')
    parts.append('<circle cx="84" cy="100" r="5" fill="#2b2340"/><circle cx="116" cy="100" r="5" fill="#2b2340"/>'
                 '<path d="M86 118 Q100 130 114 118" stroke="#2b2340" stroke-width="4" fill="none" stroke-linecap="round"/>'
                 '<circle cx="74" cy="114" r="6" fill="#f08a9a" opacity=".5"/><circle cx="126" cy="114" r="6" fill="#f08a9a" opacity=".5"/>')
    if older:
        parts.append('<circle cx="84" cy="100" r="11" stroke="#5a4a70" stroke-width="3" fill="none"/>'
                     '<circle cx="116" cy="100" r="11" stroke="#5a4a70" stroke-width="3" fill="none"/>'
                     '<path d="M95 100 H105" stroke="#5a4a70" stroke-width="3"/>')
    if i in (10, 11):  # children: smaller, with a cap or bow
        parts.append(f'<path d="M64 70 Q100 30 136 70 Z" fill="{BG[(i + 5) % len(BG)]}"/>' if i == 10 else
                     f'<path d="M120 52 l16 -10 v20 z M120 52 l-14 -10 v20 z" fill="#e0527a"/>')
    write(f"avatar_{i}", "".join(parts))


def polygon(n, r, cx=100, cy=100, rot=-90):
    pts = []
    for k in range(n):
        a = math.radians(rot + 360 * k / n)
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return " ".join(pts)


def star(r1, r2, n=5):
    pts = []
    for k in range(2 * n):
        r = r1 if k % 2 == 0 else r2
        a = math.radians(-90 + 180 * k / n)
        pts.append(f"{100 + r * math.cos(a):.1f},{100 + r * math.sin(a):.1f}")
    return " ".join(pts)


GLYPHS = [
    star(34, 15), '<path d="M100 136 L66 102 Q52 84 70 70 Q88 60 100 78 Q112 60 130 70 Q148 84 134 102 Z"/>',
    polygon(3, 36), polygon(4, 34, rot=-45), polygon(6, 34), '<circle cx="100" cy="100" r="30"/>',
    star(36, 22, 8), '<path d="M70 130 L100 62 L130 130 Z M88 112 H112"/>', polygon(5, 34),
    '<rect x="72" y="72" width="56" height="56" rx="12"/>', star(34, 12, 4),
    '<path d="M64 110 Q100 40 136 110 Q100 140 64 110 Z"/>', polygon(8, 34),
    '<path d="M100 60 L112 92 L146 92 L118 112 L128 144 L100 124 L72 144 L82 112 L54 92 L88 92 Z"/>',
    '<circle cx="84" cy="100" r="20"/><circle cx="116" cy="100" r="20"/>', star(36, 28, 12),
    '<path d="M72 128 V84 L100 64 L128 84 V128 Z"/>',
]
RIM = ["#7c5cd6", "#e0527a", "#2f9e8f", "#e39b2d", "#4a7bd8", "#b2487f", "#5a9e3a", "#d4603a",
       "#6a5acd", "#c23b6a", "#1f8a9e", "#b8861a", "#3d6fb8", "#9e3ab2", "#4f8a2f", "#c0502f", "#5b4bb0"]


def achievement(i):
    rim = RIM[i]
    shape = [polygon(6, 92), polygon(8, 92), star(96, 80, 12)][i % 3]
    glyph = GLYPHS[i]
    glyph_svg = glyph if glyph.startswith("<") else f'<polygon points="{glyph}"/>'
    write(f"achievement_{i}", f'<polygon points="{shape}" fill="{rim}"/>'
          f'<circle cx="100" cy="100" r="64" fill="#fff" opacity=".92"/>'
          f'<g fill="{rim}" stroke="{rim}" stroke-width="4" stroke-linejoin="round">{glyph_svg}</g>'
          f'<text x="100" y="188" font-size="22" text-anchor="middle" fill="#fff" font-family="sans-serif">{i + 1}</text>')


def icons():
    stroke = 'stroke="#3b2a66" stroke-width="16" stroke-linecap="round" fill="none"'
    write("icon_close", f'<path d="M60 60 L140 140 M140 60 L60 140" {stroke}/>')
    write("icon_menu", f'<path d="M50 65 H150 M50 100 H150 M50 135 H150" {stroke}/>')
    write("icon_back", f'<path d="M120 50 L70 100 L120 150" {stroke}/>')
    write("icon_plus", f'<path d="M100 50 V150 M50 100 H150" {stroke}/>')
    write("icon_heart", '<path d="M100 170 L40 110 Q10 76 40 46 Q72 20 100 58 Q128 20 160 46 Q190 76 160 110 Z" fill="#fff"/>')
    write("icon_heart_purple", '<path d="M100 170 L40 110 Q10 76 40 46 Q72 20 100 58 Q128 20 160 46 Q190 76 160 110 Z" fill="#7c5cd6"/>')
    write("icon_star", f'<polygon points="{star(80, 34)}" fill="#f5b82e"/>')
    write("icon_star_empty", f'<polygon points="{star(80, 34)}" fill="none" stroke="#c9bfe0" stroke-width="10"/>')
    write("icon_google", '<circle cx="100" cy="100" r="90" fill="#2f9e8f"/><path d="M70 130 L100 60 L130 130" stroke="#fff" stroke-width="14" fill="none"/>')
    write("icon_gamecenter", '<circle cx="100" cy="100" r="90" fill="#4a7bd8"/><circle cx="100" cy="100" r="40" fill="none" stroke="#fff" stroke-width="14"/>')
    write("icon_endorphins", '<circle cx="100" cy="100" r="80" fill="#f4b8d6"/><path d="M70 110 Q100 140 130 110" stroke="#b2487f" stroke-width="12" fill="none" stroke-linecap="round"/>')


def app_icon_png(size):
    """The home-screen icon: a white heart on purple, as a PNG (phones want raster icons)."""
    purple, white = (0x7c, 0x5c, 0xd6), (0xff, 0xff, 0xff)
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter: none
        for px in range(size):
            # The heart curve (x^2 + y^2 - 1)^3 <= x^2 y^3, over the middle of the square.
            x = (px + 0.5 - size / 2) / (size * 0.3)
            y = -(py + 0.5 - size * 0.53) / (size * 0.3)
            inside = (x * x + y * y - 1) ** 3 - x * x * y ** 3 <= 0
            row.extend(white if inside else purple)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, f"app_icon_{size}.png"), "wb") as f:
        f.write(png)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for i in range(1, 25):
        avatar(i)
    for i in range(17):
        achievement(i)
    icons()
    for size in (180, 192, 512):
        app_icon_png(size)
