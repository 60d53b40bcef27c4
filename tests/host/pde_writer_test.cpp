// The content writer: elements built through the write table go into the page as a fresh
// content stream, survive saving and reopening, and read back as the same elements with the
// same matrices and quads. A host configured to refuse edited content says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <qpdf/QPDFObjectHandle.hh>

#include "fixtures/pdf_builder.h"
#include "fixtures/scan_fixtures.h"
#include "internal.h"
#include "pde/pde_model.h"
#include "pde_test_support.h"
#include "ui_recorder.h"

namespace {

using namespace host;

PDFEditReadTable& Read() { return PDFEditReadTableImpl(); }
PDFEditWriteTable& Write() { return PDFEditWriteTableImpl(); }
PagePDEContentTable& Pages() { return PagePDEContentTableImpl(); }

// Scales both axes alike, without rotation or skew, then moves to (x, y): Scaled(12, 50, 776) sets
// 12-unit text with its origin at (50, 776).
ASFixedMatrix Scaled(double size, double x, double y) {
    return {FloatToFixed(size), 0, 0, FloatToFixed(size), FloatToFixed(x), FloatToFixed(y)};
}

// The caller owns the returned font and gives it back with PDERelease once no more text is to be
// added with it.
PDEFont SystemFont(const char* name) {
    PDSysFontAttrs attrs;
    attrs.name = Intern(name);
    PDSysFont sys = PDSysFontTableImpl().PDFindSysFont(&attrs, sizeof attrs, 0);
    return Write().PDEFontCreateFromSysFont(sys, 0);
}

// What a text element shows: per character its bytes, matrix and quad.
struct CharFacts {
    std::string bytes;
    ASFixedMatrix m;
    ASFixedQuad q;
};

std::vector<CharFacts> Facts(PDEText text) {
    std::vector<CharFacts> out;
    // The index counts characters across all runs of the element, not bytes, so a two-byte code
    // makes one entry.
    for (ASInt32 i = 0; i < Read().PDETextGetNumChars(text); ++i) {
        CharFacts f;
        unsigned char buf[8];
        ASInt32 n = Read().PDETextGetText(text, kPDETextChar, i, buf, sizeof buf);
        // The returned length is capped at 8, the size of buf, so assign cannot read past the
        // buffer.
        f.bytes.assign(reinterpret_cast<char*>(buf), static_cast<size_t>(std::min(n, 8)));
        Read().PDETextGetTextMatrix(text, kPDETextChar, i, &f.m);
        Read().PDETextGetQuad(text, kPDETextChar, i, &f.q);
        out.push_back(f);
    }
    return out;
}

// Fixed-point values written as decimals and read back may differ by a unit or two.
void ExpectClose(ASFixed a, ASFixed b, const std::string& what) {
    // Four units of 16.16 fixed point are 4/65536, about 0.00006. The subtraction is done in 64
    // bits because the difference of two 32-bit values can overflow.
    EXPECT_LE(std::abs(int64_t{a} - int64_t{b}), 4) << what;
}

void ExpectSameChars(const std::vector<CharFacts>& a, const std::vector<CharFacts>& b) {
    // A fatal check, since the loop indexes b by a's size. It leaves this helper only; the calling
    // test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        std::string w = "char " + std::to_string(i);
        EXPECT_EQ(a[i].bytes, b[i].bytes) << w;
        // Naming std::pair in the first entry gives the list its type; the bare braces after it
        // then convert to the same pair.
        for (auto [x, y] : {std::pair{a[i].m.a, b[i].m.a},
                            {a[i].m.b, b[i].m.b},
                            {a[i].m.c, b[i].m.c},
                            {a[i].m.d, b[i].m.d},
                            {a[i].m.h, b[i].m.h},
                            {a[i].m.v, b[i].m.v}})
            ExpectClose(x, y, w + " matrix");
        for (auto [p, r] : {std::pair{a[i].q.tl, b[i].q.tl},
                            {a[i].q.tr, b[i].q.tr},
                            {a[i].q.bl, b[i].q.bl},
                            {a[i].q.br, b[i].q.br}}) {
            ExpectClose(p.h, r.h, w + " quad h");
            ExpectClose(p.v, r.v, w + " quad v");
        }
    }
}

