#!/usr/bin/python3
"""Makes plugin/orvane_logo.xpm, the About dialog's logo, from the report's logo file.

    /usr/bin/python3 tools/make-logo-xpm.py [Orvane_logo.pdf] [plugin/orvane_logo.xpm]

The logo file is the one tools/make_resources writes into the build tree
(build/lib/glyphalyzer/plug_ins/Orvane_logo.pdf by default); its first page carries the
general-info variant of the logo in the top right corner. Needs pdftoppm (poppler-utils).

The image is 81 x 32 pixels with exactly 89 colours, one character per pixel: the logo is
rendered at eight times the size with pdftoppm, averaged down to 81 x 32 (so that the edges
keep their anti-aliasing shades) and reduced to 89 colours by a median cut. Every step is
deterministic: the same logo file gives the same XPM, byte for byte.
"""

import os
import subprocess
import sys

WIDTH, HEIGHT, COLOURS = 81, 32, 89
OVERSAMPLE = 8
# The part of page 1 (in points, origin bottom left) that holds the logo: the top right
# corner above the page's heading.
SEARCH_BOX = (380.0, 740.0, 595.0, 792.0)
# White space kept around the logo's drawn area, in points.
MARGIN = 2.0
# Characters of the colour table: printable ASCII without the quote and the backslash, which
# would need escaping inside the C strings.
CHARS = (" .XoO+@#$%&*=-;:>,<1234567890qwertyuipasdfghjklzxcvbnmMNBVCZASDFGHJKLPIUYTREW"
         "Q!~^/()_`'][{}|")


def fail(message):
    sys.exit("make-logo-xpm: " + message)


def render(pdf, dpi, x, y, w, h):
    """Page 1 of pdf at dpi, cropped to the pixel box (x, y, w, h) from the top left, as rows
    of (r, g, b) tuples."""
    cmd = ["pdftoppm", "-f", "1", "-l", "1", "-singlefile", "-r", repr(dpi),
           "-x", str(x), "-y", str(y), "-W", str(w), "-H", str(h), pdf]
    data = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout
    # Binary PPM: "P6", width, height, maxval, each followed by one white-space byte.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        fail("pdftoppm did not answer with an 8-bit PPM image")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + width * height * 3]
    if len(pixels) != width * height * 3:
        fail("pdftoppm's image is cut short")
    return [[tuple(pixels[(row * width + col) * 3:(row * width + col) * 3 + 3])
             for col in range(width)] for row in range(height)]


def drawn_box(pdf):
    """The logo's drawn area in points (left, bottom, right, top)."""
    dpi = 288.0
    scale = dpi / 72.0
    left, bottom, right, top = SEARCH_BOX
    x0, y0 = int(left * scale), int((792.0 - top) * scale)
    rows = render(pdf, dpi, x0, y0, int((right - left) * scale), int((top - bottom) * scale))
    xs, ys = [], []
    for row_index, row in enumerate(rows):
        for col_index, pixel in enumerate(row):
            if min(pixel) < 250:
                xs.append(col_index)
                ys.append(row_index)
    if not xs:
        fail("page 1 of the logo file shows nothing in its top right corner")
    return (left + min(xs) / scale, top - (max(ys) + 1) / scale,
            left + (max(xs) + 1) / scale, top - min(ys) / scale)


