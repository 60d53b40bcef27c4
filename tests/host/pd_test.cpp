// Documents: opening (and refusing), pages, annotations, information, bookmarks, actions,
// destinations, and saving.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sstream>

#include "cos_support.h"
#include "text/text_internal.h"

namespace {

namespace fs = std::filesystem;
using namespace host;
using costest::Doc;
using costest::ErrorOf;

// The build supplies the corpus folder as a macro. Single files may be absent from it, so tests
// check for a file before using it.
const std::string kCorpus = GLYPHALYZER_CORPUS_DIR;

class PdTest : public costest::HostTest {
protected:
    // The base class sets up first and tears down last, so the temporary folder exists only while
    // the host of the base fixture does.
    void SetUp() override {
        HostTest::SetUp();
        dir = fixtures::TempDir("pd");
    }
    void TearDown() override {
        fs::remove_all(dir);
        HostTest::TearDown();
    }
    // A document of n pages, written to a file.
    std::string PagesFile(const std::string& name, int n) {
        // Built and written through qpdf and not with the host's SavePDDoc, so tests of opening do
        // not depend on the code for saving.
        auto q = fixtures::NewDocument();
        for (int i = 0; i < n; ++i) fixtures::AddPage(*q, "");
        return fixtures::Write(*q, dir + "/" + name);
    }
    std::string dir;
};

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, so a comparison
// with known content fails instead of throwing.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to compare with a fixed
    // list. Listing the whole folder is what reveals a forgotten temporary file.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PdTest, OpenFailuresHaveTheirOwnErrors) {
    std::ofstream(dir + "/text.pdf") << "Just some text, no PDF here.\n";
    std::ofstream(dir + "/header-only.pdf") << "%PDF-1.7\n% nothing else of a PDF follows\n";
    auto q = fixtures::NewDocument();
    fixtures::AddPage(*q, "");
    {
        const std::string locked = dir + "/locked.pdf";
        QPDFWriter w(*q, locked.c_str());
        // Encrypts with separate user and owner passwords, so that the cases can try each of them
        // as well as none and a wrong one.
        w.setR6EncryptionParameters("user", "owner", true, true, true, true, true, true,
                                    qpdf_r3p_full, true);
        w.write();
    }
    // A folder given as path fails like a missing file. Text without a PDF header is no PDF, while
    // a header with nothing usable behind it is a damaged one. An absent and a wrong password give
    // the same code, and either of the two right ones opens the file.
    const struct {
        std::string path;
        const char* password;
        ASInt32 code;
    } cases[] = {
        {dir + "/missing.pdf", "", errFileOpen},    {dir, "", errFileOpen},
        {dir + "/text.pdf", "", errNotPDF},         {dir + "/header-only.pdf", "", errDamagedPDF},
        {dir + "/locked.pdf", "", errNeedPassword}, {dir + "/locked.pdf", "wrong", errNeedPassword},
        {dir + "/locked.pdf", "user", errNoError},  {dir + "/locked.pdf", "owner", errNoError},
    };
    for (const auto& c : cases) {
        // Reset for each case: when OpenPDDoc throws, the assignment never happens and doc stays
        // null, which the check below relies on to skip closing.
        PDDoc doc = nullptr;
        EXPECT_EQ(ErrorOf([&] { doc = OpenPDDoc(c.path, c.password); }), c.code)
            << c.path << " / " << c.password;
        if (doc) {
            EXPECT_EQ(pd.PDDocGetNumPages(doc), 1);
            ClosePDDoc(doc);
        }
    }
}

