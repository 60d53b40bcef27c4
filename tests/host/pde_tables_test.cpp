// The page-content tables over interpreted content: items, quads, buffers, element insertion,
// content held per page and client, and pages whose content cannot be read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <qpdf/QPDFObjectHandle.hh>

#include "cos_support.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/scan_fixtures.h"
#include "internal.h"
#include "pde_test_support.h"

namespace {

using namespace host;
using namespace pdetest;

PDFEditReadTable& Read() { return PDFEditReadTableImpl(); }
PDFEditWriteTable& Write() { return PDFEditWriteTableImpl(); }
PagePDEContentTable& Pages() { return PagePDEContentTableImpl(); }

// Works on interpreted content directly, without a page or a client, so that the fake fonts with
// their round widths can be used and item positions can be computed by hand.
class TextItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pdf = fixtures::NewDocument();
        cos.qpdf = pdf;
        auto fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", FakeFontDict(*pdf, "Simple"));
        fonts.replaceKey("/F3", FakeFontDict(*pdf, "Vert"));
        resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
    }
    // Detach hands the reference to the caller, so each test has to end with PDERelease on the
    // content. The status and warnings of the read are dropped here.
    PDEContent Interpret(const std::string& content) {
        auto result = pde::ReadContentData(content, resources, pde::Matrix{}, &cos, provider);
        return result.content.Detach();
    }

    std::shared_ptr<QPDF> pdf;
    detail::CosDocImpl cos;
    QPDFObjectHandle resources;
    FakeFonts provider;
};

// B starts at 100+5 = 105 and ends one advance later at 110. Vertically the quad goes from 2 below
// the baseline to 8 above it, 198 to 208, whatever the shape of the glyph.
TEST_F(TextItemsTest, CharacterQuadSpansAdvanceAndVerticalExtent) {
    PDEContent content = Interpret("BT /F1 10 Tf 100 200 Td (AB) Tj ET");
    // The element belongs to the content and is not released by itself, but it must not be used
    // once the content has been released.
    PDEText text = Read().PDEContentGetElem(content, 0);
    ASSERT_EQ(Read().PDETextGetNumItems(text, kPDETextChar), 2);
    ASFixedQuad q;
    Read().PDETextGetQuad(text, kPDETextChar, 1, &q);
    EXPECT_EQ(q.tl.h, FloatToFixed(105));
    EXPECT_EQ(q.tr.h, FloatToFixed(110));
    EXPECT_EQ(q.tl.v, FloatToFixed(208));
    EXPECT_EQ(q.bl.v, FloatToFixed(198));
    EXPECT_EQ(q.br.h, FloatToFixed(110));
    EXPECT_EQ(q.br.v, FloatToFixed(198));

    // The run covers both characters.
    ASSERT_EQ(Read().PDETextGetNumItems(text, kPDETextRun), 1);
    ASFixedRect box;
    Read().PDETextGetBBox(text, kPDETextRun, 0, &box);
    EXPECT_EQ(box.left, FloatToFixed(100));
    EXPECT_EQ(box.right, FloatToFixed(110));
    EXPECT_EQ(box.top, FloatToFixed(208));
    EXPECT_EQ(box.bottom, FloatToFixed(198));
    Write().PDERelease(content);
}

// In vertical writing the origin is at the top centre of the character: 5 units of width lie
// evenly around 100, from 97.5 to 102.5, and the quad goes down by the advance of 10, from 500 to
// 490.
TEST_F(TextItemsTest, VerticalCharacterHangsBelowItsOrigin) {
    PDEContent content = Interpret("BT /F3 10 Tf 100 500 Td <0041> Tj ET");
    PDEText text = Read().PDEContentGetElem(content, 0);
    ASFixedQuad q;
    Read().PDETextGetQuad(text, kPDETextChar, 0, &q);
    EXPECT_EQ(q.tl.h, FloatToFixed(97.5));
    EXPECT_EQ(q.tr.h, FloatToFixed(102.5));
    EXPECT_EQ(q.tl.v, FloatToFixed(500));
    EXPECT_EQ(q.bl.v, FloatToFixed(490));
    Write().PDERelease(content);
}

