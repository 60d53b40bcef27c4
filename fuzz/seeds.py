#!/usr/bin/python3
"""Cuts seed inputs for the parser fuzz targets out of real PDFs.

    fuzz/seeds.py OUT_DIR PDF...
    fuzz/seeds.py --fonts OUT_DIR

The second form writes OUT_DIR/fontprogram: small font programs made from Debian's font
packages (fonts-urw-base35, fonts-dejavu-core; subsets through fontTools, a CID-keyed CFF
through tools/make_cid_cff.py), each behind the three header bytes fuzz_fontprogram reads
(slot, choices, CIDToGIDMap length). The first form also cuts the embedded programs of the
PDFs (at most 64 KB each) into OUT_DIR/fontprogram.

Writes OUT_DIR/content (page contents and form streams), OUT_DIR/tounicode (ToUnicode CMaps),
OUT_DIR/cmap (embedded CMaps and ToUnicode CMaps), OUT_DIR/tokenizer (ToUnicode CMaps and
CharSet strings, with the two leading bytes the tokenizer target reads as its way of walking).
The PDFs are only read, through `qpdf --json`; a file qpdf cannot read is skipped.
"""
import base64
import hashlib
import json
import os
import subprocess
import sys

MAX_SEED = 256 * 1024
MAX_PROGRAM_SEED = 64 * 1024

# fuzz_fontprogram's slots (byte 0): font subtype and where the program is.
SLOT_TYPE1, SLOT_TRUETYPE, SLOT_TYPE1C, SLOT_CIDTYPE0C = 0, 1, 2, 3
SLOT_OPENTYPE_TYPE1, SLOT_OPENTYPE_TRUETYPE, SLOT_CIDTRUETYPE = 4, 5, 6
SLOT_OPENTYPE_CID = 7