// Gives each test its own folder and a new document with one page. A test that releases the page
// itself must set page to null, or TearDown releases it a second time.
class WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fixtures::TempDir("pde-writer");
        doc = NewPDDoc();
        // The rectangle is in the order left, top, right, bottom, so the page is 595 wide and 792
        // high with its origin at the bottom left.
        page = PDModelTableImpl().PDDocCreatePage(
            doc, -1, ASFixedRect{0, FloatToFixed(792), FloatToFixed(595), 0});
    }
    void TearDown() override {
        // The page goes before its document, and the folder last, when the document that may have
        // been saved there is closed.
        if (page) PDModelTableImpl().PDPageRelease(page);
        ClosePDDoc(doc);
        std::filesystem::remove_all(dir);
    }

    // Adds filled unit squares to the page's content and writes it.
    void AddRects(int count) {
        // Acquire, change, set, release is the order a write needs: setting takes the content this
        // client holds. New squares go after what the page already has, so repeated calls add up.
        PDEContent content = Pages().PDPageAcquirePDEContent(page, client);
        ASSERT_NE(content, nullptr);
        for (int i = 0; i < count; ++i) {
            PDEPath path = Write().PDEPathCreate();
            Write().PDEPathAddSegment(path, kPDERect, 0, 0, fixedOne, fixedOne, 0, 0);
            Write().PDEPathSetPaintOp(path, kPDEFill);
            Write().PDEContentAddElem(content, kPDEAfterLast, path);
            // The content keeps the element after it is added, so the reference from PDEPathCreate
            // can go at once, before the content is written.
            Write().PDERelease(path);
        }
        ASSERT_TRUE(Pages().PDPageSetPDEContent(page, client));
        Pages().PDPageReleasePDEContent(page, client);
    }

    std::string dir;
    PDDoc doc = nullptr;
    PDPage page = nullptr;
    // The tests pass this one value to acquire, set and release alike, so that the calls refer to
    // the same holder.
    ExtensionID client = reinterpret_cast<ExtensionID>(0x7);
};

