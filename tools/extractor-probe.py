#!/usr/bin/env python3
"""Probes what real text extractors get for the character codes of a font.

usage: extractor-probe.py [--out DIR] [--pdfjs-dir DIR] [--only SUBSTRING]... [--list]

Each probe is one small function that builds a one-page PDF around one font (or one situation:
an annotation, a damaged content stream). Probes with codes draw every code on its own line
between two markers in Helvetica, "[" CODE "]", so the text between the markers in each
extractor's output is what that extractor gets for that one code. The script writes every PDF
into DIR (default ./extractor-probes), runs

  pdftotext  `pdftotext -raw -enc UTF-8 FILE -`       (poppler-utils)
  mutool     `mutool draw -q -F txt -o - FILE`        (MuPDF)
  pdfjs      pdf.js getTextContent, items joined       (node + pdfjs-dist, found through
             --pdfjs-dir, $PDFJS_DIR or ./node_modules/pdfjs-dist)

and prints one row per code: probe, code (hex), then the code points each extractor got
("-" nothing, "?" the markers were not found, "skip" the tool is missing). Probes without codes
print the whole page text, white space removed, with non-ASCII characters as \\uXXXX.

Fonts are made here too: a tiny TrueType (square glyphs, chosen cmap subtables, optional post
names) and a tiny CFF (name-keyed with a built-in encoding, or CID-keyed), so that no font file
of the machine is needed. Standard library only.
"""
import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

TIMEOUT = 60

# ----------------------------------------------------------------------------------------------
# PDF writing


class Pdf:
    """Objects numbered from 1; an object body is bytes without 'obj'/'endobj'."""

    def __init__(self):
        self.objs = []

    def reserve(self):
        self.objs.append(None)
        return len(self.objs)

    def set(self, num, body):
        self.objs[num - 1] = body if isinstance(body, bytes) else body.encode("latin-1")

    def add(self, body):
        num = self.reserve()
        self.set(num, body)
        return num

    def stream(self, dict_text, data, compress=False, length=None):
        if isinstance(data, str):
            data = data.encode("latin-1")
        if compress:
            data = zlib.compress(data)
            dict_text += " /Filter /FlateDecode"
        n = len(data) if length is None else length
        return self.add(b"<< " + dict_text.encode("latin-1") + b" /Length %d >>\nstream\n" % n
                        + data + b"\nendstream")

    def write(self, catalog):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for i, body in enumerate(self.objs):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objs) + 1)
        for off in offsets:
            out += b"%010d 00000 n \n" % off
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
            len(self.objs) + 1, catalog, xref)
        return bytes(out)


def hexstr(b):
    return "<" + b.hex().upper() + ">"


def code_lines(codes, font="/F"):
    """One line per code: [ CODE ] with the markers in Helvetica."""
    parts = []
    y = 800
    x = 40
    for code in codes:
        parts.append("BT /H 10 Tf %d %d Td ([) Tj %s 10 Tf %s Tj /H 10 Tf (]) Tj ET" %
                     (x, y, font, hexstr(code)))
        y -= 14
        if y < 30:
            y, x = 800, x + 280
    return "\n".join(parts)


def finish(pdf, fonts, content, annots=None, extra_catalog="", page_extra=""):
    """fonts: {resource name: object number}; content: bytes/str of the page's content stream or
    an object number of one made already."""
    helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   "/Encoding /WinAnsiEncoding >>")
    res = " ".join("/%s %d 0 R" % (k, v) for k, v in fonts.items())
    cs = content if isinstance(content, int) else pdf.stream("", content)
    pages = pdf.reserve()
    annot_text = ""
    if annots:
        annot_text = " /Annots [%s]" % " ".join("%d 0 R" % a for a in annots)
    page = pdf.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 842] /Resources << /Font << "
                   "/H %d 0 R %s >> >> /Contents %d 0 R%s%s >>" %
                   (pages, helv, res, cs, annot_text, page_extra))
    pdf.set(pages, "<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    cat = pdf.add("<< /Type /Catalog /Pages %d 0 R%s >>" % (pages, extra_catalog))
    return pdf.write(cat)


def cmap_stream(pdf, body, codespace="<00> <FF>", raw=None):
    """A ToUnicode CMap with the given bfchar/bfrange body."""
    if raw is not None:
        return pdf.stream("", raw)
    text = ("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n%s\nendcodespacerange\n%s\n"
            "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n" %
            (codespace, body))
    return pdf.stream("", text)


def bfchar(pairs):
    """pairs: (code hex, unicode hex) -> a bfchar block."""
    return "%d beginbfchar\n%s\nendbfchar" % (
        len(pairs), "\n".join("<%s> <%s>" % p for p in pairs))


# ----------------------------------------------------------------------------------------------
# Fonts


def simple_font(pdf, subtype="Type1", base="Helvetica", encoding=None, tounicode=None,
                fontfile=None, flags=None, first=0, last=255, descriptor=None, extra=""):
    """encoding: None (no /Encoding), a name like '/WinAnsiEncoding' or a dictionary text.
    fontfile: (key, object number). A descriptor is added when embedded or flags is given."""
    parts = ["/Type /Font /Subtype /%s /BaseFont /%s" % (subtype, base)]
    if encoding is not None:
        parts.append("/Encoding " + encoding)
    if tounicode is not None:
        parts.append("/ToUnicode %s" % (tounicode if isinstance(tounicode, str)
                                        else "%d 0 R" % tounicode))
    parts.append("/FirstChar %d /LastChar %d /Widths [%s]" % (first, last,
                                                            " ".join(["500"] * (last - first + 1))))
    if fontfile is not None or flags is not None or descriptor:
        fd = ("<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [0 -200 1000 800] "
              "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80" %
              (base, 32 if flags is None else flags))
        if fontfile is not None:
            fd += " /%s %d 0 R" % fontfile
        fd += " >>"
        parts.append("/FontDescriptor %d 0 R" % pdf.add(fd))
    parts.append(extra)
    return pdf.add("<< %s >>" % " ".join(parts))


def type0_font(pdf, encoding="/Identity-H", cid_subtype="CIDFontType2", base="ProbeCID",
               ros=("Adobe", "Identity", 0), fontfile=None, cidtogid="/Identity",
               tounicode=None, flags=4):
    fd = ("<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [0 -200 1000 800] "
          "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80" % (base, flags))
    if fontfile is not None:
        fd += " /%s %d 0 R" % fontfile
    fd += " >>"
    fdn = pdf.add(fd)
    cid = ("<< /Type /Font /Subtype /%s /BaseFont /%s /CIDSystemInfo << /Registry (%s) "
           "/Ordering (%s) /Supplement %d >> /FontDescriptor %d 0 R /DW 1000" %
           (cid_subtype, base, ros[0], ros[1], ros[2], fdn))
    if cidtogid and cid_subtype == "CIDFontType2":
        cid += " /CIDToGIDMap " + cidtogid
    cid += " >>"
    cidn = pdf.add(cid)
    t0 = "<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding %s /DescendantFonts [%d 0 R]" % (
        base, encoding, cidn)
    if tounicode is not None:
        t0 += " /ToUnicode %d 0 R" % tounicode
    return pdf.add(t0 + " >>")


def _checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def _cmap4(mapping):
    """Format 4 subtable, one segment per code, plus the closing 0xFFFF segment."""
    codes = sorted(mapping)
    seg = len(codes) + 1
    ends = codes + [0xFFFF]
    starts = codes + [0xFFFF]
    deltas = [(mapping[c] - c) & 0xFFFF for c in codes] + [1]
    es = 0
    while (2 << es) <= seg:
        es += 1
    sr = 2 * (1 << es)
    body = struct.pack(">HHH", seg * 2, sr, es) + struct.pack(">H", seg * 2 - sr)
    body += struct.pack(">%dH" % seg, *ends) + b"\0\0" + struct.pack(">%dH" % seg, *starts)
    body += struct.pack(">%dH" % seg, *deltas) + struct.pack(">%dH" % seg, *([0] * seg))
    return struct.pack(">HHH", 4, 6 + len(body), 0) + body


def _cmap0(mapping):
    arr = bytearray(256)
    for c, g in mapping.items():
        arr[c] = g
    return struct.pack(">HHH", 0, 262, 0) + bytes(arr)


def make_truetype(nglyphs, cmaps=(), post_names=None):
    """cmaps: [(platform, encoding, {code: gid})]; post_names: names of glyphs 1.. (format 2)."""
    square = struct.pack(">hhhhh", 1, 50, 0, 450, 700) + struct.pack(">HH", 3, 0) + \
        b"\x01" * 4 + struct.pack(">4h", 50, 400, 0, -400) + struct.pack(">4h", 0, 0, 700, 0)
    glyf = square * nglyphs
    loca = struct.pack(">%dH" % (nglyphs + 1), *[i * len(square) // 2 for i in range(nglyphs + 1)])
    head = struct.pack(">IIIIHH", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0x000B, 1000) + b"\0" * 16 + \
        struct.pack(">hhhhHHhhh", 0, -200, 1000, 800, 0, 8, 2, 0, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, 800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0,
                       0, 0, 0, 0, 0, nglyphs)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x10000, nglyphs, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">hh", 500, 50) * nglyphs
    recs = b""
    subs = b""
    off = 4 + 8 * len(cmaps)
    for plat, enc, mapping in cmaps:
        sub = _cmap0(mapping) if plat == 1 else _cmap4(mapping)
        recs += struct.pack(">HHI", plat, enc, off + len(subs))
        subs += sub
    cmap = struct.pack(">HH", 0, len(cmaps)) + recs + subs
    post = struct.pack(">IIhhIIIII", 0x30000, 0, -100, 50, 0, 0, 0, 0, 0)
    if post_names:
        names = [".notdef"] + list(post_names)
        idx = [0] + [258 + i for i in range(len(post_names))]
        idx += [0] * (nglyphs - len(idx))
        post = struct.pack(">IIhhIIIII", 0x20000, 0, -100, 50, 0, 0, 0, 0, 0) + \
            struct.pack(">H", nglyphs) + struct.pack(">%dH" % nglyphs, *idx[:nglyphs])
        post += b"".join(bytes([len(n)]) + n.encode() for n in post_names)
    nm = [(1, "Probe"), (2, "Regular"), (4, "Probe Regular"), (6, "Probe-Regular")]
    strs = b""
    nrec = b""
    for nid, s in nm:
        e = s.encode("utf-16-be")
        nrec += struct.pack(">HHHHHH", 3, 1, 0x409, nid, len(e), len(strs))
        strs += e
    name = struct.pack(">HHH", 0, len(nm), 6 + 12 * len(nm)) + nrec + strs
    os2 = struct.pack(">HhHHH", 3, 500, 400, 5, 0) + struct.pack(">10h", *([100] * 10)) + \
        struct.pack(">h", 0) + b"\0" * 10 + struct.pack(">IIII", 1, 0, 0, 0) + b"PRBE" + \
        struct.pack(">HHH", 0x40, 0x20, 0xFFFF) + struct.pack(">hhhHH", 800, -200, 0, 800, 200) + \
        struct.pack(">II", 1, 0) + struct.pack(">hhHHH", 500, 700, 0, 32, 1)
    tables = {b"OS/2": os2, b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea,
              b"hmtx": hmtx, b"loca": loca, b"maxp": maxp, b"name": name, b"post": post}
    if not cmaps:
        del tables[b"cmap"]
    tags = sorted(tables)
    n = len(tags)
    es = 0
    while (2 << es) <= n:
        es += 1
    out = struct.pack(">IHHHH", 0x10000, n, 16 << es, es, n * 16 - (16 << es))
    off = 12 + 16 * n
    data = b""
    for t in tags:
        d = tables[t]
        out += struct.pack(">4sIII", t, _checksum(d), off + len(data), len(d))
        data += d + b"\0" * (-len(d) % 4)
    return out + data


def _index(items):
    if not items:
        return b"\0\0"
    offs = [1]
    for it in items:
        offs.append(offs[-1] + len(it))
    return struct.pack(">HB", len(items), 4) + b"".join(struct.pack(">I", o) for o in offs) + \
        b"".join(items)


def _int5(v):
    return b"\x1d" + struct.pack(">i", v)


def _small(v):
    assert -107 <= v <= 107
    return bytes([v + 139])


# The few CFF standard strings the probes use (a name that is a standard string must use its
# standard SID, or lookups through the standard encoding miss it).
STD_SID = {".notdef": 0, "space": 1, "quoteright": 8, "quoteleft": 65, "quotesingle": 104,
           "fi": 109, "fl": 110}
STD_SID.update({chr(0x41 + i): 34 + i for i in range(26)})
STD_SID.update({chr(0x61 + i): 66 + i for i in range(26)})

CHARSTRING = bytes([189, 139, 21, 248, 36, 6, 249, 80, 7, 252, 36, 6, 14])


def make_cff(names, codes=None, cid_keyed=False, cids=None):
    """Name-keyed CFF: glyph 1.. named `names`, built-in encoding code -> glyph from `codes`
    (list parallel to names, None for no code; None for the standard encoding).
    CID-keyed CFF: glyph i has CID cids[i-1]; Adobe-Identity-0."""
    nglyphs = 1 + (len(cids) if cid_keyed else len(names))
    strings = ["Adobe", "Identity"] if cid_keyed else [n for n in names if n not in STD_SID]
    sid = dict(STD_SID)
    sid.update({s: 391 + i for i, s in enumerate(strings)})
    charstrings = _index([CHARSTRING] * nglyphs)
    private = _small(0) + bytes([21])  # nominalWidthX 0

    def layout(offs):
        top = b""
        if cid_keyed:
            top += _int5(sid["Adobe"]) + _int5(sid["Identity"]) + _small(0) + b"\x0c\x1e"
            top += _int5(65535) + b"\x0c\x22"
            top += _int5(offs["fdarray"]) + b"\x0c\x24" + _int5(offs["fdselect"]) + b"\x0c\x25"
        top += _int5(offs["charset"]) + b"\x0f"
        if not cid_keyed and codes is not None:
            top += _int5(offs["encoding"]) + b"\x10"
        top += _int5(offs["charstrings"]) + b"\x11"
        if not cid_keyed:
            top += _int5(len(private)) + _int5(offs["private"]) + b"\x12"
        return top

    if cid_keyed:
        charset = b"\0" + b"".join(struct.pack(">H", c) for c in cids)
    else:
        charset = b"\0" + b"".join(struct.pack(">H", sid[n]) for n in names)
    enc = b""
    if not cid_keyed and codes is not None:
        pairs = [c for c in codes]
        # format 0 covers glyphs 1..n in order; a glyph without a code gets 0 (.notdef's code)
        enc = bytes([0, len(pairs)]) + bytes([c if c is not None else 0 for c in pairs])
    fdselect = b"\0" + b"\0" * nglyphs

    offs = {k: 0 for k in ("charset", "encoding", "charstrings", "private", "fdarray",
                           "fdselect", "fdprivate")}
    for _ in range(2):
        name_idx = _index([b"ProbeFont"])
        top_idx = _index([layout(offs)])
        str_idx = _index([s.encode() for s in strings])
        gsubr = _index([])
        pos = 4 + len(name_idx) + len(top_idx) + len(str_idx) + len(gsubr)
        offs["charset"] = pos
        pos += len(charset)
        if enc:
            offs["encoding"] = pos
            pos += len(enc)
        if cid_keyed:
            offs["fdselect"] = pos
            pos += len(fdselect)
        offs["charstrings"] = pos
        pos += len(charstrings)
        if cid_keyed:
            fd = _int5(len(private)) + _int5(0) + b"\x12"
            fdarray_len = len(_index([fd]))
            offs["fdarray"] = pos
            pos += fdarray_len
            offs["fdprivate"] = pos
        else:
            offs["private"] = pos
        pos += len(private)
    out = b"\x01\x00\x04\x04" + name_idx + top_idx + str_idx + gsubr + charset + enc
    if cid_keyed:
        out += fdselect
    out += charstrings
    if cid_keyed:
        fd = _int5(len(private)) + _int5(offs["fdprivate"]) + b"\x12"
        out += _index([fd])
    return out + private


def _t1_encrypt(data, r):
    out = bytearray()
    for b in data:
        c = b ^ (r >> 8)
        r = ((c + r) * 52845 + 22719) & 0xFFFF
        out.append(c)
    return bytes(out)


def make_type1(names, codes):
    """Type 1 font: glyphs `names` at `codes` in its built-in encoding (eexec, binary)."""
    enc = "".join("dup %d /%s put\n" % (c, n) for n, c in zip(names, codes) if c is not None)
    clear = ("%%!PS-AdobeFont-1.0: ProbeT1 001.000\n11 dict begin\n/FontName /ProbeT1 def\n"
             "/PaintType 0 def\n/FontType 1 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
             "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n%s"
             "readonly def\n/FontBBox {0 -200 1000 800} readonly def\ncurrentdict end\n"
             "currentfile eexec\n" % enc).encode()
    # hsbw 0 500, then a square, endchar (Type 1 charstring), encrypted with lenIV 4
    cs = bytes([139, 248, 136, 13, 189, 139, 21, 248, 36, 6, 249, 80, 7, 252, 36, 6, 9, 14])
    cs = _t1_encrypt(b"\0\0\0\0" + cs, 4330)
    priv = (b"\0\0\0\0dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}"
            b"executeonly def\n/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n"
            b"/BlueValues [] def\n/MinFeature {16 16} def\n/password 5839 def\n/lenIV 4 def\n"
            b"2 index /CharStrings %d dict dup begin\n" % (len(names) + 1))
    for n in [".notdef"] + list(names):
        priv += b"/%s %d RD " % (n.encode(), len(cs)) + cs + b" ND\n"
    priv += (b"end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
             b"mark currentfile closefile\n")
    crypt = _t1_encrypt(priv, 55665)
    trailer = (b"0" * 64 + b"\n") * 8 + b"cleartomark\n"
    return clear, crypt, trailer


def embed_t1(pdf, names, codes):
    clear, crypt, trailer = make_type1(names, codes)
    return ("FontFile", pdf.stream("/Length1 %d /Length2 %d /Length3 %d" % (
        len(clear), len(crypt), len(trailer)), clear + crypt + trailer))


def embed_tt(pdf, **kw):
    data = make_truetype(**kw)
    return ("FontFile2", pdf.stream("/Length1 %d" % len(data), data, compress=True))


def embed_cff(pdf, subtype="Type1C", **kw):
    return ("FontFile3", pdf.stream("/Subtype /%s" % subtype, make_cff(**kw), compress=True))


def type3_font(pdf, encoding, procs, first=0, last=255):
    """procs: {glyph name: True} draw a square for each named CharProc."""
    entries = []
    for name in procs:
        s = pdf.stream("", "500 0 0 0 500 700 d1 0 0 500 700 re f")
        entries.append("/%s %d 0 R" % (name, s))
    return pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] "
                   "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << %s >> /Encoding %s "
                   "/FirstChar %d /LastChar %d /Widths [%s] /Resources << >> >>" %
                   (" ".join(entries), encoding, first, last,
                    " ".join(["500"] * (last - first + 1))))


