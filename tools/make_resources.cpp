// Builds the resources that ship next to the plug-in from the drawing descriptions below:
//   Orvane_logo.pdf        two pages, each with one form XObject (variant 0 for the
//                          general-info pages, variant 1 for the font pages)
//   Orvane_group_icon.pdf  the toolbar group icon (one 24 x 24 page)
//   glyphalyzer_act.png    the tool button icon (24 x 24 RGBA)
// Usage: make_resources OUTPUT_DIR
// The output is deterministic (static document IDs, no time stamps), so that the digest the
// plug-in checks the logo against stays stable from build to build.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The emblem: a 3 x 3 glyph grid whose centre cell holds a drawn "g", in the report's colours
// (grey boxes, heading blue). Drawn in a unit square of 30 x 30 points.
std::string EmblemContent() {
    std::ostringstream s;
    s << "q 0.875 0.875 0.875 rg\n";
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (r == 1 && c == 1) continue;
            s << (c * 10 + 1) << ' ' << (r * 10 + 1) << " 8 8 re f\n";
        }
    }
    s << "0 0 1 rg 11 11 8 8 re f\n";
    s << "0 0 0.5 RG 0.6 w 0.3 0.3 29.4 29.4 re S Q\n";
    return s.str();
}

// A logo graphic: the emblem followed by the product name in a bold face.
std::string LogoContent(double nameSize) {
    std::ostringstream s;
    s << EmblemContent();
    s << "BT /FB " << nameSize << " Tf 0 0 0.5 rg 36 15 Td (Orvane) Tj ET\n";
    s << "BT /FR " << nameSize * 0.8 << " Tf 0.35 0.35 0.35 rg 36 3 Td (Glyphalyzer) Tj ET\n";
    return s.str();
}

QPDFObjectHandle Font(QPDF& pdf, const char* baseFont) {
    auto font =
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /Encoding /WinAnsiEncoding >>");
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName(std::string("/") + baseFont));
    return pdf.makeIndirectObject(font);
}

QPDFObjectHandle LogoForm(QPDF& pdf, double nameSize, double width) {
    auto form = QPDFObjectHandle::newStream(&pdf, LogoContent(nameSize));
    auto dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 " + std::to_string(width) + " 30]"));
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/FB", Font(pdf, "Helvetica-Bold"));
    fonts.replaceKey("/FR", Font(pdf, "Helvetica"));
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    dict.replaceKey("/Resources", resources);
    return form;
}

void AddPage(QPDF& pdf, const std::string& mediaBox, const std::string& content,
             QPDFObjectHandle xobjects) {
    auto page = QPDFObjectHandle::parse("<< /Type /Page >>");
    page.replaceKey("/MediaBox", QPDFObjectHandle::parse(mediaBox));
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
}

void Write(QPDF& pdf, const std::string& path) {
    QPDFWriter w(pdf, path.c_str());
    w.setStaticID(true);
    w.setCompressStreams(true);
    w.setStreamDataMode(qpdf_s_compress);
    w.write();
}

// Variant 0 sits in the top right corner of a general-info page, variant 1 in the top right
// corner of a font page, above the grid's column headings (y 672) and right of the title
// block's usual line lengths.
void MakeLogo(const std::string& path) {
    QPDF pdf;
    pdf.emptyPDF();
    for (int variant = 0; variant < 2; ++variant) {
        const double nameSize = variant == 0 ? 14 : 11;
        const double width = variant == 0 ? 130 : 112;
        auto xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Logo", LogoForm(pdf, nameSize, width));
        const double x = 585 - width;
        const double y = variant == 0 ? 752 : 754;
        std::ostringstream content;
        content << "q 1 0 0 1 " << x << ' ' << y << " cm /Logo Do Q\n";
        AddPage(pdf, "[0 0 595 792]", content.str(), xobjects);
    }
    Write(pdf, path);
}

void MakeGroupIcon(const std::string& path) {
    QPDF pdf;
    pdf.emptyPDF();
    auto form = QPDFObjectHandle::newStream(&pdf, EmblemContent());
    auto dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 30 30]"));
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Emblem", form);
    AddPage(pdf, "[0 0 24 24]", "q 0.8 0 0 0.8 0 0 cm /Emblem Do Q\n", xobjects);
    Write(pdf, path);
}

void PutU32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

void PngChunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutU32(out, static_cast<uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// The emblem rasterised at 24 x 24: the same 3 x 3 grid, 8 pixels a cell with a 1-pixel gap.
void MakeToolIcon(const std::string& path) {
    const int size = 24;
    std::string raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < size; ++x) {
            const int cx = x / 8, cy = y / 8, ix = x % 8, iy = y % 8;
            const bool inCell = ix >= 1 && ix <= 6 && iy >= 1 && iy <= 6;
            const bool border = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            unsigned char r = 0, g = 0, b = 0, a = 0;
            if (border) {
                r = 0, g = 0, b = 128, a = 255;
            } else if (inCell && cx == 1 && cy == 1) {
                r = 0, g = 0, b = 255, a = 255;
            } else if (inCell) {
                r = g = b = 224, a = 255;
            }
            raw += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b),
                    static_cast<char>(a)};
        }
    }
    uLongf len = compressBound(raw.size());
    std::vector<Bytef> packed(len);
    compress2(packed.data(), &len, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutU32(header, size);
    PutU32(header, size);
    header += {8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, no filter method, no interlace
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", std::string(reinterpret_cast<char*>(packed.data()), len));
    PngChunk(png, "IEND", "");
    std::ofstream(path, std::ios::binary) << png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_resources OUTPUT_DIR\n";
        return 1;
    }
    const std::string dir = argv[1];
    try {
        MakeLogo(dir + "/Orvane_logo.pdf");
        MakeGroupIcon(dir + "/Orvane_group_icon.pdf");
        MakeToolIcon(dir + "/glyphalyzer_act.png");
    } catch (const std::exception& e) {
        std::cerr << "make_resources: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
