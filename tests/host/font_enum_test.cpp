// Enumerating the fonts of a document: page resources, forms, Type3 resources, annotation
// appearances; each font once, in first-seen order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/font_fixtures.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/scan_fixtures.h"
#include "font_test_util.h"

namespace {

using namespace host;

// Builds a three-page document whose fonts hang at different depths of the resource tree, and
// checks which names EnumDocFonts reports, in what order and for which page range. Enum passes a
// Seen to the callback, which records each name and decides whether to go on. The pages have empty
// contents, so the fonts must be found through resources and appearances, not through text that
// uses them.
struct Seen {
    std::vector<std::string> names;
    size_t stopAfter = 0;  // 0: never stop
};

bool Collect(PDFont font, PDFontFlags*, void* data) {
    auto* seen = static_cast<Seen*>(data);
    seen->names.push_back(fonttest::NameOf(font, false));
    // The name is stored before the decision, so stopAfter counts the last font too: with 2, the
    // first call returns true (1 < 2) and the second false.
    return seen->stopAfter == 0 || seen->names.size() < seen->stopAfter;
}

// Page 1: F1 and a form with F2 that draws itself; page 2: a Type3 font whose glyphs use F4,
// and an annotation with appearance states using F5 and F6 (and F1 again); page 3: F1.
class FontEnum : public ::testing::Test {
protected:
    void SetUp() override {
        QPDF& pdf = m_doc.Pdf();
        auto f1 = fixtures::StandardFont(pdf, "F1-Helvetica");
        auto form = fixtures::FormXObject(pdf, "/F2 12 Tf (x) Tj");
        auto formRes = QPDFObjectHandle::newDictionary();
        formRes.replaceKey("/Font", QPDFObjectHandle::parse("<< >>"));
        formRes.getKey("/Font").replaceKey("/F2", fixtures::StandardFont(pdf, "F2-Courier"));
        formRes.replaceKey("/XObject", QPDFObjectHandle::parse("<< >>"));
        // The form is now listed in its own resources. Its content never invokes /Self, so this
        // entry alone makes the cycle, and an enumeration that did not remember visited forms
        // would not end.
        formRes.getKey("/XObject").replaceKey("/Self", form);
        form.getDict().replaceKey("/Resources", formRes);
        auto res1 = QPDFObjectHandle::parse("<< /Font << >> /XObject << >> >>");
        res1.getKey("/Font").replaceKey("/F1", f1);
        res1.getKey("/XObject").replaceKey("/Fm", form);
        fixtures::AddPage(pdf, "", res1);

        auto t3res = QPDFObjectHandle::parse("<< /Font << >> >>");
        t3res.getKey("/Font").replaceKey("/F4", fixtures::StandardFont(pdf, "F4-Times"));
        auto t3 = fixtures::Type3Font(pdf, "[0.001 0 0 0.001 0 0]", "[500]", t3res);
        // The expected lists know the Type3 font by this name.
        t3.replaceKey("/Name", QPDFObjectHandle::newName("/F3-Type3"));
        auto res2 = QPDFObjectHandle::parse("<< /Font << >> >>");
        res2.getKey("/Font").replaceKey("/T", t3);
        auto page2 = fixtures::AddPage(pdf, "", res2);
        auto on = fixtures::FormXObject(pdf, "", FontRes("/F5", fixtures::StandardFont(pdf, "F5")));
        auto off =
            fixtures::FormXObject(pdf, "", FontRes("/F6", fixtures::StandardFont(pdf, "F6")));
        auto down = fixtures::FormXObject(pdf, "", FontRes("/F1", f1));
        auto annot = fixtures::AddAnnotation(
            pdf, page2, "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] >>");
        auto ap = QPDFObjectHandle::parse("<< /N << >> >>");
        // /N holds a dictionary of states while /D below is a single stream, so both shapes of an
        // appearance entry are covered.
        ap.getKey("/N").replaceKey("/On", on);
        ap.getKey("/N").replaceKey("/Off", off);
        ap.replaceKey("/D", down);
        annot.replaceKey("/AP", ap);

        fixtures::AddPage(pdf, "", FontRes("/F1", f1));
    }

    // Parses a fresh dictionary on each call, so pages and forms share the font passed in but not
    // the resources around it.
    static QPDFObjectHandle FontRes(const std::string& key, QPDFObjectHandle font) {
        auto res = QPDFObjectHandle::parse("<< /Font << >> >>");
        res.getKey("/Font").replaceKey(key, font);
        return res;
    }

    // Page numbers start at 0 and last is included: Enum(2, 2) visits the third page alone.
    std::vector<std::string> Enum(ASInt32 first, ASInt32 last, size_t stopAfter = 0) {
        Seen seen;
        seen.stopAfter = stopAfter;
        font::EnumDocFonts(m_doc.Get(), first, last, Collect, &seen);
        return seen.names;
    }

    fonttest::Doc m_doc;
};

using Names = std::vector<std::string>;

TEST_F(FontEnum, EveryFontOnceInFirstSeenOrder) {
    // Appearance states are visited in key order: /Off before /On.
    EXPECT_EQ(Enum(0, 2),
              (Names{"F1-Helvetica", "F2-Courier", "F3-Type3", "F4-Times", "F6", "F5"}));
}

TEST_F(FontEnum, PageRangesAreClamped) {
    EXPECT_EQ(Enum(-5, 100), Enum(0, 2));
    EXPECT_EQ(Enum(2, 2), (Names{"F1-Helvetica"}));
    // Starting at page 2, F1 has not been seen yet, so it is reported, last, from the /D
    // appearance. In the full run page 1 has already supplied it.
    EXPECT_EQ(Enum(1, 1), (Names{"F3-Type3", "F4-Times", "F6", "F5", "F1-Helvetica"}));
    // A range wholly past the end gives nothing instead of being pulled back to the last page, and
    // so does a reversed one.
    EXPECT_EQ(Enum(5, 9), Names{});
    EXPECT_EQ(Enum(2, 0), Names{});
}

TEST_F(FontEnum, StopsWhenTheCallbackSaysSo) { EXPECT_EQ(Enum(0, 2, 2).size(), 2u); }

TEST_F(FontEnum, InheritedResources) {
    QPDF& pdf = m_doc.Pdf();
    auto pages = pdf.getRoot().getKey("/Pages");
    pages.replaceKey("/Resources", FontRes("/G", fixtures::StandardFont(pdf, "Inherited")));
    fixtures::AddPage(pdf, "");
    auto page = pdf.getAllPages().back();
    // The page must have no /Resources of its own, or the lookup would stop there and never climb
    // to the /Pages node. It is the fourth page, hence index 3.
    page.removeKey("/Resources");
    EXPECT_EQ(Enum(3, 3), (Names{"Inherited"}));
}

}  // namespace