TEST_F(TextItemsTest, ItemLongerThanTheBufferIsCutAtTheBuffer) {
    PDEContent content = Interpret("BT /F1 10 Tf (" + std::string(300, 'A') + ") Tj ET");
    PDEText text = Read().PDEContentGetElem(content, 0);
    // Four bytes longer than the size passed below, and filled with a marker, so that a write past
    // the 256th byte shows.
    unsigned char buf[260];
    std::memset(buf, 0x5A, sizeof buf);
    // The result is the full length of the item, 300, not the number of bytes copied. A caller has
    // to compare it with its buffer size to learn that the text was cut.
    EXPECT_EQ(Read().PDETextGetText(text, kPDETextRun, 0, buf, 256), 300);
    // The last byte of the buffer holds text: no terminating zero is written, so the caller must
    // go by the length.
    EXPECT_EQ(buf[255], 'A');
    EXPECT_EQ(buf[256], 0x5A);
    EXPECT_EQ(Read().PDETextGetText(text, kPDETextChar, 299, buf, 256), 1);
    // A null buffer of size 0 is a way to ask for the length alone.
    EXPECT_EQ(Read().PDETextGetText(text, kPDETextChar, 0, nullptr, 0), 1);
    // Character 299 is the last of 300, so 300 is out of range. An unknown item kind such as 7
    // also throws, so neither is mistaken for an item of length 0.
    EXPECT_THROW(Read().PDETextGetText(text, kPDETextChar, 300, buf, 256), Error);
    EXPECT_THROW(Read().PDETextGetText(text, 7, 0, buf, 256), Error);
    Write().PDERelease(content);
}

// Compares pointers, not names: clients can tell that two items use the same font by comparing
// handles, even across text objects.
TEST_F(TextItemsTest, FontOfAnItemIsTheSharedFontObject) {
    PDEContent content = Interpret("BT /F1 10 Tf (A) Tj ET BT /F1 10 Tf (B) Tj ET");
    PDEFont a = Read().PDETextGetFont(Read().PDEContentGetElem(content, 0), kPDETextChar, 0);
    PDEFont b = Read().PDETextGetFont(Read().PDEContentGetElem(content, 1), kPDETextChar, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Read().PDEObjectGetType(a), kPDEFont);
    Write().PDERelease(content);
}

TEST(PdeContentTest, ElementsGoAfterTheIndexGivenAndKeepTheirOrder) {
    PDEContent content = Write().PDEContentCreate();
    PDEPath a = Write().PDEPathCreate();
    PDEPath b = Write().PDEPathCreate();
    PDEText c = Write().PDETextCreate();
    PDEText d = Write().PDETextCreate();
    Write().PDEContentAddElem(content, kPDEBeforeFirst, a);  // a
    Write().PDEContentAddElem(content, 5, b);                // a b: past the end appends
    Write().PDEContentAddElem(content, kPDEBeforeFirst, c);  // c a b
    Write().PDEContentAddElem(content, 0, d);                // c d a b
    // A negative index other than the named positions is refused, unlike one past the end, which
    // appends. The content is left as it was, with four elements.
    EXPECT_THROW(Write().PDEContentAddElem(content, -7, d), Error);
    ASSERT_EQ(Read().PDEContentGetNumElems(content), 4);
    EXPECT_EQ(Read().PDEContentGetElem(content, 0), c);
    EXPECT_EQ(Read().PDEContentGetElem(content, 1), d);
    EXPECT_EQ(Read().PDEContentGetElem(content, 2), a);
    EXPECT_EQ(Read().PDEContentGetElem(content, 3), b);
    // Each create call gave the test a reference of its own, which it gives up here. The elements
    // live on through the references taken by PDEContentAddElem.
    for (PDEObject o : {a, b, c, d}) Write().PDERelease(o);
    // The content holds its own references.
    EXPECT_EQ(Read().PDEObjectGetType(Read().PDEContentGetElem(content, 3)), kPDEPath);
    EXPECT_THROW(Read().PDEContentGetElem(content, 4), Error);
    // Element 2 is a path. Asking it for characters has to throw, because the handle type alone
    // does not show what kind of element it is.
    EXPECT_THROW(Read().PDETextGetNumChars(Read().PDEContentGetElem(content, 2)), Error);
    Write().PDERelease(content);
}

