// Fonts of annotation appearances: remarks, codes of appearance streams, and the bounds of the
// walk below an appearance.
#include <gtest/gtest.h>

#include <string>

#include "PIMain.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/plugin_host.h"
#include "fixtures/scan_fixtures.h"
#include "scan_support.h"

namespace {

using scantest::ScanDocument;
using Codes = std::map<int, int>;
const std::string kAnnotationRemark = " (used in annotation)";

QPDFObjectHandle Dict(std::initializer_list<std::pair<std::string, QPDFObjectHandle>> entries) {
    auto dict = QPDFObjectHandle::newDictionary();
    for (auto& [key, value] : entries) dict.replaceKey("/" + key, value);
    return dict;
}

QPDFObjectHandle WithAppearance(QPDFObjectHandle annot, QPDFObjectHandle normal) {
    annot.replaceKey("/AP", Dict({{"N", normal}}));
    return annot;
}

class AnnotationScan : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.ImportTables());
        m_dir = fixtures::TempDir("scan-annots");
    }
    fixtures::PluginHost m_host;
    std::string m_dir;
};

TEST_F(AnnotationScan, AppearanceFontsAreMarkedAndTheirCodesRecorded) {
    auto pdf = fixtures::NewDocument();
    auto page = fixtures::AddPage(*pdf, "");
    const char* rect = " /Rect [0 0 100 100] >>";

    // A free-text appearance with two fonts; its XObject dictionary follows the Font
    // dictionary and holds a font-like dictionary that is no font resource, and an image.
    auto image = QPDFObjectHandle::newStream(pdf.get(), std::string(1, '\0'));
    image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    for (auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"/Subtype", "/Image"}, {"/ColorSpace", "/DeviceGray"}})
        image.getDict().replaceKey(k, QPDFObjectHandle::newName(v));
    image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(1));
    image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(1));
    image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    auto freeTextResources =
        Dict({{"Font", Dict({{"F1", fixtures::StandardFont(*pdf, "Helvetica")},
                             {"F2", fixtures::StandardFont(*pdf, "Courier")}})},
              {"XObject",
               Dict({{"NotAFont", Dict({{"Type", QPDFObjectHandle::newName("/Font")},
                                        {"Subtype", QPDFObjectHandle::newName("/Type1")},
                                        {"BaseFont", QPDFObjectHandle::newName("/Times-Bold")}})},
                     {"Im1", image}})}});
    WithAppearance(
        fixtures::AddAnnotation(*pdf, page, std::string("<< /Subtype /FreeText") + rect),
        fixtures::FormXObject(*pdf, "BT /F1 10 Tf (A) Tj /F2 10 Tf (B) Tj ET", freeTextResources));

    // A down appearance without /Type: its fonts are marked, its text is not scanned.
    auto untyped = fixtures::FormXObject(
        *pdf, "BT /F3 10 Tf (C) Tj ET",
        Dict({{"Font", Dict({{"F3", fixtures::StandardFont(*pdf, "Times-Roman")}})}}));
    untyped.getDict().removeKey("/Type");
    WithAppearance(fixtures::AddAnnotation(*pdf, page, std::string("<< /Subtype /Square") + rect),
                   fixtures::FormXObject(*pdf, ""))
        .getKey("/AP")
        .replaceKey("/D", untyped);

    // An appearance whose resources reach the appearance itself.
    auto cyclic = fixtures::FormXObject(*pdf, "BT /F4 10 Tf (D) Tj ET");
    cyclic.getDict().replaceKey(
        "/Resources", Dict({{"Font", Dict({{"F4", fixtures::StandardFont(*pdf, "Courier-Bold")}})},
                            {"XObject", Dict({{"Self", cyclic}})}}));
    auto cyclicAnnot = WithAppearance(
        fixtures::AddAnnotation(*pdf, page, std::string("<< /Subtype /Stamp") + rect), cyclic);
    // ... and an appearance dictionary that reaches itself.
    auto appearance = pdf->makeIndirectObject(cyclicAnnot.getKey("/AP"));
    appearance.replaceKey("/D", appearance);
    cyclicAnnot.replaceKey("/AP", appearance);

    // No appearance; and a widget, whose appearance's fonts are form-field fonts.
    fixtures::AddAnnotation(*pdf, page, std::string("<< /Subtype /Text") + rect);
    WithAppearance(
        fixtures::AddAnnotation(*pdf, page, std::string("<< /Subtype /Widget") + rect),
        fixtures::FormXObject(
            *pdf, "BT /F5 10 Tf (E) Tj ET",
            Dict({{"Font", Dict({{"F5", fixtures::StandardFont(*pdf, "Courier-Oblique")}})}})));

    auto out = ScanDocument(m_host, fixtures::Write(*pdf, m_dir + "/annots.pdf"));

    EXPECT_EQ(out.remarks,
              (std::map<std::string, std::string>{{"Helvetica", kAnnotationRemark},
                                                  {"Courier", kAnnotationRemark},
                                                  {"Times-Roman", kAnnotationRemark},
                                                  {"Courier-Bold", kAnnotationRemark},
                                                  {"Courier-Oblique", " (used in form field)"}}));
    EXPECT_EQ(out.fonts["Helvetica"].codes, (Codes{{65, 1}}));
    EXPECT_EQ(out.fonts["Courier"].codes, (Codes{{66, 1}}));
    EXPECT_EQ(out.fonts["Courier-Bold"].codes, (Codes{{68, 1}}));
    EXPECT_EQ(out.fonts.count("Times-Roman"), 0u);
    EXPECT_EQ(out.fonts.count("Times-Bold"), 0u);
    EXPECT_EQ(out.fonts["Courier-Oblique"].codes, (Codes{{69, 1}}));
    // Appearance text is no page content.
    EXPECT_TRUE(out.inaccessible.empty());
}

