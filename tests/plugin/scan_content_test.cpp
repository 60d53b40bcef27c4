// The content enumerator over small documents built with qpdf: codes, sizes and orientations
// of page text, marked content and forms, inaccessible pages, single-page mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <qpdf/QPDFWriter.hh>
#include <string>

#include "GlyphalyzerMenu.h"
#include "PIMain.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/plugin_host.h"
#include "fixtures/scan_fixtures.h"
#include "scan_support.h"

namespace {

using scantest::ScanDocument;
using Codes = std::map<int, int>;

// Builds a page's or form's resource dictionary from font names given without the slash. A null
// xobjects leaves the /XObject entry out altogether.
QPDFObjectHandle FontResources(
    std::initializer_list<std::pair<std::string, QPDFObjectHandle>> fonts,
    QPDFObjectHandle xobjects = QPDFObjectHandle::newNull()) {
    auto dict = QPDFObjectHandle::newDictionary();
    for (auto& [name, font] : fonts) dict.replaceKey("/" + name, font);
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", dict);
    if (!xobjects.isNull()) resources.replaceKey("/XObject", xobjects);
    return resources;
}

// Each test writes a small PDF into the test folder, scans it through the host, and compares the
// records that ScanDocument hands back. Codes maps a character code to the number of times it was
// recorded.
class ContentScan : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.ImportTables());
        m_dir = fixtures::TempDir("scan-content");
    }
    std::string Write(QPDF& pdf, const std::string& name) {
        return fixtures::Write(pdf, m_dir + "/" + name);
    }
    fixtures::PluginHost m_host;
    std::string m_dir;
};

TEST_F(ContentScan, SingleAndTwoByteCodesOfTwoFonts) {
    auto pdf = fixtures::NewDocument();
    auto resources = FontResources({{"F1", fixtures::StandardFont(*pdf, "Helvetica")},
                                    {"F2", fixtures::Type0IdentityFont(*pdf, "TestCID")}});
    // (A) is the single byte 65. The Type0 font reads two bytes per code, so <0041> is one code 65
    // and <00410042> is 65 and 66: 65 is counted twice and 66 once. Read as single bytes, the same
    // strings would also record code 0.
    fixtures::AddPage(*pdf, "BT /F1 12 Tf (A) Tj /F2 12 Tf <0041> Tj <00410042> Tj ET", resources);
    auto out = ScanDocument(m_host, Write(*pdf, "two-fonts.pdf"));

    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.accessed, 1);
    EXPECT_TRUE(out.inaccessible.empty());
    EXPECT_EQ(out.recordOrder, (std::vector<std::string>{"Helvetica", "TestCID"}));
    EXPECT_EQ(out.fonts["Helvetica"].codes, (Codes{{65, 1}}));
    EXPECT_EQ(out.fonts["TestCID"].codes, (Codes{{65, 2}, {66, 1}}));
    EXPECT_FLOAT_EQ(out.fonts["TestCID"].maxSize, 12);
    EXPECT_EQ(out.fonts["TestCID"].orientation, TextOrientation0);
    EXPECT_EQ(out.fontsInUse, 2);
    EXPECT_TRUE(out.remarks.empty());
}

TEST_F(ContentScan, TextInMarkedContentAndInFormsIsScanned) {
    auto pdf = fixtures::NewDocument();
    auto form =
        fixtures::FormXObject(*pdf, "BT /F2 8 Tf (C) Tj ET",
                              FontResources({{"F2", fixtures::StandardFont(*pdf, "Courier")}}));
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm1", form);
    auto resources = FontResources({{"F1", fixtures::StandardFont(*pdf, "Helvetica")}}, xobjects);
    // One text sits inside marked content and one inside a form; the filled rectangle at the end
    // is an element without text, which must not disturb the scan.
    fixtures::AddPage(*pdf,
                      "/Span << /MCID 0 >> BDC BT /F1 10 Tf (B) Tj ET EMC "
                      "q 2 0 0 2 0 0 cm /Fm1 Do Q 0 0 10 10 re f",
                      resources);
    auto out = ScanDocument(m_host, Write(*pdf, "nested.pdf"));

    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.inaccessible.empty());
    EXPECT_EQ(out.fonts["Helvetica"].codes, (Codes{{66, 1}}));
    EXPECT_EQ(out.fonts["Courier"].codes, (Codes{{67, 1}}));
    EXPECT_FLOAT_EQ(out.fonts["Courier"].maxSize, 16);  // the form is drawn at twice its size
}