# ----------------------------------------------------------------------------------------------
# Probes. Each returns (pdf bytes, codes) or (pdf bytes, None) for a whole-page probe.

PROBES = []


def probe(fn):
    PROBES.append(fn)
    return fn


def B(*vals):
    return [bytes([v]) for v in vals]


def W(*vals):
    return [struct.pack(">H", v) for v in vals]


def simple_page(font_kw=None, codes=(), tu=None, tu_codespace="<00> <FF>", tu_raw=None,
                font=None, pdf=None):
    pdf = pdf or Pdf()
    if font is None:
        kw = dict(font_kw or {})
        if tu is not None or tu_raw is not None:
            kw["tounicode"] = cmap_stream(pdf, tu or "", tu_codespace, tu_raw)
        font = simple_font(pdf, **kw)
    return finish(pdf, {"F": font}, code_lines(codes)), list(codes)


HELV = dict(base="Helvetica", encoding="/WinAnsiEncoding")

# --- ToUnicode --------------------------------------------------------------------------------


@probe
def tu_partial():
    """A, B mapped to X, Y; C not in the ToUnicode (WinAnsi would give C)."""
    return simple_page(HELV, B(0x41, 0x42, 0x43), bfchar([("41", "0058"), ("42", "0059")]))


@probe
def tu_dup_bfchar():
    """<41> mapped twice in one bfchar block: X first, Y second."""
    return simple_page(HELV, B(0x41), bfchar([("41", "0058"), ("41", "0059")]))


@probe
def tu_dup_bfchar_then_bfrange():
    """<41> -> X by bfchar, then <41><42> -> Y.. by a later bfrange."""
    return simple_page(HELV, B(0x41, 0x42), bfchar([("41", "0058")]) +
                       "\n1 beginbfrange\n<41> <42> <0059>\nendbfrange")


@probe
def tu_dup_bfrange_then_bfchar():
    """<41><42> -> Y.. by bfrange, then <41> -> X by a later bfchar."""
    return simple_page(HELV, B(0x41, 0x42), "1 beginbfrange\n<41> <42> <0059>\nendbfrange\n" +
                       bfchar([("41", "0058")]))


@probe
def tu_bfrange_array():
    """bfrange with an array of destinations: <41><43> [<0058> <0059005A> <0021>]."""
    return simple_page(HELV, B(0x41, 0x42, 0x43),
                       "1 beginbfrange\n<41> <43> [<0058> <0059005A> <0021>]\nendbfrange")


@probe
def tu_bfrange_carry():
    """bfrange <41><43> <00FF>: does the destination carry into the next byte (0100)?"""
    return simple_page(HELV, B(0x41, 0x42, 0x43), "1 beginbfrange\n<41> <43> <00FF>\nendbfrange")


@probe
def tu_bfrange_multichar_inc():
    """bfrange <41><43> <00660069>: a two-character destination, last one incremented."""
    return simple_page(HELV, B(0x41, 0x42, 0x43),
                       "1 beginbfrange\n<41> <43> <00660069>\nendbfrange")


@probe
def tu_special_values():
    """Codes mapped to U+0000, U+FFFD, U+FEFF, U+FFFE, U+FDD0, U+E000 (PUA), U+F8FF, lone D800,
    lone DC00, pair D83D DE00, U+10FFFF as pair DBFF DFFF."""
    m = [("41", "0000"), ("42", "FFFD"), ("43", "FEFF"), ("44", "FFFE"), ("45", "FDD0"),
         ("46", "E000"), ("47", "F8FF"), ("48", "D800"), ("49", "DC00"), ("4A", "D83DDE00"),
         ("4B", "DBFFDFFF")]
    return simple_page(HELV, B(*range(0x41, 0x4C)), bfchar(m))


@probe
def tu_whitespace_controls():
    """Codes mapped to U+0020, U+00A0, U+0009, U+000A, U+0001, U+001F, U+007F, U+0085, U+00AD,
    U+200B, U+2028, U+3000."""
    m = [("41", "0020"), ("42", "00A0"), ("43", "0009"), ("44", "000A"), ("45", "0001"),
         ("46", "001F"), ("47", "007F"), ("48", "0085"), ("49", "00AD"), ("4A", "200B"),
         ("4B", "2028"), ("4C", "3000")]
    return simple_page(HELV, B(*range(0x41, 0x4D)), bfchar(m))


@probe
def tu_multichar():
    """Codes mapped to 'fi' (two chars), U+FB01, U+FB00, U+FB03, U+FB05 (long s t), U+FB06,
    U+0132 (IJ), U+2026 (ellipsis), U+FE50 (small comma), U+FF21 (fullwidth A),
    U+00BD (one half), 'e'+U+0301 (combining acute), U+212B (Angstrom sign)."""
    m = [("41", "00660069"), ("42", "FB01"), ("43", "FB00"), ("44", "FB03"), ("45", "FB05"),
         ("46", "FB06"), ("47", "0132"), ("48", "2026"), ("49", "FE50"), ("4A", "FF21"),
         ("4B", "00BD"), ("4C", "00650301"), ("4D", "212B")]
    return simple_page(HELV, B(*range(0x41, 0x4E)), bfchar(m))


@probe
def tu_decomposition():
    """Which mapped characters each tool decomposes: FB00..FB06, FB13, FB4F (Hebrew, RTL),
    01C4, 01C7, 2474, FE50, 00B5, 2126, 1E9B, 3300 (square apaato). The sweep covers the rest."""
    vals = [0xFB00, 0xFB01, 0xFB02, 0xFB03, 0xFB04, 0xFB05, 0xFB06, 0xFB13, 0x01C4, 0x01C7,
            0x2474, 0xFE50, 0x00B5, 0x2126, 0x1E9B, 0x3300]
    m = [("%02X" % (0x41 + i), "%04X" % v) for i, v in enumerate(vals)]
    return simple_page(HELV, B(*range(0x41, 0x41 + len(vals))), bfchar(m))


@probe
def tu_rtl():
    """Lines of one code each: Hebrew alef, bet, Arabic alef, beh, U+FE8E, Latin X (page)."""
    m = [("41", "05D0"), ("42", "05D1"), ("43", "0627"), ("44", "0628"), ("45", "FE8E"),
         ("46", "0058")]
    data, _ = simple_page(HELV, B(0x41, 0x42, 0x43, 0x44, 0x45, 0x46), bfchar(m))
    return data, None


@probe
def tu_rtl_run():
    """One line: Latin X, Hebrew alef bet, Latin Y in one string (page)."""
    pdf = Pdf()
    tu = cmap_stream(pdf, bfchar([("41", "05D0"), ("42", "05D1"), ("58", "0058"),
                                  ("59", "0059")]))
    font = simple_font(pdf, tounicode=tu, **HELV)
    return finish(pdf, {"F": font}, code_lines([b"XABY"])), None


def rtl_page(strings):
    """One line per string of codes in a Helvetica whose ToUnicode maps A B C D to Hebrew
    alef bet gimel dalet, E F to Arabic alef beh; other codes stay WinAnsi (no markers)."""
    pdf = Pdf()
    tu = cmap_stream(pdf, bfchar([("41", "05D0"), ("42", "05D1"), ("43", "05D2"),
                                  ("44", "05D3"), ("45", "0627"), ("46", "0628")]))
    font = simple_font(pdf, tounicode=tu, **HELV)
    lines = ["BT /F 10 Tf 40 %d Td (%s) Tj ET" % (800 - 20 * i, t) for i, t in enumerate(strings)]
    return finish(pdf, {"F": font}, "\n".join(lines)), None


@probe
def rtl_lines():
    """Lines: 'AB' (alef bet), 'AB CD' (two Hebrew words), 'x AB y', 'AB12', '12AB', 'EF'
    (Arabic), 'A.B' : where does pdftotext put U+202B/U+202C?"""
    return rtl_page(["AB", "AB CD", "x AB y", "AB12", "12AB", "EF", "A.B"])


@probe
def tu_bfrange_reversed():
    """bfrange <44> <41> <0058> (high below low), then bfrange <41> <42> <0061> and an
    overlapping later bfrange <42> <43> <0031>: 41 42 43, and 44 (only in the reversed range)."""
    return simple_page(HELV, B(0x41, 0x42, 0x43, 0x44),
                       "1 beginbfrange\n<44> <41> <0058>\nendbfrange\n"
                       "1 beginbfrange\n<41> <42> <0061>\nendbfrange\n"
                       "1 beginbfrange\n<42> <43> <0031>\nendbfrange")


@probe
def tu_empty():
    """ToUnicode stream of zero bytes (WinAnsi Helvetica, codes A B)."""
    return simple_page(HELV, B(0x41, 0x42), tu_raw=b"")


@probe
def tu_unparsable():
    """ToUnicode stream of garbage bytes."""
    return simple_page(HELV, B(0x41, 0x42), tu_raw=b"\x00\x01garbage ((( >> ] {")


@probe
def tu_no_mappings():
    """A well-formed ToUnicode with a code space and no mappings."""
    return simple_page(HELV, B(0x41, 0x42), "")


@probe
def tu_name_identity():
    """/ToUnicode /Identity-H (a name, not a stream) on a simple font."""
    return simple_page(dict(HELV, tounicode="/Identity-H"), B(0x41, 0x42))


@probe
def tu_one_byte_dst():
    """bfchar with one-byte destinations <41> <58> and <42> <00>."""
    return simple_page(HELV, B(0x41, 0x42), bfchar([("41", "58"), ("42", "00")]))