def logo_pixels(pdf):
    """The logo averaged down to WIDTH x HEIGHT, centred in the image's proportions."""
    left, bottom, right, top = drawn_box(pdf)
    width_pt = right - left + 2 * MARGIN
    height_pt = top - bottom + 2 * MARGIN
    # Widen or heighten the box to the image's proportions, keeping the logo centred.
    if width_pt * HEIGHT < height_pt * WIDTH:
        width_pt = height_pt * WIDTH / HEIGHT
    else:
        height_pt = width_pt * HEIGHT / WIDTH
    centre_x, centre_y = (left + right) / 2, (bottom + top) / 2
    dpi = 72.0 * WIDTH * OVERSAMPLE / width_pt
    scale = dpi / 72.0
    x = round((centre_x - width_pt / 2) * scale)
    y = round((792.0 - (centre_y + height_pt / 2)) * scale)
    big = render(pdf, dpi, x, y, WIDTH * OVERSAMPLE, HEIGHT * OVERSAMPLE)
    if len(big) != HEIGHT * OVERSAMPLE or len(big[0]) != WIDTH * OVERSAMPLE:
        fail("pdftoppm's image has the wrong size")
    area = OVERSAMPLE * OVERSAMPLE
    image = []
    for row in range(HEIGHT):
        out = []
        for col in range(WIDTH):
            sums = [0, 0, 0]
            for dy in range(OVERSAMPLE):
                line = big[row * OVERSAMPLE + dy]
                for dx in range(OVERSAMPLE):
                    pixel = line[col * OVERSAMPLE + dx]
                    for c in range(3):
                        sums[c] += pixel[c]
            out.append(tuple((s + area // 2) // area for s in sums))
        image.append(out)
    return image


def median_cut(counts, wanted):
    """Splits the colours (a dict colour -> pixel count) into `wanted` groups; returns a list
    of groups, each a sorted list of colours."""
    if len(counts) < wanted:
        fail("the logo has only %d colours, %d are needed" % (len(counts), wanted))
    boxes = [sorted(counts)]

    def spread(box):
        return max(max(c[i] for c in box) - min(c[i] for c in box) for i in range(3))

    def weight(box):
        # Large, busy boxes first; a single colour cannot be split.
        return (spread(box) * sum(counts[c] for c in box), len(box)) if len(box) > 1 else (-1, 0)

    while len(boxes) < wanted:
        index = max(range(len(boxes)), key=lambda i: (weight(boxes[i]), -i))
        box = boxes[index]
        channel = max(range(3), key=lambda i: (max(c[i] for c in box) - min(c[i] for c in box),
                                               -i))
        box = sorted(box, key=lambda c: (c[channel], c))
        total, running, cut = sum(counts[c] for c in box), 0, 1
        for i, colour in enumerate(box[:-1]):
            running += counts[colour]
            cut = i + 1
            if running * 2 >= total:
                break
        boxes[index:index + 1] = [sorted(box[:cut]), sorted(box[cut:])]
    return boxes


def palette(image):
    counts = {}
    for row in image:
        for pixel in row:
            counts[pixel] = counts.get(pixel, 0) + 1
    groups = median_cut(counts, COLOURS)
    mapping, colours = {}, []
    for group in groups:
        total = sum(counts[c] for c in group)
        mean = tuple((sum(c[i] * counts[c] for c in group) + total // 2) // total
                     for i in range(3))
        # Two groups may average to the same colour; the later one takes a colour of its own
        # from among its members, so that the table holds distinct colours.
        if mean in colours:
            mean = next((c for c in group if c not in colours), None)
            if mean is None:
                fail("the colours cannot be told apart")
        for c in group:
            mapping[c] = len(colours)
        colours.append(mean)
    # The table in order of frequency, so that the most common colour (the white background)
    # is written as a blank.
    used = [0] * len(colours)
    for row in image:
        for pixel in row:
            used[mapping[pixel]] += 1
    order = sorted(range(len(colours)), key=lambda i: (-used[i], colours[i]))
    rank = {old: new for new, old in enumerate(order)}
    return [colours[i] for i in order], {c: rank[i] for c, i in mapping.items()}


def write_xpm(image, path):
    colours, index = palette(image)
    if len(set(colours)) != COLOURS or len(set(CHARS)) < COLOURS:
        fail("the colour table is not %d distinct colours" % COLOURS)
    lines = ['"%d %d %d 1",' % (WIDTH, HEIGHT, COLOURS)]
    for i, (r, g, b) in enumerate(colours):
        lines.append('"%s c #%02X%02X%02X",' % (CHARS[i], r, g, b))
    for row in image:
        lines.append('"%s",' % "".join(CHARS[index[pixel]] for pixel in row))
    lines[-1] = lines[-1].rstrip(",")
    text = ("/* XPM */\n"
            "/* The Orvane logo of the About dialog, 81 x 32 pixels, 89 colours.\n"
            "   Generated by tools/make-logo-xpm.py from Orvane_logo.pdf; do not edit. */\n"
            "static const char* const orvane_logo[] = {\n" + "\n".join(lines) + "\n};\n")
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    pdf = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "build", "lib", "glyphalyzer", "plug_ins", "Orvane_logo.pdf")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "plugin", "orvane_logo.xpm")
    if not os.path.isfile(pdf):
        fail(pdf + " not found: build the project first (it makes the logo file)")
    write_xpm(logo_pixels(pdf), out)
    print("make-logo-xpm: wrote " + out)


if __name__ == "__main__":
    main()
