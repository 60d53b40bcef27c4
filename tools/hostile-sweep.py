#!/usr/bin/env python3
"""Generates hostile PDF documents and runs glyphalyzer over each of them.

Every document is written by hand in plain PDF syntax (no PDF library: a library would refuse
or repair much of what a hostile file does), from a seeded random choice among families of
attacks, each placed at and beyond the program's bounds:

  long-string     one string of text at, just past and far past the page's item budget, after
                  other runs of the same text object, in one-byte and two-byte fonts
  many-operators  content that runs the page's operator budget out (q Q, text moves)
  nested-forms    forms drawing forms, deep and wide, with text at every level, cycles
  big-objects     huge /Differences, /W and /Widths arrays, dictionaries of hundreds of
                  thousands of names, deeply nested arrays: in object streams and outside
  many-fonts      thousands of fonts on a page or across pages
  tounicode       ToUnicode maps with huge ranges, arrays and odd code lengths
  bombs           streams that inflate far past the bounds (content, ToUnicode, font programs)
  type3           Type3 glyph procedures that draw their own font or forms that do
  annotations     appearances of annotations that draw without end
  mutated         a valid document cut short or with bytes changed

Each run is checked for a crash (a signal or an exit status the program never uses), a report
of AddressSanitizer or UndefinedBehaviorSanitizer, a run over the time bound and a peak of
memory over the memory bound (the latter not for a sanitizer build, whose shadow memory
inflates it). A report that was written must pass `qpdf --check`.

  tools/hostile-sweep.py [-n CASES] [-b BUILD_DIR] [--seed S] [--jobs J] [--keep DIR]
                         [--max-seconds S] [--max-mb M] [--only FAMILY]

Exit status 0 when no case had a problem; each problem gets a line naming the case (its file is
kept in --keep DIR, or printed as how to make it again with --seed and --only).
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

# The program's bounds the families aim at (host/src/host_limits.h); the documents go a little
# under, at and over each.
MAX_PAGE_ITEMS = 500_000
MAX_PAGE_OPERATORS = 10_000_000
MAX_OBJECT_ELEMENTS = 1_000_000
MAX_DECODED_STREAM = 64 << 20


class Pdf:
    """A PDF written object by object; objects may go into object streams."""

    def __init__(self, rng):
        self.rng = rng
        self.objects = {}  # num -> bytes of the object (without "n 0 obj")
        self.streams = {}  # num -> (dict bytes, data bytes)
        self.in_objstm = set()
        self.next = 1

    def reserve(self):
        n = self.next
        self.next += 1
        return n

    def add(self, body, num=None, compressible=True):
        n = num or self.reserve()
        self.objects[n] = body if isinstance(body, bytes) else body.encode("latin-1")
        if compressible:
            self.in_objstm.add(n)
        return n

    def add_stream(self, data, extra="", flate=True, num=None, raw=False):
        n = num or self.reserve()
        if isinstance(data, str):
            data = data.encode("latin-1")
        if flate and not raw:
            data = zlib.compress(data, 9)
        filt = " /Filter /FlateDecode" if flate else ""
        self.streams[n] = (("<< /Length %d%s %s >>" % (len(data), filt, extra)).encode(), data)
        return n

    def write(self, path, objstm=False, objstm_size=100):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        compressed = {}  # num -> (stream num, index)
        if objstm:
            pending = sorted(n for n in self.objects if n in self.in_objstm)
            for i in range(0, len(pending), objstm_size):
                group = pending[i:i + objstm_size]
                sn = self.reserve()
                header, body = [], bytearray()
                for k, n in enumerate(group):
                    header.append("%d %d" % (n, len(body)))
                    body += self.objects[n] + b"\n"
                    compressed[n] = (sn, k)
                head = (" ".join(header) + "\n").encode()
                data = zlib.compress(head + bytes(body), 9)
                self.streams[sn] = (
                    ("<< /Type /ObjStm /N %d /First %d /Length %d /Filter /FlateDecode >>" %
                     (len(group), len(head), len(data))).encode(), data)
        for n in sorted(set(self.objects) | set(self.streams)):
            if n in compressed:
                continue
            offsets[n] = len(out)
            out += b"%d 0 obj\n" % n
            if n in self.streams:
                d, data = self.streams[n]
                out += d + b"\nstream\n" + data + b"\nendstream"
            else:
                out += self.objects[n]
            out += b"\nendobj\n"
        root = self.root
        if objstm:
            xn = self.reserve()
            size = xn + 1
            rows = bytearray()
            for n in range(size):
                if n in compressed:
                    sn, k = compressed[n]
                    rows += bytes([2]) + sn.to_bytes(4, "big") + k.to_bytes(2, "big")
                elif n in offsets:
                    rows += bytes([1]) + offsets[n].to_bytes(4, "big") + b"\0\0"
                elif n == xn:
                    rows += bytes([1]) + len(out).to_bytes(4, "big") + b"\0\0"
                else:
                    rows += bytes([0]) + b"\0\0\0\0" + b"\xff\xff"
            data = zlib.compress(bytes(rows))
            start = len(out)
            out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root %d 0 R /Length %d "
                    b"/Filter /FlateDecode >>\nstream\n" % (xn, size, root, len(data)))
            out += data + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % start
        else:
            size = max(offsets) + 1
            start = len(out)
            out += b"xref\n0 %d\n0000000000 65535 f \n" % size
            for n in range(1, size):
                if n in offsets:
                    out += b"%010d 00000 n \n" % offsets[n]
                else:
                    out += b"0000000000 65535 f \n"
            out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
                size, root, start)
        with open(path, "wb") as f:
            f.write(out)

    def finish(self, pages):
        """pages: list of (content stream num, resources str, extra page entries)."""
        pages_num = self.reserve()
        kids = []
        for content, resources, extra in pages:
            kids.append(self.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] "
                                 "/Contents %d 0 R /Resources %s %s >>" %
                                 (pages_num, content, resources, extra)))
        self.add("<< /Type /Pages /Kids [%s] /Count %d >>" %
                 (" ".join("%d 0 R" % k for k in kids), len(kids)), num=pages_num)
        self.root = self.add("<< /Type /Catalog /Pages %d 0 R >>" % pages_num)


STD_FONTS = ["Helvetica", "Times-Roman", "Courier", "Symbol", "ZapfDingbats", "Times-Bold"]


def simple_font(pdf, rng, extra=""):
    return pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /%s %s >>" %
                   (rng.choice(STD_FONTS), extra))


def composite_font(pdf, rng, extra="", cid_extra=""):
    cid = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial "
                  "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                  "/FontDescriptor << /Type /FontDescriptor /FontName /Arial /Flags 32 "
                  "/FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -100 "
                  "/CapHeight 700 /StemV 80 >> /DW 1000 %s >>" % cid_extra)
    return pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /%s "
                   "/DescendantFonts [%d 0 R] %s >>" %
                   (rng.choice(["Identity-H", "Identity-V", "UniJIS-UCS2-H", "90ms-RKSJ-H"]),
                    cid, extra))


def font_res(fonts):
    return "<< /Font << %s >> >>" % " ".join("/F%d %d 0 R" % (i, n) for i, n in enumerate(fonts))


def around(rng, bound):
    return max(1, rng.choice([bound - 1, bound, bound + 1, bound * 2, rng.randint(1, bound * 3)]))


# ---- families ------------------------------------------------------------------------------

def long_string(pdf, rng):
    two = rng.random() < 0.4
    font = composite_font(pdf, rng) if two else simple_font(pdf, rng)
    n = around(rng, MAX_PAGE_ITEMS)
    if two:
        n = min(n, 2 * MAX_PAGE_ITEMS + 10)
    unit = b"\x00A" if two else b"x"
    lead = "".join("(%s) Tj " % ("ab" * rng.randint(1, 5)) for _ in range(rng.randint(0, 3)))
    body = unit * n
    if rng.random() < 0.3:
        body = body[:-1]  # a code cut short
    show = rng.choice(["Tj", "TJ"])
    s = b"(" + body.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)") + b")"
    if show == "TJ":
        s = b"[" + s + b" -100 (z)]"
    content = ("BT /F0 12 Tf 72 700 Td " + lead).encode() + s + (" %s ET" % show).encode()
    if rng.random() < 0.5:
        content += b" BT /F0 9 Tf (after) Tj ET"
    return [(pdf.add_stream(content), font_res([font]), "")]


def many_operators(pdf, rng):
    font = simple_font(pdf, rng)
    n = around(rng, MAX_PAGE_OPERATORS // 4)
    unit = rng.choice(["q Q ", "1 0 Td ", "(a) Tj ", "0 0 m 1 1 l S "])
    content = "BT /F0 10 Tf (x) Tj " + unit * n + " ET"
    return [(pdf.add_stream(content), font_res([font]), "")]


def nested_forms(pdf, rng):
    font = simple_font(pdf, rng)
    depth = rng.randint(2, 40)
    fan = rng.randint(1, 12)
    text_each = rng.random() < 0.7
    text = "BT /F0 10 Tf (%s) Tj ET " % ("w" * rng.randint(1, 40)) if text_each else ""
    inner = pdf.add_stream("BT /F0 10 Tf (inner) Tj ET",
                           "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources %s" %
                           font_res([font]))
    cyclic = rng.random() < 0.2
    form = inner
    first = form
    for _ in range(depth):
        draws = text + "/X Do " * fan
        form = pdf.add_stream(draws, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] "
                              "/Resources << /XObject << /X %d 0 R >> /Font << /F0 %d 0 R >> >>"
                              % (form, font))
    if cyclic:
        # The innermost form draws the outermost one again.
        d, _ = pdf.streams[first]
        pdf.streams[first] = (d.replace(b"/Resources", b"/Resources << /XObject << /X %d 0 R >> "
                                        b"/Font << /F0 %d 0 R >> >> /R" % (form, font)),
                              zlib.compress(b"/X Do BT /F0 10 Tf (c) Tj ET", 9))
    page = pdf.add_stream(text + "/X Do " * rng.randint(1, 3))
    return [(page, "<< /XObject << /X %d 0 R >> /Font << /F0 %d 0 R >> >>" % (form, font), "")]


def names(rng, n):
    words = ["a", "b", "space", "A", "uni0041", "g12", "zero", "x"]
    return " ".join("/" + rng.choice(words) for _ in range(n))


def big_objects(pdf, rng):
    kind = rng.choice(["differences", "widths", "w", "fontdict", "nested", "kids"])
    fonts = []
    count = rng.randint(1, 8)
    res = None
    for _ in range(count):
        n = around(rng, MAX_OBJECT_ELEMENTS) if rng.random() < 0.5 else rng.randint(1, 900_000)
        n = min(n, 2 * MAX_OBJECT_ELEMENTS)
        if kind == "differences":
            enc = pdf.add("<< /Type /Encoding /Differences [0 %s] >>" % names(rng, n))
            fonts.append(simple_font(pdf, rng, "/Encoding %d 0 R" % enc))
        elif kind == "widths":
            fonts.append(simple_font(pdf, rng, "/FirstChar 0 /LastChar %d /Widths [%s]" %
                                     (n, " ".join(["500"] * n))))
        elif kind == "w":
            w = pdf.add("[%s]" % " ".join("%d [500]" % i for i in range(n // 2)))
            fonts.append(composite_font(pdf, rng, cid_extra="/W %d 0 R" % w))
        elif kind == "fontdict":
            font = simple_font(pdf, rng)
            entries = " ".join("/N%d %d 0 R" % (i, font) for i in range(n // 2))
            res = "<< /Font << /F0 %d 0 R %s >> >>" % (font, entries)
            fonts.append(font)
        elif kind == "nested":
            depth = rng.randint(1000, 200_000)
            fonts.append(simple_font(pdf, rng, "/Nested " + "[" * depth + "]" * depth))
        else:
            fonts.append(simple_font(pdf, rng))
    if res is None:
        res = font_res(fonts)
    content = " ".join("BT /F%d 10 Tf (Text) Tj ET" % i for i in range(len(fonts)))
    pages = [(pdf.add_stream(content), res, "")]
    if kind == "kids":
        # An annotation array of many entries beside the page.
        annots = pdf.add("[%s]" % " ".join(["<< /Subtype /Text /Rect [0 0 1 1] >>"] *
                                           rng.randint(1000, 200_000)))
        pages = [(pages[0][0], res, "/Annots %d 0 R" % annots)]
    return pages


def many_fonts(pdf, rng):
    n = rng.randint(100, 3000)
    pages_count = rng.choice([1, 1, 10, 100])
    fonts = []
    for i in range(n):
        if rng.random() < 0.2:
            fonts.append(composite_font(pdf, rng))
        else:
            fonts.append(simple_font(pdf, rng, "/Encoding << /Differences [65 /g%d] >>" % i))
    pages = []
    per = (n + pages_count - 1) // pages_count
    for p in range(pages_count):
        chunk = list(range(p * per, min(n, (p + 1) * per)))
        if not chunk:
            break
        content = " ".join("BT /F%d 8 Tf (AB) Tj ET" % i for i in chunk)
        res = "<< /Font << %s >> >>" % " ".join("/F%d %d 0 R" % (i, fonts[i]) for i in chunk)
        pages.append((pdf.add_stream(content), res, ""))
    return pages


def tounicode(pdf, rng):
    parts = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
             "1 begincodespacerange <%s> <%s> endcodespacerange" %
             rng.choice([("00", "FF"), ("0000", "FFFF"), ("00000000", "FFFFFFFF")])]
    for _ in range(rng.randint(1, 200)):
        kind = rng.random()
        if kind < 0.4:
            parts.append("1 beginbfrange <0000> <FFFF> <0041> endbfrange")
        elif kind < 0.6:
            parts.append("1 beginbfrange <00000000> <FFFFFFFF> <D800DC00> endbfrange")
        elif kind < 0.8:
            arr = " ".join("<%04X>" % rng.randint(0, 0xFFFF) for _ in range(rng.randint(1, 3000)))
            parts.append("1 beginbfrange <0000> <0BB8> [%s] endbfrange" % arr)
        else:
            parts.append("%d beginbfchar %s endbfchar" % (
                100, " ".join("<%04X> <%s>" % (rng.randint(0, 0xFFFF), "00" * rng.randint(0, 600))
                              for _ in range(100))))
    parts.append("endcmap CMapName currentdict /CMap defineresource pop end end")
    tu = pdf.add_stream("\n".join(parts))
    font = (composite_font(pdf, rng, "/ToUnicode %d 0 R" % tu) if rng.random() < 0.5
            else simple_font(pdf, rng, "/ToUnicode %d 0 R" % tu))
    content = "BT /F0 10 Tf <%s> Tj ET" % "".join("%02X" % rng.randint(0, 255)
                                                  for _ in range(rng.randint(1, 4000)))
    return [(pdf.add_stream(content), font_res([font]), "")]


def bomb_data(rng):
    size = rng.choice([MAX_DECODED_STREAM - 1, MAX_DECODED_STREAM + 1, 4 * MAX_DECODED_STREAM])
    z = zlib.compressobj(9)
    chunk = b" " * (1 << 20)
    out = z.compress(b"BT /F0 10 Tf (Boom) Tj ET ")
    for _ in range(size >> 20):
        out += z.compress(chunk)
    out += z.flush()
    if rng.random() < 0.5:
        out = zlib.compress(out, 9)
        return out, "[/FlateDecode /FlateDecode]"
    return out, "/FlateDecode"


def bombs(pdf, rng):
    data, filters = bomb_data(rng)
    where = rng.choice(["content", "tounicode", "program", "several"])
    n = pdf.reserve()
    pdf.streams[n] = (("<< /Length %d /Filter %s >>" % (len(data), filters)).encode(), data)
    font = simple_font(pdf, rng)
    content = pdf.add_stream("BT /F0 10 Tf (Hello) Tj ET")
    if where == "content":
        return [(n, font_res([font]), "")]
    if where == "tounicode":
        font = composite_font(pdf, rng, "/ToUnicode %d 0 R" % n)
    elif where == "program":
        desc = pdf.add("<< /Type /FontDescriptor /FontName /Bomb /Flags 32 /FontBBox [0 0 1 1] "
                       "/ItalicAngle 0 /Ascent 1 /Descent 0 /CapHeight 1 /StemV 1 "
                       "/FontFile2 %d 0 R >>" % n)
        font = pdf.add("<< /Type /Font /Subtype /TrueType /BaseFont /Bomb /FirstChar 32 "
                       "/LastChar 126 /FontDescriptor %d 0 R >>" % desc)
    else:
        fonts = []
        for _ in range(rng.randint(2, 40)):
            fonts.append(composite_font(pdf, rng, "/ToUnicode %d 0 R" % n))
        content = pdf.add_stream(" ".join("BT /F%d 10 Tf <0041> Tj ET" % i
                                          for i in range(len(fonts))))
        return [(content, font_res(fonts), "")]
    return [(content, font_res([font]), "")]


def type3(pdf, rng):
    font_num = pdf.reserve()
    procs = []
    for i in range(rng.randint(1, 20)):
        body = "%d 0 d0 " % rng.randint(0, 1000)
        if rng.random() < 0.7:
            body += "BT /T 1 Tf (%s) Tj ET " % ("ab" * rng.randint(1, 50))
        if rng.random() < 0.3:
            body += "/Fm Do "
        procs.append(pdf.add_stream(body))
    form = pdf.add_stream("BT /T 1 Tf (a) Tj ET /Fm Do",
                          "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font "
                          "<< /T %d 0 R >> >>" % font_num)
    d, data = pdf.streams[form]
    pdf.streams[form] = (d.replace(b"/Resources << /Font",
                                   b"/Resources << /XObject << /Fm %d 0 R >> /Font" % form), data)
    charprocs = " ".join("/g%d %d 0 R" % (i, p) for i, p in enumerate(procs))
    diffs = " ".join("/g%d" % i for i in range(len(procs)))
    res = "<< /Font << /T %d 0 R >> /XObject << /Fm %d 0 R >> >>" % (font_num, form)
    if rng.random() < 0.5:
        res = "%d 0 R" % pdf.add(res)
    pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix "
            "[0.001 0 0 0.001 0 0] /CharProcs << %s >> /Encoding << /Differences [97 %s] >> "
            "/FirstChar 97 /LastChar %d /Widths [%s] /Resources %s >>" %
            (charprocs, diffs, 96 + len(procs), " ".join(["500"] * len(procs)), res),
            num=font_num)
    content = pdf.add_stream("BT /T 12 Tf 72 700 Td (%s) Tj ET" %
                             "".join(chr(97 + rng.randrange(len(procs)))
                                     for _ in range(rng.randint(1, 5000))))
    return [(content, "<< /Font << /T %d 0 R >> >>" % font_num, "")]


def annotations(pdf, rng):
    font = simple_font(pdf, rng)
    form = pdf.add_stream("BT /F0 10 Tf (ap) Tj ET " + "/X Do " * rng.randint(1, 10),
                          "/Type /XObject /Subtype /Form /BBox [0 0 10 10]")
    d, data = pdf.streams[form]
    pdf.streams[form] = (d.replace(b"/BBox", b"/Resources << /XObject << /X %d 0 R >> /Font "
                                   b"<< /F0 %d 0 R >> >> /BBox" % (form, font)), data)
    annots = []
    for _ in range(rng.randint(1, 500)):
        sub = rng.choice(["FreeText", "Widget", "Stamp", "Text"])
        extra = "/FT /Tx /DA (/F0 0 Tf 0 g) /V (v) " if sub == "Widget" else ""
        annots.append(pdf.add("<< /Type /Annot /Subtype /%s /Rect [0 0 10 10] %s"
                              "/AP << /N %d 0 R >> >>" % (sub, extra, form)))
    content = pdf.add_stream("BT /F0 10 Tf (page) Tj ET")
    page = [(content, font_res([font]), "/Annots [%s]" % " ".join("%d 0 R" % a for a in annots))]
    return page


FAMILIES = {
    "long-string": long_string,
    "many-operators": many_operators,
    "nested-forms": nested_forms,
    "big-objects": big_objects,
    "many-fonts": many_fonts,
    "tounicode": tounicode,
    "bombs": bombs,
    "type3": type3,
    "annotations": annotations,
}


def make_case(path, family, seed):
    rng = random.Random(seed)
    if family == "mutated":
        base = random.Random(seed).choice([f for f in FAMILIES if f not in ("bombs",
                                                                              "many-operators")])
        make_case(path, base, seed + 1)
        with open(path, "rb") as f:
            data = bytearray(f.read())
        if rng.random() < 0.5:
            data = data[:rng.randint(1, len(data))]
        else:
            for _ in range(rng.randint(1, 50)):
                i = rng.randrange(len(data))
                data[i] = rng.randrange(256)
        with open(path, "wb") as f:
            f.write(data)
        return
    pdf = Pdf(rng)
    pages = FAMILIES[family](pdf, rng)
    pdf.finish(pages)
    pdf.write(path, objstm=rng.random() < 0.5, objstm_size=rng.choice([1, 10, 100]))


SANITIZER = re.compile(rb"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:")


def run_case(program, case_dir, name, family, seed, args):
    pdf = os.path.join(case_dir, name + ".pdf")
    make_case(pdf, family, seed)
    report = os.path.join(case_dir, name + "-fontreport.pdf")
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:abort_on_error=0",
               UBSAN_OPTIONS="print_stacktrace=1")
    start = time.monotonic()
    with tempfile.TemporaryFile() as errfile:
        proc = subprocess.Popen([program, "-q", "--timeout", "0", "-o", report, pdf],
                                stdout=subprocess.DEVNULL, stderr=errfile, env=env,
                                start_new_session=True)
        # Reaped here rather than by Popen, for the run's own peak of memory.
        timed_out = False
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() - start > args.max_seconds:
                os.killpg(proc.pid, signal.SIGKILL)
                timed_out = True
                pid, status, usage = os.wait4(proc.pid, 0)
                break
            time.sleep(0.02)
        proc.returncode = rc = os.waitstatus_to_exitcode(status)
        errfile.seek(0)
        err = errfile.read()
    peak_mb = usage.ru_maxrss // 1024
    seconds = time.monotonic() - start
    problems = []
    if peak_mb > args.max_mb and not args.sanitized:
        problems.append("MEMORY peak %d MB" % peak_mb)
    if SANITIZER.search(err):
        problems.append("SANITIZER " + SANITIZER.search(err).group(0).decode())
    if timed_out:
        problems.append("HANG over %ds" % args.max_seconds)
    elif rc < 0 or rc > 5:
        problems.append("CRASH exit %d: %s" % (rc, err.decode("latin-1").strip()[-300:]))
    elif os.path.exists(report):
        check = subprocess.run(["qpdf", "--check", report], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if check.returncode not in (0, 3):
            problems.append("BADREPORT qpdf --check exit %d" % check.returncode)
    return name, family, seed, rc, seconds, peak_mb, problems, pdf, report


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("-n", type=int, default=1000, help="cases (default 1000)")
    ap.add_argument("-b", "--build", default="build", help="build folder with bin/glyphalyzer")
    ap.add_argument("--seed", type=int, default=1, help="seed of the first case")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--keep", help="folder to keep the documents of failed cases in")
    ap.add_argument("--max-seconds", type=int, default=60)
    ap.add_argument("--max-mb", type=int, default=1024,
                    help="peak memory bound per run (not checked for a sanitizer build)")
    ap.add_argument("--only", choices=sorted(FAMILIES) + ["mutated"])
    args = ap.parse_args()

    program = os.path.join(args.build, "bin", "glyphalyzer")
    if not os.access(program, os.X_OK):
        sys.exit("hostile-sweep: %s: no program (build it first)" % program)
    sanitized = b"__asan_init" in open(program, "rb").read() or any(
        b"libasan" in l for l in subprocess.run(["ldd", program], capture_output=True).stdout
        .splitlines())
    args.sanitized = sanitized
    families = [args.only] if args.only else sorted(FAMILIES) + ["mutated"]
    work = tempfile.mkdtemp(prefix="hostile-")
    failed = 0
    slowest = (0.0, "")
    peak = (0, "")
    counts = {}
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = []
            for i in range(args.n):
                seed = args.seed + i
                family = families[i % len(families)]
                case_dir = os.path.join(work, str(i))
                os.mkdir(case_dir)
                futures.append(pool.submit(run_case, program, case_dir, "case%d" % seed, family,
                                           seed, args))
            for fut in concurrent.futures.as_completed(futures):
                name, family, seed, rc, seconds, peak_mb, problems, pdf, report = fut.result()
                if peak_mb > peak[0]:
                    peak = (peak_mb, "%s (%s)" % (name, family))
                counts[family] = counts.get(family, 0) + 1
                if seconds > slowest[0]:
                    slowest = (seconds, "%s (%s)" % (name, family))
                for problem in problems:
                    print("%-10s %s (%s, seed %d): %s" % (problem.split()[0], name, family, seed,
                                                          problem))
                if problems:
                    failed += 1
                    if args.keep:
                        os.makedirs(args.keep, exist_ok=True)
                        shutil.copy(pdf, args.keep)
                shutil.rmtree(os.path.dirname(pdf), ignore_errors=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("hostile-sweep: %d cases (%s), %d with problems; slowest %.1fs %s; peak %d MB %s%s" %
          (args.n, ", ".join("%s %d" % kv for kv in sorted(counts.items())), failed, slowest[0],
           slowest[1], peak[0], peak[1], " (sanitizer build: not bounded)" if sanitized else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