@probe
def tu_codespace_2byte_on_simple():
    """A simple font whose ToUnicode uses two-byte codes <0041> -> X."""
    return simple_page(HELV, B(0x41, 0x42), bfchar([("0041", "0058")]),
                       tu_codespace="<0000> <FFFF>")


@probe
def tu_nonembedded_unknown_font():
    """A non-standard font name, not embedded, /Differences /foo, ToUnicode maps only code A."""
    return simple_page(dict(base="NoSuchFont", flags=32,
                            encoding="<< /Differences [65 /foo /bar] >>"),
                       B(0x41, 0x42), bfchar([("41", "0058")]))


@probe
def tu_cid_partial():
    """Identity-H, embedded TrueType without cmap; ToUnicode maps 0001 only; 0002 unmapped."""
    pdf = Pdf()
    tu = cmap_stream(pdf, bfchar([("0001", "0058")]), "<0000> <FFFF>")
    font = type0_font(pdf, fontfile=embed_tt(pdf, nglyphs=4), tounicode=tu)
    return finish(pdf, {"F": font}, code_lines(W(1, 2))), W(1, 2)


@probe
def tu_cid_special():
    """Identity-H font, ToUnicode to U+0000, U+FFFD, U+FB01, U+E000, lone D800."""
    pdf = Pdf()
    tu = cmap_stream(pdf, bfchar([("0001", "0000"), ("0002", "FFFD"), ("0003", "FB01"),
                                  ("0004", "E000"), ("0005", "D800")]), "<0000> <FFFF>")
    font = type0_font(pdf, fontfile=embed_tt(pdf, nglyphs=8), tounicode=tu)
    return finish(pdf, {"F": font}, code_lines(W(1, 2, 3, 4, 5))), W(1, 2, 3, 4, 5)


@probe
def tu_cid_unparsable():
    """Identity-H font with embedded TT having (3,1) cmap A->1 and an unparsable ToUnicode."""
    pdf = Pdf()
    tu = pdf.stream("", b"garbage ((( ")
    ff = embed_tt(pdf, nglyphs=4, cmaps=[(3, 1, {0x41: 1, 0x42: 2})])
    font = type0_font(pdf, fontfile=ff, tounicode=tu)
    return finish(pdf, {"F": font}, code_lines(W(1, 2))), W(1, 2)


# --- simple fonts without ToUnicode: encodings --------------------------------------------------


@probe
def enc_winansi():
    """Helvetica /WinAnsiEncoding: 27 60 7F 80 81 8D 8F 90 9D 95 A0 AD 20 2D 9F 01 1F."""
    return simple_page(HELV, B(0x27, 0x60, 0x7F, 0x80, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x95, 0xA0,
                               0xAD, 0x20, 0x2D, 0x9F, 0x01, 0x1F))


@probe
def enc_macroman():
    """Helvetica /MacRomanEncoding: 27 60 80 A5 CA D0 DB DE F0 11."""
    return simple_page(dict(base="Helvetica", encoding="/MacRomanEncoding"),
                       B(0x27, 0x60, 0x80, 0xA5, 0xCA, 0xD0, 0xDB, 0xDE, 0xF0, 0x11))


@probe
def enc_standard_implicit():
    """Non-embedded Times-Roman, no /Encoding: 27 60 A4 AE E1 F5 C1 80 20."""
    return simple_page(dict(base="Times-Roman"), B(0x27, 0x60, 0xA4, 0xAE, 0xE1, 0xF5, 0xC1,
                                                   0x80, 0x20))


@probe
def enc_standard_explicit():
    """Helvetica /Encoding /StandardEncoding (not a valid PDF name here... it is in PDF 2.0?)."""
    return simple_page(dict(base="Helvetica", encoding="/StandardEncoding"),
                       B(0x27, 0x60, 0xA4, 0xAE, 0x80))


@probe
def enc_pdfdoc():
    """Helvetica /Encoding /PDFDocEncoding (not a font encoding in PDF): 18 80 A0 27."""
    return simple_page(dict(base="Helvetica", encoding="/PDFDocEncoding"),
                       B(0x18, 0x80, 0x8D, 0xA0, 0x27))


@probe
def enc_macexpert():
    """Helvetica /MacExpertEncoding: 56 (fi? ) 57 21 ."""
    return simple_page(dict(base="Helvetica", encoding="/MacExpertEncoding"),
                       B(0x56, 0x57, 0x21, 0x61))


@probe
def enc_unknown_name():
    """Helvetica /Encoding /FooEncoding: 41 27 80."""
    return simple_page(dict(base="Helvetica", encoding="/FooEncoding"), B(0x41, 0x27, 0x80))


@probe
def enc_dict_base_macroman():
    """<< /BaseEncoding /MacRomanEncoding /Differences [65 /B] >> on Helvetica: 41 80."""
    return simple_page(dict(base="Helvetica", encoding="<< /BaseEncoding /MacRomanEncoding "
                            "/Differences [65 /B] >>"), B(0x41, 0x80, 0x42))


@probe
def enc_dict_no_base():
    """<< /Differences [65 /B] >> on Helvetica (base from the font): 41 27 80."""
    return simple_page(dict(base="Helvetica", encoding="<< /Differences [65 /B] >>"),
                       B(0x41, 0x27, 0x80))


@probe
def diff_agl_names():
    """Differences: fi Euro afii10017 Omega dotlessi quotesingle nbspace space a.sc f_i
    uni0041.alt A.swash f_f_i Tcommaaccent"""
    names = ["fi", "Euro", "afii10017", "Omega", "dotlessi", "quotesingle", "nbspace", "space",
             "a.sc", "f_i", "uni0041.alt", "A.swash", "f_f_i", "Tcommaaccent"]
    return simple_page(dict(base="Helvetica", encoding="<< /Differences [65 %s] >>" %
                            " ".join("/" + n for n in names)), B(*range(65, 65 + len(names))))


@probe
def diff_agl_double():
    """AGL names with two values: Delta Omega mu fraction hyphen periodcentered macron
    Scedilla scedilla Tcedilla dotlessj ff ffl IJ"""
    names = ["Delta", "Omega", "mu", "fraction", "hyphen", "periodcentered", "macron",
             "Scedilla", "scedilla", "Tcedilla", "dotlessj", "ff", "ffl", "IJ"]
    return simple_page(dict(base="Helvetica", encoding="<< /Differences [65 %s] >>" %
                            " ".join("/" + n for n in names)), B(*range(65, 65 + len(names))))


@probe
def diff_uni_names():
    """Differences: uni0041 uni00410042 u1F600 uniD800 uni004 u0041 uniabcd uni00DF u00041
    uni1F600 u110000 uniE000 uFFFD"""
    names = ["uni0041", "uni00410042", "u1F600", "uniD800", "uni004", "u0041", "uniabcd",
             "uni00DF", "u00041", "uni1F600", "u110000", "uniE000", "uFFFD"]
    return simple_page(dict(base="Helvetica", encoding="<< /Differences [65 %s] >>" %
                            " ".join("/" + n for n in names)), B(*range(65, 65 + len(names))))


@probe
def diff_numeric_names():
    """Numeric-looking names whose numbers (97 = 0x61 'a') differ from their codes 41..:
    g97 glyph97 cid97 a97 C97 G61 gid97 index97 c97 x61 97 C097 cid00097 g61 Cx61 G0061"""
    names = ["g97", "glyph97", "cid97", "a97", "C97", "G61", "gid97", "index97", "c97", "x61",
             "97", "C097", "cid00097", "g61", "Cx61", "G0061"]
    return simple_page(dict(base="NoSuchFont", flags=32, encoding="<< /Differences [65 %s] >>" %
                            " ".join("/" + n for n in names)), B(*range(65, 65 + len(names))))


def numeric_font(names):
    return simple_page(dict(base="NoSuchFont", flags=32, encoding="<< /Differences [65 %s] >>"
                            % " ".join("/" + n for n in names)), B(*range(65, 65 + len(names))))


@probe
def diff_numeric_all_cdd():
    """Every name Cdd (decimal, 'a' 'b' 'c'): /Differences [65 /C97 /C98 /C99]."""
    return numeric_font(["C97", "C98", "C99"])


@probe
def diff_numeric_all_cddd():
    """Every name Cddd: /Differences [65 /C097 /C098 /C099]."""
    return numeric_font(["C097", "C098", "C099"])


@probe
def diff_numeric_all_lower_cdd():
    """Every name cdd: /Differences [65 /c97 /c98 /c99]."""
    return numeric_font(["c97", "c98", "c99"])


@probe
def diff_numeric_all_gxx():
    """Every name Gxx (hex): /Differences [65 /G61 /G62 /G63]."""
    return numeric_font(["G61", "G62", "G63"])


@probe
def diff_numeric_all_xx():
    """Every name two hex digits: /Differences [65 /61 /62 /6a]."""
    return numeric_font(["61", "62", "6a"])


@probe
def diff_numeric_all_bare():
    """Every name decimal digits: /Differences [65 /97 /98 /99]."""
    return numeric_font(["97", "98", "99"])


@probe
def diff_numeric_all_g():
    """Every name gdd: /Differences [65 /g97 /g98 /g99]."""
    return numeric_font(["g97", "g98", "g99"])


@probe
def diff_numeric_mixed_cdd():
    """Cdd names mixed with a real name: /Differences [65 /C97 /C98 /period]."""
    return numeric_font(["C97", "C98", "period"])


@probe
def diff_unknown_names():
    """Names outside the AGL on a non-embedded NoSuchFont: 41 /foo, 42 /bar (AGL: '|'),
    43 /.notdef, 44 /a1, 45 /bullet.x, 46 left at StandardEncoding 'F', 05 /foo, 80 /foo,
    E9 /foo, FF /foo; 80 without Differences would be unnamed."""
    return simple_page(dict(base="NoSuchFont", flags=32,
                            encoding="<< /Differences [65 /foo /bar /.notdef /a1 /bullet.x 5 /foo "
                            "128 /foo 233 /foo 255 /foo] >>"),
                       B(65, 66, 67, 68, 69, 70, 5, 0x80, 0xE9, 0xFF))


@probe
def tt_unknown_names():
    """Embedded TT (3,1) A->1, nonsymbolic, /Differences [65 /foo 233 /foo 128 /.notdef]."""
    return tt_page(B(0x41, 0xE9, 0x80), dict(nglyphs=3, cmaps=[(3, 1, {0x41: 1})]),
                   encoding="<< /Differences [65 /foo 233 /foo 128 /.notdef] >>", flags=32)


@probe
def sym_symbol():
    """Non-embedded Symbol, no /Encoding: 61 44 D2 E2 A5 F0 27 20 60."""
    return simple_page(dict(base="Symbol"), B(0x61, 0x44, 0xD2, 0xE2, 0xA5, 0xF0, 0x27, 0x20,
                                              0x60))


@probe
def sym_zapf():
    """Non-embedded ZapfDingbats, no /Encoding: 21 6C 20 A1 41."""
    return simple_page(dict(base="ZapfDingbats"), B(0x21, 0x6C, 0x20, 0xA1, 0x41))


@probe
def sym_zapf_flagged():
    """Non-embedded ZapfDingbats with a descriptor (symbolic flag 4), no /Encoding: 21 6C A1 41."""
    return simple_page(dict(base="ZapfDingbats", flags=4), B(0x21, 0x6C, 0xA1, 0x41))


@probe
def zapf_differences_flagged():
    """Non-embedded ZapfDingbats, flag 4, /Differences [65 /a71 /a1 /a130 /a9 /A]: 41..45."""
    return simple_page(dict(base="ZapfDingbats", flags=4, encoding="<< /Differences [65 /a71 "
                            "/a1 /a130 /a9 /A] >>"), B(*range(0x41, 0x46)))


@probe
def sym_dingbats_alias():
    """Non-embedded /Dingbats (an alias), no descriptor, no /Encoding: 21 6C."""
    return simple_page(dict(base="Dingbats"), B(0x21, 0x6C))


@probe
def sym_symbol_flag_nonsym():
    """Non-embedded Symbol with a descriptor saying nonsymbolic (32), no /Encoding: 61 27 A5."""
    return simple_page(dict(base="Symbol", flags=32), B(0x61, 0x27, 0xA5))


@probe
def sym_symbol_winansi():
    """Non-embedded Symbol with /Encoding /WinAnsiEncoding: 61 44."""
    return simple_page(dict(base="Symbol", encoding="/WinAnsiEncoding"), B(0x61, 0x44))


@probe
def sym_flag_helvetica():
    """Non-embedded NoSuchFont (symbolic flag 4), no /Encoding: 41 27 60 80 A5 DB E9 A4."""
    return simple_page(dict(base="NoSuchFont", flags=4), B(0x41, 0x27, 0x60, 0x80, 0xA5, 0xDB,
                                                           0xE9, 0xA4))


@probe
def sym_flag_standard14():
    """Non-embedded Helvetica with a descriptor saying symbolic (flag 4), no /Encoding:
    41 27 80 A4."""
    return simple_page(dict(base="Helvetica", flags=4), B(0x41, 0x27, 0x80, 0xA4))


@probe
def nonsym_flag_unknown():
    """Non-embedded NoSuchFont (nonsymbolic flag 32), no /Encoding: 41 27 60 80 A5 DB E9 A4."""
    return simple_page(dict(base="NoSuchFont", flags=32), B(0x41, 0x27, 0x60, 0x80, 0xA5, 0xDB,
                                                            0xE9, 0xA4))


@probe
def tt_notembedded_nonsymbolic():
    """Non-embedded TrueType /Arial (nonsymbolic flag), no /Encoding: 80 A4 27 E9."""
    return simple_page(dict(subtype="TrueType", base="Arial", flags=32), B(0x80, 0xA4, 0x27, 0xE9))


@probe
def arial_names():
    """Non-embedded TrueType /Arial,Bold (alias of Helvetica), /WinAnsiEncoding: 41 80."""
    return simple_page(dict(subtype="TrueType", base="Arial,Bold", encoding="/WinAnsiEncoding",
                            flags=32), B(0x41, 0x80))


# --- embedded TrueType -------------------------------------------------------------------------