TEST_F(PdTest, CorpusEncryptionAndDamage) {
    // A page count of -1 means that the count is not checked; with an error code the count is not
    // reached at all.
    const struct {
        const char* file;
        ASInt32 code;
        ASInt32 pages;
    } cases[] = {
        {"encrypted-password-required.pdf", errNeedPassword, 0},
        {"encrypted-aes256-openable.pdf", errNoError, -1},
        // /Kids of one branch loop back to it: the one real page remains.
        {"damaged-page-tree-cycle.pdf", errNoError, 1},
        {"damaged-no-xref-unreadable.pdf", errDamagedPDF, 0},
    };
    for (const auto& c : cases) {
        const std::string path = kCorpus + "/" + c.file;
        if (!fs::exists(path)) {
            GTEST_LOG_(INFO) << "skipped, not in the corpus: " << c.file;
            continue;
        }
        PDDoc doc = nullptr;
        // The password is null here, where the other tests pass an empty string. A file that needs
        // one must still answer errNeedPassword.
        EXPECT_EQ(ErrorOf([&] { doc = OpenPDDoc(path, nullptr); }), c.code) << c.file;
        if (!doc) continue;
        const ASInt32 n = pd.PDDocGetNumPages(doc);
        if (c.pages >= 0) {
            EXPECT_EQ(n, c.pages) << c.file;
        }
        // Walks the pages by index and asks each for its number, so the page tree as the host sees
        // it must agree with itself in both directions.
        for (ASInt32 i = 0; i < n; ++i) {
            PDPage page = pd.PDDocAcquirePage(doc, i);
            EXPECT_EQ(pd.PDPageGetNumber(page), i);
            pd.PDPageRelease(page);
        }
        ClosePDDoc(doc);
    }
    // Discards whatever warnings the damaged files caused; they are not under test here.
    TheHost().TakeWarnings();
}

TEST_F(PdTest, PagesAreCreatedWhereAskedAndNumbered) {
    Doc doc(NewPDDoc());
    // The rectangle's fields are in the order left, top, right, bottom, in fixed-point numbers, so
    // the width ends up in the third place.
    auto box = [](int w) { return ASFixedRect{0, 792 * fixedOne, w * fixedOne, 0}; };
    // Insert 100 at the front, 300 at the end, 200 after the first: widths tell them apart.
    pd.PDPageRelease(pd.PDDocCreatePage(doc, -1, box(100)));
    pd.PDPageRelease(pd.PDDocCreatePage(doc, 0, box(300)));
    // The index names the page after which the new one goes, -1 the front. The widths grow from
    // 100 to 100, 300, then 100, 200, 300, and the next call makes it 50, 100, 200, 300.
    PDPage middle = pd.PDDocCreatePage(doc, 0, box(200));
    pd.PDPageRelease(pd.PDDocCreatePage(doc, -1, box(50)));
    ASSERT_EQ(pd.PDDocGetNumPages(doc), 4);
    // The handle follows its page and not an index: it was created as page 1 and became page 2
    // when another was put in front.
    EXPECT_EQ(pd.PDPageGetNumber(middle), 2);
    const int widths[] = {50, 100, 200, 300};
    for (int i = 0; i < 4; ++i) {
        PDPage p = pd.PDDocAcquirePage(doc, i);
        const ASFixedRect r = pd.PDPageGetMediaBox(p);
        EXPECT_EQ(r.right, widths[i] * fixedOne) << i;
        EXPECT_EQ(r.top, 792 * fixedOne) << i;
        pd.PDPageRelease(p);
    }
    // Both ends of the range are included: pages 0 and 1, of widths 50 and 100, go, and middle
    // moves from 2 to 0.
    pd.PDDocDeletePages(doc, 0, 1, nullptr, nullptr);
    EXPECT_EQ(pd.PDDocGetNumPages(doc), 2);
    EXPECT_EQ(pd.PDPageGetNumber(middle), 0);
    pd.PDDocDeletePages(doc, 0, 0, nullptr, nullptr);
    // The handle outlives its deleted page. Asking for its number is now an error and not a stale
    // answer, and the handle must still be released.
    EXPECT_EQ(ErrorOf([&] { pd.PDPageGetNumber(middle); }), errNoSuchPage);
    // One page is left, so 0 is the last valid index and 1 is just beyond it.
    EXPECT_EQ(ErrorOf([&] { pd.PDDocAcquirePage(doc, 1); }), errNoSuchPage);
    pd.PDPageRelease(middle);
}