// Works through a real document and its pages. A page a test acquires has to be released before
// TearDown closes the document.
class PageContentTest : public ::testing::Test {
protected:
    void SetUp() override { doc = NewPDDoc(); }
    void TearDown() override { ClosePDDoc(doc); }

    // Adds the page through qpdf and then acquires the last page of the document, which is the new
    // one. The caller owns the acquired page and must release it.
    PDPage AddPage(const std::string& content, QPDFObjectHandle resources) {
        fixtures::AddPage(*doc->cos.qpdf, content, resources);
        return PDModelTableImpl().PDDocAcquirePage(doc,
                                                   PDModelTableImpl().PDDocGetNumPages(doc) - 1);
    }
    // Builds a new dictionary at each call, so a test can extend its own copy without changing the
    // resources of another page.
    QPDFObjectHandle FontResources() {
        auto fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", fixtures::StandardFont(*doc->cos.qpdf, "Helvetica"));
        auto res = QPDFObjectHandle::newDictionary();
        res.replaceKey("/Font", fonts);
        return res;
    }

    PDDoc doc = nullptr;
    // Made from plain numbers: the tests need no more than two client identities that differ.
    ExtensionID client = reinterpret_cast<ExtensionID>(0x1);
    ExtensionID other = reinterpret_cast<ExtensionID>(0x2);
};

TEST_F(PageContentTest, PageWhoseStreamCannotBeDecodedIsInaccessible) {
    PDPage good = AddPage("BT /F1 10 Tf (A) Tj ET", FontResources());
    PDPage bad = AddPage("garbage that is not deflated", FontResources());
    // The filter is added after the page exists, so that the plain bytes are taken for deflated
    // data. This has to happen before the first acquire, which reads the page.
    bad->page.getKey("/Contents")
        .getDict()
        .replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
    // A page whose second stream fails is inaccessible as a whole.
    PDPage split = AddPage("BT /F1 10 Tf (A) Tj ET", FontResources());
    auto contents = QPDFObjectHandle::newArray();
    // The first stream is a readable one, so the array fails because of its second part alone.
    // Text from the first part must not be passed off as the whole page.
    contents.appendItem(split->page.getKey("/Contents"));
    contents.appendItem(bad->page.getKey("/Contents"));
    split->page.replaceKey("/Contents", contents);

    EXPECT_NE(Pages().PDPageAcquirePDEContent(good, client), nullptr);
    EXPECT_EQ(Pages().PDPageAcquirePDEContent(bad, client), nullptr);
    EXPECT_EQ(Pages().PDPageAcquirePDEContent(split, client), nullptr);
    // Just the good page is released here: the other two acquires returned null and left nothing
    // to give back.
    Pages().PDPageReleasePDEContent(good, client);
    for (PDPage p : {good, bad, split}) PDModelTableImpl().PDPageRelease(p);
}

// A form of ten thousand characters, as /Fm of the resources, and content drawing it often
// enough to run out of the page's item budget.
std::string FormDrawnBeyondTheBudget(QPDF& q, QPDFObjectHandle resources) {
    auto form =
        fixtures::FormXObject(q, "BT /F1 1 Tf (" + std::string(10000, 'A') + ") Tj ET", resources);
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm", form);
    // Changes the caller's dictionary in place through the shared handle, so the resources must be
    // passed to this function before the returned content is read with them.
    resources.replaceKey("/XObject", xobjects);
    std::string content;
    // One draw more than the budget divides into, 10000 characters at a time, so the total is
    // above the budget whatever its value.
    for (uint64_t i = 0; i <= limits::Current().maxPageItems / 10000; ++i) content += "/Fm Do\n";
    return content;
}