def tt_page(codes, tt_kw, subtype="TrueType", **font_kw):
    pdf = Pdf()
    ff = embed_tt(pdf, **tt_kw)
    font = simple_font(pdf, subtype=subtype, base="ProbeTT", fontfile=ff, **font_kw)
    return finish(pdf, {"F": font}, code_lines(codes)), list(codes)


@probe
def tt_30_noenc_symbolic():
    """Embedded TT, only (3,0) cmap F041->1 F042->2 0x43->3, symbolic, no /Encoding: 41 42 43."""
    return tt_page(B(0x41, 0x42, 0x43),
                   dict(nglyphs=4, cmaps=[(3, 0, {0xF041: 1, 0xF042: 2, 0x43: 3})]), flags=4)


@probe
def tt_10_noenc_symbolic():
    """Embedded TT, only (1,0) cmap 41->1 42->2, symbolic, no /Encoding: 41 42 43."""
    return tt_page(B(0x41, 0x42, 0x43), dict(nglyphs=4, cmaps=[(1, 0, {0x41: 1, 0x42: 2})]),
                   flags=4)


@probe
def tt_31_noenc_symbolic():
    """Embedded TT, only (3,1) cmap U+00E9->1 U+0042->2, symbolic, no /Encoding: E9 42 43."""
    return tt_page(B(0xE9, 0x42, 0x43), dict(nglyphs=4, cmaps=[(3, 1, {0xE9: 1, 0x42: 2})]),
                   flags=4)


@probe
def tt_31_noenc_nonsymbolic():
    """Embedded TT, (3,1) cmap A->1 B->2, nonsymbolic, no /Encoding: 41 42 80 C."""
    return tt_page(B(0x41, 0x42, 0x80, 0x43),
                   dict(nglyphs=4, cmaps=[(3, 1, {0x41: 1, 0x42: 2, 0x20AC: 3})]), flags=32)


@probe
def tt_31_winansi():
    """Embedded TT, (3,1) cmap, /WinAnsiEncoding, nonsymbolic: 41 80 95."""
    return tt_page(B(0x41, 0x80, 0x95),
                   dict(nglyphs=4, cmaps=[(3, 1, {0x41: 1, 0x20AC: 2, 0x2022: 3})]),
                   encoding="/WinAnsiEncoding", flags=32)


@probe
def tt_30_post_names():
    """Embedded TT, (3,0) cmap F041->1 F042->2, post names 'X' 'foo', symbolic, no Encoding."""
    return tt_page(B(0x41, 0x42), dict(nglyphs=3, cmaps=[(3, 0, {0xF041: 1, 0xF042: 2})],
                                       post_names=["X", "foo"]), flags=4)


@probe
def tt_nocmap_post_names():
    """Embedded TT without cmap, post names X Y; symbolic, no /Encoding: 01 02 41."""
    return tt_page(B(1, 2, 0x41), dict(nglyphs=3, post_names=["X", "Y"]), flags=4)


@probe
def tt_differences_post():
    """Embedded TT (3,1) A->1 B->2, /Differences [65 /B /Omega /gid5] nonsymbolic: 41 42 43."""
    return tt_page(B(0x41, 0x42, 0x43), dict(nglyphs=6, cmaps=[(3, 1, {0x41: 1, 0x42: 2})]),
                   encoding="<< /Differences [65 /B /Omega /foo] >>", flags=32)


@probe
def tt_nonsym_noenc_codes():
    """Embedded TT (3,1) {20AC:1, 00A4:2, 2044:3}, nonsymbolic, no /Encoding: 80 A4 95 E9 27
    (WinAnsi or Standard as the base?)."""
    return tt_page(B(0x80, 0xA4, 0x95, 0xE9, 0x27),
                   dict(nglyphs=4, cmaps=[(3, 1, {0x20AC: 1, 0xA4: 2, 0x2044: 3})]), flags=32)


@probe
def tt_sym_nocmap_codes():
    """Embedded TT without cmap, symbolic, no /Encoding: A4 E9 41 27 80 95 01 (codes past the
    glyphs)."""
    return tt_page(B(0xA4, 0xE9, 0x41, 0x27, 0x80, 0x95, 0x01), dict(nglyphs=3), flags=4)


@probe
def tt_sym_31_codes():
    """Embedded TT (3,1) {0041:1}, symbolic, no /Encoding: 41 A4 E9 27 80 95 (only 41 has a
    glyph)."""
    return tt_page(B(0x41, 0xA4, 0xE9, 0x27, 0x80, 0x95),
                   dict(nglyphs=3, cmaps=[(3, 1, {0x41: 1})]), flags=4)


@probe
def tt_sym_30_codes():
    """Embedded TT (3,0) {F041:1, F0A4:2}, symbolic, no /Encoding: 41 A4 E9 27."""
    return tt_page(B(0x41, 0xA4, 0xE9, 0x27),
                   dict(nglyphs=3, cmaps=[(3, 0, {0xF041: 1, 0xF0A4: 2})]), flags=4)


@probe
def tt_sym_10_vs_31():
    """Embedded TT (1,0) {41:1} and (3,1) {00E9:1, 0042:2}, symbolic, no /Encoding: 41 42 E9.
    Code 41 reaches glyph 1 only through (1,0); does any tool name it by the (3,1) entry?"""
    return tt_page(B(0x41, 0x42, 0xE9),
                   dict(nglyphs=3, cmaps=[(1, 0, {0x41: 1}), (3, 1, {0xE9: 1, 0x42: 2})]),
                   flags=4)


@probe
def tt_winansi_glyph_elsewhere():
    """Embedded TT (3,1) {00E9:1}, nonsymbolic, /WinAnsiEncoding: 41 (A, no glyph) E9."""
    return tt_page(B(0x41, 0xE9), dict(nglyphs=2, cmaps=[(3, 1, {0xE9: 1})]),
                   encoding="/WinAnsiEncoding", flags=32)


@probe
def broken_embedded_tt():
    """FontFile2 of garbage bytes, symbolic, no /Encoding, no ToUnicode: 41 80 27 E9."""
    pdf = Pdf()
    ff = ("FontFile2", pdf.stream("/Length1 64", b"\x00\x01\x00\x00" + b"\xAB" * 60))
    font = simple_font(pdf, subtype="TrueType", base="ProbeTT", fontfile=ff, flags=4)
    codes = B(0x41, 0x80, 0x27, 0xE9)
    return finish(pdf, {"F": font}, code_lines(codes)), codes


@probe
def broken_embedded_t1():
    """FontFile (Type 1) of garbage bytes, nonsymbolic, no /Encoding: 41 80 27 E9."""
    pdf = Pdf()
    ff = ("FontFile", pdf.stream("/Length1 60 /Length2 0 /Length3 0", b"%!garbage" + b"x" * 51))
    font = simple_font(pdf, base="ProbeT1", fontfile=ff, flags=32)
    codes = B(0x41, 0x80, 0x27, 0xE9)
    return finish(pdf, {"F": font}, code_lines(codes)), codes


@probe
def broken_embedded_cid():
    """Identity-H CIDFontType2 with a garbage FontFile2, Adobe-Japan1: CIDs 34 843."""
    pdf = Pdf()
    ff = ("FontFile2", pdf.stream("/Length1 64", b"\x00\x01\x00\x00" + b"\xAB" * 60))
    font = type0_font(pdf, fontfile=ff, ros=("Adobe", "Japan1", 6))
    return finish(pdf, {"F": font}, code_lines(W(34, 843))), W(34, 843)


@probe
def tt_sym_30_and_31():
    """Embedded TT with (3,0) {F041:1} and (3,1) {0041:2, 0042:1}, post names X (1) Y (2),
    symbolic, no /Encoding: 41 42. Which cmap picks the glyph (MuPDF names it)?"""
    return tt_page(B(0x41, 0x42),
                   dict(nglyphs=3, cmaps=[(3, 0, {0xF041: 1}), (3, 1, {0x41: 2, 0x42: 1})],
                        post_names=["X", "Y"]), flags=4)


@probe
def tt_nonsym_31_post_names():
    """Embedded TT (3,1) {0041:1, 0042:2}, post names Z (1) foo (2), nonsymbolic, no
    /Encoding: 41 42. Does a post name beat the code?"""
    return tt_page(B(0x41, 0x42), dict(nglyphs=3, cmaps=[(3, 1, {0x41: 1, 0x42: 2})],
                                       post_names=["Z", "foo"]), flags=32)


@probe
def tt_winansi_post_names():
    """Embedded TT (3,1) {0041:1}, post name Z, nonsymbolic, /WinAnsiEncoding: 41."""
    return tt_page(B(0x41), dict(nglyphs=2, cmaps=[(3, 1, {0x41: 1})], post_names=["Z"]),
                   encoding="/WinAnsiEncoding", flags=32)


# --- embedded CFF / Type1C (built-in encoding) --------------------------------------------------


@probe
def cff_builtin_noenc():
    """Embedded CFF glyphs Z,Euro,foo,uni00E9 at codes 41 42 43 44 (built-in), no /Encoding."""
    pdf = Pdf()
    ff = embed_cff(pdf, names=["Z", "Euro", "foo", "uni00E9"], codes=[0x41, 0x42, 0x43, 0x44])
    font = simple_font(pdf, base="ProbeCFF", fontfile=ff, flags=4)
    return finish(pdf, {"F": font}, code_lines(B(0x41, 0x42, 0x43, 0x44, 0x45))), \
        B(0x41, 0x42, 0x43, 0x44, 0x45)


@probe
def cff_builtin_nonsymbolic():
    """Same CFF, nonsymbolic flag 32, no /Encoding."""
    pdf = Pdf()
    ff = embed_cff(pdf, names=["Z", "Euro", "foo", "uni00E9"], codes=[0x41, 0x42, 0x43, 0x44])
    font = simple_font(pdf, base="ProbeCFF", fontfile=ff, flags=32)
    return finish(pdf, {"F": font}, code_lines(B(0x41, 0x42, 0x43, 0x44, 0x45))), \
        B(0x41, 0x42, 0x43, 0x44, 0x45)


@probe
def cff_builtin_with_differences():
    """Same CFF, /Encoding << /Differences [66 /Y] >> (base from the built-in encoding)."""
    pdf = Pdf()
    ff = embed_cff(pdf, names=["Z", "Euro", "foo", "uni00E9", "Y"],
                   codes=[0x41, 0x42, 0x43, 0x44, None])
    font = simple_font(pdf, base="ProbeCFF", fontfile=ff, flags=4,
                       encoding="<< /Differences [66 /Y] >>")
    return finish(pdf, {"F": font}, code_lines(B(0x41, 0x42, 0x43))), B(0x41, 0x42, 0x43)


@probe
def cff_builtin_winansi():
    """Same CFF, /Encoding /WinAnsiEncoding: 41 42 80."""
    pdf = Pdf()
    ff = embed_cff(pdf, names=["Z", "Euro", "foo", "uni00E9"], codes=[0x41, 0x42, 0x43, 0x44])
    font = simple_font(pdf, base="ProbeCFF", fontfile=ff, flags=32, encoding="/WinAnsiEncoding")
    return finish(pdf, {"F": font}, code_lines(B(0x41, 0x42, 0x80))), B(0x41, 0x42, 0x80)


@probe
def cff_standard_encoding():
    """Embedded CFF with the standard encoding (no Encoding in the CFF): glyphs A quoteright fi;
    no PDF /Encoding, symbolic: 41 27 AE."""
    pdf = Pdf()
    ff = embed_cff(pdf, names=["A", "quoteright", "fi"], codes=None)
    font = simple_font(pdf, base="ProbeCFF", fontfile=ff, flags=4)
    return finish(pdf, {"F": font}, code_lines(B(0x41, 0x27, 0xAE))), B(0x41, 0x27, 0xAE)


@probe
def t1_builtin_noenc():
    """Embedded Type 1 with built-in encoding 41->Z 42->Euro 43->foo 44->uni00E9, symbolic,
    no /Encoding: 41..45."""
    pdf = Pdf()
    ff = embed_t1(pdf, ["Z", "Euro", "foo", "uni00E9"], [0x41, 0x42, 0x43, 0x44])
    font = simple_font(pdf, base="ProbeT1", fontfile=ff, flags=4)
    codes = B(0x41, 0x42, 0x43, 0x44, 0x45)
    return finish(pdf, {"F": font}, code_lines(codes)), codes


@probe
def t1_builtin_nonsymbolic():
    """The same Type 1, nonsymbolic flag, no /Encoding: 41..45."""
    pdf = Pdf()
    ff = embed_t1(pdf, ["Z", "Euro", "foo", "uni00E9"], [0x41, 0x42, 0x43, 0x44])
    font = simple_font(pdf, base="ProbeT1", fontfile=ff, flags=32)
    codes = B(0x41, 0x42, 0x43, 0x44, 0x45)
    return finish(pdf, {"F": font}, code_lines(codes)), codes


@probe
def t1_builtin_differences():
    """The same Type 1 with /Encoding << /Differences [66 /Y] >>: 41 42 43."""
    pdf = Pdf()
    ff = embed_t1(pdf, ["Z", "Euro", "foo", "uni00E9", "Y"], [0x41, 0x42, 0x43, 0x44, None])
    font = simple_font(pdf, base="ProbeT1", fontfile=ff, flags=4,
                       encoding="<< /Differences [66 /Y] >>")
    codes = B(0x41, 0x42, 0x43)
    return finish(pdf, {"F": font}, code_lines(codes)), codes


@probe
def t1_name_not_in_font():
    """The same Type 1, /Encoding /WinAnsiEncoding: codes 41 (A, not in the font) 80 (Euro)."""
    pdf = Pdf()
    ff = embed_t1(pdf, ["Z", "Euro", "foo", "uni00E9"], [0x41, 0x42, 0x43, 0x44])
    font = simple_font(pdf, base="ProbeT1", fontfile=ff, flags=32, encoding="/WinAnsiEncoding")
    codes = B(0x41, 0x80)
    return finish(pdf, {"F": font}, code_lines(codes)), codes


@probe
def zapf_differences():
    """ZapfDingbats /Differences [65 /a71 /a1 /a130 /a9 /A /uni2702]: 41..46."""
    return simple_page(dict(base="ZapfDingbats", encoding="<< /Differences [65 /a71 /a1 /a130 "
                            "/a9 /A /uni2702] >>"), B(*range(0x41, 0x47)))