// Builds six elements, in this order: form, two-run title, one-byte glyph, two-byte glyph, box,
// image. Their facts are taken before the write and compared after a save and reopen, so the
// indices 0 to 5 used further down depend on the order of the adds.
TEST_F(WriterTest, WrittenPageReadsBackAsTheSameElements) {
    QPDF& q = *doc->cos.qpdf;
    PDEContent content = Pages().PDPageAcquirePDEContent(page, client);
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(Read().PDEContentGetNumElems(content), 0);
    // Position of the element to insert after. The form takes the first place and moves this to 0,
    // so the title goes in after element 0 and becomes element 1.
    int index = -1;
    // Takes over the caller's reference: the element is added, then released, and lives on in the
    // content. Variables such as title must not be released again.
    auto add = [&](PDEElement e) {
        Write().PDEContentAddElem(content, index++, e);
        Write().PDERelease(e);
    };

    // A form drawn first, beneath everything (as the logo is).
    auto formRes = QPDFObjectHandle::newDictionary();
    auto formFonts = QPDFObjectHandle::newDictionary();
    formFonts.replaceKey("/F1", fixtures::StandardFont(q, "Helvetica"));
    formRes.replaceKey("/Font", formFonts);
    CosObj formObj =
        WrapCos(fixtures::FormXObject(q, "BT /F1 10 Tf (F) Tj ET", formRes), &doc->cos);
    // Scale 1 makes this a pure move to (300, 300), so the form's 10-unit text should later show
    // 10 as its scale and 300 as its origin.
    ASFixedMatrix formAt = Scaled(1, 300, 300);
    PDEForm form = Write().PDEFormCreateFromCosObj(&formObj, nullptr, &formAt);
    Write().PDEContentAddElem(content, kPDEBeforeFirst, form);
    Write().PDERelease(form);
    ++index;

    // Title-like runs: the second starts at the right edge of the first.
    PDEFont helvetica = SystemFont("Helvetica");
    PDEColorSpace rgb = Write().PDEColorSpaceCreateFromName(Intern("DeviceRGB"));
    PDEGraphicState blue;
    // Fills in the whole state first, so that the fields not set below hold defaults. Half of
    // fixedOne in the third component is a blue of 0.5.
    Write().PDEDefaultGState(&blue);
    blue.fillColorSpec.space = rgb;
    blue.fillColorSpec.value.color[2] = fixedOne / 2;
    PDEText title = Write().PDETextCreate();
    ASFixedMatrix at = Scaled(12, 50, 776);
    Write().PDETextAdd(title, kPDETextRun, 0, reinterpret_cast<const unsigned char*>("Hello"), 5,
                       helvetica, &blue, &at);
    ASFixedRect box;
    // The advances add up to 2278 thousandths; at size 12 that is 27.336, so the right edge is
    // expected at 77.336.
    Read().PDETextGetBBox(title, kPDETextRun, 0, &box);
    // Helvetica's H e l l o advance 722 556 222 222 556 thousandths.
    ExpectClose(box.right, FloatToFixed(50 + 12 * 2.278), "run's right edge");
    // The measured edge is used instead of a computed number, so the second run begins just where
    // the first ends, and a writer that moved it would show in the character matrices.
    at.h = box.right;
    // Passing null for the graphic state gives this run the default one, in contrast to the blue
    // run before it. The leading space belongs to this run and makes 11 characters in all.
    Write().PDETextAdd(title, kPDETextRun, 1, reinterpret_cast<const unsigned char*>(" World"), 6,
                       helvetica, nullptr, &at);
    add(title);

    // One glyph per text object, one byte and two bytes.
    PDEText glyph = Write().PDETextCreate();
    ASFixedMatrix cell = Scaled(16, 84, 600);
    Write().PDETextAdd(glyph, kPDETextChar, 0, reinterpret_cast<const unsigned char*>("A"), 1,
                       helvetica, nullptr, &cell);
    add(glyph);
    CosObj type0Dict = WrapCos(fixtures::Type0IdentityFont(q, "WideTest"), &doc->cos);
    PDEFont wide = Write().PDEFontCreateFromCosObj(&type0Dict);
    ASSERT_NE(wide, nullptr);
    PDEText wideGlyph = Write().PDETextCreate();
    // One character made of two bytes; it must stay one through writing and reading.
    const unsigned char code[2] = {0x30, 0x42};
    cell = Scaled(16, 118, 600);
    Write().PDETextAdd(wideGlyph, kPDETextChar, 0, code, 2, wide, nullptr, &cell);
    add(wideGlyph);

    // A grey box over them, blended.
    PDEExtGState overlay = Write().PDEExtGStateCreateNew(&doc->cos);
    Write().PDEExtGStateSetBlendMode(overlay, Intern("Overlay"));
    // The state is passed through its dictionary and made a second time from it, so the path uses
    // an object created from a Cos dictionary and the blend mode must be found there.
    CosObj overlayObj = Write().PDEExtGStateGetCosObj(overlay);
    PDEExtGState fromObj = Write().PDEExtGStateCreateFromCosObj(&overlayObj);
    PDEGraphicState grey;
    Write().PDEDefaultGState(&grey);
    grey.fillColorSpec.space = rgb;
    // 0xE000 of 0x10000 is 0.875, the value expected for the box after reading back.
    for (int i = 0; i < 3; ++i) grey.fillColorSpec.value.color[i] = 0xE000;
    grey.extGState = fromObj;
    PDEPath path = Write().PDEPathCreate();
    Write().PDEElementSetGState(path, &grey);
    Write().PDEPathSetPaintOp(path, kPDEFill);
    // The height is negative: the box runs from 612.8 down to 596.8. Reading back expects -16, so
    // the writer must keep the sign and not turn the rectangle over.
    Write().PDEPathAddSegment(path, kPDERect, FloatToFixed(84), FloatToFixed(612.8),
                              FloatToFixed(10), FloatToFixed(-16), 0, 0);
    Write().PDEPathAddSegment(path, kPDEClosePath, 0, 0, 0, 0, 0, 0);
    add(path);
    // Both can go now because the path was given its graphic state above and is already in the
    // content.
    Write().PDERelease(overlay);
    Write().PDERelease(fromObj);

    // An image XObject of the document.
    auto imageStream = q.newStream(std::string(1, '\x80'));
    // One pixel of 8-bit grey needs exactly one byte of data, which is what the stream holds; the
    // entries below must agree with that.
    imageStream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    imageStream.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(1));
    imageStream.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(1));
    imageStream.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    imageStream.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    CosObj imageObj = WrapCos(imageStream, &doc->cos);
    ASFixedMatrix imageAt = Scaled(50, 400, 400);
    add(Write().PDEImageCreateFromCosObj(&imageObj, &imageAt, nullptr, nullptr));

    // Taken while the content is still held, as the elements are not used after its release.
    // Element 0 is the form, so the texts start at 1.
    auto before0 = Facts(Read().PDEContentGetElem(content, 1));
    auto before1 = Facts(Read().PDEContentGetElem(content, 2));
    auto before2 = Facts(Read().PDEContentGetElem(content, 3));
    ASSERT_EQ(before0.size(), 11u);
    ASSERT_EQ(before2.size(), 1u);

    // The write must come before the release. After that the fonts, colour space and page go too,
    // so what is compared later comes from the saved file and not from objects still in memory.
    ASSERT_TRUE(Pages().PDPageSetPDEContent(page, client));
    Pages().PDPageReleasePDEContent(page, client);
    Write().PDERelease(helvetica);
    Write().PDERelease(wide);
    Write().PDERelease(rgb);
    PDModelTableImpl().PDPageRelease(page);
    // Keeps TearDown from releasing the page again.
    page = nullptr;

    std::string path1 = dir + "/written.pdf";
    SavePDDoc(doc, path1);
    PDDoc reopened = OpenPDDoc(path1, nullptr);
    PDPage again = PDModelTableImpl().PDDocAcquirePage(reopened, 0);
    PDEContent back = Pages().PDPageAcquirePDEContent(again, client);
    ASSERT_NE(back, nullptr);
    // One string pins down the order, the nesting and the kinds of the elements. An inline image
    // or a lost form content would read "inline" or "form-" here.
    EXPECT_EQ(pdetest::Outline(static_cast<pde::ContentObj*>(back)),
              "form[text(F)] text(Hello World) text(A) text(0B) path image");

    ExpectSameChars(Facts(Read().PDEContentGetElem(back, 1)), before0);
    ExpectSameChars(Facts(Read().PDEContentGetElem(back, 2)), before1);
    ExpectSameChars(Facts(Read().PDEContentGetElem(back, 3)), before2);
    // The outline and the character facts both run across run borders, so merged runs would pass
    // them; this check catches that.
    EXPECT_EQ(Read().PDETextGetNumRuns(Read().PDEContentGetElem(back, 1)), 2);

    // The form keeps its place; its text is where the form puts it.
    PDEForm formBack = Read().PDEContentGetElem(back, 0);
    ASFixedMatrix m;
    Read().PDEElementGetMatrix(formBack, &m);
    EXPECT_EQ(m.h, FloatToFixed(300));
    PDEContent formContent = Read().PDEFormGetContent(formBack);
    ASSERT_NE(formContent, nullptr);
    // The matrix of a character inside the form includes the form's own placement: 10 comes from
    // the Tf in its stream and 300 from formAt.
    Read().PDETextGetTextMatrix(Read().PDEContentGetElem(formContent, 0), kPDETextChar, 0, &m);
    EXPECT_EQ(m.h, FloatToFixed(300));
    EXPECT_EQ(m.a, FloatToFixed(10));

    // The box keeps its colour, blend mode and rectangle.
    const auto& box2 = static_cast<const pde::PathObj&>(*Read().PDEContentGetElem(back, 4));
    EXPECT_EQ(box2.paintOp, kPDEFill);
    // The rectangle and the separate close segment must both survive, although a rectangle is
    // already closed.
    ASSERT_EQ(box2.segments.size(), 2u);
    EXPECT_EQ(box2.segments[0].type, kPDERect);
    EXPECT_NEAR(box2.segments[0].v[3], -16, 1e-4);
    EXPECT_EQ(box2.gstate.fill.family, pde::ColorSpaceObj::kRGB);
    EXPECT_NEAR(box2.gstate.fill.value[0], 0.875, 1e-4);
    ASSERT_TRUE(box2.gstate.extGState);
    QPDFObjectHandle ext = static_cast<pde::ExtGStateObj*>(box2.gstate.extGState.get())->dict;
    EXPECT_EQ(ext.getKey("/BM").getName(), "/Overlay");

    const auto& text = static_cast<const pde::TextObj&>(*Read().PDEContentGetElem(back, 1));
    // A run refers to its graphic state by index into the text's list, so two runs can differ in
    // colour within one element.
    EXPECT_EQ(text.gstates[text.runs[0].gstate].fill.family, pde::ColorSpaceObj::kRGB);
    EXPECT_NEAR(text.gstates[text.runs[0].gstate].fill.value[2], 0.5, 1e-4);
    // The second run was added without a state and must read back as default grey. If the writer
    // left the blue set after the first run, this would be RGB.
    EXPECT_EQ(text.gstates[text.runs[1].gstate].fill.family, pde::ColorSpaceObj::kGray);

    // The image must still be a reference to an XObject rather than inline data.
    EXPECT_TRUE(Read().PDEImageIsCosObj(Read().PDEContentGetElem(back, 5)));
    Read().PDEElementGetMatrix(Read().PDEContentGetElem(back, 5), &m);
    EXPECT_EQ(m.a, FloatToFixed(50));

    // The content is released before its page, and the page before its document.
    Pages().PDPageReleasePDEContent(again, client);
    PDModelTableImpl().PDPageRelease(again);
    ClosePDDoc(reopened);
}