// A page cut short by the work budget keeps what was read, and ends in a form whose content
// cannot be had, so that a client walking it learns the page is incomplete. Written back, it
// would lose the rest of the page: that is refused.
TEST_F(PageContentTest, PageCutShortByTheBudgetKeepsWhatWasReadAndEndsInAFormWithoutContent) {
    auto res = FontResources();
    std::string drawn = FormDrawnBeyondTheBudget(*doc->cos.qpdf, res);
    // The short text comes first, so that element 0 is known to have been read before the budget
    // ran out.
    PDPage page = AddPage("BT /F1 10 Tf (Z) Tj ET\n" + drawn, res);
    PDEContent content = Pages().PDPageAcquirePDEContent(page, client);
    ASSERT_NE(content, nullptr);
    const ASInt32 count = Read().PDEContentGetNumElems(content);
    ASSERT_GE(count, 3);  // the text, forms drawn before the end, the form without content
    EXPECT_EQ(Read().PDEObjectGetType(Read().PDEContentGetElem(content, 0)), kPDEText);
    PDEElement drawnForm = Read().PDEContentGetElem(content, 1);
    ASSERT_EQ(Read().PDEObjectGetType(drawnForm), kPDEForm);
    EXPECT_NE(Read().PDEFormGetContent(drawnForm), nullptr);
    PDEElement last = Read().PDEContentGetElem(content, count - 1);
    ASSERT_EQ(Read().PDEObjectGetType(last), kPDEForm);
    // A null content sets the closing form apart from the one at index 1, which was drawn while
    // the budget lasted and has its content.
    EXPECT_EQ(Read().PDEFormGetContent(last), nullptr);

    // The refusal does not give up the content: the client still holds it and has to release it as
    // usual.
    EXPECT_FALSE(Pages().PDPageSetPDEContent(page, client));
    Pages().PDPageReleasePDEContent(page, client);
    PDModelTableImpl().PDPageRelease(page);
}

// An appearance whose read ran out of budget is not worked through again: read a second time
// it fails at once, even when it has since become cheap. Another stream still reads.
TEST_F(PageContentTest, AppearanceThatRanOutOfBudgetFailsAtOnceWhenReadAgain) {
    QPDF& q = *doc->cos.qpdf;
    auto res = FontResources();
    // The helper adds /Fm to the same res that is passed as the last argument. Both handles refer
    // to one dictionary, so the order in which the arguments are evaluated does not matter.
    auto ap = fixtures::FormXObject(q, FormDrawnBeyondTheBudget(q, res), res);
    CosObj stream = WrapCos(ap, &doc->cos);
    CosObj none;
    // Turns the outcome into a number, 0 for success or the code of the error thrown, and releases
    // the content on success so that repeated calls leave nothing behind.
    auto code = [&](const CosObj& s) {
        try {
            PDEContent content = Write().PDEContentCreateFromCosObj(&s, &none);
            Write().PDERelease(content);
            return 0;
        } catch (const Error& e) {
            return static_cast<int>(e.Code());
        }
    };
    EXPECT_EQ(code(stream), errLimitExceeded);
    // The same stream object now holds content that would read at once. That it still fails shows
    // that the failure is remembered for the stream, not found again by reading it.
    ap.replaceStreamData("BT /F1 10 Tf (A) Tj ET", QPDFObjectHandle::newNull(),
                         QPDFObjectHandle::newNull());
    EXPECT_EQ(code(stream), errLimitExceeded);
    auto other = fixtures::FormXObject(q, "BT /F1 10 Tf (A) Tj ET", res);
    EXPECT_EQ(code(WrapCos(other, &doc->cos)), 0);
}