@probe
def adobe_names_other_font():
    """Helvetica /Differences [65 /a71 /a1 /a130 /H18533 /commaaccent /afii57636]: 41..46."""
    return simple_page(dict(base="Helvetica", encoding="<< /Differences [65 /a71 /a1 /a130 "
                            "/H18533 /commaaccent /afii57636] >>"), B(*range(0x41, 0x47)))


@probe
def tt_notembedded_symbolic():
    """Non-embedded TrueType /Wingdings, symbolic, no /Encoding: 41 6C."""
    return simple_page(dict(subtype="TrueType", base="Wingdings", flags=4), B(0x41, 0x6C))


@probe
def tt_30_winansi_symbolic():
    """Embedded TT, only (3,0) cmap F041->1 F080->2, symbolic, /WinAnsiEncoding: 41 80."""
    return tt_page(B(0x41, 0x80), dict(nglyphs=3, cmaps=[(3, 0, {0xF041: 1, 0xF080: 2})]),
                   encoding="/WinAnsiEncoding", flags=4)


# --- Type3 -------------------------------------------------------------------------------------


@probe
def type3_names():
    """Type3 /Differences [65 /A /square /g12 /uni0042 /bullet /foo /Euro], CharProcs for all
    but Euro (missing CharProc): 41..47, 48 not in Differences."""
    names = ["A", "square", "g12", "uni0042", "bullet", "foo", "Euro"]
    pdf = Pdf()
    font = type3_font(pdf, "<< /Differences [65 %s] >>" % " ".join("/" + n for n in names),
                      names[:-1])
    codes = B(*range(65, 65 + len(names) + 1))
    return finish(pdf, {"F": font}, code_lines(codes)), codes


@probe
def type3_numeric_all():
    """Type3 whose names are all numeric-like: /Differences [65 /g97 /g98 /g99]."""
    pdf = Pdf()
    font = type3_font(pdf, "<< /Differences [65 /g97 /g98 /g99] >>", ["g97", "g98", "g99"])
    return finish(pdf, {"F": font}, code_lines(B(65, 66, 67))), B(65, 66, 67)


@probe
def type3_numeric_cdd():
    """Type3 whose names are all Cdd: /Differences [65 /C97 /C98 /C99]."""
    pdf = Pdf()
    font = type3_font(pdf, "<< /Differences [65 /C97 /C98 /C99] >>", ["C97", "C98", "C99"])
    return finish(pdf, {"F": font}, code_lines(B(65, 66, 67))), B(65, 66, 67)


@probe
def type3_no_names_in_charprocs():
    """Type3 /Differences [65 /a /b], CharProcs only for /a; plus code 0x43 with no name."""
    pdf = Pdf()
    font = type3_font(pdf, "<< /Differences [65 /a /b] >>", ["a"])
    return finish(pdf, {"F": font}, code_lines(B(65, 66, 67))), B(65, 66, 67)


@probe
def type3_unknown_codes():
    """Type3 /Differences [39 /foo 128 /foo 233 /foo 65 /g12 66 /.notdef]: 27 80 E9 41 42, and
    E8 with no Differences entry (StandardEncoding Lslash)."""
    pdf = Pdf()
    font = type3_font(pdf, "<< /Differences [39 /foo 65 /g12 /.notdef 128 /foo 233 /foo] >>",
                      ["foo", "g12"])
    codes = B(0x27, 0x80, 0xE9, 0x41, 0x42, 0xE8)
    return finish(pdf, {"F": font}, code_lines(codes)), codes


@probe
def type3_no_differences():
    """Type3 with /Encoding << >> (no Differences, no BaseEncoding): 27 60 E8 41 7F."""
    pdf = Pdf()
    font = type3_font(pdf, "<< >>", ["A"])
    codes = B(0x27, 0x60, 0xE8, 0x41, 0x7F)
    return finish(pdf, {"F": font}, code_lines(codes)), codes


@probe
def type3_winansi():
    """Type3 with /Encoding /WinAnsiEncoding (a name) and CharProcs A: 41 80."""
    pdf = Pdf()
    font = type3_font(pdf, "/WinAnsiEncoding", ["A"])
    return finish(pdf, {"F": font}, code_lines(B(0x41, 0x80))), B(0x41, 0x80)


# --- composite fonts ---------------------------------------------------------------------------


def cid_page(codes, encoding="/Identity-H", **kw):
    pdf = Pdf()
    if "tt" in kw:
        kw["fontfile"] = embed_tt(pdf, **kw.pop("tt"))
    if "cff" in kw:
        kw["fontfile"] = embed_cff(pdf, **kw.pop("cff"))
        kw.setdefault("cid_subtype", "CIDFontType0")
    font = type0_font(pdf, encoding=encoding, **kw)
    return finish(pdf, {"F": font}, code_lines(codes)), list(codes)


@probe
def cid_tt_31cmap():
    """Identity-H, embedded TT with (3,1) cmap A->1 B->2 (gid 3 unmapped), no ToUnicode."""
    return cid_page(W(1, 2, 3), tt=dict(nglyphs=4, cmaps=[(3, 1, {0x41: 1, 0x42: 2})]))


@probe
def cid_tt_30cmap():
    """Identity-H, embedded TT with (3,0) cmap F041->1, no ToUnicode."""
    return cid_page(W(1, 2), tt=dict(nglyphs=3, cmaps=[(3, 0, {0xF041: 1})]))


@probe
def cid_tt_nocmap():
    """Identity-H, embedded TT without cmap, post names X Y, no ToUnicode: 0001 0002 0041."""
    return cid_page(W(1, 2, 0x41), tt=dict(nglyphs=3, post_names=["X", "Y"]))


@probe
def cid_tt_nocmap_nopost():
    """Identity-H, embedded TT without cmap or names, no ToUnicode: 0001 0041 0020 00E9 D800
    FFFE 20AC (codes past the glyph count too)."""
    return cid_page(W(1, 0x41, 0x20, 0xE9, 0xD800, 0xFFFE, 0x20AC), tt=dict(nglyphs=0x50))


@probe
def cid_notembedded_identity():
    """Identity-H, CIDFontType2 not embedded, Adobe-Identity: 0001 0022 0041."""
    return cid_page(W(1, 0x22, 0x41), base="NoSuchCIDFont")


@probe
def cid_notembedded_japan1():
    """Identity-H, CIDFontType0 not embedded, Adobe-Japan1-6: CIDs 1 34 633 842 843 7887."""
    return cid_page(W(1, 34, 633, 842, 843, 7887), cid_subtype="CIDFontType0",
                    base="NoSuchMincho", ros=("Adobe", "Japan1", 6))


@probe
def cid_notembedded_gb1():
    """Identity-H, not embedded, Adobe-GB1-5: CIDs 1 34 814 4559."""
    return cid_page(W(1, 34, 814, 4559), cid_subtype="CIDFontType0", base="NoSuchSong",
                    ros=("Adobe", "GB1", 5))


@probe
def cid_notembedded_cns1_korea1():
    """UniCNS-UCS2-H (Adobe-CNS1) 0041 4E00 5B57, then a second font UniKS-UCS2-H (Adobe-Korea1)
    0041 AC00 D55C, both not embedded."""
    pdf = Pdf()
    f1 = type0_font(pdf, encoding="/UniCNS-UCS2-H", cid_subtype="CIDFontType0",
                    base="NoSuchMing", ros=("Adobe", "CNS1", 3))
    f2 = type0_font(pdf, encoding="/UniKS-UCS2-H", cid_subtype="CIDFontType0",
                    base="NoSuchBatang", ros=("Adobe", "Korea1", 1))
    c1 = W(0x41, 0x4E00, 0x5B57)
    c2 = W(0x41, 0xAC00, 0xD55C)
    # the Korean block lower on the page
    lines = code_lines(c1).split("\n") + [
        l.replace("40 %d Td" % (800 - 14 * i), "40 %d Td" % (500 - 14 * i))
        for i, l in enumerate(code_lines(c2, "/G").split("\n"))]
    return finish(pdf, {"F": f1, "G": f2}, "\n".join(lines)), c1 + c2


@probe
def cid_notembedded_japan1_known_name():
    """Identity-H, not embedded, BaseFont KozMinPr6N-Regular, Adobe-Japan1: CIDs 34 843."""
    return cid_page(W(34, 843), cid_subtype="CIDFontType0", base="KozMinPr6N-Regular",
                    ros=("Adobe", "Japan1", 6))


@probe
def cid_embedded_tt_japan1():
    """Identity-H, embedded TT (no cmap) declared Adobe-Japan1: CIDs 34 843."""
    return cid_page(W(34, 843), tt=dict(nglyphs=900), ros=("Adobe", "Japan1", 6))


@probe
def cid_cff_identity():
    """Identity-H, embedded CID-keyed CFF (Adobe-Identity), no ToUnicode: 0001 0002."""
    return cid_page(W(1, 2), cff=dict(names=None, cid_keyed=True, cids=[1, 2]))


@probe
def cid_cff_japan1():
    """Identity-H, embedded CID-keyed CFF declared Adobe-Japan1 in the PDF: CIDs 34 843."""
    return cid_page(W(34, 843), cff=dict(names=None, cid_keyed=True, cids=[34, 843]),
                    ros=("Adobe", "Japan1", 6))


@probe
def cid_cff_namekeyed():
    """Identity-H, CIDFontType0 with a name-keyed CFF (glyphs A B uni00E9 foo): 0001..0004."""
    return cid_page(W(1, 2, 3, 4), cff=dict(names=["A", "B", "uni00E9", "foo"], codes=None))


@probe
def cmap_90ms_rksj():
    """90ms-RKSJ-H, not embedded, Adobe-Japan1: 82A0 (hiragana a), 41, 8140, A1 (half-width)."""
    return cid_page([b"\x82\xa0", b"\x41", b"\x81\x40", b"\xa1"], encoding="/90ms-RKSJ-H",
                    cid_subtype="CIDFontType0", base="NoSuchMincho", ros=("Adobe", "Japan1", 2))


@probe
def cmap_90ms_rksj_v():
    """90ms-RKSJ-V: 8141 (ideographic comma), 815B (long vowel mark), 82A0."""
    return cid_page([b"\x81\x41", b"\x81\x5b", b"\x82\xa0"], encoding="/90ms-RKSJ-V",
                    cid_subtype="CIDFontType0", base="NoSuchMincho", ros=("Adobe", "Japan1", 2))


@probe
def cmap_unijis_ucs2():
    """UniJIS-UCS2-H: 3042 0041 FF21 4E00."""
    return cid_page(W(0x3042, 0x41, 0xFF21, 0x4E00), encoding="/UniJIS-UCS2-H",
                    cid_subtype="CIDFontType0", base="NoSuchMincho", ros=("Adobe", "Japan1", 4))


@probe
def cmap_unijis_ucs2_v():
    """UniJIS-UCS2-V: 3001 30FC 3042."""
    return cid_page(W(0x3001, 0x30FC, 0x3042), encoding="/UniJIS-UCS2-V",
                    cid_subtype="CIDFontType0", base="NoSuchMincho", ros=("Adobe", "Japan1", 4))


@probe
def cmap_gbk_euc():
    """GBK-EUC-H, Adobe-GB1: B0A1 41 A1A1."""
    return cid_page([b"\xb0\xa1", b"\x41", b"\xa1\xa1"], encoding="/GBK-EUC-H",
                    cid_subtype="CIDFontType0", base="NoSuchSong", ros=("Adobe", "GB1", 2))


@probe
def cmap_japan_h():
    """H (JIS X 0208), Adobe-Japan1: 2422 (hiragana a), 2121 (ideographic space), 3021."""
    return cid_page(W(0x2422, 0x2121, 0x3021), encoding="/H", cid_subtype="CIDFontType0",
                    base="NoSuchMincho", ros=("Adobe", "Japan1", 1))


@probe
def cmap_identity_v():
    """Identity-V, embedded TT with (3,1) cmap A->1: 0001."""
    return cid_page(W(1), encoding="/Identity-V",
                    tt=dict(nglyphs=3, cmaps=[(3, 1, {0x41: 1})]))


@probe
def cmap_unknown_name():
    """/Encoding /NoSuchCMap-H on a Type0 font with embedded TT (3,1) A->1: 0001."""
    return cid_page(W(1), encoding="/NoSuchCMap-H",
                    tt=dict(nglyphs=3, cmaps=[(3, 1, {0x41: 1})]))


@probe
def cmap_embedded_mixed():
    """Embedded CMap stream: codespace <00>-<7F> one byte, <8000>-<FFFF> two bytes; cidrange maps
    <41>..<42> -> CID 1.., <8001> -> CID 2; TT (3,1) A->1 B->2, Identity CIDToGIDMap."""
    pdf = Pdf()
    cm = pdf.stream("/Type /CMap /CMapName /Probe-H /CIDSystemInfo << /Registry (Adobe) "
                    "/Ordering (Identity) /Supplement 0 >>",
                    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                    "/CMapName /Probe-H def\n2 begincodespacerange\n<00> <7F>\n<8000> <FFFF>\n"
                    "endcodespacerange\n1 begincidrange\n<41> <42> 1\nendcidrange\n"
                    "1 begincidchar\n<8001> 2\nendcidchar\nendcmap\n"
                    "CMapName currentdict /CMap defineresource pop end end\n")
    ff = embed_tt(pdf, nglyphs=3, cmaps=[(3, 1, {0x41: 1, 0x42: 2})])
    font = type0_font(pdf, encoding="%d 0 R" % cm, fontfile=ff)
    codes = [b"\x41", b"\x42", b"\x80\x01", b"\x43"]
    return finish(pdf, {"F": font}, code_lines(codes)), codes


@probe
def tu_keyed_by_code_not_cid():
    """Embedded CMap <41> -> CID 1, <42> -> CID 2; ToUnicode maps <41> -> X and <0002> -> Y:
    is the ToUnicode looked up by the code or by the CID?"""
    pdf = Pdf()
    cm = pdf.stream("/Type /CMap /CMapName /Probe-H /CIDSystemInfo << /Registry (Adobe) "
                    "/Ordering (Identity) /Supplement 0 >>",
                    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                    "/CMapName /Probe-H def\n1 begincodespacerange\n<00> <FF>\n"
                    "endcodespacerange\n1 begincidrange\n<41> <42> 1\nendcidrange\n"
                    "endcmap\nCMapName currentdict /CMap defineresource pop end end\n")
    tu = cmap_stream(pdf, bfchar([("41", "0058"), ("0002", "0059")]))
    ff = embed_tt(pdf, nglyphs=3)
    font = type0_font(pdf, encoding="%d 0 R" % cm, fontfile=ff, tounicode=tu)
    codes = [b"\x41", b"\x42"]
    return finish(pdf, {"F": font}, code_lines(codes)), codes


