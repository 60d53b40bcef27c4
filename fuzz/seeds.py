#!/usr/bin/python3
"""Cuts seed inputs for the parser fuzz targets out of real PDFs.

    fuzz/seeds.py OUT_DIR PDF...

Writes OUT_DIR/content (page contents and form streams), OUT_DIR/tounicode (ToUnicode CMaps),
OUT_DIR/cmap (embedded CMaps), OUT_DIR/tokenizer (ToUnicode CMaps and CharSet strings, with
the two leading bytes the tokenizer target reads as its way of walking). The PDFs are only
read, through `qpdf --json`; a file qpdf cannot read is skipped.
"""
import base64
import hashlib
import json
import os
import subprocess
import sys

MAX_SEED = 256 * 1024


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


def main():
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
                write(out_dir, "tokenizer", b"\x00\x00" + data)
            data, _ = stream_data(objects, font.get("/Encoding"))
            if data is not None:
                write(out_dir, "cmap", data)
            charset = font.get("/CharSet")
            if isinstance(charset, str) and charset.startswith("u:"):
                write(out_dir, "tokenizer", b"\x01\x01" + charset[2:].encode("latin-1", "replace"))


if __name__ == "__main__":
    main()