TEST_F(ContentScan, AFormWithoutContentMakesItsPageInaccessibleButKeepsItsText) {
    auto pdf = fixtures::NewDocument();
    auto helvetica = fixtures::StandardFont(*pdf, "Helvetica");
    // The stream holds plain text but claims to be deflated, so decoding it fails and the form
    // yields no content.
    auto broken = fixtures::FormXObject(*pdf, "this is not deflated data");
    broken.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm1", broken);
    fixtures::AddPage(*pdf, "BT /F1 10 Tf (A) Tj ET /Fm1 Do",
                      FontResources({{"F1", helvetica}}, xobjects));
    fixtures::AddPage(*pdf, "BT /F1 10 Tf (B) Tj ET", FontResources({{"F1", helvetica}}));
    // Written as it stands: the writer must not try to decode the broken stream.
    std::string path = m_dir + "/broken-form.pdf";
    QPDFWriter writer(*pdf, path.c_str());
    // Gives the file a fixed ID, so that it comes out the same on each run.
    writer.setStaticID(true);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
    auto out = ScanDocument(m_host, path);

    // Page 0 is listed as inaccessible and only page 1 counts as accessed, yet code 65 from page 0
    // is still recorded, because its text stands outside the broken form.
    EXPECT_EQ(out.inaccessible, (std::vector<int>{0}));
    EXPECT_EQ(out.accessed, 1);
    EXPECT_EQ(out.fonts["Helvetica"].codes, (Codes{{65, 1}, {66, 1}}));
    EXPECT_EQ(out.result, 0);  // the value of the last page scanned
}

TEST_F(ContentScan, SizesAndOrientationsOfTransformedText) {
    auto pdf = fixtures::NewDocument();
    auto resources = FontResources({{"F1", fixtures::StandardFont(*pdf, "Helvetica")},
                                    {"F2", fixtures::StandardFont(*pdf, "Courier")},
                                    {"F3", fixtures::StandardFont(*pdf, "Times-Roman")},
                                    {"F4", fixtures::StandardFont(*pdf, "Symbol")}});
    // Each font is used under its own matrix, so its record shows the result for that matrix
    // alone. The 200 Tz has to stay last: horizontal scaling is kept after ET and would widen any
    // text behind it.
    fixtures::AddPage(*pdf,
                      "BT /F1 12 Tf 0 1 -1 0 100 100 Tm (A) Tj ET "     // [0 12 -12 0]
                      "BT /F2 6 Tf 1 1 -1 1 100 100 Tm (B) Tj ET "      // [6 6 -6 6]
                      "BT /F4 10 Tf (D) Tj 1 0 0 -1 0 0 Tm (D) Tj ET "  // upright, mirrored
                      "BT /F3 10 Tf 200 Tz (C) Tj ET",                  // [20 0 0 10]
                      resources);
    auto out = ScanDocument(m_host, Write(*pdf, "matrices.pdf"));

    // The expected size is the largest entry of the matrix, not the length of its vectors: [6 6 -6
    // 6] gives 6 rather than about 8.49, and [20 0 0 10] gives 20. Symbol is shown once upright
    // and once mirrored at the same size, which makes its orientation mixed.
    struct Case {
        std::string font;
        float size;
        TextOrientation orientation;
    } cases[] = {
        {"Helvetica", 12, TextOrientation270},
        {"Courier", 6, TextOrientation0},
        {"Times-Roman", 20, TextOrientation0},
        {"Symbol", 10, TextOrientationMixed},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.font);
        ASSERT_EQ(out.fonts.count(c.font), 1u);
        // Smallest and largest agree because each font is shown at one size only.
        EXPECT_NEAR(out.fonts[c.font].minSize, c.size, 1e-3);
        EXPECT_NEAR(out.fonts[c.font].maxSize, c.size, 1e-3);
        EXPECT_EQ(out.fonts[c.font].orientation, c.orientation);
    }
}

