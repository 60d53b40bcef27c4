#!/usr/bin/python3
"""Makes a CID-keyed CFF font program out of a name-keyed OpenType/CFF font.

    tools/make_cid_cff.py OUT.cff [SOURCE.otf]

Debian packages no CID-keyed CFF program small enough for tests and fuzz seeds, so one is made
at build time from fonts-urw-base35's NimbusSans-Regular.otf (the default SOURCE): the same
glyphs, ROS Adobe-Identity-0, glyph N (N > 0) named by CID 100 + 2N, so that the charset is no
identity and every odd CID from 101 up is missing. One FDArray entry carries the font's
Private dictionary. Needs python3-fonttools.
"""
import io
import sys

from fontTools.cffLib import FDArrayIndex, FDSelect, FontDict
from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"


def cid_keyed_cff(source=SOURCE):
    """The CID-keyed CFF program (bytes) made from an OpenType/CFF font file or TTFont."""
    font = source if isinstance(source, TTFont) else TTFont(source)
    cff = font["CFF "].cff
    top = cff[cff.fontNames[0]]
    order = top.getGlyphOrder()
    cids = [".notdef"] + ["cid%05d" % (100 + 2 * i) for i in range(1, len(order))]
    fd = FontDict()
    fd.Private = top.Private
    top.FDArray = FDArrayIndex()
    top.FDArray.append(fd)
    top.FDSelect = FDSelect()
    top.FDSelect.format = 3
    top.FDSelect.gidArray = [0] * len(order)
    top.ROS = ("Adobe", "Identity", 0)
    top.CIDCount = 100 + 2 * len(order)
    renamed = dict(zip(order, cids))
    top.CharStrings.charStrings = {renamed[k]: v for k, v in top.CharStrings.charStrings.items()}
    top.charset = cids
    for key in ("Private", "Encoding"):
        top.rawDict.pop(key, None)
        top.__dict__.pop(key, None)
    data = io.BytesIO()
    cff.compile(data, font, isCFF2=False)
    return data.getvalue()


def main():
    source = sys.argv[2] if len(sys.argv) > 2 else SOURCE
    with open(sys.argv[1], "wb") as f:
        f.write(cid_keyed_cff(source))


if __name__ == "__main__":
    main()
