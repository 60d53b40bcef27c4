// Arbitrary bytes as the embedded program of a font, through the host's loading path (FreeType)
// and the "ExtractsAs" table: program state, glyph presence and extraction over codes of the
// whole code space, for each kind of program (FontFile, FontFile2, FontFile3 /Type1C,
// /CIDFontType0C, /OpenType), simple and composite fonts, each character collection with its
// CID-to-Unicode table, predefined and Identity CMaps.
//
// Input: byte 0 chooses the font and program slot, byte 1 the encoding, collection and flags,
// byte 2 how many of the following bytes form a CIDToGIDMap stream (times 64); the rest is the
// program. The program's own bytes also serve as codes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "internal.h"
#include "low_limits.h"
#include "pd/pd_internal.h"

namespace {

using host::ExtractedText;
using host::FontProgramInfo;

struct Slot {
    const char* subtype;  // the font's (the CIDFont's for composite fonts)
    const char* key;
    const char* fileSubtype;
};

constexpr Slot kSlots[] = {
    {"Type1", "/FontFile", nullptr},
    {"TrueType", "/FontFile2", nullptr},
    {"Type1", "/FontFile3", "/Type1C"},
    {"CIDFontType0", "/FontFile3", "/CIDFontType0C"},
    {"Type1", "/FontFile3", "/OpenType"},
    {"TrueType", "/FontFile3", "/OpenType"},
    {"CIDFontType2", "/FontFile2", nullptr},
    {"CIDFontType0", "/FontFile3", "/OpenType"},
    {"CIDFontType2", "/FontFile3", "/OpenType"},
    {"Type1", "/FontFile2", nullptr},  // kinds that disagree
    {"CIDFontType0", "/FontFile2", nullptr},
    {"TrueType", "/FontFile3", "/Type1C"},
};

constexpr const char* kOrderings[] = {"Japan1",   "GB1", "CNS1", "Korea1",
                                      "Identity", "UCS", "Other"};
constexpr const char* kCMaps[] = {"Identity-H",     "Identity-V",  "90ms-RKSJ-H", "UniGB-UCS2-H",
                                  "UniCNS-UTF16-H", "KSCms-UHC-H", "NoSuchCMap"};
constexpr const char* kEncodings[] = {
    "",
    "/Encoding /WinAnsiEncoding",
    "/Encoding /MacRomanEncoding",
    "/Encoding << /Differences [32 /space /a1 /uni0041 /u1F600 /f_i /nosuchname /g12 /.notdef] >>",
    "/Encoding << /BaseEncoding /MacExpertEncoding /Differences [65 /Euro] >>",
};

QPDFObjectHandle Parse(const std::string& text) { return QPDFObjectHandle::parse(text); }

// The font dictionary over the program, in the document.
QPDFObjectHandle MakeFont(QPDF& pdf, const Slot& slot, uint8_t choice, const std::string& program,
                          const std::string& cidToGid) {
    QPDFObjectHandle file = QPDFObjectHandle::newStream(&pdf, program);
    if (slot.fileSubtype) {
        file.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName(slot.fileSubtype));
    }
    QPDFObjectHandle descriptor = Parse(
        "<< /Type /FontDescriptor /FontName /Fuzz /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>");
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(choice & 1 ? 4 : 32));
    descriptor.replaceKey(slot.key, file);
    std::string subtype = slot.subtype;
    if (subtype.rfind("CIDFont", 0) != 0) {
        // Dingbats by name in half the cases, so that its glyph names are looked up.
        std::string base = choice & 2 ? "/ABCDEF+ZapfDingbats" : "/ABCDEF+Fuzz";
        QPDFObjectHandle font = Parse("<< /Type /Font /Subtype /" + subtype + " /BaseFont " + base +
                                      " " + kEncodings[(choice >> 2) % 5] + " >>");
        font.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
        return pdf.makeIndirectObject(font);
    }
    QPDFObjectHandle cid =
        Parse("<< /Type /Font /Subtype /" + subtype +
              " /BaseFont /Fuzz /CIDSystemInfo << /Registry (Adobe) /Ordering (" +
              kOrderings[choice % 7] + ") /Supplement 0 >> >>");
    cid.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
    if (!cidToGid.empty()) {
        cid.replaceKey("/CIDToGIDMap",
                       pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, cidToGid)));
    }
    QPDFObjectHandle font = Parse("<< /Type /Font /Subtype /Type0 /BaseFont /Fuzz >>");
    font.replaceKey("/Encoding",
                    QPDFObjectHandle::newName(std::string("/") + kCMaps[(choice >> 3) % 7]));
    QPDFObjectHandle descendants = QPDFObjectHandle::newArray();
    descendants.appendItem(pdf.makeIndirectObject(cid));
    font.replaceKey("/DescendantFonts", descendants);
    return pdf.makeIndirectObject(font);
}

void Check(const ExtractedText& text) {
    if (text.count < 0 || text.count > 8) std::abort();
    for (int i = 0; i < text.count; ++i) {
        if (text.text[i] > 0x10FFFF) std::abort();
    }
    bool terminated = false;
    for (char c : text.glyphName) terminated = terminated || c == '\0';
    if (!terminated) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    fuzz::StartLowLimitsHost().TakeWarnings();
    const Slot& slot = kSlots[data[0] % (sizeof kSlots / sizeof kSlots[0])];
    const uint8_t choice = data[1];
    size_t mapBytes = std::min<size_t>(size_t{data[2]} * 64, size - 3);
    std::string cidToGid(reinterpret_cast<const char*>(data) + 3, mapBytes);
    std::string program(reinterpret_cast<const char*>(data) + 3 + mapBytes, size - 3 - mapBytes);

    host::PDDoc doc = host::NewPDDoc();
    QPDF& pdf = host::pd::QpdfOf(doc);
    host::ExtractsAsTable& table = host::ExtractsAsTableImpl();
    try {
        host::CosObj font =
            host::WrapCos(MakeFont(pdf, slot, choice, program, cidToGid), &doc->cos);
        FontProgramInfo info;
        table.GetFontProgramInfo(font, &info);
        if (info.glyphCount < 0 || (!info.loads && info.glyphCount != 0)) std::abort();
        bool composite = std::string(slot.subtype).rfind("CIDFont", 0) == 0;
        auto ask = [&](host::ASUns32 code, host::ASInt32 len) {
            ExtractedText text;
            table.ExtractCode(font, code, len, false, &text);
            Check(text);
            host::ASInt32 has = table.HasGlyph(font, code, len);
            if (has < -1 || has > 1 || (has == -1) != !info.loads) std::abort();
        };
        if (composite) {
            // Every CID class of every collection table at a stride, the edges, and codes the
            // program's bytes spell.
            for (uint32_t code = 0; code <= 0xFFFF; code += 97) ask(code, 2);
            for (uint32_t code : {0x0u, 0x20u, 0x41u, 0x8140u, 0x82A0u, 0xFFFEu, 0xFFFFu}) {
                ask(code, 2);
                ask(code, 1);
            }
            ask(0x10000, 3);
            ask(0xFFFFFFFF, 4);
            for (size_t i = 0; i + 1 < program.size() && i < 512; i += 2) {
                ask(static_cast<uint8_t>(program[i]) << 8 | static_cast<uint8_t>(program[i + 1]),
                    2);
            }
        } else {
            for (uint32_t code = 0; code < 256; ++code) ask(code, 1);
            ask(0x100, 2);
        }
    } catch (const host::Error&) {
        // The host's way of refusing; anything else escaping is a fault the fuzzer reports.
    }
    host::ClosePDDoc(doc);
    return 0;
}