TEST_F(PdTest, PageHandlesKeepTheirDocumentOpen) {
    // A bare handle instead of the Doc wrapper, because the test itself decides when the document
    // is closed.
    PDDoc doc = NewPDDoc();
    PDPage page = pd.PDDocCreatePage(doc, -1, ASFixedRect{0, fixedOne, fixedOne, 0});
    ClosePDDoc(doc);  // the page still holds it
    EXPECT_EQ(pd.PDPageGetNumber(page), 0);
    pd.PDPageRelease(page);
}

TEST_F(PdTest, AnnotationsAddedAndRead) {
    Doc doc(NewPDDoc());
    PDPage page = pd.PDDocCreatePage(doc, -1, ASFixedRect{0, 792 * fixedOne, 595 * fixedOne, 0});
    EXPECT_EQ(pd.PDPageGetNumAnnots(page), 0);
    const ASFixedRect r{10 * fixedOne, 40 * fixedOne, 30 * fixedOne, 20 * fixedOne};
    PDAnnot link = pd.PDPageAddNewAnnot(page, -2, Intern("Link"), &r);
    // Position -1 puts the new annotation before those already there, so the one added second is
    // found at index 0 and the link moves to 1.
    PDAnnot first = pd.PDPageAddNewAnnot(page, -1, Intern("Text"), &r);
    ASSERT_EQ(pd.PDPageGetNumAnnots(page), 2);
    EXPECT_TRUE(pd.PDAnnotEqual(pd.PDPageGetAnnot(page, 0), first));
    EXPECT_TRUE(pd.PDAnnotEqual(pd.PDPageGetAnnot(page, 1), link));
    EXPECT_FALSE(pd.PDAnnotEqual(first, link));
    EXPECT_TRUE(pd.PDAnnotIsValid(link));
    EXPECT_EQ(pd.PDAnnotGetSubtype(link), Intern("Link"));
    QPDFObjectHandle dict = Unwrap(pd.PDAnnotGetCosObj(link));
    EXPECT_EQ(dict.getKey("/Type").getName(), "/Annot");
    // The host's order is left, top, right, bottom, but a PDF rectangle is written left, bottom,
    // right, top: 10, 40, 30, 20 becomes 10 20 30 40.
    EXPECT_EQ(dict.getKey("/Rect").unparse(), "[ 10 20 30 40 ]");
    EXPECT_TRUE(dict.getKey("/P").isSameObjectAs(Unwrap(pd.PDPageGetCosObj(page))));
    // A default object makes the annotation invalid even though the document beside it is a live
    // one.
    EXPECT_FALSE(pd.PDAnnotIsValid(PDAnnot{CosObj(), doc}));
    pd.PDPageRelease(page);
}

TEST_F(PdTest, DocumentInformation) {
    Doc doc(NewPDDoc());
    char buf[8];
    EXPECT_EQ(pd.PDDocGetInfo(doc, "Producer", buf, sizeof(buf)), 0);
    // A length of -1 means that the text runs to its terminating zero, here 15 characters.
    pd.PDDocSetInfo(doc, "Producer", "Glyph Press 1.0", -1);
    std::memset(buf, '#', sizeof(buf));
    // The whole length comes back; only what fits is copied.
    EXPECT_EQ(pd.PDDocGetInfo(doc, "Producer", buf, 5), 15);
    // The size 5 is filled with five characters and no terminator; the # in the sixth byte shows
    // that nothing was written past it. Callers must use the returned length.
    EXPECT_EQ(std::string(buf, 6), "Glyph#");
    // A null buffer of size 0 is the way to ask for the length before allocating.
    EXPECT_EQ(pd.PDDocGetInfo(doc, "Producer", nullptr, 0), 15);
    // UTF-16 text with its byte order mark, the letter A and a zero character. It contains zero
    // bytes, so the length 6 must be passed explicitly and the result compared by length.
    const std::string utf16("\xFE\xFF\x00\x41\x00\x00", 6);
    pd.PDDocSetInfo(doc, "Title", utf16.data(), 6);
    char big[32];
    ASSERT_EQ(pd.PDDocGetInfo(doc, "Title", big, sizeof(big)), 6);
    EXPECT_EQ(std::string(big, 6), utf16);
}