// BT stands in the first stream and ET in the second, so the text object crosses the boundary. One
// element with both letters shows that the streams are read as one piece and that the font set in
// the first still applies in the second.
TEST_F(PageContentTest, StreamsOfAPageAreJoinedWithANewline) {
    PDPage page = AddPage("BT /F1 10 Tf (A) Tj", FontResources());
    auto contents = QPDFObjectHandle::newArray();
    contents.appendItem(page->page.getKey("/Contents"));
    contents.appendItem(doc->cos.qpdf->newStream("(B) Tj ET"));
    page->page.replaceKey("/Contents", contents);
    PDEContent content = Pages().PDPageAcquirePDEContent(page, client);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(Outline(static_cast<pde::ContentObj*>(content)), "text(AB)");
    Pages().PDPageReleasePDEContent(page, client);
    PDModelTableImpl().PDPageRelease(page);
}

TEST_F(PageContentTest, SameContentForTheSamePageAndClientUntilReleased) {
    PDPage page = AddPage("BT /F1 10 Tf (A) Tj ET", FontResources());
    // A second acquire of the same page. Content is found by page and client, so either handle
    // leads to the same object.
    PDPage again = PDModelTableImpl().PDDocAcquirePage(doc, 0);
    PDEContent first = Pages().PDPageAcquirePDEContent(page, client);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Pages().PDPageAcquirePDEContent(again, client), first);
    // Another client gets content of its own, so the edit below is made on the first client's copy
    // alone.
    PDEContent theirs = Pages().PDPageAcquirePDEContent(page, other);
    EXPECT_NE(theirs, first);

    // Still held after one of two releases: an edit stays visible.
    PDEPath path = Write().PDEPathCreate();
    Write().PDEContentAddElem(first, kPDEAfterLast, path);
    Write().PDERelease(path);
    Pages().PDPageReleasePDEContent(page, client);
    // The acquire inside this line counts too. Two acquires, one release and this one leave two
    // holds, which the two releases below bring to zero. The two elements are the text and the
    // added path.
    EXPECT_EQ(Read().PDEContentGetNumElems(Pages().PDPageAcquirePDEContent(page, client)), 2);
    Pages().PDPageReleasePDEContent(page, client);
    Pages().PDPageReleasePDEContent(page, client);

    // Given back as often as taken: the next acquire reads the page afresh.
    PDEContent fresh = Pages().PDPageAcquirePDEContent(page, client);
    // Back to the text alone: the path was added to the held content but not set on the page, so
    // it went with the last release.
    EXPECT_EQ(Read().PDEContentGetNumElems(fresh), 1);
    Pages().PDPageReleasePDEContent(page, client);
    Pages().PDPageReleasePDEContent(page, other);
    Pages().PDPageReleasePDEContent(page, other);  // one release too many does no harm
    PDModelTableImpl().PDPageRelease(again);
    PDModelTableImpl().PDPageRelease(page);
}

// The warnings of a page's read go with the content its client holds.
TEST_F(PageContentTest, ContentWarningsOfTheHeldContent) {
    ContentWarningsTable& warnings = ContentWarningsTableImpl();
    // The stray bracket and the Q without a q are the two syntax errors, foo is the unknown
    // operator, and F2 is the font the resources do not name.
    PDPage page = AddPage("BT /F1 10 Tf (A) Tj /F2 10 Tf ) foo Q ET", FontResources());
    PDEContentWarnings out;
    // Nothing is reported before the client has acquired the content, for a client that holds
    // none, or after the release. Asking does not make the page be read.
    EXPECT_FALSE(warnings.PDPageGetContentWarnings(page, client, &out));
    ASSERT_NE(Pages().PDPageAcquirePDEContent(page, client), nullptr);
    ASSERT_TRUE(warnings.PDPageGetContentWarnings(page, client, &out));
    EXPECT_EQ(out.syntaxErrors, 2u);
    EXPECT_EQ(out.unknownOperators, 1u);
    EXPECT_EQ(out.missingResources, 1u);
    EXPECT_FALSE(warnings.PDPageGetContentWarnings(page, other, &out));
    Pages().PDPageReleasePDEContent(page, client);
    EXPECT_FALSE(warnings.PDPageGetContentWarnings(page, client, &out));
    PDModelTableImpl().PDPageRelease(page);
}