// Writing a page again puts the data into the stream written for it the first time: no
// stream is left behind per write. A stream the page had from elsewhere, which another page may
// share, is never written into.
TEST_F(WriterTest, WritingAPageAgainReusesItsStreamAndLeavesSharedStreamsAlone) {
    QPDF& q = *doc->cos.qpdf;
    QPDFObjectHandle shared = q.newStream(std::string("0 0 1 1 re f\n"));
    // Both pages get the same stream object, so a write into it for one page would change the
    // other as well.
    page->page.replaceKey("/Contents", shared);
    PDPage other = PDModelTableImpl().PDDocCreatePage(
        doc, -1, ASFixedRect{0, FloatToFixed(792), FloatToFixed(595), 0});
    other->page.replaceKey("/Contents", shared);

    // Counts rectangle operators by their text, " re", in the decoded data: "0 0 1 1 re f" gives
    // 1.
    auto rects = [](QPDFObjectHandle stream) {
        const auto buffer = stream.getStreamData();
        const std::string data(reinterpret_cast<const char*>(buffer->getBuffer()),
                               buffer->getSize());
        size_t n = 0;
        for (size_t at = data.find(" re"); at != std::string::npos; at = data.find(" re", at + 1))
            ++n;
        return n;
    };
    AddRects(1);
    // Kept to compare by object identity after the second write, which must put its data into this
    // same stream.
    const QPDFObjectHandle first = page->page.getKey("/Contents");
    EXPECT_FALSE(first.isSameObjectAs(shared));
    EXPECT_EQ(rects(first), 2u);  // the shared stream's, then the one added
    auto streams = [&] {
        size_t n = 0;
        // Goes through all objects of the document, not just those a page refers to, so a stream
        // dropped by a write would still be counted.
        for (auto& object : q.getAllObjects()) n += object.isStream() ? 1 : 0;
        return n;
    };
    const size_t streamsBefore = streams();

    AddRects(2);
    EXPECT_TRUE(page->page.getKey("/Contents").isSameObjectAs(first));
    // The first write left two rectangles and this one adds two more. A count of 2 would mean that
    // the earlier content was lost, and one above 4 that it was written twice.
    EXPECT_EQ(rects(first), 4u);
    EXPECT_EQ(streams(), streamsBefore);
    // The other page must still point to the shared stream, with its single rectangle.
    EXPECT_TRUE(other->page.getKey("/Contents").isSameObjectAs(shared));
    EXPECT_EQ(rects(shared), 1u);
    // TearDown knows only the fixture's page, so this one is released here, before the document is
    // closed.
    PDModelTableImpl().PDPageRelease(other);
}

