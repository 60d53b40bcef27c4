// Generates the scan benchmark document: N text-heavy pages (default 1,000) set in three
// fonts of different kinds: the standard Type1 Helvetica (not embedded), DejaVu Sans as an
// embedded TrueType font, and DejaVu Sans again as a Type0 font with Identity-H codes.
// Usage: make_bench_doc OUT.pdf [PAGES] [TTF]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <random>
#include <sstream>
#include <string>

namespace {

// Throws when the file cannot be opened, which main reports before it exits with 1.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes a new descriptor at each call, but around the stream it is given: both DejaVu fonts pass
// the same one, so the output holds the font program once. The name comes without its slash, which
// is added here.
QPDFObjectHandle Descriptor(QPDF& pdf, const std::string& name, QPDFObjectHandle fontFile) {
    auto d = QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
        "/Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 >>");
    d.replaceKey("/FontName", QPDFObjectHandle::newName("/" + name));
    d.replaceKey("/FontFile2", fontFile);
    return pdf.makeIndirectObject(d);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: make_bench_doc OUT.pdf [PAGES] [TTF]\n";
        return 1;
    }
    const std::string out = argv[1];
    const int pages = argc > 2 ? std::stoi(argv[2]) : 1000;
    const std::string ttf = argc > 3 ? argv[3] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    try {
        QPDF pdf;
        // Sets up the empty document that the objects below are added to, so it has to come first.
        pdf.emptyPDF();
        auto fontFile = QPDFObjectHandle::newStream(&pdf, ReadFile(ttf));

        auto helvetica = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));

        auto trueType = QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
            "/Encoding /WinAnsiEncoding >>");
        auto widths = QPDFObjectHandle::newArray();
        // /Widths needs one entry for each code from /FirstChar to /LastChar, here 95, so this
        // range must follow those two keys. Every code gets the width 600, whatever its glyph's
        // own width.
        for (int c = 32; c <= 126; ++c) widths.appendItem(QPDFObjectHandle::newInteger(600));
        trueType.replaceKey("/Widths", widths);
        trueType.replaceKey("/FontDescriptor", Descriptor(pdf, "DejaVuSans", fontFile));
        // The variable now holds the reference, so the resources point to one shared font object.
        trueType = pdf.makeIndirectObject(trueType);

        // Identity-H makes each two-byte code the CID, and the identity map makes the CID the
        // glyph index: code 0024 shows glyph 36.
        auto cidFont = QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans-Identity "
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
            "/DW 600 /CIDToGIDMap /Identity >>");
        cidFont.replaceKey("/FontDescriptor", Descriptor(pdf, "DejaVuSans-Identity", fontFile));
        auto type0 = QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans-Identity "
            "/Encoding /Identity-H >>");
        auto descendants = QPDFObjectHandle::newArray();
        descendants.appendItem(pdf.makeIndirectObject(cidFont));
        type0.replaceKey("/DescendantFonts", descendants);
        type0 = pdf.makeIndirectObject(type0);

        auto fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", helvetica);
        fonts.replaceKey("/F2", trueType);
        fonts.replaceKey("/F3", type0);
        auto resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
        // Indirect, so that all pages refer to this one dictionary.
        resources = pdf.makeIndirectObject(resources);

        // The fixed seed gives the same text at each run. The distributions are left to the
        // standard library, so another library may give other text from the same seed.
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> letter('a', 'z');
        std::uniform_int_distribution<int> wordLen(2, 9);
        std::uniform_int_distribution<int> glyph(36, 600);
        QPDFPageDocumentHelper helper(pdf);
        for (int p = 0; p < pages; ++p) {
            std::ostringstream s;
            // TL sets the leading that T* moves down by: 70 lines from y 800 in steps of 10 put
            // the last one at 110, still on the page.
            s << "BT 10 TL 40 800 Td\n";
            for (int line = 0; line < 70; ++line) {
                // The fonts take turns by line: kinds 0, 1 and 2 select /F1, /F2 and /F3.
                const int kind = line % 3;
                s << "/F" << (kind + 1) << " 9 Tf\n";
                if (kind < 2) {
                    s << "[(";
                    for (int w = 0; w < 12; ++w) {
                        // Only the letters a to z are drawn, so the string needs no escapes for
                        // parentheses or backslashes.
                        for (int n = wordLen(rng); n > 0; --n) s << static_cast<char>(letter(rng));
                        // After every fourth word the string is closed and a new one opened behind
                        // an adjustment of -120, which widens the gap by 120/1000 of the font
                        // size. After the twelfth word this leaves an empty string, closed below.
                        s << (w % 4 == 3 ? ") -120 (" : " ");
                    }
                    s << ")] TJ T*\n";
                } else {
                    s << "<";
                    char buf[8];
                    for (int g = 0; g < 60; ++g) {
                        // Four digits with leading zeros keep each code at two bytes, as
                        // Identity-H reads them: glyph 600 becomes 0258. The buffer holds them and
                        // the closing null.
                        std::snprintf(buf, sizeof buf, "%04X", glyph(rng));
                        s << buf;
                    }
                    s << "> Tj T*\n";
                }
            }
            s << "ET\n";
            auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>");
            page.replaceKey("/Resources", resources);
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, s.str()));
            // The false appends the page at the end instead of putting it first.
            helper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
        }
        QPDFWriter w(pdf, out.c_str());
        // A file identifier normally differs from run to run; a static one lets equal input give
        // equal output.
        w.setStaticID(true);
        w.setObjectStreamMode(qpdf_o_generate);
        // The page contents were added as plain text and are compressed only here, on writing, so
        // a reader has to decode them first.
        w.setStreamDataMode(qpdf_s_compress);
        w.write();
    } catch (const std::exception& e) {
        std::cerr << "make_bench_doc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