TEST_F(PdTest, TheOpenedFileIsOffered) {
    const std::string path = PagesFile("named.pdf", 1);
    Doc doc(OpenPDDoc(path, ""));
    ASFile file = pd.PDDocGetFile(doc);
    ASSERT_NE(file, nullptr);
    ASPathName p = as.ASFileAcquirePathName(file);
    ASText name = as.ASTextNew();
    as.ASFileSysGetNameFromPathAsASText(as.ASFileGetFileSys(file), p, name);
    // The file system gives the last part of the path and not the folder in front of it.
    EXPECT_EQ(text::UTF8Of(name), "named.pdf");
    as.ASTextDestroy(name);
    as.ASFileSysReleasePath(as.ASGetDefaultFileSys(), p);
    EXPECT_GT(as.ASFileGetEOF(file), 0);
    Doc fresh(NewPDDoc());
    // A document made in memory was not opened from a file, so there is none to offer.
    EXPECT_EQ(pd.PDDocGetFile(fresh), nullptr);
}

TEST_F(PdTest, BookmarksAndActionsSurviveSaving) {
    const std::string out = dir + "/report.pdf";
    {
        Doc doc(NewPDDoc());
        const ASFixedRect page{0, 792 * fixedOne, 595 * fixedOne, 0};
        PDPage p1 = pd.PDDocCreatePage(doc, -1, page);
        PDPage p2 = pd.PDDocCreatePage(doc, 0, page);
        PDBookmark root = pd.PDDocGetBookmarkRoot(doc);
        EXPECT_TRUE(pd.PDBookmarkIsValid(root));
        // Asking for the root twice must give the same object; otherwise children added through
        // one would be missing from the other.
        EXPECT_TRUE(cos.CosObjEqual(root.obj, pd.PDDocGetBookmarkRoot(doc).obj));

        PDBookmark info = pd.PDBookmarkAddNewChild(root, "General Info");
        PDBookmark font = pd.PDBookmarkAddNewChild(root, " ");
        // The Japanese character does not fit the single-byte encoding of PDF strings, so the
        // saved title has to be UTF-16, recognised further down by its leading FE FF.
        ASText title = as.ASTextFromUnicode("F\xC3\xBCnf \xE6\x97\xA5", kUTF8);
        pd.PDBookmarkSetTitleASText(font, title);
        as.ASTextDestroy(title);
        PDColorValueRec red;
        red.space = PDDeviceRGB;
        red.value[0] = fixedOne;
        pd.PDBookmarkSetColor(font, &red);

        // The zoom of negative infinity stands for no value and is written as null. Left and top
        // come from the rectangle, 0 and 792.
        PDViewDestination dest =
            pd.PDViewDestCreate(doc, p2, Intern("XYZ"), &page, fixedNegativeInfinity, 1);
        ASSERT_TRUE(pd.PDViewDestIsValid(dest));
        PDAction action = pd.PDActionNewFromDest(doc, dest, doc);
        ASSERT_TRUE(pd.PDActionIsValid(action));
        pd.PDBookmarkSetAction(font, action);
        PDBookmark line = pd.PDBookmarkAddNewChild(font, " ");
        // The explicit length cuts the title to its first 5 characters, "Type1".
        pd.PDBookmarkSetTitle(line, "Type1 xyz", 5);
        // The child shares the action of its parent. It is the same object and not a copy, which
        // is checked again in the saved file by object identity.
        pd.PDBookmarkSetAction(line, pd.PDBookmarkGetAction(font));
        EXPECT_TRUE(cos.CosObjEqual(pd.PDActionGetCosObj(pd.PDBookmarkGetAction(line)),
                                    pd.PDActionGetCosObj(action)));
        EXPECT_TRUE(cos.CosObjEqual(pd.PDActionGetDest(action).obj, dest.obj));
        // A bookmark that was given no action answers with an invalid one, which callers must test
        // before use.
        EXPECT_FALSE(pd.PDActionIsValid(pd.PDBookmarkGetAction(info)));
        pd.PDPageRelease(p1);
        pd.PDPageRelease(p2);
        SavePDDoc(doc, out);
    }

    // The result is read with qpdf alone, after the host has closed its document, so these checks
    // see what is in the file and nothing from memory.
    QPDF check;
    check.processFile(out.c_str());
    QPDFObjectHandle outlines = check.getRoot().getKey("/Outlines");
    // The count covers visible items. The child of the second bookmark is hidden under its closed
    // parent and does not add to the 2.
    EXPECT_EQ(outlines.getKey("/Count").getIntValue(), 2);  // both top items, closed
    QPDFOutlineDocumentHelper helper(check);
    auto top = helper.getTopLevelOutlines();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].getTitle(), "General Info");
    EXPECT_EQ(top[1].getTitle(), "F\xC3\xBCnf \xE6\x97\xA5");
    EXPECT_EQ(top[1].getObjectHandle().getKey("/Title").getStringValue().substr(0, 2), "\xFE\xFF");
    EXPECT_EQ(top[1].getObjectHandle().getKey("/C").unparse(), "[ 1 0 0 ]");
    EXPECT_EQ(top[1].getCount(), -1);  // closed, one child
    // Readers walk the siblings by these links in both directions and climb by the parent, so they
    // have to agree with each other.
    EXPECT_TRUE(top[0].getObjectHandle().getKey("/Next").isSameObjectAs(top[1].getObjectHandle()));
    EXPECT_TRUE(top[1].getObjectHandle().getKey("/Prev").isSameObjectAs(top[0].getObjectHandle()));
    EXPECT_TRUE(top[1].getObjectHandle().getKey("/Parent").isSameObjectAs(outlines));
    auto kids = top[1].getKids();
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0].getTitle(), "Type1");
    QPDFObjectHandle action = top[1].getObjectHandle().getKey("/A");
    EXPECT_EQ(action.getKey("/S").getName(), "/GoTo");
    QPDFObjectHandle d = action.getKey("/D");
    ASSERT_EQ(d.getArrayNItems(), 5);
    // The first element is the page object itself and not a page number. It must be the second
    // page, index 1, for which the destination was made.
    EXPECT_TRUE(d.getArrayItem(0).isSameObjectAs(check.getAllPages().at(1)));
    EXPECT_EQ(d.getArrayItem(1).getName(), "/XYZ");
    EXPECT_EQ(d.getArrayItem(2).getNumericValue(), 0);
    EXPECT_EQ(d.getArrayItem(3).getNumericValue(), 792);
    EXPECT_TRUE(d.getArrayItem(4).isNull());  // keep the reader's zoom
    EXPECT_TRUE(kids[0].getObjectHandle().getKey("/A").isSameObjectAs(action));
}

