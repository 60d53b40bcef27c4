// Form fields: the field of a widget, its default appearance and its value.
#include "cos_support.h"

namespace {

using namespace host;
using costest::Doc;

// Checks how form operations find the field of a widget, its default appearance and its value,
// including what is inherited. SetUp builds a fresh document for each test with two widgets: kid,
// which takes everything from parent, and merged, which is widget and field in one. A lookup
// starts at the widget, climbs through /Parent and, for the default appearance, ends at the
// AcroForm. Tests change these shared dictionaries in place to remove or bend a step of that path.
class FormsTest : public costest::HostTest {
protected:
    FormsTable& forms = FormsTableImpl();

    // An AcroForm with a parent field and two kid widgets, one merged with its own field.
    void SetUp() override {
        // The base fixture is set up before the document is made and torn down after it is gone.
        HostTest::SetUp();
        doc = std::make_unique<Doc>(NewPDDoc());
        QPDF& q = doc->qpdf();
        acroForm = QPDFObjectHandle::parse("<< /DA (/Helv 0 Tf 0 g) >>");
        q.getRoot().replaceKey("/AcroForm", acroForm);
        parent = q.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /FT /Tx /T (name) /DA (0 g /Cour 9.5 Tf 1 0 0 1 2 3 Tm) /V (Ann\xe9) >>"));
        kid = q.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] >>"));
        // Only the upward link is set; the parent has no /Kids, so these lookups depend on /Parent
        // alone.
        kid.replaceKey("/Parent", parent);
        merged = q.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Widget /FT /Btn /T (check) /V /Off >>"));
    }
    void TearDown() override {
        doc.reset();
        HostTest::TearDown();
    }

    std::unique_ptr<Doc> doc;
    QPDFObjectHandle acroForm, parent, kid, merged;
};

// kid has neither /FT nor /T, so its field is the parent; merged has both and is its own field.
TEST_F(FormsTest, FieldOfAWidget) {
    EXPECT_TRUE(cos.CosObjEqual(forms.AFFieldFromWidget(doc->Wrap(kid)), doc->Wrap(parent)));
    EXPECT_TRUE(cos.CosObjEqual(forms.AFFieldFromWidget(doc->Wrap(merged)), doc->Wrap(merged)));
    EXPECT_EQ(costest::ErrorOf([&] { forms.AFFieldFromWidget(cos.CosNewNull()); }),
              errBadObjectType);
}

TEST_F(FormsTest, DefaultAppearanceIsInheritedAndParsed) {
    AFDefaultAppearance da;
    ASSERT_TRUE(forms.AFFieldGetDefaultAppearance(doc->Wrap(kid), &da));
    EXPECT_STREQ(AtomName(da.fontName), "Cour");
    // 9.5 is written as 19 / 2 to stay in whole-number arithmetic on the fixed value.
    EXPECT_EQ(da.fontSize, 19 * fixedOne / 2);
    // The last two operands of Tm, 2 and 3, are the offsets h and v.
    EXPECT_EQ(da.textMatrix.h, 2 * fixedOne);
    EXPECT_EQ(da.textMatrix.v, 3 * fixedOne);
    EXPECT_EQ(da.textMatrix.a, fixedOne);

    // Without a /DA of its own or its parents' the AcroForm's applies.
    ASSERT_TRUE(forms.AFFieldGetDefaultAppearance(doc->Wrap(merged), &da));
    EXPECT_STREQ(AtomName(da.fontName), "Helv");
    // The size 0 of the string is passed on as it is.
    EXPECT_EQ(da.fontSize, 0);
    EXPECT_EQ(da.textMatrix.a, fixedOne);  // no Tm: identity
    EXPECT_EQ(da.textMatrix.h, 0);

    acroForm.removeKey("/DA");
    EXPECT_FALSE(forms.AFFieldGetDefaultAppearance(doc->Wrap(merged), &da));
    // da still held Helv from the call before, so a failed lookup must clear it.
    EXPECT_EQ(da.fontName, ASAtomNull);
}

TEST_F(FormsTest, AParentChainThatLoopsEnds) {
    // Without these two entries the climb finds nothing in parent and goes on into the loop. It
    // must then still reach the AcroForm's /DA, while the value, which has no such fallback, ends
    // as null.
    parent.removeKey("/DA");
    parent.removeKey("/V");
    parent.replaceKey("/Parent", kid);  // kid -> parent -> kid -> ...
    AFDefaultAppearance da;
    ASSERT_TRUE(forms.AFFieldGetDefaultAppearance(doc->Wrap(kid), &da));
    EXPECT_STREQ(AtomName(da.fontName), "Helv");
    EXPECT_EQ(cos.CosObjGetType(forms.AFFieldGetValue(doc->Wrap(kid))), CosNull);
}

TEST_F(FormsTest, ValueIsInherited) {
    ASInt32 len = 0;
    const char* v = cos.CosStringValue(forms.AFFieldGetValue(doc->Wrap(kid)), &len);
    // The byte 0xE9 comes back unchanged, so the value is handed out as stored and not converted.
    EXPECT_EQ(std::string(v, static_cast<size_t>(len)), "Ann\xe9");
    EXPECT_STREQ(AtomName(cos.CosNameValue(forms.AFFieldGetValue(doc->Wrap(merged)))), "Off");
}

// The unclosed string swallows the rest of the text, so its Tf is not seen. In /F#20x the #20 is
// the PDF escape for a space.
TEST_F(FormsTest, MalformedAppearanceStringsGiveWhatTheyCan) {
    const struct {
        const char* da;
        const char* font;
        ASFixed size;
    } cases[] = {
        {"/F1 12 Tf", "F1", 12 * fixedOne},
        {"12 Tf", "", 0},                         // no name
        {"/F1 Tf /F2 8 Tf", "F2", 8 * fixedOne},  // the last complete one
        {"(unterminated /F1 12 Tf", "", 0},
        {"/F#20x 7 Tf", "F x", 7 * fixedOne},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        merged.replaceKey("/DA", QPDFObjectHandle::newString(c.da));
        AFDefaultAppearance da;
        // True says that a /DA was found, even if it is empty or holds no usable Tf; the font name
        // is then empty and the size 0.
        EXPECT_TRUE(forms.AFFieldGetDefaultAppearance(doc->Wrap(merged), &da)) << c.da;
        EXPECT_STREQ(AtomName(da.fontName), c.font) << c.da;
        EXPECT_EQ(da.fontSize, c.size) << c.da;
    }
}

}  // namespace