def write(out_dir, kind, data):
    if not data or len(data) > MAX_SEED:
        return
    folder = os.path.join(out_dir, kind)
    os.makedirs(folder, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()[:16]
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def objects_of(pdf):
    try:
        text = subprocess.run(
            ["qpdf", "--json=2", "--json-key=qpdf", "--json-key=pages",
             "--json-stream-data=inline", "--decode-level=generalized", pdf],
            capture_output=True, timeout=120).stdout
        doc = json.loads(text)
    except (subprocess.SubprocessError, ValueError):
        return None, []
    objects = {}
    for key, value in doc.get("qpdf", [{}, {}])[1].items():
        if key.startswith("obj:"):
            objects[key[4:]] = value
    return objects, doc.get("pages", [])


def stream_data(objects, ref):
    obj = objects.get(ref) if isinstance(ref, str) else None
    if not obj or "stream" not in obj:
        return None, {}
    s = obj["stream"]
    if "/Filter" in s.get("dict", {}) or "data" not in s:
        return None, s.get("dict", {})  # still encoded: useless as text
    return base64.b64decode(s["data"]), s["dict"]


def value_of(objects, v):
    if isinstance(v, str) and v.endswith(" R"):
        obj = objects.get(v, {})
        return obj.get("value", obj.get("stream", {}).get("dict"))
    return v


def program_seed(out_dir, slot, choice, program):
    if len(program) + 3 <= MAX_PROGRAM_SEED:
        write(out_dir, "fontprogram", bytes([slot, choice, 0]) + program)


def subset(path, text):
    """A subset of a font file with the glyphs of text, as a TTFont."""
    from fontTools import subset as ftsubset
    from fontTools.ttLib import TTFont
    font = TTFont(path)
    options = ftsubset.Options()
    options.glyph_names = True
    options.notdef_outline = True
    sub = ftsubset.Subsetter(options)
    sub.populate(text=text)
    sub.subset(font)
    return font


def sfnt_bytes(font):
    import io
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def font_programs(out_dir):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
    import make_cid_cff
    urw1 = "/usr/share/fonts/type1/urw-base35/"
    urwo = "/usr/share/fonts/opentype/urw-base35/"
    text = "Hello, World! 0123456789 fi"
    for name in ("D050000L.t1", "StandardSymbolsPS.t1"):
        with open(urw1 + name, "rb") as f:
            program_seed(out_dir, SLOT_TYPE1, 0, f.read())
    tt = sfnt_bytes(subset("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", text))
    for slot, choice in ((SLOT_TRUETYPE, 4), (SLOT_TRUETYPE, 1), (SLOT_OPENTYPE_TRUETYPE, 8),
                         (SLOT_CIDTRUETYPE, 4), (SLOT_CIDTRUETYPE, 0)):
        program_seed(out_dir, slot, choice, tt)
    otf = subset(urwo + "NimbusSans-Regular.otf", text)
    program_seed(out_dir, SLOT_OPENTYPE_TYPE1, 12, sfnt_bytes(otf))
    program_seed(out_dir, SLOT_TYPE1C, 0, otf["CFF "].compile(otf))
    dings = subset(urwo + "D050000L.otf", "".join(chr(c) for c in range(0x21, 0x7F)))
    program_seed(out_dir, SLOT_TYPE1C, 2, dings["CFF "].compile(dings))
    cid = make_cid_cff.cid_keyed_cff(subset(urwo + "NimbusSans-Regular.otf", text))
    program_seed(out_dir, SLOT_CIDTYPE0C, 4, cid)
    program_seed(out_dir, SLOT_CIDTYPE0C, 0, cid)


def program_slot(font_subtype, key, file_subtype):
    """fuzz_fontprogram's slot for a program of the corpus; None for kinds it has no slot of."""
    if key == "/FontFile":
        return SLOT_TYPE1
    if key == "/FontFile2":
        return SLOT_CIDTRUETYPE if font_subtype == "/CIDFontType2" else SLOT_TRUETYPE
    return {"/Type1C": SLOT_TYPE1C, "/CIDFontType0C": SLOT_CIDTYPE0C,
            "/OpenType": SLOT_OPENTYPE_CID if font_subtype == "/CIDFontType0"
            else SLOT_OPENTYPE_TYPE1}.get(file_subtype)


def main():
    if sys.argv[1] == "--fonts":
        font_programs(sys.argv[2])
        return
    out_dir, pdfs = sys.argv[1], sys.argv[2:]
    for pdf in pdfs:
        objects, pages = objects_of(pdf)
        if objects is None:
            continue
        for page in pages:
            for ref in page.get("contents", []):
                data, _ = stream_data(objects, ref)
                write(out_dir, "content", data)
        for ref in objects:
            data, d = stream_data(objects, ref)
            if data is not None and d.get("/Subtype") == "/Form":
                write(out_dir, "content", data)
            if data is not None and d.get("/Type") == "/CMap":
                write(out_dir, "cmap", data)
            font = value_of(objects, ref)
            if not isinstance(font, dict) or font.get("/Type") not in ("/Font", "/FontDescriptor"):
                continue
            data, _ = stream_data(objects, font.get("/ToUnicode"))
            if data is not None:
                write(out_dir, "tounicode", data)
                write(out_dir, "cmap", data)  # the host's ToUnicode reader
                write(out_dir, "tokenizer", b"\x00\x00" + data)
            data, _ = stream_data(objects, font.get("/Encoding"))
            if data is not None:
                write(out_dir, "cmap", data)
            descriptor = value_of(objects, font.get("/FontDescriptor"))
            if isinstance(descriptor, dict):
                for key in ("/FontFile", "/FontFile2", "/FontFile3"):
                    data, d = stream_data(objects, descriptor.get(key))
                    slot = program_slot(font.get("/Subtype"), key, d.get("/Subtype"))
                    if data is not None and slot is not None:
                        program_seed(out_dir, slot, 0, data)
            charset = font.get("/CharSet")
            if isinstance(charset, str) and charset.startswith("u:"):
                write(out_dir, "tokenizer", b"\x01\x01" + charset[2:].encode("latin-1", "replace"))


if __name__ == "__main__":
    main()