TEST_F(PdTest, DestroyedActionsAreInvalidForEveryHolder) {
    Doc doc(NewPDDoc());
    PDPage page = pd.PDDocCreatePage(doc, -1, ASFixedRect{0, fixedOne, fixedOne, 0});
    PDViewDestination dest = pd.PDViewDestCreate(doc, page, Intern("Fit"), nullptr, 0, 0);
    PDAction action = pd.PDActionNewFromDest(doc, dest, doc);
    PDBookmark bm = pd.PDBookmarkAddNewChild(pd.PDDocGetBookmarkRoot(doc), "x");
    pd.PDBookmarkSetAction(bm, action);
    // A second holder, taken before the action is destroyed, to show that destruction is seen
    // through the shared object and not just through the variable passed in.
    PDAction held = pd.PDBookmarkGetAction(bm);
    // The destination goes first because it is reached through the action. It is the same object
    // as dest, so dest becomes invalid too.
    pd.PDViewDestDestroy(pd.PDActionGetDest(action));
    pd.PDActionDestroy(action);
    EXPECT_FALSE(pd.PDActionIsValid(action));
    EXPECT_FALSE(pd.PDActionIsValid(held));
    EXPECT_FALSE(pd.PDViewDestIsValid(dest));
    EXPECT_FALSE(pd.PDActionIsValid(pd.PDBookmarkGetAction(bm)));
    pd.PDPageRelease(page);
}