TEST_F(ContentScan, TextInAMissingFontRecordsNothingAndTheWalkGoesOn) {
    auto pdf = fixtures::NewDocument();
    // The content selects /F9, which the resources do not define. Its text must neither create a
    // record nor be added to the font selected after it.
    fixtures::AddPage(*pdf, "BT /F9 12 Tf (Z) Tj /F1 12 Tf (A) Tj ET",
                      FontResources({{"F1", fixtures::StandardFont(*pdf, "Helvetica")}}));
    auto out = ScanDocument(m_host, Write(*pdf, "missing-font.pdf"));
    EXPECT_EQ(out.recordOrder, (std::vector<std::string>{"Helvetica"}));
    EXPECT_EQ(out.fonts["Helvetica"].codes, (Codes{{65, 1}}));
}

TEST_F(ContentScan, SinglePageModeScansOnlyThePageOfTheActiveView) {
    auto pdf = fixtures::NewDocument();
    const char* names[] = {"Helvetica", "Courier", "Times-Roman"};
    // Each page calls its font /F1 but means a different one, so the recorded names tell which
    // pages were scanned.
    for (const char* name : names)
        fixtures::AddPage(*pdf, "BT /F1 10 Tf (A) Tj ET",
                          FontResources({{"F1", fixtures::StandardFont(*pdf, name)}}));
    auto path = Write(*pdf, "three-pages.pdf");

    // The progress log is emptied so that the entries looked for below can come only from this
    // scan.
    m_host.Ui().Clear();
    // The page index counts from 0, so 1 is the second page, the one in Courier.
    auto out = ScanDocument(m_host, path, 1, true);
    EXPECT_EQ(out.recordOrder, (std::vector<std::string>{"Courier"}));
    // All three fonts of the document are still counted; only the number in use is limited to the
    // scanned page.
    EXPECT_EQ(out.fontsInDocument, 3u);
    EXPECT_EQ(out.fontsInUse, 1);
    auto& progress = m_host.Ui().progress;
    auto has = [&](const std::string& entry) {
        return std::find(progress.begin(), progress.end(), entry) != progress.end();
    };
    EXPECT_TRUE(has("duration 2"));
    EXPECT_TRUE(has("value 1"));
    // The first number is the page's place in the document, the second the number of pages to
    // scan, hence 2 of 1.
    EXPECT_TRUE(has("text Analyzing fonts, page 2 of 1"));
    // The mode is a global, and left on it would also restrict later scans.
    EXPECT_FALSE(bSinglePage);

    // With the mode off the active page no longer matters, and all pages are scanned in order.
    auto all = ScanDocument(m_host, path, 1, false);
    EXPECT_EQ(all.recordOrder, (std::vector<std::string>{"Helvetica", "Courier", "Times-Roman"}));
}

TEST_F(ContentScan, ThousandsOfFontsOnOnePageKeepTheirOwnRecords) {
    constexpr int kFonts = 2000;
    auto pdf = fixtures::NewDocument();
    auto fonts = QPDFObjectHandle::newDictionary();
    std::string content = "BT ";
    for (int i = 0; i < kFonts; ++i) {
        auto font = fixtures::StandardFont(*pdf, "Helvetica");
        // The same standard font serves as the base each time; the changed name is what lets the
        // records be told apart.
        font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/Font" + std::to_string(i)));
        fonts.replaceKey("/F" + std::to_string(i), font);
        // Odd fonts show code 65 and even ones 66, so a record mixed up with its neighbour's would
        // show the wrong code.
        content += "/F" + std::to_string(i) + " 10 Tf <" + (i % 2 ? "41" : "42") + "> Tj ";
    }
    // Returns to the first font after all the others. Its code 67 has to join the existing record,
    // so the number of records stays at 2000.
    content += "/F0 10 Tf (C) Tj ET";
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    fixtures::AddPage(*pdf, content, resources);
    auto out = ScanDocument(m_host, Write(*pdf, "many-fonts.pdf"));

    ASSERT_EQ(out.recordOrder.size(), static_cast<size_t>(kFonts));
    for (int i : {0, 1, 2, kFonts / 2, kFonts - 1}) {
        std::string name = "Font" + std::to_string(i);
        // Records follow the order of first use in the content. The resource dictionary would give
        // another order, since its keys sort as text and /F10 comes before /F2.
        EXPECT_EQ(out.recordOrder[i], name);
        Codes expected{{i % 2 ? 65 : 66, 1}};
        if (i == 0) expected[67] = 1;
        EXPECT_EQ(out.fonts[name].codes, expected) << name;
    }
}

}  // namespace
