#!/usr/bin/python3
"""Regenerates the glyph-name tables of the host and of the plug-in.

Writes
  host/src/font/glyph_tables.inc  Adobe Glyph List and the base encodings of simple fonts
  plugin/EncodingTables.inc       szStandardEncoding, szSymbolEncoding, szZapfDingBatsEncoding

Sources (Debian packages):
  python3-fonttools   fontTools.agl.LEGACY_AGL2UV (the Adobe Glyph List, glyphlist.txt)
                      fontTools.encodings.StandardEncoding
  libgs10-common      Ghostscript's Resource/Init/gs_wan_e.ps, gs_mro_e.ps, gs_mex_e.ps
                      (WinAnsiEncoding, MacRomanEncoding, MacExpertEncoding), evaluated by
                      the gs interpreter (package ghostscript) because gs_wan_e.ps is built
                      from ISOLatin1Encoding
  fonts-urw-base35    StandardSymbolsPS.afm and D050000L.afm: the built-in encodings of
                      Symbol and ZapfDingbats (their "C code ; ... N name" lines)
  libgs10-common      Ghostscript's Resource/Decoding/Unicode, its column of the ITC Zapf
                      Dingbats Glyph List (a1..a206 -> U+2701...): the Unicode values of the
                      ZapfDingbats glyph names, which the Adobe Glyph List lacks. Every glyph
                      of D050000L.afm must be in it; every glyph of StandardSymbolsPS.afm must
                      be in the Adobe Glyph List (so Symbol needs no table of its own)

Run with the system interpreter, which has fontTools:  /usr/bin/python3 tools/gen_glyph_tables.py
"""
import os
import re
import subprocess
import sys

from fontTools import agl
from fontTools.encodings.StandardEncoding import StandardEncoding

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
URW = "/usr/share/fonts/type1/urw-base35"
GS_DECODING = "/usr/share/ghostscript/10.00.0/Resource/Decoding/Unicode"


def gs_encoding(name):
    out = subprocess.run(
        ["gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-c",
         "/%s findencoding { =only ( ) print } forall quit" % name],
        check=True, capture_output=True, text=True).stdout.split()
    if len(out) != 256:
        sys.exit("gs gave %d names for %s" % (len(out), name))
    return [None if n == ".notdef" else n for n in out]