@probe
def tu_cid_japan1_partial():
    """Identity-H, not embedded, Adobe-Japan1; ToUnicode maps only CID 34 -> X: CIDs 34 843."""
    pdf = Pdf()
    tu = cmap_stream(pdf, bfchar([("0022", "0058")]), "<0000> <FFFF>")
    font = type0_font(pdf, cid_subtype="CIDFontType0", base="NoSuchMincho",
                      ros=("Adobe", "Japan1", 6), tounicode=tu)
    return finish(pdf, {"F": font}, code_lines(W(34, 843))), W(34, 843)


@probe
def tu_cid_japan1_empty():
    """Identity-H, not embedded, Adobe-Japan1; ToUnicode of zero bytes: CIDs 34 843."""
    pdf = Pdf()
    tu = pdf.stream("", b"")
    font = type0_font(pdf, cid_subtype="CIDFontType0", base="NoSuchMincho",
                      ros=("Adobe", "Japan1", 6), tounicode=tu)
    return finish(pdf, {"F": font}, code_lines(W(34, 843))), W(34, 843)


@probe
def tu_cid_japan1_no_mappings():
    """Identity-H, not embedded, Adobe-Japan1; well-formed ToUnicode without mappings."""
    pdf = Pdf()
    tu = cmap_stream(pdf, "", "<0000> <FFFF>")
    font = type0_font(pdf, cid_subtype="CIDFontType0", base="NoSuchMincho",
                      ros=("Adobe", "Japan1", 6), tounicode=tu)
    return finish(pdf, {"F": font}, code_lines(W(34, 843))), W(34, 843)


@probe
def tu_cid_japan1_only_zero():
    """Identity-H, not embedded, Adobe-Japan1; ToUnicode mapping only CID 34 -> U+0000."""
    pdf = Pdf()
    tu = cmap_stream(pdf, bfchar([("0022", "0000")]), "<0000> <FFFF>")
    font = type0_font(pdf, cid_subtype="CIDFontType0", base="NoSuchMincho",
                      ros=("Adobe", "Japan1", 6), tounicode=tu)
    return finish(pdf, {"F": font}, code_lines(W(34, 843))), W(34, 843)


@probe
def tu_zero_on_simple():
    """WinAnsi Helvetica whose ToUnicode maps A -> U+0000 and B -> U+FFFD: 41 42 (encoding
    would give A B)."""
    return simple_page(HELV, B(0x41, 0x42), bfchar([("41", "0000"), ("42", "FFFD")]))


@probe
def tu_cid_japan1_unparsable():
    """Identity-H, not embedded, Adobe-Japan1; ToUnicode garbage: CIDs 34 843."""
    pdf = Pdf()
    tu = pdf.stream("", b"garbage ((( ")
    font = type0_font(pdf, cid_subtype="CIDFontType0", base="NoSuchMincho",
                      ros=("Adobe", "Japan1", 6), tounicode=tu)
    return finish(pdf, {"F": font}, code_lines(W(34, 843))), W(34, 843)


def cid_tu_page(codes, body, codespace="<0000> <FFFF>", **kw):
    pdf = Pdf()
    tu = cmap_stream(pdf, body, codespace) if isinstance(body, str) else body(pdf)
    kw.setdefault("fontfile", embed_tt(pdf, nglyphs=4))
    font = type0_font(pdf, tounicode=tu, **kw)
    return finish(pdf, {"F": font}, code_lines(codes)), list(codes)


@probe
def tu_cid_bfrange_across_bytes():
    """Identity-H, bfrange <00FE> <0101> <0041> (more than the last byte varies): 00FE..0101."""
    return cid_tu_page(W(0xFE, 0xFF, 0x100, 0x101),
                       "1 beginbfrange\n<00FE> <0101> <0041>\nendbfrange")


@probe
def tu_cid_huge_range():
    """Identity-H, bfrange <0000> <FFFF> <0020>: codes 0001 0041 FFDF FFFF."""
    return cid_tu_page(W(1, 0x41, 0xFFDF, 0xFFFF),
                       "1 beginbfrange\n<0000> <FFFF> <0020>\nendbfrange")


@probe
def tu_cid_name_identity():
    """Type0 Identity-H with /ToUnicode /Identity-H (a name): 0041 00E9."""
    pdf = Pdf()
    ff = embed_tt(pdf, nglyphs=4)
    font = type0_font(pdf, fontfile=ff)
    pdf.objs[font - 1] = pdf.objs[font - 1].replace(b" >>", b" /ToUnicode /Identity-H >>")
    return finish(pdf, {"F": font}, code_lines(W(0x41, 0xE9))), W(0x41, 0xE9)


@probe
def tu_cid_usecmap():
    """Identity-H, ToUnicode that says /Identity-H usecmap and maps 0001 -> X: 0001 0041."""
    return cid_tu_page(W(1, 0x41), "/Identity-H usecmap\n" + bfchar([("0001", "0058")]))


@probe
def code_odd_length_identity():
    """Identity-H with ToUnicode 0001->X, 0100->Y; strings 000101 (odd length) and 00."""
    pdf = Pdf()
    tu = cmap_stream(pdf, bfchar([("0001", "0058"), ("0100", "0059"), ("0000", "005A")]),
                     "<0000> <FFFF>")
    font = type0_font(pdf, fontfile=embed_tt(pdf, nglyphs=300), tounicode=tu)
    codes = [b"\x00\x01\x01", b"\x00"]
    return finish(pdf, {"F": font}, code_lines(codes)), codes


@probe
def code_rksj_truncated():
    """90ms-RKSJ-H: string 82 (lead byte at the end), string 80 (outside the code space)."""
    return cid_page([b"\x82", b"\x80", b"\x41\x82"], encoding="/90ms-RKSJ-H",
                    cid_subtype="CIDFontType0", base="NoSuchMincho", ros=("Adobe", "Japan1", 2))


@probe
def tu_codespace_mismatch_cid():
    """Identity-H font, ToUnicode with one-byte code space and <01> -> X, <0001> -> Y."""
    pdf = Pdf()
    tu = cmap_stream(pdf, bfchar([("01", "0058")]) + "\n" + bfchar([("0002", "0059")]),
                     "<00> <FF>")
    font = type0_font(pdf, fontfile=embed_tt(pdf, nglyphs=4), tounicode=tu)
    return finish(pdf, {"F": font}, code_lines(W(1, 2))), W(1, 2)


# --- whole-page probes: annotations and damaged content ----------------------------------------


def annot_pdf(kind):
    pdf = Pdf()
    helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   "/Encoding /WinAnsiEncoding >>")
    ap = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << "
                    "/Fa %d 0 R >> >>" % helv, "BT /Fa 10 Tf 2 5 Td (%sAP) Tj ET" % kind.upper())
    extra = ""
    if kind == "freetext":
        a = pdf.add("<< /Type /Annot /Subtype /FreeText /Rect [50 600 250 620] /Contents "
                    "(FTCONTENTS) /DA (/Helv 10 Tf 0 g) /AP << /N %d 0 R >> >>" % ap)
    elif kind == "widget":
        a = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f1) /V (WIDGETVALUE) "
                    "/Rect [50 600 250 620] /DA (/Helv 10 Tf 0 g) /AP << /N %d 0 R >> /F 4 >>"
                    % ap)
        extra = " /AcroForm << /Fields [%d 0 R] /DR << /Font << /Helv %d 0 R >> >> >>" % (a, helv)
    elif kind == "widget_noap":
        a = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f1) /V (WIDGETVALUE) "
                    "/Rect [50 600 250 620] /DA (/Helv 10 Tf 0 g) /F 4 >>")
        extra = " /AcroForm << /Fields [%d 0 R] /DR << /Font << /Helv %d 0 R >> >> >>" % (a, helv)
    elif kind == "hidden":
        a = pdf.add("<< /Type /Annot /Subtype /FreeText /Rect [50 600 250 620] /F 2 "
                    "/Contents (HIDDENCONTENTS) /DA (/Helv 10 Tf 0 g) /AP << /N %d 0 R >> >>"
                    % ap)
    elif kind == "square":
        a = pdf.add("<< /Type /Annot /Subtype /Square /Rect [50 600 250 620] /Contents (SQC) "
                    "/AP << /N %d 0 R >> >>" % ap)
    elif kind == "stamp":
        a = pdf.add("<< /Type /Annot /Subtype /Stamp /Rect [50 600 250 620] /Contents (STC) "
                    "/AP << /N %d 0 R >> >>" % ap)
    elif kind == "textnote":
        a = pdf.add("<< /Type /Annot /Subtype /Text /Rect [50 600 250 620] /Contents (TNC) "
                    "/AP << /N %d 0 R >> >>" % ap)
    elif kind == "link":
        a = pdf.add("<< /Type /Annot /Subtype /Link /Rect [50 600 250 620] "
                    "/AP << /N %d 0 R >> >>" % ap)
    elif kind == "noprint":
        a = pdf.add("<< /Type /Annot /Subtype /FreeText /Rect [50 600 250 620] /F 0 "
                    "/Contents (NP) /DA (/Helv 10 Tf 0 g) /AP << /N %d 0 R >> >>" % ap)
    elif kind == "noview":
        a = pdf.add("<< /Type /Annot /Subtype /FreeText /Rect [50 600 250 620] /F 32 "
                    "/Contents (NV) /DA (/Helv 10 Tf 0 g) /AP << /N %d 0 R >> >>" % ap)
    body = "BT /H 10 Tf 50 700 Td (PAGE) Tj ET"
    return finish(pdf, {}, body, annots=[a], extra_catalog=extra), None


@probe
def annot_checkbox_states():
    """Check box widget /AS /Off with appearances /On (ONAP) and /Off (OFFAP)."""
    pdf = Pdf()
    helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   "/Encoding /WinAnsiEncoding >>")
    aps = {}
    for st in ("On", "Off"):
        aps[st] = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << "
                             "/Font << /Fa %d 0 R >> >>" % helv,
                             "BT /Fa 10 Tf 2 5 Td (%sAP) Tj ET" % st.upper())
    a = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Btn /T (c1) /V /Off /AS /Off "
                "/Rect [50 600 250 620] /F 4 /AP << /N << /On %d 0 R /Off %d 0 R >> >> >>"
                % (aps["On"], aps["Off"]))
    extra = " /AcroForm << /Fields [%d 0 R] >>" % a
    return finish(pdf, {}, "BT /H 10 Tf 50 700 Td (PAGE) Tj ET", annots=[a],
                  extra_catalog=extra), None


@probe
def annot_widget_needappearances():
    """Text field with appearance WIDGETAP, /V WIDGETVALUE, AcroForm /NeedAppearances true."""
    pdf = Pdf()
    helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   "/Encoding /WinAnsiEncoding >>")
    ap = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << "
                    "/Fa %d 0 R >> >>" % helv, "BT /Fa 10 Tf 2 5 Td (WIDGETAP) Tj ET")
    a = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f1) /V (WIDGETVALUE) "
                "/Rect [50 600 250 620] /DA (/Helv 10 Tf 0 g) /AP << /N %d 0 R >> /F 4 >>" % ap)
    extra = (" /AcroForm << /Fields [%d 0 R] /NeedAppearances true /DR << /Font << /Helv %d 0 R"
             " >> >> >>" % (a, helv))
    return finish(pdf, {}, "BT /H 10 Tf 50 700 Td (PAGE) Tj ET", annots=[a],
                  extra_catalog=extra), None


@probe
def annot_freetext():
    """FreeText with appearance text FREETEXTAP and /Contents FTCONTENTS."""
    return annot_pdf("freetext")


@probe
def annot_widget():
    """Text field widget with appearance WIDGETAP and /V WIDGETVALUE (AcroForm)."""
    return annot_pdf("widget")


@probe
def annot_widget_noap():
    """Text field widget without appearance, /V WIDGETVALUE (AcroForm, no NeedAppearances)."""
    return annot_pdf("widget_noap")


@probe
def annot_hidden():
    """FreeText with the Hidden flag, appearance HIDDENAP."""
    return annot_pdf("hidden")


@probe
def annot_square():
    """Square annotation whose appearance draws text SQUAREAP."""
    return annot_pdf("square")


@probe
def annot_stamp():
    """Stamp annotation whose appearance draws text STAMPAP."""
    return annot_pdf("stamp")


@probe
def annot_noview():
    """FreeText with the NoView flag, appearance NOVIEWAP."""
    return annot_pdf("noview")


@probe
def annot_textnote():
    """Text (sticky note) annotation whose appearance draws TEXTNOTEAP."""
    return annot_pdf("textnote")


@probe
def annot_link():
    """Link annotation with an appearance drawing LINKAP."""
    return annot_pdf("link")


@probe
def annot_noprint():
    """FreeText with /F 0 (no Print flag), appearance NOPRINTAP."""
    return annot_pdf("noprint")


def visibility(content, pdf=None, extra_catalog=""):
    pdf = pdf or Pdf()
    return finish(pdf, {}, "BT /H 10 Tf 50 700 Td (PAGE) Tj ET\n" + content,
                  extra_catalog=extra_catalog), None


@probe
def vis_render_mode3():
    """Text with rendering mode 3 (invisible): INVISIBLE."""
    return visibility("BT /H 10 Tf 3 Tr 50 680 Td (INVISIBLE) Tj ET")


@probe
def vis_off_page():
    """Text placed outside the MediaBox: OFFPAGE at x=-500, and OFFTOP at y=2000."""
    return visibility("BT /H 10 Tf -500 600 Td (OFFPAGE) Tj ET BT /H 10 Tf 50 2000 Td (OFFTOP) "
                      "Tj ET")


@probe
def vis_clipped():
    """Text inside an empty clip: CLIPPED."""
    return visibility("q 0 0 1 1 re W n BT /H 10 Tf 50 600 Td (CLIPPED) Tj ET Q")