// A page's written content leaves memory when the last handle of the page is released: qpdf
// would hold the operators of every page of a report until it is saved. The stream is then
// deflated data that decodes to the same operators, reads back as the same page and is saved
// as before; written again, the page has its new content, out of memory again once released.
// Where no temporary file can be made the deflated data stays in memory, with the same result.
TEST_F(WriterTest, ReleasedPageKeepsItsWrittenContentOutOfMemory) {
    // With qpdf_dl_none this gives the bytes as stored, compressed or not; with other levels it
    // gives the decoded data. Comparing both tells whether a stream is deflated.
    auto data = [](QPDFObjectHandle stream, qpdf_stream_decode_level_e level) {
        const auto buffer =
            level == qpdf_dl_none ? stream.getRawStreamData() : stream.getStreamData(level);
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    };
    // Takes its own handle on the page and gives it back, so it also reads released content in
    // again. When no content can be had it returns -1, which matches no expected count.
    auto elements = [&](PDDoc of) {
        PDPage again = PDModelTableImpl().PDDocAcquirePage(of, 0);
        PDEContent content = Pages().PDPageAcquirePDEContent(again, client);
        const ASInt32 n = content ? Read().PDEContentGetNumElems(content) : -1;
        Pages().PDPageReleasePDEContent(again, client);
        PDModelTableImpl().PDPageRelease(again);
        return n;
    };
    struct Folder {
        const char* what;
        std::string tmpdir;
    };
    const char* tmpdir = std::getenv("TMPDIR");
    // Copied into a string at once, because setenv and unsetenv below may invalidate the pointer
    // from getenv. An unset variable becomes an empty string.
    const std::string given = tmpdir ? tmpdir : "";
    // The second folder is never created, so temporary files cannot be made in it; the same checks
    // then run for the case where the data stays in memory.
    const Folder folders[] = {{"a temporary folder", given},
                              {"no temporary folder", dir + "/no-such-folder"}};
    // Puts the variable back when the test ends, even if a fatal check returns early, so later
    // tests see the original environment. An empty value is put back as unset.
    struct RestoreTmpdir {
        std::string value;
        ~RestoreTmpdir() {
            if (value.empty())
                unsetenv("TMPDIR");
            else
                setenv("TMPDIR", value.c_str(), 1);
        }
    } restore{given};
    for (const Folder& folder : folders) {
        SCOPED_TRACE(folder.what);
        if (folder.tmpdir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", folder.tmpdir.c_str(), 1);
        // The first round uses the page from SetUp and ends with page null. The second then starts
        // on a new document, so that the counts are 40 and 41 again instead of growing from 41.
        if (!page) {
            ClosePDDoc(doc);
            doc = NewPDDoc();
            page = PDModelTableImpl().PDDocCreatePage(
                doc, -1, ASFixedRect{0, FloatToFixed(792), FloatToFixed(595), 0});
        }
        // The page's dictionary is kept apart from the page handle, since /Contents has to be
        // looked at after the handle is gone.
        QPDFObjectHandle pageDict = page->page;

        // Forty equal squares make repetitive operators, which deflate to well under the quarter
        // of the size asked for below.
        AddRects(40);
        QPDFObjectHandle stream = pageDict.getKey("/Contents");
        const std::string plain = data(stream, qpdf_dl_none);
        EXPECT_TRUE(stream.getDict().getKey("/Filter").isNull());  // the page is still held
        // AddRects has already released its content, so this gives up the last handle on the page
        // and sets off the change to deflated data.
        PDModelTableImpl().PDPageRelease(page);
        page = nullptr;
        // Comparing unparsed text works for a missing filter too: it would read "null" and fail
        // the check plainly.
        EXPECT_EQ(stream.getDict().getKey("/Filter").unparse(), "/FlateDecode");
        EXPECT_LT(data(stream, qpdf_dl_none).size(), plain.size() / 4);
        // Decoding must give back the very bytes that were there before the release, not merely
        // equivalent operators.
        EXPECT_EQ(data(stream, qpdf_dl_generalized), plain);
        EXPECT_EQ(elements(doc), 40);

        page = PDModelTableImpl().PDDocAcquirePage(doc, 0);
        AddRects(1);
        // The new data is plain while the page is held, so the filter left from the first release
        // must be gone; with it, readers would try to inflate plain operators.
        EXPECT_TRUE(pageDict.getKey("/Contents").getDict().getKey("/Filter").isNull());
        PDModelTableImpl().PDPageRelease(page);
        page = nullptr;
        EXPECT_EQ(pageDict.getKey("/Contents").getDict().getKey("/Filter").unparse(),
                  "/FlateDecode");

        const std::string path = dir + "/released.pdf";
        SavePDDoc(doc, path);
        PDDoc reopened = OpenPDDoc(path, nullptr);
        // The 40 squares of the first write and the one added after it, read from the saved file.
        EXPECT_EQ(elements(reopened), 41);
        ClosePDDoc(reopened);
    }
}

TEST_F(WriterTest, HostThatRefusesEditedContentAnswersFalseAndLeavesThePage) {
    hosttest::UiRecorder ui;
    HostConfig config = hosttest::ConfigFor(ui);
    config.refuseContentWrites = true;
    // Built before the write so that its setting is in force. It is declared after the recorder
    // and config and so destroyed before them, at the end of the test and ahead of TearDown.
    Host host(config);

    PDEContent content = Pages().PDPageAcquirePDEContent(page, client);
    ASSERT_NE(content, nullptr);
    PDEPath path = Write().PDEPathCreate();
    Write().PDEPathAddSegment(path, kPDERect, 0, 0, fixedOne, fixedOne, 0, 0);
    Write().PDEContentAddElem(content, kPDEBeforeFirst, path);
    Write().PDERelease(path);
    // Taken after the element is added to the held content but before the write is tried, so it is
    // the page's state that a refusal must leave.
    QPDFObjectHandle before = page->page.getKey("/Contents");
    EXPECT_FALSE(Pages().PDPageSetPDEContent(page, client));
    // A new page may have no /Contents, and two lookups of a missing key need not count as the
    // same object, so null is accepted as unchanged too.
    EXPECT_TRUE(page->page.getKey("/Contents").isSameObjectAs(before) ||
                page->page.getKey("/Contents").isNull());
    // The refusal does not end the hold on the content, so it is released just as after a
    // successful write.
    Pages().PDPageReleasePDEContent(page, client);
}

TEST_F(WriterTest, WritingWithoutHeldContentIsRefused) {
    // The page is valid but this client never acquired its content, so there is nothing to write
    // and the call must answer false.
    EXPECT_FALSE(Pages().PDPageSetPDEContent(page, client));
}

}  // namespace