// Resources the file has but that cannot be read (an object beyond the host's element bound, a
// dictionary nested deeper than qpdf reads) are told from resources that are missing: the text
// shown with a font in them is lost, not merely drawn with a font that was never there.
class UnreadableResourcesTest : public costest::HostTest {
protected:
    // Set in the constructor because gtest runs it before SetUp, so the low limits are in place
    // when the base class sets up.
    UnreadableResourcesTest() { hostLimits = Limits::Low(); }
    void SetUp() override {
        costest::HostTest::SetUp();
        dir = fixtures::TempDir("unreadable-resources");
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        costest::HostTest::TearDown();
    }

    // Objects 1 catalog, 2 page tree (with pagesExtra), 3 page (with pageExtra), 4 its
    // content, then objects 5, 6, ... as given; the cross-reference table lists them all.
    std::string WriteFile(const std::string& pageExtra, const std::string& pagesExtra,
                          const std::vector<std::string>& objects) {
        // Uses one font and one form, so a file can lose up to two resources through the page
        // content itself; a form's own content can add to that.
        const std::string content = "BT /F1 10 Tf (A) Tj ET /Fm1 Do";
        std::vector<std::string> all = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 " + pagesExtra + " >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " + pageExtra +
                " >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                "\nendstream"};
        all.insert(all.end(), objects.begin(), objects.end());
        std::string file = "%PDF-1.4\n";
        // The count is one more than the number of objects, as entry 0 heads the list of free
        // objects.
        std::string xref = "xref\n0 " + std::to_string(all.size() + 1) + "\n0000000000 65535 f \n";
        for (size_t i = 0; i < all.size(); ++i) {
            char entry[32];
            // An entry is exactly 20 bytes long, the space before the line end included. The
            // offset has to be taken before the object is appended: object 1 follows the 9 bytes
            // of the header line and gets 0000000009.
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", file.size());
            xref += entry;
            file += std::to_string(i + 1) + " 0 obj\n" + all[i] + "\nendobj\n";
        }
        const size_t at = file.size();
        file += xref + "trailer\n<< /Size " + std::to_string(all.size() + 1) +
                " /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
        const std::string path = dir + "/doc" + std::to_string(++files) + ".pdf";
        // Binary mode keeps line ends as they are, since a translated one would shift the offsets
        // in the table. The temporary stream is closed at the end of the statement, before the
        // path is returned for opening.
        std::ofstream(path, std::ios::binary) << file;
        return path;
    }

    std::string dir;
    int files = 0;
    ExtensionID client = reinterpret_cast<ExtensionID>(0x1);
};

