// The "ExtractsAs" table on the real-world corpus: every font answers without failing, and for
// chosen files every character poppler's pdftotext extracts is among what the table gives the
// codes the pages draw. Skipped when the corpus or pdftotext is absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "font_test_util.h"

namespace {

using namespace host;

ExtractsAsTable& Table() {
    return *static_cast<ExtractsAsTable*>(LookupTable("ExtractsAs", MakeVersion(1, 0)));
}

const std::filesystem::path kCorpus = GLYPHALYZER_CORPUS_DIR;

// Code points of UTF-8 text (pdftotext's output); malformed bytes are skipped.
std::set<uint32_t> CodePoints(const std::string& s) {
    std::set<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            ++i;
            continue;
        }
        uint32_t cp = n == 1 ? c : c & (0x7Fu >> n);
        for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.insert(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

std::string Pdftotext(const std::filesystem::path& pdf) {
    std::string cmd = "pdftotext -q '" + pdf.string() + "' - 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    pclose(p);
    return text;
}

bool HavePdftotext() { return std::system("pdftotext -v >/dev/null 2>&1") == 0; }

// What the table gives every code the page contents draw (forms and marked content included).
void Walk(PDEContent content, int depth, std::set<uint32_t>& out) {
    auto& read = PDFEditReadTableImpl();
    if (!content || depth > 16) return;
    int n = read.PDEContentGetNumElems(content);
    for (int i = 0; i < n; ++i) {
        PDEElement e = read.PDEContentGetElem(content, i);
        PDEType type = read.PDEObjectGetType(e);
        if (type == kPDEForm) Walk(read.PDEFormGetContent(e), depth + 1, out);
        if (type == kPDEContainer) Walk(read.PDEContainerGetContent(e), depth + 1, out);
        if (type != kPDEText) continue;
        int items = read.PDETextGetNumItems(e, kPDETextChar);
        for (int k = 0; k < items; ++k) {
            unsigned char bytes[8];
            int len = read.PDETextGetText(e, kPDETextChar, k, bytes, sizeof bytes);
            CosObj font;
            read.PDEFontGetCosObj(read.PDETextGetFont(e, kPDETextChar, k), &font);
            ASUns32 code = 0;
            for (int b = 0; b < len && b < 4; ++b) code = code << 8 | bytes[b];
            ExtractedText text;
            Table().ExtractCode(font, code, len, true, &text);
            out.insert(text.text, text.text + text.count);
        }
    }
}

std::set<uint32_t> ExtractedByTable(PDDoc doc) {
    std::set<uint32_t> out;
    auto& model = PDModelTableImpl();
    auto& pages = PagePDEContentTableImpl();
    for (ASInt32 i = 0, n = model.PDDocGetNumPages(doc); i < n; ++i) {
        PDPage page = model.PDDocAcquirePage(doc, i);
        if (PDEContent content = pages.PDPageAcquirePDEContent(page, nullptr)) {
            Walk(content, 0, out);
            pages.PDPageReleasePDEContent(page, nullptr);
        }
        model.PDPageRelease(page);
    }
    return out;
}

TEST(ExtractsAsCorpus, GivesWhatPdftotextExtracts) {
    if (!std::filesystem::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    if (!HavePdftotext()) GTEST_SKIP() << "pdftotext is missing (poppler-utils)";
    // Files whose text comes from each source: ToUnicode, names of the base and built-in
    // encodings of Type 1 and CFF programs, the Japan1 and CNS1 tables through predefined and
    // Identity CMaps, CID-keyed CFF, symbolic TrueType, the Identity collection.
    const char* files[] = {
        "cjk-identity-v-vertical.pdf",
        "cjk-90ms-rksj-h-nonembedded.pdf",
        "cjk-jis-v-vertical-nonembedded.pdf",
        "cjk-cid-cff-identity-h.pdf",
        "cjk-unicns-utf16-h.pdf",
        "type1-embedded-pdflatex.pdf",
        "cff-type1c-pdfa-charset.pdf",
        "std14-helvetica-nonembedded.pdf",
        "rotated-text-truetype.pdf",
        "tounicode-is-identity-h-cmap.pdf",
        "truetype-symbolic-barcode-no-tounicode.pdf",
        "form-xfa-cid-cff-cidset.pdf",
        "opentype-cff-simple-font.pdf",
    };
    int checked = 0;
    for (const char* file : files) {
        std::filesystem::path path = kCorpus / file;
        if (!std::filesystem::exists(path)) continue;
        SCOPED_TRACE(file);
        PDDoc doc = OpenPDDoc(path.string(), nullptr);
        std::set<uint32_t> ours = ExtractedByTable(doc);
        ClosePDDoc(doc);
        std::string missing;
        for (uint32_t cp : CodePoints(Pdftotext(path))) {
            // Layout adds blanks and breaks; poppler turns a no-break space into a space.
            if (cp <= 0x20 || cp == 0xA0 || ours.count(cp)) {
                continue;
            }
            char hex[16];
            std::snprintf(hex, sizeof hex, " U+%04X", cp);
            missing += hex;
        }
        EXPECT_EQ(missing, "") << "pdftotext extracts these, the table gives no code them";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

bool Collect(PDFont font, PDFontFlags*, void* data) {
    static_cast<std::vector<PDFont>*>(data)->push_back(font);
    return true;
}

// Every font of every readable file: the program's state, glyphs and extraction of codes
// spread over the code space, without failing; -1 from HasGlyph exactly when the program does
// not load. The programs' states are printed for reading, not compared.
TEST(ExtractsAsCorpus, EveryFontAnswers) {
    if (!std::filesystem::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    int fonts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
        if (entry.path().extension() != ".pdf") continue;
        PDDoc doc = nullptr;
        try {
            doc = OpenPDDoc(entry.path().string(), nullptr);
        } catch (const Error&) {
            continue;
        }
        std::vector<PDFont> list;
        font::EnumDocFonts(doc, 0, INT32_MAX, Collect, &list);
        for (PDFont f : list) {
            SCOPED_TRACE(entry.path().filename().string() + " " + fonttest::NameOf(f, false));
            CosObj obj = font::GetCosObj(f);
            FontProgramInfo info;
            Table().GetFontProgramInfo(obj, &info);
            bool composite = std::string(AtomName(font::GetSubtype(f))) == "Type0";
            for (ASUns32 code = 0; code < (composite ? 0x10000u : 0x100u);
                 code += composite ? 7 : 1) {
                ExtractedText text;
                Table().ExtractCode(obj, code, composite ? 2 : 1, true, &text);
                EXPECT_GE(text.count, 0);
                EXPECT_LE(text.count, 8);
                ASInt32 has = Table().HasGlyph(obj, code, composite ? 2 : 1);
                EXPECT_EQ(has == -1, !info.loads);
            }
            if (info.kind != kProgramNone) {
                std::cout << entry.path().filename().string() << " " << fonttest::NameOf(f, false)
                          << ": program kind " << info.kind << ", " << info.format
                          << (info.loads ? ", loads" : ", does not load")
                          << (info.kindMatches ? "" : ", kind disagrees") << ", " << info.glyphCount
                          << " glyphs\n";
            }
            ++fonts;
        }
        ClosePDDoc(doc);
    }
    EXPECT_GT(fonts, 0);
}

}  // namespace
