// The glyph table of a Type3 font, read back from whole report runs: the font matrix and the
// document's orientation turn the glyphs, the widths size the grey boxes, and only codes with
// a glyph procedure are drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <qpdf/QPDF.hh>

#include "fixtures/font_fixtures.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/scan_fixtures.h"
#include "pages_support.h"

namespace {

using pagestest::CellX;
using pagestest::CellY;
using pagestest::PageDrawing;

// The font's page of a report of a document that shows "AB" in the Type3 font.
PageDrawing Type3Page(QPDFObjectHandle (*makeFont)(QPDF&), const std::string& textMatrix,
                      std::shared_ptr<QPDF>* keep = nullptr) {
    pagestest::ReportRunner runner;
    auto pdf = fixtures::NewDocument();
    auto font = makeFont(*pdf);
    auto report =
        runner.Run(pagestest::WriteDocument(*pdf, font, "AB", runner.Path("in.pdf"), textMatrix));
    if (!report) return {};
    auto pages = report->getAllPages();
    EXPECT_EQ(pages.size(), 2u);
    if (keep != nullptr) *keep = report;
    return pages.size() == 2u ? pagestest::ReadPage(pages[1]) : PageDrawing{};
}

QPDFObjectHandle PlainMatrix(QPDF& pdf) {
    return fixtures::Type3Font(pdf, "[0.001 0 0 0.001 0 0]", "[500 1500]");
}
QPDFObjectHandle FlippedMatrix(QPDF& pdf) {
    return fixtures::Type3Font(pdf, "[0.001 0 0 -0.001 0 0]", "[500 1500]");
}
QPDFObjectHandle NoMatrix(QPDF& pdf) {
    auto font = fixtures::Type3Font(pdf, "[0.001 0 0 0.001 0 0]", "[500 1500]");
    font.removeKey("/FontMatrix");
    return font;
}

// The glyph drawn in the box of the code; fails the test when there is not exactly one.
pagestest::Shown GlyphIn(const PageDrawing& page, int code) {
    std::vector<pagestest::Shown> found;
    for (const auto& text : page.texts)
        if (text.font == "T3" && std::fabs(text.e - CellX(code)) < 0.1) found.push_back(text);
    EXPECT_EQ(found.size(), 1u) << "code " << code;
    return found.empty() ? pagestest::Shown{} : found[0];
}

struct OrientationCase {
    const char* what;
    QPDFObjectHandle (*font)(QPDF&);
    const char* textMatrix;
    bool flipped;  // the glyph matrix has a negative d
    double rise;   // the glyph origin's height above the box origin
};

// The font box [0 -20 80 90] of an upright glyph reaches 20/110 of its height below the
// baseline: at 16 points the glyph is raised by that much so that it sits in its box.
constexpr double kDescentRise = 16.0 * 20.0 / 110.0;

class Type3Orientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(Type3Orientation, GlyphsAreTurnedAsTheDocumentShowsThem) {
    const OrientationCase& c = GetParam();
    const PageDrawing page = Type3Page(c.font, c.textMatrix);
    const auto glyph = GlyphIn(page, 65);
    EXPECT_EQ(glyph.bytes, "A");
    EXPECT_EQ(glyph.b, 0);
    EXPECT_EQ(glyph.c, 0);
    EXPECT_GT(glyph.a, 0);
    EXPECT_EQ(glyph.d < 0, c.flipped);
    EXPECT_NEAR(std::fabs(glyph.a), std::fabs(glyph.d), 1e-3);
    // A font box of 110 units at 0.001 is smaller than a point: the requested 16 stays.
    EXPECT_NEAR(std::fabs(glyph.a), 16, 0.01);
    EXPECT_NEAR(glyph.f - CellY(65), c.rise, 0.01);
    EXPECT_NEAR(glyph.e, CellX(65), 0.01);
    // Labels and marks stay upright.
    for (const auto& text : page.texts) {
        if (text.font == "Helvetica") {
            EXPECT_GT(text.d, 0) << text.bytes;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Type3Orientation,
    ::testing::Values(
        OrientationCase{"upright matrix, upright text", PlainMatrix, "1 0 0 1 72 700", false,
                        kDescentRise},
        OrientationCase{"no matrix keeps 0.001 and orientation 0", NoMatrix, "1 0 0 1 72 700",
                        false, kDescentRise},
        // The page flips the text and the font flips it back: drawn flipped, not lifted.
        OrientationCase{"flipped matrix, flipped text", FlippedMatrix, "1 0 0 -1 72 700", true,
                        kDescentRise},
        // A glyph the page alone flips hangs below its baseline and is lifted into its box.
        OrientationCase{"upright matrix, flipped text", PlainMatrix, "1 0 0 -1 72 700", true, 16}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Type3FontPage, BoxesFollowTheWidthsAndStopAt19Point2) {
    for (auto makeFont : {PlainMatrix, NoMatrix}) {
        const PageDrawing page = Type3Page(makeFont, "1 0 0 1 72 700");
        const double expected[] = {8.0, 19.2};  // widths 500 and 1500 at the used size 12
        for (int i = 0; i < 2; ++i) {
            const int code = 65 + i;
            std::vector<pagestest::Filled> grey;
            for (const auto& rect : page.RectsAt(CellX(code), CellY(code)))
                if (rect.r == 0.875) grey.push_back(rect);
            ASSERT_EQ(grey.size(), 1u) << "code " << code;
            // The font matrix is kept in 16.16 fixed point, which puts 0.001 a little off.
            EXPECT_NEAR(grey[0].w, expected[i], 0.1) << "code " << code;
            EXPECT_EQ(grey[0].h, 16);
        }
    }
}

TEST(Type3FontPage, EmptyFontBoxSizesGlyphsByTheWidestGlyph) {
    const PageDrawing page = Type3Page(
        [](QPDF& pdf) {
            auto font = fixtures::Type3Font(pdf, "[0.001 0 0 0.001 0 0]", "[1000 500]");
            font.replaceKey("/FontBBox", QPDFObjectHandle::parse("[0 0 0 0]"));
            return font;
        },
        "1 0 0 1 72 700");
    // 16 / (0.001 * 1000), with the matrix kept in 16.16 fixed point.
    EXPECT_NEAR(GlyphIn(page, 65).a, 16, 0.2);
    EXPECT_NEAR(GlyphIn(page, 66).a, 16, 0.2);
}

TEST(Type3FontPage, CodesWithoutGlyphProcedureAreMarkedNotDrawn) {
    pagestest::ReportRunner runner;
    auto pdf = fixtures::NewDocument();
    auto font = fixtures::Type3Font(*pdf, "[0.001 0 0 0.001 0 0]", "[500 600 700]");
    // C is named and used, but has no glyph procedure.
    font.getKey("/Encoding").replaceKey("/Differences", QPDFObjectHandle::parse("[65 /A /B /C]"));
    auto report = runner.Run(pagestest::WriteDocument(*pdf, font, "ABC", runner.Path("in.pdf")));
    ASSERT_TRUE(report);
    const PageDrawing page = pagestest::ReadPage(report->getAllPages().at(1));

    GlyphIn(page, 65);
    GlyphIn(page, 66);
    for (const auto& text : page.texts) EXPECT_FALSE(text.font == "T3" && text.bytes == "C");
    bool marked = false;
    for (const auto& rect : page.RectsAt(CellX(67), CellY(67)))
        marked = marked || (rect.w == 0.5 && rect.r == 0);
    EXPECT_TRUE(marked);
    // Its name still tells which glyph is missing.
    ASSERT_EQ(page.TextsAt("Helvetica", CellX(67), CellY(67) - 10).size(), 1u);
    EXPECT_EQ(page.TextsAt("Helvetica", CellX(67), CellY(67) - 10)[0].bytes, "C");
}

TEST(Type3FontPage, UsedCodesOutsideFirstAndLastCharGetTheirCell) {
    pagestest::ReportRunner runner;
    auto pdf = fixtures::NewDocument();
    // Widths for A and B only (FirstChar 65, LastChar 66); C has a glyph procedure.
    auto font = fixtures::Type3Font(*pdf, "[0.001 0 0 0.001 0 0]", "[500 1500]");
    font.getKey("/Encoding").replaceKey("/Differences", QPDFObjectHandle::parse("[65 /A /B /C]"));
    font.getKey("/CharProcs")
        .replaceKey("/C", QPDFObjectHandle::newStream(pdf.get(), "70 0 d0 0 0 60 60 re f"));
    auto report = runner.Run(pagestest::WriteDocument(*pdf, font, " ABC", runner.Path("in.pdf")));
    ASSERT_TRUE(report);
    const PageDrawing page = pagestest::ReadPage(report->getAllPages().at(1));

    const struct {
        int code;
        bool drawn;
        double box;  // width of the grey box, 0 for none
        bool marked;
    } cases[] = {
        {65, true, 8.0, false},   // a width: the box follows it
        {32, false, 16.0, true},  // used, no width, no name, no glyph procedure
        {67, true, 16.0, false},  // used, no width, but a glyph procedure
        {68, false, 0.0, true},   // not used, no width
    };
    for (const auto& c : cases) {
        int glyphs = 0;
        for (const auto& text : page.texts)
            if (text.font == "T3" && std::fabs(text.e - CellX(c.code)) < 0.1 &&
                std::fabs(text.f - CellY(c.code)) < 20)
                ++glyphs;
        EXPECT_EQ(glyphs, c.drawn ? 1 : 0) << "code " << c.code;
        std::vector<pagestest::Filled> grey;
        bool marked = false;
        for (const auto& rect : page.RectsAt(CellX(c.code), CellY(c.code))) {
            if (rect.r == 0.875) grey.push_back(rect);
            marked = marked || (rect.w == 0.5 && rect.r == 0);
        }
        ASSERT_EQ(grey.size(), c.box > 0 ? 1u : 0u) << "code " << c.code;
        if (c.box > 0) {
            EXPECT_NEAR(grey[0].w, c.box, 0.1) << "code " << c.code;
            EXPECT_EQ(grey[0].h, 16) << "code " << c.code;
        }
        EXPECT_EQ(marked, c.marked) << "code " << c.code;
    }
}

// What the resources of the report's copy of the Type3 font name, as "Kind/Name" -> the
// BaseFont of a font ("Type3" for a Type3 font) or the /Type of anything else; the resource
// dictionary itself in *resources.
std::map<std::string, std::string> Type3CopyResources(QPDF& report,
                                                      QPDFObjectHandle* resources = nullptr) {
    std::map<std::string, std::string> named;
    QPDFObjectHandle page = report.getAllPages().at(1);
    for (auto [key, font] : page.getKey("/Resources").getKey("/Font").ditems()) {
        if (font.getKey("/Subtype").getName() != "/Type3") continue;
        auto own = font.getKey("/Resources");
        if (resources != nullptr) *resources = own;
        if (!own.isDictionary()) return named;
        for (auto [kind, group] : own.ditems()) {
            for (auto [name, value] : group.ditems()) {
                auto dict = value.isStream() ? value.getDict() : value;
                std::string what = dict.getKey("/Subtype").isNameAndEquals("/Type3") ? "Type3"
                                   : dict.getKey("/BaseFont").isName()
                                       ? dict.getKey("/BaseFont").getName().substr(1)
                                       : dict.getKey("/Type").getName().substr(1);
                named[kind.substr(1) + "/" + name.substr(1)] = what;
            }
        }
    }
    return named;
}

QPDFObjectHandle Resources(
    std::initializer_list<std::tuple<const char*, const char*, QPDFObjectHandle>> entries) {
    auto resources = QPDFObjectHandle::newDictionary();
    for (const auto& [kind, name, value] : entries) {
        if (!resources.hasKey(kind)) resources.replaceKey(kind, QPDFObjectHandle::newDictionary());
        resources.getKey(kind).replaceKey(name, value);
    }
    return resources;
}

// A Type3 font without resources whose glyph A draws `procedure`.
QPDFObjectHandle Type3Drawing(QPDF& pdf, const std::string& procedure) {
    auto font = fixtures::Type3Font(pdf, "[0.001 0 0 0.001 0 0]", "[500 1500]");
    font.getKey("/CharProcs").replaceKey("/A", QPDFObjectHandle::newStream(&pdf, procedure));
    return font;
}

struct ResourcesCase {
    const char* what;
    // Builds the document, which shows "A" in the Type3 font, into the file.
    std::function<void(QPDF&, const std::string&)> build;
    std::map<std::string, std::string> given;
};

TEST(Type3FontPage, CopyTakesTheResourcesItsProceduresNameFromThePlaceOfUse) {
    auto gstate = [](QPDF& pdf) {
        return pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /ExtGState /CA 1 >>"));
    };
    const ResourcesCase cases[] = {
        {"the page's resources, only what the procedures name",
         [&](QPDF& pdf, const std::string& path) {
             auto font =
                 Type3Drawing(pdf, "500 0 d0 /GS1 gs BT /Fx 800 Tf (X) Tj (/Fy) Tj ET % /Fy");
             fixtures::AddPage(
                 pdf, "BT /T 12 Tf (A) Tj ET",
                 Resources({{"/Font", "/T", font},
                            {"/Font", "/Fx", fixtures::StandardFont(pdf, "Helvetica")},
                            {"/Font", "/Fy", fixtures::StandardFont(pdf, "Courier")},
                            {"/ExtGState", "/GS1", gstate(pdf)}}));
             fixtures::WriteAsStored(pdf, path);
         },
         {{"ExtGState/GS1", "ExtGState"}, {"Font/Fx", "Helvetica"}}},
        {"a form's resources before the page's",
         [&](QPDF& pdf, const std::string& path) {
             auto font = Type3Drawing(pdf, "500 0 d0 /GS1 gs BT /Fx 800 Tf (X) Tj ET");
             auto form = fixtures::FormXObject(
                 pdf, "BT /T 12 Tf (A) Tj ET",
                 Resources({{"/Font", "/T", font},
                            {"/Font", "/Fx", fixtures::StandardFont(pdf, "Times-Roman")}}));
             fixtures::AddPage(pdf, "/Fm Do",
                               Resources({{"/XObject", "/Fm", form},
                                          {"/Font", "/Fx", fixtures::StandardFont(pdf, "Courier")},
                                          {"/ExtGState", "/GS1", gstate(pdf)}}));
             fixtures::WriteAsStored(pdf, path);
         },
         {{"ExtGState/GS1", "ExtGState"}, {"Font/Fx", "Times-Roman"}}},
        {"a Type3 font the procedures use, which names the first font again",
         [&](QPDF& pdf, const std::string& path) {
             auto font = Type3Drawing(pdf, "500 0 d0 BT /T2 800 Tf (A) Tj ET");
             auto inner = Type3Drawing(pdf, "500 0 d0 BT /Fz 800 Tf (Z) Tj /T 1 Tf (A) Tj ET");
             fixtures::AddPage(
                 pdf, "BT /T 12 Tf (A) Tj ET",
                 Resources({{"/Font", "/T", font},
                            {"/Font", "/T2", inner},
                            {"/Font", "/Fz", fixtures::StandardFont(pdf, "Courier")}}));
             fixtures::WriteAsStored(pdf, path);
         },
         {{"Font/T", "Type3"}, {"Font/T2", "Type3"}, {"Font/Fz", "Courier"}}},
        {"a chain of Type3 fonts is followed eight deep",
         [&](QPDF& pdf, const std::string& path) {
             // T0 draws with T1, T1 with T2, ..., T11 with Fz.
             auto resources = Resources({{"/Font", "/Fz", fixtures::StandardFont(pdf, "Courier")}});
             for (int i = 0; i <= 11; ++i) {
                 const std::string next = i < 11 ? "/T" + std::to_string(i + 1) : "/Fz";
                 resources.getKey("/Font").replaceKey(
                     "/T" + std::to_string(i),
                     Type3Drawing(pdf, "500 0 d0 BT " + next + " 800 Tf (A) Tj ET"));
             }
             fixtures::AddPage(pdf, "BT /T0 12 Tf (A) Tj ET", resources);
             fixtures::WriteAsStored(pdf, path);
         },
         {{"Font/T1", "Type3"},
          {"Font/T2", "Type3"},
          {"Font/T3", "Type3"},
          {"Font/T4", "Type3"},
          {"Font/T5", "Type3"},
          {"Font/T6", "Type3"},
          {"Font/T7", "Type3"},
          {"Font/T8", "Type3"},
          {"Font/T9", "Type3"}}},
        {"two pages draw with it, only the second names what its procedures need",
         [&](QPDF& pdf, const std::string& path) {
             auto font = Type3Drawing(pdf, "500 0 d0 /GS1 gs BT /Fx 800 Tf (X) Tj ET");
             fixtures::AddPage(
                 pdf, "BT /T 12 Tf (A) Tj ET",
                 Resources({{"/Font", "/T", font}, {"/ExtGState", "/GS1", gstate(pdf)}}));
             fixtures::AddPage(
                 pdf, "BT /T 12 Tf (A) Tj ET",
                 Resources({{"/Font", "/T", font},
                            {"/Font", "/Fx", fixtures::StandardFont(pdf, "Helvetica")}}));
             fixtures::WriteAsStored(pdf, path);
         },
         {{"ExtGState/GS1", "ExtGState"}, {"Font/Fx", "Helvetica"}}},
        {"two pages name it differently: the first place of use's",
         [&](QPDF& pdf, const std::string& path) {
             auto font = Type3Drawing(pdf, "500 0 d0 BT /Fx 800 Tf (X) Tj ET");
             for (const char* fx : {"Courier", "Helvetica"}) {
                 fixtures::AddPage(pdf, "BT /T 12 Tf (A) Tj ET",
                                   Resources({{"/Font", "/T", font},
                                              {"/Font", "/Fx", fixtures::StandardFont(pdf, fx)}}));
             }
             fixtures::WriteAsStored(pdf, path);
         },
         {{"Font/Fx", "Courier"}}},
        {"a font with resources of its own keeps them",
         [&](QPDF& pdf, const std::string& path) {
             auto font = Type3Drawing(pdf, "500 0 d0 BT /Fx 800 Tf (X) Tj ET");
             font.replaceKey(
                 "/Resources",
                 Resources({{"/Font", "/Fx", fixtures::StandardFont(pdf, "Times-Roman")}}));
             fixtures::AddPage(
                 pdf, "BT /T 12 Tf (A) Tj ET",
                 Resources({{"/Font", "/T", font},
                            {"/Font", "/Fx", fixtures::StandardFont(pdf, "Courier")}}));
             fixtures::WriteAsStored(pdf, path);
         },
         {{"Font/Fx", "Times-Roman"}}},
    };
    for (const auto& c : cases) {
        pagestest::ReportRunner runner;
        auto pdf = fixtures::NewDocument();
        c.build(*pdf, runner.Path("in.pdf"));
        auto report = runner.Run(runner.Path("in.pdf"));
        ASSERT_TRUE(report) << c.what;
        QPDFObjectHandle resources;
        EXPECT_EQ(Type3CopyResources(*report, &resources), c.given) << c.what;
        // The Type3 fonts among them take their resources from the same dictionary.
        for (auto [name, font] : resources.getKey("/Font").ditems()) {
            if (font.getKey("/Subtype").isNameAndEquals("/Type3")) {
                EXPECT_TRUE(font.getKey("/Resources").isSameObjectAs(resources)) << c.what;
            }
        }
    }
}

}  // namespace
