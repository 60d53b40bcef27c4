// Form fields: types (inherited through /Parent), visible texts, default-appearance fonts, and
// their codes in the scan.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "AcroFormAnotation.h"
#include "GlyphalyzerMenu.h"
#include "PIMain.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/plugin_host.h"
#include "fixtures/scan_fixtures.h"
#include "scan_support.h"

namespace {

using scantest::ScanDocument;
using Codes = std::map<int, int>;

// A document whose one page shows no text but has a widget per field below; the AcroForm's
// /DR names Helvetica "Helv", Courier "Cour" and Times-Roman "Tms", which the page's resources
// also hold, so that the document's font list has them. A second page has a free-text
// annotation drawn with Helvetica.
std::string BuildFormDocument(const std::string& dir) {
    auto pdf = fixtures::NewDocument();
    auto helv = fixtures::StandardFont(*pdf, "Helvetica");
    auto cour = fixtures::StandardFont(*pdf, "Courier");
    auto tms = fixtures::StandardFont(*pdf, "Times-Roman");
    // One dictionary serves as the page's /Font and as the form's fonts, so a name such as "/Cour"
    // in a field's /DA leads to a font that the page holds too.
    auto drFonts = QPDFObjectHandle::newDictionary();
    drFonts.replaceKey("/Helv", helv);
    drFonts.replaceKey("/Cour", cour);
    drFonts.replaceKey("/Tms", tms);
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", drFonts);
    auto page = fixtures::AddPage(*pdf, "", resources);
    // Default for fields that have no /DA of their own or from a parent; the types test expects
    // Times-Roman for them, the cycle apart.
    fixtures::SetAcroForm(*pdf, drFonts, "/Tms 10 Tf 0 g");

    // Puts the annotation on the page but does not register it as a field. The caller does that
    // with AddField, or hands the widget to parentOf; one left unregistered, like "cycle" below,
    // is reached through the page's annotations alone.
    auto widget = [&](const std::string& entries) {
        auto annot = fixtures::AddAnnotation(
            *pdf, page, "<< /Type /Annot /Subtype /Widget /Rect [0 0 100 20] " + entries + " >>");
        return annot;
    };
    // Links kid and parent in both directions and registers the parent instead of the kid. The
    // kids passed in have no entries of their own, so type, flags, options and even the name have
    // to come through /Parent.
    auto parentOf = [&](QPDFObjectHandle kid, const std::string& entries) {
        auto parent = pdf->makeIndirectObject(QPDFObjectHandle::parse("<< " + entries + " >>"));
        parent.replaceKey("/Kids", QPDFObjectHandle::newArray());
        parent.getKey("/Kids").appendItem(kid);
        kid.replaceKey("/Parent", parent);
        fixtures::AddField(*pdf, parent);
        return parent;
    };

    // Has to stay the first widget on the page: the types test reads annotation 0 once more and
    // expects the font name "Helv" and the size 0 from this /DA.
    fixtures::AddField(*pdf, widget("/T (text) /FT /Tx /V (AB) /DA (/Helv 0 Tf 0 g)"));
    // The flags stand on the parent too. With 12288 the field is expected as multiline text, while
    // the text fields without /Ff are plain text, so an expected multiline type proves that /Ff is
    // inherited.
    parentOf(widget(""), "/T (inherit) /FT /Tx /Ff 12288");
    fixtures::AddField(*pdf, widget("/T (radio) /FT /Btn /Ff 98304"));
    // The caption under /MK is what counts as this button's text, so "4" is expected in Courier.
    // The next button has no /MK and is expected to have no text.
    fixtures::AddField(*pdf, widget("/T (check) /FT /Btn /MK << /CA (4) >> /DA (/Cour 9 Tf)"));
    fixtures::AddField(*pdf, widget("/T (checkNoMK) /FT /Btn"));
    fixtures::AddField(*pdf, widget("/T (list) /FT /Ch /Opt [(Red) (Blue)]"));
    // The same two options as the list above, here as pairs of export value and shown text. The
    // 131072 in /Ff makes the difference: the list gives "RedBlue", a combo box gives no text from
    // its options.
    fixtures::AddField(*pdf,
                       widget("/T (combo) /FT /Ch /Ff 131072 /Opt [[(r) (Red)] [(b) (Blue)]]"));
    // Here both the combo flag and /Opt come from the parent; the inherited options must be left
    // out of the text just as the direct ones are.
    parentOf(widget(""), "/T (comboParentOpt) /FT /Ch /Ff 131072 /Opt [(Red)]");
    // A stream is allowed as a text field's value, but the text expected for it is empty, so
    // "Value" must not show up in the scan.
    auto streamValue = widget("/T (streamValue) /FT /Tx");
    streamValue.replaceKey("/V", QPDFObjectHandle::newStream(pdf.get(), "Value"));
    fixtures::AddField(*pdf, streamValue);
    fixtures::AddField(*pdf, widget("/T (sig) /FT /Sig"));
    // No font of the form is named "Nope". The field keeps its text "X" but is expected to have no
    // font at all, not the form's default one.
    fixtures::AddField(*pdf, widget("/T (unknownFont) /FT /Tx /V (X) /DA (/Nope 10 Tf)"));
    // The widget's parent is "middle", whose parent is the widget again. A walk up /Parent in
    // search of /FT finds none and has to end by itself; the expected type is then 0.
    auto cyclic = widget("/T (cycle)");
    auto middle = pdf->makeIndirectObject(QPDFObjectHandle::parse("<< /T (middle) >>"));
    middle.replaceKey("/Parent", cyclic);
    cyclic.replaceKey("/Parent", middle);

    // Gives Helvetica a use outside the form: the "Z", code 90, comes from this page's annotation
    // and from no field.
    auto second = fixtures::AddPage(*pdf, "");
    auto apResources = QPDFObjectHandle::newDictionary();
    auto apFonts = QPDFObjectHandle::newDictionary();
    apFonts.replaceKey("/F1", helv);
    apResources.replaceKey("/Font", apFonts);
    auto freeText =
        fixtures::AddAnnotation(*pdf, second, "<< /Subtype /FreeText /Rect [0 0 100 20] >>");
    auto ap = QPDFObjectHandle::newDictionary();
    ap.replaceKey("/N", fixtures::FormXObject(*pdf, "BT /F1 10 Tf (Z) Tj ET", apResources));
    freeText.replaceKey("/AP", ap);
    return fixtures::Write(*pdf, dir + "/fields.pdf");
}

class FormFieldScan : public ::testing::Test {
protected:
    void SetUp() override { m_dir = fixtures::TempDir("scan-forms"); }
    std::string m_dir;
};

// Looks for /T in the annotation and then in its direct parent, no further up. That is enough for
// the widgets made by parentOf; with no string in either place the result is empty, a name the
// expectation table does not hold.
std::string FieldName(const PDAnnot& annot) {
    CosObj dict = gPDModelHFT->PDAnnotGetCosObj(annot);
    CosObj t = gCosHFT->CosDictGet(dict, "T");
    if (gCosHFT->CosObjGetType(t) != CosString) {
        t = gCosHFT->CosDictGet(gCosHFT->CosDictGet(dict, "Parent"), "T");
        if (gCosHFT->CosObjGetType(t) != CosString) return {};
    }
    ASInt32 len = 0;
    // The length comes from the call, so the name is copied by count and does not depend on a
    // terminating zero.
    const char* bytes = gCosHFT->CosStringValue(t, &len);
    return std::string(bytes, static_cast<size_t>(len));
}

TEST_F(FormFieldScan, TypesTextsAndFontsOfFields) {
    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    auto path = BuildFormDocument(m_dir);
    AVDoc view = host.Host().OpenActiveDocument(path, "", 0);
    PDDoc doc = gAcroViewHFT->AVDocGetPDDoc(view);
    // Has to come before the first CAcroFormField: the fields get their fonts out of fontArray,
    // which this call fills.
    scantest::EnumerateFonts(doc);
    PDPage page = gPDModelHFT->PDDocAcquirePage(doc, 0);

    struct Expected {
        uint32_t type;
        std::string text;
        std::string font;  // BaseFont of the field's font; empty: none; "*": the host's
                           // choice (a /Parent cycle has no /DA of its own)
    };
    // Keyed by field name, so the order of the widgets on the page does not matter to the table.
    std::map<std::string, Expected> expected = {
        {"text", {AcroFieldText, "AB", "Helvetica"}},
        {"inherit", {AcroFieldTextMultiline, "", "Times-Roman"}},
        {"radio", {AcroFieldRadioButton, "", "Times-Roman"}},
        {"check", {AcroFieldButton, "4", "Courier"}},
        {"checkNoMK", {AcroFieldButton, "", "Times-Roman"}},
        {"list", {AcroFieldChoice, "RedBlue", "Times-Roman"}},
        {"combo", {AcroFieldComboBox, "", "Times-Roman"}},
        {"comboParentOpt", {AcroFieldComboBox, "", "Times-Roman"}},
        {"streamValue", {AcroFieldText, "", "Times-Roman"}},
        {"sig", {AcroFieldSignature, "", "Times-Roman"}},
        {"unknownFont", {AcroFieldText, "X", ""}},
        {"cycle", {0, "", "*"}},
    };
    std::set<std::string> seen;
    ASInt32 count = gPDModelHFT->PDPageGetNumAnnots(page);
    for (ASInt32 i = 0; i < count; ++i) {
        PDAnnot annot = gPDModelHFT->PDPageGetAnnot(page, i);
        std::string name = FieldName(annot);
        SCOPED_TRACE(name);
        // Stops before expected[name] below could insert an empty entry for an unknown name and so
        // also spoil the size comparison after the loop.
        ASSERT_EQ(expected.count(name), 1u);
        seen.insert(name);
        CAcroFormField field(annot);
        const Expected& e = expected[name];
        EXPECT_EQ(field.GetAcroFieldType(), e.type);
        EXPECT_EQ(field.GetAcroFieldText(), e.text);
        if (e.font == "*") continue;
        if (e.font.empty()) {
            EXPECT_EQ(field.GetAcroFieldPDFont(), nullptr);
            EXPECT_EQ(field.GetAcroFieldPDEFont(), nullptr);
        } else {
            // Fatal, because the font is handed to PDFontGetCosObj two lines on.
            ASSERT_NE(field.GetAcroFieldPDFont(), nullptr);
            EXPECT_NE(field.GetAcroFieldPDEFont(), nullptr);
            EXPECT_EQ(scantest::FontName(gPDModelHFT->PDFontGetCosObj(field.GetAcroFieldPDFont())),
                      e.font);
        }
    }
    // The loop shows that no unknown field turns up; this shows that none of the twelve expected
    // ones is missing.
    EXPECT_EQ(seen.size(), expected.size());
    CAcroFormField text(gPDModelHFT->PDPageGetAnnot(page, 0));
    // The name is the one written in the /DA, "Helv", not the BaseFont "Helvetica" that the loop
    // has compared. The size 0 is handed on as it stands.
    EXPECT_EQ(text.GetAcroFieldFontName(), "Helv");
    EXPECT_EQ(text.GetAcroFieldFontSize(), 0.0f);
    EXPECT_TRUE(host.Ui().confirms.empty());

    gPDModelHFT->PDPageRelease(page);
    // fontArray is global and outlives the test, so it is emptied while the document its fonts
    // belong to is still open.
    fontArray.clear();
    host.Host().CloseActiveDocument();
}

TEST_F(FormFieldScan, FieldTextsAreRecordedForTheirFonts) {
    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    auto out = ScanDocument(host, BuildFormDocument(m_dir));

    // "AB" of the text field, in Helvetica at size 0; the check box's caption "4" in Courier.
    EXPECT_EQ(out.fonts["Helvetica"].codes, (Codes{{65, 1}, {66, 1}, {90, 1}}));
    // The 0 of the field's /DA counts as a real size and is below the 10 the annotation is drawn
    // with.
    EXPECT_EQ(out.fonts["Helvetica"].minSize, 0.0f);
    EXPECT_EQ(out.fonts["Courier"].codes, (Codes{{52, 1}}));
    EXPECT_FLOAT_EQ(out.fonts["Courier"].maxSize, 9);
    std::string redBlue = "RedBlue";
    // count on a map tells whether the code is there, not how often it was used: "e" stands twice
    // in "RedBlue" and still gives 1.
    for (char c : redBlue) EXPECT_EQ(out.fonts["Times-Roman"].codes.count(c), 1u) << c;
    // The first remark stays: Helvetica is a field's font before the annotation on page 2.
    EXPECT_EQ(out.remarks["Helvetica"], " (used in form field)");
    EXPECT_EQ(out.remarks["Courier"], " (used in form field)");
    // Neither the field without a font nor the parent cycle may make the scan report something as
    // inaccessible.
    EXPECT_TRUE(out.inaccessible.empty());
}

TEST_F(FormFieldScan, FontsThatFieldAppearancesDrawWithAreFieldFonts) {
    // A rich-text field whose appearance sets part of its value in a bold font its default
    // appearance does not name, and a check box whose "On" appearance, the state it is in,
    // draws in a font of its own; its "Off" and pressed appearances are not shown. A free-text
    // annotation on the same page uses the bold font first.
    auto pdf = fixtures::NewDocument();
    auto helv = fixtures::StandardFont(*pdf, "Helvetica");
    auto bold = fixtures::StandardFont(*pdf, "Helvetica-Bold");
    auto dingbats = fixtures::StandardFont(*pdf, "ZapfDingbats");
    // Returns a whole resources dictionary with the fonts under /Font, ready for a page or a form
    // XObject.
    auto fonts = [](std::initializer_list<std::pair<const char*, QPDFObjectHandle>> entries) {
        auto dict = QPDFObjectHandle::newDictionary();
        for (auto& [name, font] : entries) dict.replaceKey(name, font);
        auto resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", dict);
        return resources;
    };
    // The form knows Helvetica alone. The bold font and the dingbats are named just in the
    // appearances' own resources, so a scan that goes by /DA and the form's fonts would miss them.
    auto drFonts = fonts({{"/Helv", helv}}).getKey("/Font");
    auto page = fixtures::AddPage(*pdf, "", fonts({{"/Helv", helv}}));
    fixtures::SetAcroForm(*pdf, drFonts, "/Helv 10 Tf 0 g");
    // Sets a new /AP that holds nothing but /N. The check box's "/D" is therefore added after this
    // call; added before, it would be lost.
    auto withAppearance = [&](QPDFObjectHandle annot, QPDFObjectHandle normal) {
        auto ap = QPDFObjectHandle::newDictionary();
        ap.replaceKey("/N", normal);
        annot.replaceKey("/AP", ap);
        return annot;
    };
    // Comes before the widgets on purpose: it is the first to use the bold font, and the remark
    // expected for that font depends on this order.
    withAppearance(
        fixtures::AddAnnotation(*pdf, page, "<< /Subtype /FreeText /Rect [0 0 100 20] >>"),
        fixtures::FormXObject(*pdf, "BT /B 10 Tf (Z) Tj ET", fonts({{"/B", bold}})));
    fixtures::AddField(
        *pdf,
        withAppearance(fixtures::AddAnnotation(*pdf, page,
                                               "<< /Subtype /Widget /Rect [0 0 100 20] /FT /Tx "
                                               "/V (Fo x) /DA (/Helv 12 Tf 0 g) >>"),
                       fixtures::FormXObject(*pdf, "BT /HeBo 12 Tf (Fo) Tj /Helv 12 Tf ( x) Tj ET",
                                             fonts({{"/HeBo", bold}, {"/Helv", helv}}))));
    auto states = QPDFObjectHandle::newDictionary();
    // /AS names "On" below, so this stream alone of the two under /N is shown. The "o" in
    // Times-Roman under "Off" must leave no trace.
    states.replaceKey("/On", fixtures::FormXObject(*pdf, "BT /ZaDb 8 Tf (4) Tj ET",
                                                   fonts({{"/ZaDb", dingbats}})));
    states.replaceKey("/Off", fixtures::FormXObject(
                                  *pdf, "BT /Tm 8 Tf (o) Tj ET",
                                  fonts({{"/Tm", fixtures::StandardFont(*pdf, "Times-Roman")}})));
    auto checkBox =
        withAppearance(fixtures::AddAnnotation(
                           *pdf, page, "<< /Subtype /Widget /Rect [0 0 9 9] /FT /Btn /AS /On >>"),
                       states);
    checkBox.getKey("/AP").replaceKey(
        "/D", fixtures::FormXObject(*pdf, "BT /Co 8 Tf (d) Tj ET",
                                    fonts({{"/Co", fixtures::StandardFont(*pdf, "Courier")}})));
    fixtures::AddField(*pdf, checkBox);
    fixtures::Write(*pdf, m_dir + "/appearances.pdf");

    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    auto out = ScanDocument(host, m_dir + "/appearances.pdf");
    // Helvetica gets F, o, space and x once each from the value "Fo x", then space and x again
    // from the " x" its appearance draws, hence 1, 1, 2, 2. The bold font gets "Z" from the free
    // text and "Fo" from the field's appearance.
    const struct {
        const char* font;
        Codes codes;
        const char* remark;
    } cases[] = {
        // The value's codes, and those its appearance shows in the field's own font.
        {"Helvetica", {{' ', 2}, {'F', 1}, {'o', 1}, {'x', 2}}, " (used in form field)"},
        // The first remark stays.
        {"Helvetica-Bold", {{'F', 1}, {'o', 1}, {'Z', 1}}, " (used in annotation)"},
        {"ZapfDingbats", {{'4', 1}}, " (used in form field)"},
    };
    for (const auto& c : cases) {
        // If the scan found no such font, the lookup adds an empty record, and the comparison
        // fails instead of the access.
        EXPECT_EQ(out.fonts[c.font].codes, c.codes) << c.font;
        EXPECT_EQ(out.remarks[c.font], c.remark) << c.font;
    }
    // The check box has no /DA and the form's default says 10, so 8 can only have been read from
    // the appearance stream.
    EXPECT_FLOAT_EQ(out.fonts["ZapfDingbats"].maxSize, 8);
    // Asked with count, since the [] used above would itself create the entries that must be
    // absent.
    for (const char* hidden : {"Times-Roman", "Courier"}) {
        EXPECT_EQ(out.fonts.count(hidden), 0u) << hidden;
        EXPECT_EQ(out.remarks.count(hidden), 0u) << hidden;
    }
    EXPECT_TRUE(out.inaccessible.empty());
}

TEST_F(FormFieldScan, WithoutTheFormsTableFieldsContributeNothing) {
    fixtures::PluginHostOptions options;
    // Leaves gFormsHFT null while the other tables are still imported, so the scan has to manage
    // without the form component.
    options.omittedTables = {"Forms"};
    fixtures::PluginHost host(options);
    ASSERT_TRUE(host.ImportTables());
    ASSERT_EQ(gFormsHFT, nullptr);
    auto out = ScanDocument(host, BuildFormDocument(m_dir));
    // These two fonts are used by fields alone. They are looked up before any [] could add them to
    // the map.
    EXPECT_EQ(out.fonts.count("Courier"), 0u);
    EXPECT_EQ(out.fonts.count("Times-Roman"), 0u);
    EXPECT_EQ(out.fonts["Helvetica"].codes, (Codes{{90, 1}}));  // the annotation's only
    // Compares the whole map, so a remark left over for a field's font would fail here as well.
    // Helvetica now gets the annotation's remark, as no field came first.
    EXPECT_EQ(out.remarks,
              (std::map<std::string, std::string>{{"Helvetica", " (used in annotation)"}}));
}

TEST_F(FormFieldScan, AFieldTakesTheFirstFontOfItsNameWithOrWithoutTheIndex) {
    // Helvetica is "Helv" in the form's resources; the other font is named "Helv" by its
    // BaseFont.
    auto pdf = fixtures::NewDocument();
    auto helvetica = fixtures::StandardFont(*pdf, "Helvetica");
    auto impostor = fixtures::StandardFont(*pdf, "Helv");
    auto drFonts = QPDFObjectHandle::newDictionary();
    drFonts.replaceKey("/Helv", helvetica);
    auto pageFonts = QPDFObjectHandle::newDictionary();
    pageFonts.replaceKey("/A", impostor);
    pageFonts.replaceKey("/B", helvetica);
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", pageFonts);
    auto page = fixtures::AddPage(*pdf, "", resources);
    // The widget below has no /DA, so it takes "Helv" from here, a name that fits both fonts: one
    // by its key in the form's fonts, the other by its BaseFont.
    fixtures::SetAcroForm(*pdf, drFonts, "/Helv 10 Tf 0 g");
    fixtures::AddField(
        *pdf, fixtures::AddAnnotation(*pdf, page,
                                      "<< /Subtype /Widget /Rect [0 0 9 9] /FT /Tx /V (A) >>"));
    auto path = fixtures::Write(*pdf, m_dir + "/names.pdf");

    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    AVDoc view = host.Host().OpenActiveDocument(path, "", 0);
    PDDoc doc = gAcroViewHFT->AVDocGetPDDoc(view);
    scantest::EnumerateFonts(doc);
    // Fatal, because the loop reads entries 0 and 1. Helvetica is named both by the form and by
    // the page but may be listed just once.
    ASSERT_EQ(fontArray.size(), 2u);
    PDPage pdPage = gPDModelHFT->PDDocAcquirePage(doc, 0);
    PDAnnot widget = gPDModelHFT->PDPageGetAnnot(pdPage, 0);
    // Trying both orders shows that the position in fontArray decides, and not a preference for
    // one of the two ways a name can match.
    for (bool reversed : {false, true}) {
        if (reversed) std::swap(fontArray[0], fontArray[1]);
        // Taken before the swap below, after which entry 0 is null and the same font stands at
        // entry 1.
        PDFont first = fontArray[0];
        std::vector<PDFont> withNull = {nullptr, fontArray[0], fontArray[1]};
        fontArray.swap(withNull);  // null entries are passed over
        {
            CAcroFormField field(widget);
            EXPECT_EQ(field.GetAcroFieldPDFont(), first) << reversed;
        }
        {
            // The index lives while both fields are built, though neither is handed it. It has to
            // be created after the null entry went in, and the block ends it before fontArray is
            // changed back.
            CAcroFieldFontIndex index;
            CAcroFormField field(widget);
            EXPECT_EQ(field.GetAcroFieldPDFont(), first) << reversed;
            // A second field asks for the same name again; the answer may not change after the
            // first lookup.
            CAcroFormField again(widget);
            EXPECT_EQ(again.GetAcroFieldPDFont(), first) << reversed;
            EXPECT_EQ(index.Find("NoSuchFont"), nullptr);
        }
        // withNull has held the original two entries since the first swap; this puts them back, so
        // that the next round reverses a list without the null.
        fontArray.swap(withNull);
    }
    gPDModelHFT->PDPageRelease(pdPage);
    fontArray.clear();
    host.Host().CloseActiveDocument();
}

}  // namespace