@probe
def vis_size_zero():
    """Text at font size 0 (ZEROSIZE) and with a zero text matrix (ZEROTM)."""
    return visibility("BT /H 0 Tf 50 600 Td (ZEROSIZE) Tj ET BT /H 10 Tf 0 0 0 0 50 580 Tm "
                      "(ZEROTM) Tj ET")


@probe
def vis_white():
    """White text on white: WHITE."""
    return visibility("BT 1 g /H 10 Tf 50 600 Td (WHITE) Tj ET")


@probe
def vis_ocg_off():
    """Text in optional content that is off by default: OCGOFF."""
    pdf = Pdf()
    ocg = pdf.add("<< /Type /OCG /Name (hidden) >>")
    helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   "/Encoding /WinAnsiEncoding >>")
    cs = pdf.stream("", "BT /H 10 Tf 50 700 Td (PAGE) Tj ET\n/OC /oc1 BDC BT /H 10 Tf 50 600 Td "
                    "(OCGOFF) Tj ET EMC")
    pages = pdf.reserve()
    page = pdf.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 842] /Resources << /Font << "
                   "/H %d 0 R >> /Properties << /oc1 %d 0 R >> >> /Contents %d 0 R >>" %
                   (pages, helv, ocg, cs))
    pdf.set(pages, "<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    cat = pdf.add("<< /Type /Catalog /Pages %d 0 R /OCProperties << /OCGs [%d 0 R] /D << /OFF "
                  "[%d 0 R] >> >> >>" % (pages, ocg, ocg))
    return pdf.write(cat), None


@probe
def vis_form_xobject():
    """Text inside a form XObject drawn with Do: FORMTEXT; and a form never drawn: UNUSED."""
    pdf = Pdf()
    helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   "/Encoding /WinAnsiEncoding >>")
    fx = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 300 50] /Resources << /Font << "
                    "/Fa %d 0 R >> >>" % helv, "BT /Fa 10 Tf 5 5 Td (FORMTEXT) Tj ET")
    unused = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 300 50] /Resources << /Font << "
                        "/Fa %d 0 R >> >>" % helv, "BT /Fa 10 Tf 5 5 Td (UNUSED) Tj ET")
    cs = pdf.stream("", "BT /H 10 Tf 50 700 Td (PAGE) Tj ET q 1 0 0 1 50 600 cm /X1 Do Q")
    pages = pdf.reserve()
    page = pdf.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 842] /Resources << /Font << "
                   "/H %d 0 R >> /XObject << /X1 %d 0 R /X2 %d 0 R >> >> /Contents %d 0 R >>" %
                   (pages, helv, fx, unused, cs))
    pdf.set(pages, "<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    return pdf.write(pdf.add("<< /Type /Catalog /Pages %d 0 R >>" % pages)), None


@probe
def dmg_contents_array_missing():
    """/Contents [good, missing object, good]: FIRST ... SECOND."""
    pdf = Pdf()
    helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   "/Encoding /WinAnsiEncoding >>")
    c1 = pdf.stream("", "BT /H 10 Tf 50 700 Td (FIRST) Tj ET")
    c2 = pdf.stream("", "BT /H 10 Tf 50 680 Td (SECOND) Tj ET")
    pages = pdf.reserve()
    page = pdf.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 842] /Resources << /Font << "
                   "/H %d 0 R >> >> /Contents [%d 0 R 999 0 R %d 0 R] >>" % (pages, helv, c1, c2))
    pdf.set(pages, "<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    return pdf.write(pdf.add("<< /Type /Catalog /Pages %d 0 R >>" % pages)), None


@probe
def dmg_split_across_streams():
    """/Contents [a, b] where a string operand is split between the two streams: (AA) Tj (B|B)."""
    pdf = Pdf()
    helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   "/Encoding /WinAnsiEncoding >>")
    c1 = pdf.stream("", "BT /H 10 Tf 50 700 Td (AA) Tj (B")
    c2 = pdf.stream("", "B) Tj (CC) Tj ET")
    pages = pdf.reserve()
    page = pdf.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 842] /Resources << /Font << "
                   "/H %d 0 R >> >> /Contents [%d 0 R %d 0 R] >>" % (pages, helv, c1, c2))
    pdf.set(pages, "<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    return pdf.write(pdf.add("<< /Type /Catalog /Pages %d 0 R >>" % pages)), None


@probe
def dmg_q_imbalance():
    """Extra Q operators and an unclosed q, then text: AA Q Q BB."""
    return damaged("Q Q BT /H 10 Tf 50 700 Td (AA) Tj ET Q q q BT /H 10 Tf 50 680 Td (BB) Tj ET")


@probe
def dmg_extra_q_after_text():
    """AA, then one unmatched Q, then BB in a new BT with its own Tf."""
    return damaged("BT /H 10 Tf 50 700 Td (AA) Tj ET Q BT /H 10 Tf 50 680 Td (BB) Tj ET")


@probe
def dmg_nested_bt():
    """BT inside BT, ET without BT: AA BT BB ET ET CC."""
    return damaged("BT /H 10 Tf 50 700 Td (AA) Tj BT /H 10 Tf 50 680 Td (BB) Tj ET ET "
                   "BT /H 10 Tf 50 660 Td (CC) Tj ET ET")


@probe
def dmg_font_not_a_font():
    """Tf naming a resource that is not a font dictionary (an integer): AA, then BB."""
    pdf = Pdf()
    bad = pdf.add("42")
    return finish(pdf, {"B": bad}, "BT /H 10 Tf 50 700 Td (AA) Tj /B 10 Tf (XX) Tj /H 10 Tf "
                  "(BB) Tj ET"), None


@probe
def actualtext_span():
    """Marked content /Span << /ActualText (REPLACED) >> around (ORIG) Tj; then an ActualText in
    UTF-16 (U+00E9 U+0301 as <FEFF00E90301>) around (XY) Tj; then an empty ActualText around
    (GONE) Tj."""
    return visibility("BT /H 10 Tf 50 600 Td /Span << /ActualText (REPLACED) >> BDC (ORIG) Tj "
                      "EMC ET\nBT /H 10 Tf 50 580 Td /Span << /ActualText <FEFF00E90301> >> BDC "
                      "(XY) Tj EMC ET\nBT /H 10 Tf 50 560 Td /Span << /ActualText () >> BDC "
                      "(GONE) Tj EMC ET")


@probe
def actualtext_named_and_nested():
    """ActualText (NAMED) from a property list named in the resources around (ORIG) Tj; an outer
    span (OUTER) holding an inner span (INNER) around (AA) Tj (BB) Tj; a span around two strings
    in different fonts size (CC) and (DD) with ActualText (ONE)."""
    pdf = Pdf()
    helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   "/Encoding /WinAnsiEncoding >>")
    cs = pdf.stream("", "BT /H 10 Tf 50 700 Td (PAGE) Tj ET\n"
                    "BT /H 10 Tf 50 680 Td /Span /P0 BDC (ORIG) Tj EMC ET\n"
                    "BT /H 10 Tf 50 660 Td /Span << /ActualText (OUTER) >> BDC (AA) Tj "
                    "/Span << /ActualText (INNER) >> BDC (BB) Tj EMC EMC ET\n"
                    "BT /H 10 Tf 50 640 Td /Span << /ActualText (ONE) >> BDC (CC) Tj /H 14 Tf "
                    "(DD) Tj EMC ET")
    pages = pdf.reserve()
    page = pdf.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 842] /Resources << /Font << "
                   "/H %d 0 R >> /Properties << /P0 << /ActualText (NAMED) >> >> >> "
                   "/Contents %d 0 R >>" % (pages, helv, cs))
    pdf.set(pages, "<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    return pdf.write(pdf.add("<< /Type /Catalog /Pages %d 0 R >>" % pages)), None


@probe
def dup_overdraw():
    """The same word drawn twice at one place (fake bold): SAME; again offset by 0.3 pt: NEAR;
    again offset by 5 pt: FAR."""
    return visibility("BT /H 10 Tf 50 600 Td (SAME) Tj ET BT /H 10 Tf 50 600 Td (SAME) Tj ET\n"
                      "BT /H 10 Tf 50 580 Td (NEAR) Tj ET BT /H 10 Tf 50.3 580 Td (NEAR) Tj ET\n"
                      "BT /H 10 Tf 50 560 Td (FAR) Tj ET BT /H 10 Tf 55 560 Td (FAR) Tj ET")


@probe
def accent_overstrike():
    """'e' then a spacing acute (WinAnsi B4) kerned back over it: TJ [(e) 500 (\\264)];
    then 'e' followed by the acute without kerning; then 'o' and a dieresis (A8) over it."""
    return visibility("BT /H 10 Tf 50 600 Td [(e) 500 (\\264)] TJ ET\n"
                      "BT /H 10 Tf 50 580 Td (e\\264) Tj ET\n"
                      "BT /H 10 Tf 50 560 Td [(o) 500 (\\250)] TJ ET")


@probe
def accent_placement():
    """Acute over a base drawn other ways: accent first then 'e' (TeX order) [(\\264) 444 (e)];
    two acutes over one 'e'; the acute in a larger size; over 'E' raised by 3 pt and by 4 pt
    (Ts, 10 pt text)."""
    return visibility("BT /H 10 Tf 50 600 Td [(\\264) 444 (e)] TJ ET\n"
                      "BT /H 10 Tf 50 580 Td [(e) 556 (\\264\\264)] TJ ET\n"
                      "BT /H 10 Tf 50 560 Td [(e) 556] TJ /H 12 Tf [(\\264)] TJ ET\n"
                      "BT /H 10 Tf 50 540 Td [(E) 611] TJ 3 Ts [(\\264)] TJ ET\n"
                      "BT /H 10 Tf 50 520 Td [(E) 611] TJ 4 Ts [(\\264)] TJ ET")


@probe
def accent_base_widths():
    """Acute kerned over 'm' (833 wide) by K = 300 350 800 850, and over 'i' (222) by
    K = 200 250 300 350: combining while the centres are within about 0.3 of the base width."""
    lines = []
    y = 600
    for base, ks in (("m", (300, 350, 800, 850)), ("i", (200, 250, 300, 350))):
        for k in ks:
            lines.append("BT /H 10 Tf 50 %d Td [(%s) %d (\\264)] TJ ET" % (y, base, k))
            y -= 20
    return visibility("\n".join(lines))


@probe
def accent_kern_sweep():
    """'e' then acute (B4) kerned back by K/1000 em, one line per K in 0 100 200 270 280 400
    500 610 620 700 (the e is 556 wide, the acute 333): where does pdftotext combine?"""
    lines = ["BT /H 10 Tf 50 %d Td [(e) %d (\\264)] TJ ET" % (600 - 20 * i, k)
             for i, k in enumerate((0, 100, 200, 270, 280, 400, 500, 610, 620, 700))]
    return visibility("\n".join(lines))


@probe
def accent_kinds():
    """'e' with each spacing mark kerned fully over it (TJ 556): grave 60, circumflex 88,
    tilde 98, dieresis A8, macron AF, acute B4, cedilla B8, asciicircum 5E, asciitilde 7E,
    degree B0, ring? none in WinAnsi, quotesingle 27, period 2E."""
    marks = (0x60, 0x88, 0x98, 0xA8, 0xAF, 0xB4, 0xB8, 0x5E, 0x7E, 0xB0, 0x27, 0x2E)
    lines = ["BT /H 10 Tf 50 %d Td [(e) 556 <%02X>] TJ ET" % (600 - 20 * i, m)
             for i, m in enumerate(marks)]
    return visibility("\n".join(lines))


@probe
def combining_overstrike():
    """ToUnicode maps B to U+0301 (combining acute): 'A' then B kerned back over it, and
    'A' then B without kerning."""
    pdf = Pdf()
    tu = cmap_stream(pdf, bfchar([("42", "0301")]))
    font = simple_font(pdf, tounicode=tu, **HELV)
    return finish(pdf, {"F": font}, "BT /F 10 Tf 50 700 Td [(A) 500 (B)] TJ ET\n"
                  "BT /F 10 Tf 50 680 Td (AB) Tj ET"), None


def damaged(content):
    pdf = Pdf()
    return finish(pdf, {}, content), None


@probe
def dmg_unknown_operator():
    """(AA) Tj, then an unknown operator 'foo' with operands, then (BB) Tj."""
    return damaged("BT /H 10 Tf 50 700 Td (AA) Tj 1 2 foo (BB) Tj ET")


@probe
def dmg_wrong_operands():
    """Tj with a number operand, TJ with a string, then (CC) Tj; Tf with missing font."""
    return damaged("BT /H 10 Tf 50 700 Td (AA) Tj 5 Tj (BB) TJ (CC) Tj /Nope 10 Tf (DD) Tj "
                   "/H 10 Tf (EE) Tj ET")


@probe
def dmg_unbalanced():
    """(AA) Tj, then a stray ']' and '>>' and '}', then (BB) Tj, then an unclosed '[' ."""
    return damaged("BT /H 10 Tf 50 700 Td (AA) Tj ] >> } (BB) Tj [ (CC) Tj ET")


@probe
def dmg_unclosed_string():
    """(AA) Tj then (BB Tj ET with no closing parenthesis to the end."""
    return damaged("BT /H 10 Tf 50 700 Td (AA) Tj (BB Tj ET")


@probe
def dmg_bad_hex():
    """(AA) Tj, <41zz42> Tj (bad hex digits), <414> Tj (odd), then (BB) Tj."""
    return damaged("BT /H 10 Tf 50 700 Td (AA) Tj <41zz42> Tj <414> Tj (BB) Tj ET")


@probe
def dmg_no_bt():
    """Text operators outside BT/ET: /H 10 Tf 50 700 Td (AA) Tj, no BT, no ET."""
    return damaged("/H 10 Tf 50 700 Td (AA) Tj")


@probe
def dmg_truncated_flate():
    """A Flate content stream cut in the middle: BT ... (AAAA) Tj (BBBB) Tj ... lost half."""
    pdf = Pdf()
    text = b"BT /H 10 Tf 50 700 Td " + b" ".join(b"(L%03d) Tj 0 -12 Td" % i for i in range(60))
    text += b" ET"
    comp = zlib.compress(text)
    cs = pdf.stream("/Filter /FlateDecode", comp[: len(comp) // 2])
    return finish(pdf, {}, cs), None


@probe
def dmg_length_too_long():
    """Content stream whose /Length is 1000 bytes past its end (endstream found by search)."""
    pdf = Pdf()
    cs = pdf.stream("", "BT /H 10 Tf 50 700 Td (AA) Tj ET", length=1000)
    return finish(pdf, {}, cs), None


@probe
def dmg_binary_garbage():
    """(AA) Tj, then 40 bytes of binary garbage, then (BB) Tj."""
    return damaged(b"BT /H 10 Tf 50 700 Td (AA) Tj " + bytes(range(0x80, 0xA8)) +
                   b" (BB) Tj ET")


@probe
def dmg_inline_image_garbage():
    """(AA) Tj, an inline image with bad data length, then (BB) Tj."""
    return damaged(b"BT /H 10 Tf 50 700 Td (AA) Tj ET BI /W 4 /H 4 /BPC 8 /CS /G ID \x00\x01 EI "
                   b"BT /H 10 Tf 50 680 Td (BB) Tj ET")


# ----------------------------------------------------------------------------------------------
# Running the extractors

PDFJS_SCRIPT = r"""
import fs from "fs";
import path from "path";
import { createRequire } from "module";
import { pathToFileURL } from "url";
console.log = console.info = console.warn = (...a) => process.stderr.write(a.join(" ") + "\n");
const base = process.env.PDFJS_DIR;
const esm = path.join(base, "legacy/build/pdf.mjs");
const { getDocument } = fs.existsSync(esm)
  ? await import(pathToFileURL(esm).href)
  : createRequire(import.meta.url)(path.join(base, "legacy/build/pdf.js"));
const result = {};
for (const file of process.argv.slice(2)) {
  try {
    const doc = await getDocument({
      data: new Uint8Array(fs.readFileSync(file)), verbosity: 0, useSystemFonts: false,
      standardFontDataUrl: path.join(base, "standard_fonts") + "/",
      cMapUrl: path.join(base, "cmaps") + "/", cMapPacked: true,
    }).promise;
    const pages = [];
    for (let i = 1; i <= doc.numPages; i++) {
      const content = await (await doc.getPage(i)).getTextContent();
      pages.push(content.items.map((it) => (it.str ?? "") + (it.hasEOL ? "\n" : "")).join(""));
    }
    result[file] = pages.join("\f");
  } catch (e) {
    result[file] = null;
  }
}
process.stdout.write(JSON.stringify(result));
"""


def run(cmd, env=None):
    try:
        p = subprocess.run(cmd, capture_output=True, timeout=TIMEOUT, env=env)
        return p.returncode, p.stdout.decode("utf-8", "surrogatepass"), p.stderr.decode(
            "utf-8", "replace")
    except subprocess.TimeoutExpired:
        return -1, "", "timeout"


def run_pdftotext(files):
    out = {}
    for f in files:
        rc, text, _ = run(["pdftotext", "-raw", "-enc", "UTF-8", f, "-"])
        out[f] = text if rc == 0 else None
    return out


def run_mutool(files):
    out = {}
    for f in files:
        rc, text, _ = run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", f])
        out[f] = text if rc == 0 or text else None
    return out


def find_pdfjs(arg):
    for cand in (arg, os.environ.get("PDFJS_DIR"), os.path.join(os.getcwd(), "node_modules",
                                                                 "pdfjs-dist")):
        if cand and os.path.exists(os.path.join(cand, "package.json")):
            return os.path.abspath(cand)
    return None


def run_pdfjs(files, outdir, pdfjs_dir):
    script = os.path.join(outdir, "pdfjs-probe.mjs")
    with open(script, "w") as f:
        f.write(PDFJS_SCRIPT)
    env = dict(os.environ, PDFJS_DIR=pdfjs_dir)
    try:
        p = subprocess.run(["node", script] + files, capture_output=True, timeout=TIMEOUT * 4,
                           env=env)
        return json.loads(p.stdout.decode("utf-8", "surrogatepass") or "{}")
    except (subprocess.TimeoutExpired, ValueError):
        return {}


def tool_versions(pdfjs_dir):
    v = {}
    if shutil.which("pdftotext"):
        v["pdftotext"] = run(["pdftotext", "-v"])[2].splitlines()[0]
    if shutil.which("mutool"):
        rc, o, e = run(["mutool", "-v"])
        v["mutool"] = (o + e).splitlines()[0]
    if pdfjs_dir:
        with open(os.path.join(pdfjs_dir, "package.json")) as f:
            v["pdfjs"] = "pdfjs-dist " + json.load(f)["version"] + " (node " + \
                run(["node", "-v"])[1].strip() + ")"
    return v


# ----------------------------------------------------------------------------------------------
# Showing the results


KEEP_SPACE = False


def cps(s):
    """Code points of a cell; white space left out (as extractor comparisons do) unless
    --keep-space: a cell of white space only shows as "ws"."""
    if not KEEP_SPACE:
        if s and not s.strip():
            return "ws"
        s = "".join(c for c in s if not c.isspace())
    if s == "":
        return "-"
    return " ".join("%04X" % ord(c) for c in s)


def squeezed(s):
    out = []
    for c in s:
        if c.isspace():
            continue
        out.append(c if 0x21 <= ord(c) < 0x7F else "\\u%04X" % ord(c))
    return "".join(out) or "-"


def cells(text, n):
    """The text between each '[' and ']' marker pair; None when the count does not match."""
    if text is None:
        return None
    parts = re.findall(r"\[(.*?)\]", text, re.S)
    if len(parts) != n:
        return None
    return parts


# ----------------------------------------------------------------------------------------------
# The sweep: every candidate BMP character through a ToUnicode, one per line


def sweep_candidates():
    """BMP code points except surrogates and white space, and except the big blocks where every
    tool is expected to pass the character through (a sample of each is kept to check that)."""
    skip = [(0xD800, 0xDFFF), (0xE010, 0xF8FF), (0x3410, 0x4DBF), (0x4E10, 0x9FFF),
            (0xA010, 0xA48F), (0xAC10, 0xD7A3)]
    # white space is left out: it is ignored in comparisons, and a line break in the middle of
    # a line would shift the pairing of lines and characters
    return [c for c in range(1, 0x10000)
            if not any(a <= c <= b for a, b in skip) and not chr(c).isspace()
            and c not in (0x202B, 0x202C)]  # pdftotext's own bidi marks: left out of lines


def sweep_pdf(cps_list):
    """Type0 Identity-H font whose ToUnicode maps code c to U+c; 110 lines per page."""
    pdf = Pdf()
    ranges = []
    run_start = prev = None
    for c in cps_list:
        if prev is not None and c == prev + 1 and (c & 0xFF) != 0:
            prev = c
            continue
        if run_start is not None:
            ranges.append((run_start, prev))
        run_start = prev = c
    ranges.append((run_start, prev))
    blocks = []
    for i in range(0, len(ranges), 100):
        chunk = ranges[i:i + 100]
        blocks.append("%d beginbfrange\n%s\nendbfrange" % (len(chunk), "\n".join(
            "<%04X> <%04X> <%04X>" % (a, b, a) for a, b in chunk)))
    tu = cmap_stream(pdf, "\n".join(blocks), "<0000> <FFFF>")
    font = type0_font(pdf, fontfile=embed_tt(pdf, nglyphs=4), tounicode=tu)
    helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                   "/Encoding /WinAnsiEncoding >>")
    pages = pdf.reserve()
    kids = []
    per_page = 110
    for i in range(0, len(cps_list), per_page):
        lines = []
        y = 810
        for c in cps_list[i:i + per_page]:
            lines.append("BT /H 5 Tf 40 %d Td ([) Tj /F 5 Tf <%04X> Tj /H 5 Tf (]) Tj ET" % (y, c))
            y -= 7
        cs = pdf.stream("", "\n".join(lines), compress=True)
        kids.append(pdf.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 842] /Resources "
                            "<< /Font << /H %d 0 R /F %d 0 R >> >> /Contents %d 0 R >>" %
                            (pages, helv, font, cs)))
    pdf.set(pages, "<< /Type /Pages /Kids [%s] /Count %d >>" %
            (" ".join("%d 0 R" % k for k in kids), len(kids)))
    return pdf.write(pdf.add("<< /Type /Catalog /Pages %d 0 R >>" % pages))