// What an annotation shows is its normal appearance, or the state of it that /AS selects;
// viewers draw it whether or not its stream says it is a form XObject, and whatever the
// annotation's flags, as for a form field.
TEST_F(AnnotationScan, TheShownAppearanceIsScannedWithoutType) {
    struct Case {
        const char* what;
        const char* annot;   // the annotation dictionary
        const char* states;  // "": /N is the stream; otherwise /N holds the stream under this
                             // state and an untyped "Off" state in Courier
        Codes helvetica;     // what Helvetica records
    };
    const Case cases[] = {
        {"free text", "<< /Subtype /FreeText /DA (/F1 10 Tf) /Rect [0 0 100 100] >>", "",
         Codes{{65, 1}}},
        {"hidden stamp", "<< /Subtype /Stamp /F 2 /Rect [0 0 100 100] >>", "", Codes{{65, 1}}},
        {"the state /AS selects", "<< /Subtype /Square /AS /On /Rect [0 0 100 100] >>", "On",
         Codes{{65, 1}}},
        {"no state selected", "<< /Subtype /Square /Rect [0 0 100 100] >>", "On", Codes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto pdf = fixtures::NewDocument();
        auto page = fixtures::AddPage(*pdf, "");
        auto untyped = [&](const std::string& content, const char* font) {
            auto stream = fixtures::FormXObject(
                *pdf, content,
                Dict({{"Font", Dict({{"F1", fixtures::StandardFont(*pdf, font)}})}}));
            stream.getDict().removeKey("/Type");
            return stream;
        };
        auto shown = untyped("BT /F1 10 Tf (A) Tj ET", "Helvetica");
        QPDFObjectHandle normal = shown;
        if (*c.states) {
            normal =
                Dict({{c.states, shown}, {"Off", untyped("BT /F1 10 Tf (B) Tj ET", "Courier")}});
        }
        WithAppearance(fixtures::AddAnnotation(*pdf, page, c.annot), normal);

        auto out = ScanDocument(m_host, fixtures::Write(*pdf, m_dir + "/shown.pdf"));
        EXPECT_EQ(out.fonts.count("Helvetica"), c.helvetica.empty() ? 0u : 1u);
        if (!c.helvetica.empty()) {
            EXPECT_EQ(out.fonts["Helvetica"].codes, c.helvetica);
            EXPECT_FLOAT_EQ(out.fonts["Helvetica"].maxSize, 10);
        }
        EXPECT_EQ(out.remarks["Helvetica"], kAnnotationRemark);
        // A state not shown marks its fonts, but its text is not scanned.
        if (*c.states) {
            EXPECT_EQ(out.remarks["Courier"], kAnnotationRemark);
        }
        EXPECT_EQ(out.fonts.count("Courier"), 0u);
        EXPECT_EQ(out.fontsInUse, c.helvetica.empty() ? 0 : 1);
    }
}

TEST_F(AnnotationScan, SharedObjectsBelowAnAppearanceDoNotMultiplyTheWork) {
    // Ten levels of forms, each level's resources naming all ten forms of the next level:
    // 10^10 paths through the graph.
    auto pdf = fixtures::NewDocument();
    auto page = fixtures::AddPage(*pdf, "");
    auto fonts = Dict({{"F1", fixtures::StandardFont(*pdf, "Helvetica")}});
    QPDFObjectHandle next = QPDFObjectHandle::newDictionary();
    for (int level = 0; level < 10; ++level) {
        auto xobjects = QPDFObjectHandle::newDictionary();
        for (int i = 0; i < 10; ++i) {
            auto form = fixtures::FormXObject(*pdf, "BT /F1 10 Tf (A) Tj ET",
                                              Dict({{"Font", fonts}, {"XObject", next}}));
            xobjects.replaceKey("/X" + std::to_string(i), form);
        }
        next = xobjects;
    }
    WithAppearance(fixtures::AddAnnotation(*pdf, page, "<< /Subtype /Stamp /Rect [0 0 1 1] >>"),
                   fixtures::FormXObject(*pdf, "", Dict({{"Font", fonts}, {"XObject", next}})));
    auto out = ScanDocument(m_host, fixtures::Write(*pdf, m_dir + "/shared.pdf"));
    EXPECT_EQ(out.remarks["Helvetica"], kAnnotationRemark);
    EXPECT_EQ(out.fonts["Helvetica"].codes.count(65), 1u);
}

}  // namespace