TEST_F(UnreadableResourcesTest, AreToldFromMissingOnes) {
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    // Brackets that close properly, so the object is valid and its depth is the one thing that
    // keeps it from being read.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    std::string manyNames = "<< /F1 6 0 R";
    // 30001 names with F1 first, and each of them refers to the same small font. It is the number
    // of entries that goes over the bound, not the size of what they refer to.
    for (int i = 0; i < 30000; ++i) manyNames += " /G" + std::to_string(i) + " 6 0 R";
    manyNames += " >>";
    const std::string form =
        "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources 6 "
        "0 R /Length 16 >>\nstream\nBT /F1 10 Tf ET\nendstream";
    struct Case {
        const char* what;
        std::string pageExtra, pagesExtra;
        std::vector<std::string> objects;
        // Unreadable resources are among the missing ones, not added to them. With the oversized
        // /Font, F1 and Fm1 are both missing but just F1 is unreadable: 2 and 1. When the page's
        // own resources fail, either name might have been in them, so both count: 2 and 2.
        ASUns32 missing, unreadable;
    };
    const Case cases[] = {
        {"a /Font dictionary of more elements than the host reads",
         "/Resources << /Font 5 0 R >>",
         "",
         {manyNames, font},
         2,
         1},
        {"a font nested deeper than qpdf reads",
         "/Resources << /Font << /F1 5 0 R >> >>",
         "",
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /X " + deep + " >>"},
         2,
         1},
        {"the page's resources nested too deep, the page tree's standing in",
         "/Resources 5 0 R",
         "/Resources << /Font << /F2 6 0 R >> >>",
         {"<< /Font << /F1 6 0 R >> /X " + deep + " >>", font},
         2,
         2},
        {"a form's resources nested too deep",
         "/Resources << /XObject << /Fm1 5 0 R >> >>",
         "",
         {form, "<< /Font << /F1 7 0 R >> /X " + deep + " >>", font},
         2,
         1},
        {"a font the file does not have", "/Resources << /Font << /F1 9 0 R >> >>", "", {}, 2, 0},
        {"a font the resources do not name",
         "/Resources << /Font << /F2 5 0 R >> >>",
         "",
         {font},
         2,
         0},
        {"all readable",
         "/Resources << /Font << /F1 5 0 R >> /XObject << /Fm1 6 0 R >> >>",
         "",
         {font,
          "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n"
          "\nendstream"},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        costest::Doc doc(OpenPDDoc(WriteFile(c.pageExtra, c.pagesExtra, c.objects), nullptr));
        PDPage page = PDModelTableImpl().PDDocAcquirePage(doc, 0);
        ASSERT_NE(Pages().PDPageAcquirePDEContent(page, client), nullptr);
        PDEContentWarnings warnings;
        ASSERT_TRUE(ContentWarningsTableImpl().PDPageGetContentWarnings(page, client, &warnings));
        // A value none of the cases expects, so a call that returned true without filling it in
        // would show.
        ASUns32 unreadable = 99;
        ASSERT_TRUE(
            ContentWarningsTableImpl().PDPageGetUnreadableResources(page, client, &unreadable));
        EXPECT_EQ(warnings.missingResources, c.missing);
        EXPECT_EQ(unreadable, c.unreadable);
        Pages().PDPageReleasePDEContent(page, client);
        // Like the warnings, this count is tied to the held content and can no longer be had after
        // the release.
        EXPECT_FALSE(
            ContentWarningsTableImpl().PDPageGetUnreadableResources(page, client, &unreadable));
        PDModelTableImpl().PDPageRelease(page);
    }
}

TEST_F(PageContentTest, AppearanceStreamContentWithItsMatrix) {
    QPDF& q = *doc->cos.qpdf;
    auto ap = fixtures::FormXObject(q, "BT /F1 10 Tf (A) Tj ET", FontResources());
    // The stream's matrix applies to its content as for a drawn form. Size 10 under a quarter turn
    // gives a = 0, b = 10 and c = -10, so the letter runs upwards.
    ap.getDict().replaceKey("/Matrix", QPDFObjectHandle::parse("[0 1 -1 0 0 0]"));
    CosObj stream = WrapCos(ap, &doc->cos);
    // Left without an object, so the fonts have to come from the stream's own /Resources.
    CosObj none;
    PDEContent content = Write().PDEContentCreateFromCosObj(&stream, &none);
    ASSERT_EQ(Read().PDEContentGetNumElems(content), 1);
    ASFixedMatrix m;
    Read().PDETextGetTextMatrix(Read().PDEContentGetElem(content, 0), kPDETextChar, 0, &m);
    EXPECT_EQ(m.a, 0);
    EXPECT_EQ(m.b, FloatToFixed(10));
    EXPECT_EQ(m.c, FloatToFixed(-10));
    Write().PDERelease(content);

    auto image = q.newStream(std::string(3, '\0'));
    image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    CosObj imageObj = WrapCos(image, &doc->cos);
    // A stream is not enough: one marked as an image is refused rather than read as operators. The
    // plain dictionary below is refused as well, having no data to read.
    EXPECT_THROW(Write().PDEContentCreateFromCosObj(&imageObj, &none), Error);
    CosObj dict = WrapCos(QPDFObjectHandle::newDictionary(), &doc->cos);
    EXPECT_THROW(Write().PDEContentCreateFromCosObj(&dict, &none), Error);
}

}  // namespace
