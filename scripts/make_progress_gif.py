#!/usr/bin/env python3
"""Draws the progress dialog's animation and writes it as an animated GIF.

A page travels from a PC on the left to the instrument on the right, in a loop. The GIF is kept in
resources/ and compiled into the program; run this script again only to change the picture:

    scripts/make_progress_gif.py resources/Filemove.gif

Only the standard library is used: the GIF89a writer and its LZW coder are below.
"""

import struct
import sys

WIDTH, HEIGHT = 120, 48
FRAMES = 12
DELAY_CS = 9  # per frame, in 1/100 s

# Index 0 is transparent, so the dialog's own background shows through.
PALETTE = [(0xFF, 0xFF, 0xFF), (0x40, 0x40, 0x40), (0x30, 0x60, 0xC0), (0xF0, 0xB0, 0x20)]
CLEAR, GREY, BLUE, YELLOW = range(4)


def rect(pixels, x0, y0, x1, y1, colour):
    """Fills x0..x1, y0..y1 (inclusive)."""
    for y in range(max(y0, 0), min(y1, HEIGHT - 1) + 1):
        for x in range(max(x0, 0), min(x1, WIDTH - 1) + 1):
            pixels[y * WIDTH + x] = colour


def box(pixels, x0, y0, x1, y1, fill):
    rect(pixels, x0, y0, x1, y1, GREY)
    rect(pixels, x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)


def frame(n):
    pixels = [CLEAR] * (WIDTH * HEIGHT)
    # PC: screen, stand and foot.
    box(pixels, 2, 8, 34, 32, BLUE)
    rect(pixels, 15, 33, 21, 36, GREY)
    rect(pixels, 9, 37, 27, 39, GREY)
    # Instrument: body, display and alarm lamp.
    box(pixels, 92, 3, 114, 44, CLEAR)
    box(pixels, 96, 8, 110, 20, BLUE)
    rect(pixels, 101, 27, 105, 30, YELLOW if n % 4 < 2 else GREY)
    # The trail and the travelling page.
    for x in range(38, 90, 4):
        rect(pixels, x, 21, x + 1, 21, GREY)
    px = 38 + (90 - 38 - 10) * n // (FRAMES - 1)
    box(pixels, px, 14, px + 10, 28, YELLOW)
    return pixels


def lzw(indices, min_code_size):
    """GIF flavour of LZW: variable code width from min_code_size + 1 up to 12 bits."""
    clear_code = 1 << min_code_size
    end_code = clear_code + 1
    out = bytearray()
    state = {"buf": 0, "bits": 0}

    def emit(code, width):
        state["buf"] |= code << state["bits"]
        state["bits"] += width
        while state["bits"] >= 8:
            out.append(state["buf"] & 0xFF)
            state["buf"] >>= 8
            state["bits"] -= 8

    def fresh_table():
        return {(i,): i for i in range(clear_code)}, end_code + 1, min_code_size + 1

    table, next_code, width = fresh_table()
    emit(clear_code, width)
    word = ()
    for k in indices:
        longer = word + (k,)
        if longer in table:
            word = longer
            continue
        emit(table[word], width)
        table[longer] = next_code
        next_code += 1
        # The decoder adds its entries one code later, so it widens when next_code passes 2^width.
        if next_code > (1 << width) and width < 12:
            width += 1
        if next_code == 4095:
            emit(clear_code, width)
            table, next_code, width = fresh_table()
        word = (k,)
    emit(table[word], width)
    emit(end_code, width)
    if state["bits"]:
        out.append(state["buf"] & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def gif(frames):
    out = bytearray(b"GIF89a")
    # Global colour table of 4 entries (size field 1), 2 bits of colour resolution.
    out += struct.pack("<HHBBB", WIDTH, HEIGHT, 0x80 | (1 << 4) | 1, 0, 0)
    for r, g, b in PALETTE:
        out += bytes((r, g, b))
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop forever
    for pixels in frames:
        # Graphic control: restore to background after the frame, transparent index 0.
        out += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, (2 << 2) | 1, DELAY_CS, CLEAR, 0)
        out += struct.pack("<BHHHHB", 0x2C, 0, 0, WIDTH, HEIGHT, 0)
        out.append(2)  # LZW minimum code size for 4 colours
        out += sub_blocks(lzw(pixels, 2))
    out.append(0x3B)
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_progress_gif.py OUTPUT.gif")
    with open(sys.argv[1], "wb") as f:
        f.write(gif([frame(n) for n in range(FRAMES)]))


if __name__ == "__main__":
    main()