TEST_F(PdTest, SavingIsAtomic) {
    Doc doc(NewPDDoc());
    pd.PDPageRelease(pd.PDDocCreatePage(doc, -1, ASFixedRect{0, fixedOne, fixedOne, 0}));
    const std::string out = dir + "/out.pdf";
    SavePDDoc(doc, out);
    SavePDDoc(doc, out);  // replacing an existing file
    // The file is the only entry in the folder, so neither save left a temporary file behind.
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"out.pdf"});
    QPDF check;
    check.processFile(out.c_str());
    EXPECT_EQ(check.getAllPages().size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // 0044 are the read bits of group and others. Temporary files are often created with access
    // for the owner alone, and that must not carry over to the saved document.
    EXPECT_NE(st.st_mode & 0044, 0u);  // readable like any saved file, not private

    // A failure while writing leaves the existing file as it was and no temporary file.
    std::ofstream(dir + "/keep.pdf") << "previous report";
    auto failing = QPDFObjectHandle::newStream(&doc.qpdf());
    // Throws when the writer asks for the stream's data, so the failure comes in the middle of
    // writing and not before it starts.
    struct Broken : QPDFObjectHandle::StreamDataProvider {
        void provideStreamData(QPDFObjGen const&, Pipeline*) override {
            throw std::runtime_error("no data");
        }
    };
    failing.replaceStreamData(std::make_shared<Broken>(), QPDFObjectHandle::newNull(),
                              QPDFObjectHandle::newNull());
    // Hung on the catalog so that the writer reaches it; an object that nothing refers to would
    // not be written and the save would succeed.
    doc.qpdf().getRoot().replaceKey("/Broken", failing);
    // Caught by hand instead of with ErrorOf because the detail is needed as well as the code. It
    // starts as errNoError, so a save that goes through fails the check.
    Error err(errNoError);
    try {
        SavePDDoc(doc, dir + "/keep.pdf");
    } catch (const Error& e) {
        err = e;
    }
    EXPECT_EQ(err.Code(), errFileWrite);
    // The message has to name the file the caller asked for, not a temporary one.
    EXPECT_NE(err.Detail().find(dir + "/keep.pdf"), std::string::npos) << err.what();
    EXPECT_EQ(FileBytes(dir + "/keep.pdf"), "previous report");
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"keep.pdf", "out.pdf"}));

    EXPECT_EQ(ErrorOf([&] { SavePDDoc(doc, dir + "/no/such/folder/x.pdf"); }), errFileWrite);
    TheHost().TakeWarnings();
}

TEST_F(PdTest, NeverWritesOverADocumentOpenForReading) {
    const std::string input = PagesFile("input.pdf", 2);
    // Taken before the document is opened, as the reference for the last check.
    const std::string before = FileBytes(input);
    Doc in(OpenPDDoc(input, ""));
    Doc report(NewPDDoc());
    EXPECT_EQ(ErrorOf([&] { SavePDDoc(report, input); }), errFileWrite);
    // The same holds for saving a document over its own source: qpdf fetches objects from the
    // input file as they are needed, so the file must stay intact while the document is open.
    EXPECT_EQ(ErrorOf([&] { SavePDDoc(in, input); }), errFileWrite);
    EXPECT_EQ(FileBytes(input), before);
}

}  // namespace