def sweep_lines(text):
    """What stands between the markers of each marked line, white space and the bidi
    embedding marks (U+202B, U+202C) left out."""
    out = []
    for line in text.replace("\f", "\n").split("\n"):
        if "[" not in line and "]" not in line:
            continue
        i = line.find("[")
        if i >= 0:
            line = line[:i] + line[i + 1:]
        j = line.rfind("]")
        if j >= 0:
            line = line[:j] + line[j + 1:]
        out.append("".join(c for c in line if not c.isspace() and c not in "\u202b\u202c"))
    return out


def run_sweep(outdir, pdfjs_dir):
    cands = sweep_candidates()
    path = os.path.join(outdir, "sweep.pdf")
    with open(path, "wb") as f:
        f.write(sweep_pdf(cands))
    texts = {}
    if shutil.which("pdftotext"):
        texts["pdftotext"] = run_pdftotext([path])[path]
    if shutil.which("mutool"):
        texts["mutool"] = run_mutool([path])[path]
    if pdfjs_dir and shutil.which("node"):
        res = run_pdfjs([os.path.abspath(path)], os.path.abspath(outdir), pdfjs_dir)
        texts["pdfjs"] = res.get(os.path.abspath(path))
    for tool, text in texts.items():
        if text is None:
            print("# %s: failed" % tool)
            continue
        got = sweep_lines(text)
        if len(got) != len(cands):
            print("# %s: %d lines for %d characters; cannot pair them" %
                  (tool, len(got), len(cands)))
            continue
        same = 0
        groups = {}
        for c, g in zip(cands, got):
            expect = "" if chr(c).isspace() else chr(c)
            if g == expect:
                same += 1
                continue
            key = "-" if g == "" else ("FFFD" if g == "\ufffd" else "other")
            groups.setdefault(key, []).append((c, g))
        print("# %s: %d of %d characters come out as themselves (white space as nothing)" %
              (tool, same, len(cands)))
        for key in ("-", "FFFD"):
            if key in groups:
                print("%s -> %s: %s" % (tool, "nothing" if key == "-" else "U+FFFD",
                                        cp_ranges([c for c, _ in groups[key]])))
        for c, g in groups.get("other", []):
            print("%s %04X -> %s" % (tool, c, cps(g)))


def cp_ranges(cs):
    out = []
    for c in cs:
        if out and out[-1][1] == c - 1:
            out[-1][1] = c
        else:
            out.append([c, c])
    return " ".join("%04X" % a if a == b else "%04X-%04X" % (a, b) for a, b in out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default="extractor-probes")
    ap.add_argument("--pdfjs-dir")
    ap.add_argument("--only", action="append", default=[])
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--sweep", action="store_true",
                    help="instead of the probes: every BMP character through a ToUnicode; print "
                    "what each tool does not pass through unchanged")
    ap.add_argument("--keep-space", action="store_true",
                    help="show the white space inside a cell too (default: left out)")
    args = ap.parse_args()
    global KEEP_SPACE
    KEEP_SPACE = args.keep_space
    probes = [p for p in PROBES if not args.only or any(o in p.__name__ for o in args.only)]
    if args.list:
        for p in probes:
            print("%-32s %s" % (p.__name__, " ".join((p.__doc__ or "").split())))
        return 0
    os.makedirs(args.out, exist_ok=True)
    if args.sweep:
        run_sweep(args.out, find_pdfjs(args.pdfjs_dir))
        return 0
    built = []
    for p in probes:
        data, codes = p()
        path = os.path.join(args.out, p.__name__ + ".pdf")
        with open(path, "wb") as f:
            f.write(data)
        built.append((p, path, codes))
    files = [b[1] for b in built]
    results = {}
    notes = []
    if shutil.which("pdftotext"):
        results["pdftotext"] = run_pdftotext(files)
    else:
        notes.append("pdftotext missing (apt-get install poppler-utils): skipped")
    if shutil.which("mutool"):
        results["mutool"] = run_mutool(files)
    else:
        notes.append("mutool missing (apt-get install mupdf-tools): skipped")
    pdfjs_dir = find_pdfjs(args.pdfjs_dir)
    if pdfjs_dir and shutil.which("node"):
        results["pdfjs"] = run_pdfjs(files, os.path.abspath(args.out), pdfjs_dir)
        results["pdfjs"] = {os.path.relpath(k) if not os.path.isabs(files[0]) else k: v
                            for k, v in results["pdfjs"].items()}
    else:
        notes.append("pdf.js missing (node and pdfjs-dist; --pdfjs-dir or PDFJS_DIR): skipped")
    tools = ["pdftotext", "mutool", "pdfjs"]
    for k, v in tool_versions(pdfjs_dir).items():
        print("# %s: %s" % (k, v))
    for n in notes:
        print("# " + n)
    print("%-30s %-8s | %-22s | %-22s | %-22s" % ("probe", "code", *tools))
    for p, path, codes in built:
        per_tool = {}
        for t in tools:
            if t not in results:
                per_tool[t] = "skip"
                continue
            text = results[t].get(path)
            if text is None:
                text = results[t].get(os.path.abspath(path))
            per_tool[t] = text
        if codes is None:
            row = []
            for t in tools:
                v = per_tool[t]
                row.append(v if v == "skip" else ("FAILED" if v is None else squeezed(v)))
            print("%-30s %-8s | %-22s | %-22s | %-22s" % (p.__name__, "page", *row))
            continue
        split = {t: (None if per_tool[t] in (None, "skip") else cells(per_tool[t], len(codes)))
                 for t in tools}
        for i, code in enumerate(codes):
            row = []
            for t in tools:
                if per_tool[t] == "skip":
                    row.append("skip")
                elif per_tool[t] is None:
                    row.append("FAILED")
                elif split[t] is None:
                    row.append("?" if i else "? " + squeezed(per_tool[t])[:60])
                else:
                    row.append(cps(split[t][i]))
            print("%-30s %-8s | %-22s | %-22s | %-22s" % (p.__name__ if i == 0 else "",
                                                         code.hex().upper(), *row))
    return 0


if __name__ == "__main__":
    sys.exit(main())
