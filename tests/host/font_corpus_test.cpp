// The fonts the host finds in the real-world corpus, compared with what poppler's pdffonts
// says about them (type, embedded, ToUnicode). Differences are printed, not failed: the two
// programs name some kinds of font differently; a crash or an error on a readable file fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "font_test_util.h"

namespace {

using namespace host;

// Reads the pdffonts listing into rows keyed by file and object id, then opens each listed file,
// enumerates its fonts and matches them to the rows by id. Each font found is first put through
// the host's reading functions, then its type, embedding and ToUnicode are compared. A second pass
// over the rows reports those for which no font was found.
struct Row {
    std::string name, type, emb, uni;
};

// Returns an empty string when the font has no such stream, and "?" when the stream is there
// without a name as its subtype. Callers rely on this: any non-empty result means that a font
// program is present under the key. Names keep their slash, as in "/OpenType".
std::string FontFileSubtype(QPDFObjectHandle font, const char* key) {
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    if (!descriptor.isDictionary()) return {};
    QPDFObjectHandle file = descriptor.getKey(key);
    if (!file.isStream()) return {};
    QPDFObjectHandle subtype = file.getDict().getKey("/Subtype");
    return subtype.isName() ? subtype.getName() : "?";
}

// The font's kind in pdffonts' words, from its dictionaries.
std::string TypeOf(PDFont font) {
    QPDFObjectHandle dict = Unwrap(font::GetCosObj(font));
    std::string subtype = AtomName(font::GetSubtype(font));
    if (subtype == "Type3") return "Type 3";
    if (subtype == "Type0") {
        PDFont cid = font::GetDescendant(font);
        if (!cid) return "CID ?";
        // The descriptor of a composite font hangs on its descendant, so the font program is
        // looked up there and not in the Type0 dictionary.
        QPDFObjectHandle cidDict = Unwrap(font::GetCosObj(cid));
        std::string ff3 = FontFileSubtype(cidDict, "/FontFile3");
        std::string kind = AtomName(font::GetSubtype(cid));
        if (kind == "CIDFontType2")
            return ff3 == "/OpenType" ? "CID TrueType (OT)" : "CID TrueType";
        if (ff3 == "/OpenType") return "CID Type 0C (OT)";
        return ff3.empty() ? "CID Type 0" : "CID Type 0C";
    }
    std::string ff3 = FontFileSubtype(dict, "/FontFile3");
    // TrueType is settled before the Type 1 kinds, so a TrueType font with some other FontFile3 is
    // still "TrueType". Other simple subtypes fall through to the Type 1 names.
    if (subtype == "TrueType") return ff3 == "/OpenType" ? "TrueType (OT)" : "TrueType";
    if (ff3 == "/OpenType") return "Type 1C (OT)";
    if (!ff3.empty()) return "Type 1C";
    return "Type 1";
}

// Every reading of the font, for the sanitizers: none may fail on a real document.
void Exercise(PDFont font) {
    host::CosObj obj = font::GetCosObj(font);
    fonttest::PDEFontPtr pde(font::PDEFontFromCosObj(&obj));
    if (pde) {
        ASInt16 widths[256];
        font::PDEFontGetWidths(pde.get(), widths);
        auto loaded = font::PDEFontLoaded(pde.get());
        // 61 shares no factor with 256, so the 1075 codes tried run through every low byte many
        // times while the high byte climbs from 0 to 255.
        for (unsigned code = 0; code < 0x10000; code += 61) {
            unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8),
                                      static_cast<unsigned char>(code)};
            // A length below 1 would leave a loop over a string standing still; with one byte
            // left, a length above 1 would carry it past the end.
            EXPECT_GE(loaded->CodeLength(bytes, 2), 1);
            EXPECT_LE(loaded->CodeLength(bytes, 1), 1);
            (void)loaded->Advance(code);
        }
    }
    char** array = font::GetEncodingArray(font);
    font::FreeEncodingArray(font, array);
    (void)font::GetEncodingName(font);
    for (int code = 0; code < 256; ++code) {
        unsigned char byte = static_cast<unsigned char>(code), out[8];
        (void)font::XlateToUCS(font, &byte, 1, out, sizeof out);
    }
}