def afm_encoding(path):
    enc = [None] * 256
    with open(path, encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = dict(p.strip().split(None, 1) for p in line.split(";") if p.strip())
            code = int(fields["C"])
            if 0 <= code < 256:
                enc[code] = fields["N"]
    return enc


def afm_names(path):
    with open(path, encoding="latin-1") as f:
        return [re.search(r"; N (\S+) ;", line).group(1) for line in f if line.startswith("C ")]


def zapf_dingbats_names():
    """Name -> code point from the ZDGL2 column of Ghostscript's Unicode decoding resource.

    Its rows are "16#XXXX" and then columns separated by exactly two blanks: AGLFN names,
    AGL v2 names, ITC Zapf Dingbats Glyph List names, older names; several names in one
    column are separated by one blank."""
    names = {}
    with open(GS_DECODING, encoding="latin-1") as f:
        for line in f:
            if not line.startswith("16#"):
                continue
            cols = line.rstrip("\n").split("  ")
            if len(cols) > 3 and cols[3].strip():
                for name in cols[3].split(" "):
                    names[name] = int(cols[0][3:], 16)
    return names


def c_str(name):
    return "nullptr" if name is None else '"%s"' % name


def table(name, enc, notdef=None, decl="static constexpr const char*"):
    rows = []
    for i in range(0, 256, 4):
        rows.append("    " + ", ".join(
            c_str(enc[j] if enc[j] is not None else notdef) for j in range(i, i + 4)) + ",")
    return "%s %s[256] = {\n%s\n};\n" % (decl, name, "\n".join(rows))


def main():
    standard = [None if n == ".notdef" else n for n in StandardEncoding]
    winansi = gs_encoding("WinAnsiEncoding")
    macroman = gs_encoding("MacRomanEncoding")
    macexpert = gs_encoding("MacExpertEncoding")
    symbol = afm_encoding(os.path.join(URW, "StandardSymbolsPS.afm"))
    dingbats = afm_encoding(os.path.join(URW, "D050000L.afm"))

    # Checks of well-known positions: a wrong source must not go unnoticed.
    assert standard[0x27] == "quoteright" and standard[0x60] == "quoteleft"
    assert standard[0xA4] == "fraction" and standard[0xE1] == "AE"
    assert standard[0xFB] == "germandbls"
    assert symbol[0xA0] == "Euro" and symbol[0x61] == "alpha"
    assert winansi[0x80] == "Euro" and winansi[0xA0] == "space" and winansi[0xAD] == "hyphen"
    assert dingbats[0x20] == "space" and dingbats[0x21] == "a1" and dingbats[0xFE] == "a191"
    assert dingbats[0xF0] is None and dingbats[0x7F] is None

    dingbat_names = zapf_dingbats_names()
    assert dingbat_names["a1"] == 0x2701 and dingbat_names["a191"] == 0x27BE
    for name in afm_names(os.path.join(URW, "D050000L.afm")):
        assert name in ("space", ".notdef") or name in dingbat_names, name
    for name in afm_names(os.path.join(URW, "StandardSymbolsPS.afm")):
        assert name == ".notdef" or name in agl.LEGACY_AGL2UV, name

    entries = []
    for name, cps in agl.LEGACY_AGL2UV.items():
        cps = list(cps)
        assert 1 <= len(cps) <= 4, name
        entries.append((name.encode(), cps))
    entries.sort()

    head = ("// Generated by tools/gen_glyph_tables.py; do not edit.\n"
            "// Sources: Adobe Glyph List from python3-fonttools (fontTools.agl.LEGACY_AGL2UV);\n"
            "// StandardEncoding from fontTools.encodings.StandardEncoding; WinAnsiEncoding,\n"
            "// MacRomanEncoding and MacExpertEncoding from Ghostscript's Resource/Init\n"
            "// gs_wan_e.ps, gs_mro_e.ps and gs_mex_e.ps (libgs10-common, evaluated by gs);\n"
            "// the Symbol and ZapfDingbats built-in encodings from fonts-urw-base35's\n"
            "// StandardSymbolsPS.afm and D050000L.afm.\n\n")

    out = [head.rstrip("\n") + "\n"
           "// ZapfDingbats glyph names: the ITC Zapf Dingbats Glyph List column of\n"
           "// Ghostscript's Resource/Decoding/Unicode (libgs10-common).\n\n"]
    out.append("// Adobe Glyph List, sorted by name (byte order): glyph name -> code points.\n")
    out.append("static constexpr AglEntry kAglEntries[] = {\n")
    for name, cps in entries:
        out.append('    {"%s", %d, {%s}},\n' % (
            name.decode(), len(cps), ", ".join("0x%04X" % c for c in cps)))
    out.append("};\n\n")
    out.append("// ITC Zapf Dingbats Glyph List, sorted by name (byte order): glyph name -> code "
               "point.\n")
    out.append("static constexpr DingbatEntry kZapfDingbatsNames[] = {\n")
    for name in sorted(dingbat_names, key=lambda n: n.encode()):
        out.append('    {"%s", 0x%04X},\n' % (name, dingbat_names[name]))
    out.append("};\n\n")
    out.append("// Base encodings, indexed by code; nullptr where the encoding has no glyph.\n")
    for name, enc in (("kStandardEncoding", standard), ("kWinAnsiEncoding", winansi),
                      ("kMacRomanEncoding", macroman), ("kMacExpertEncoding", macexpert),
                      ("kSymbolEncoding", symbol), ("kZapfDingbatsEncoding", dingbats)):
        out.append(table(name, enc))
        out.append("\n")
    with open(os.path.join(ROOT, "host/src/font/glyph_tables.inc"), "w") as f:
        f.write("".join(out).rstrip("\n") + "\n")

    plug = [head.replace("tools/gen_glyph_tables.py; do not edit.",
                         "tools/gen_glyph_tables.py; do not edit.\n"
                         "// The built-in encodings of simple fonts; \".notdef\" where a code "
                         "has no glyph.")]
    # The plug-in's ZapfDingbats table has no glyph between 0x7F and 0xA0: the ornaments
    # a85 to a96 that the font program puts at 0x80 to 0x8D are not part of the encoding its
    # glyph pages name.
    plugin_dingbats = [None if 0x7F <= i <= 0xA0 else n for i, n in enumerate(dingbats)]
    for name, enc in (("szStandardEncoding", standard), ("szSymbolEncoding", symbol),
                      ("szZapfDingBatsEncoding", plugin_dingbats)):
        plug.append(table(name, enc, ".notdef", "const char* const"))
        plug.append("\n")
    with open(os.path.join(ROOT, "plugin/EncodingTables.inc"), "w") as f:
        f.write("".join(plug).rstrip("\n") + "\n")


if __name__ == "__main__":
    main()