// Returning true keeps the enumeration going; data is the vector that the test passes to
// EnumDocFonts.
bool Collect(PDFont font, PDFontFlags*, void* data) {
    static_cast<std::vector<PDFont>*>(data)->push_back(font);
    return true;
}

TEST(FontCorpus, AgreesWithPdffonts) {
    const std::filesystem::path dir = GLYPHALYZER_CORPUS_DIR;
    std::ifstream tsv(dir / "pdffonts.tsv");
    if (!tsv) GTEST_SKIP() << "no corpus at " << dir;
    std::map<std::string, std::map<std::string, Row>> expected;  // file -> object id -> row
    std::string line;
    // Drops the first line, which is not treated as a font row.
    std::getline(tsv, line);
    while (std::getline(tsv, line)) {
        std::vector<std::string> f;
        std::stringstream in(line);
        for (std::string cell; std::getline(in, cell, '\t');) f.push_back(cell);
        if (f.size() < 8 || f[7] == "-" || f[7].empty()) {
            // Indexing alone creates an entry without rows, so a file listed with no usable object
            // id is still opened and its fonts exercised.
            if (!f.empty()) expected[f[0]];
            continue;
        }
        expected[f[0]][f[7]] = Row{f[1], f[2], f[4], f[6]};
    }
    int compared = 0, differences = 0;
    for (const auto& [file, rows] : expected) {
        PDDoc doc = nullptr;
        // Only the opening is guarded. An exception from enumerating or reading the fonts escapes
        // and fails the test.
        try {
            doc = OpenPDDoc((dir / file).string(), nullptr);
        } catch (const Error& e) {
            std::cout << file << ": not opened (" << e.what() << ")\n";
            continue;
        }
        std::vector<PDFont> fonts;
        font::EnumDocFonts(doc, 0, INT32_MAX, Collect, &fonts);
        std::set<std::string> found;
        for (PDFont font : fonts) {
            QPDFObjectHandle dict = Unwrap(font::GetCosObj(font));
            // Builds the key in the form used by the listing, object number, space, generation,
            // such as "12 0".
            std::string id =
                std::to_string(dict.getObjectID()) + " " + std::to_string(dict.getGeneration());
            found.insert(id);
            // Runs before the lookup, so fonts that pdffonts does not list are exercised too.
            Exercise(font);
            auto it = rows.find(id);
            if (it == rows.end()) {
                std::cout << file << " " << id << " " << fonttest::NameOf(font, false)
                          << ": found here, not by pdffonts\n";
                ++differences;
                continue;
            }
            ++compared;
            std::string type = TypeOf(font);
            std::string emb = font::IsEmbedded(font) ? "yes" : "no";
            // Only a stream counts; a /ToUnicode given as a name is reported as "no".
            std::string uni = dict.getKey("/ToUnicode").isStream() ? "yes" : "no";
            const Row& r = it->second;
            // A font counts as one difference even if two or three of the values disagree.
            if (type != r.type || emb != r.emb || uni != r.uni) {
                ++differences;
                std::cout << file << " " << id << " " << r.name << ": type " << type << "/"
                          << r.type << " emb " << emb << "/" << r.emb << " uni " << uni << "/"
                          << r.uni << " (host/pdffonts)\n";
            }
        }
        for (const auto& [id, row] : rows) {
            if (!found.count(id)) {
                ++differences;
                std::cout << file << " " << id << " " << row.name
                          << ": listed by pdffonts, not found here\n";
            }
        }
        ClosePDDoc(doc);
    }
    std::cout << compared << " fonts compared, " << differences << " differences\n";
    // Guards against a run that matches nothing, for example because the ids are formed
    // differently, and would otherwise pass.
    EXPECT_GT(compared, 0);
}

}  // namespace
