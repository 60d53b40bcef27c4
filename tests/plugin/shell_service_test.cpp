// The service utilities: code bytes, text conversions, alerts, paths and info bookmarks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <qpdf/QPDF.hh>
#include <string>
#include <vector>

#include "GlyphalyzerMenu.h"
#include "PIMain.h"
#include "ProgressBar.h"
#include "Service.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/plugin_host.h"

namespace {

// One row serves both directions: GetUns8AsIndex must turn bytes into code, and GetIndexAsUns8
// must turn code back into the leading bytes, four at the most.
struct CodeCase {
    std::vector<unsigned char> bytes;
    int code;
};

TEST(ServiceCodesTest, BytesToCodeAndBack) {
    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    const CodeCase cases[] = {
        {{0xFF}, 255},
        {{0x41}, 65},
        {{0x12, 0x34}, 0x1234},          // two bytes: big-endian, as PDF writes codes
        {{0x01, 0x02, 0x03}, 0x030201},  // three and four: lowest byte first
        {{0x01, 0x02, 0x03, 0x04}, 0x04030201},
        {{0x01, 0x02, 0x03, 0x04, 0x05}, 0x04030201},  // more than four count as four
    };
    // The five-byte row shows why the way back is capped: its code 0x04030201 holds four bytes, so
    // length becomes 4 and the fifth byte, 0x05, is left out of the comparison.
    for (const CodeCase& c : cases) {
        EXPECT_EQ(Service.GetUns8AsIndex(c.bytes.data(), static_cast<int>(c.bytes.size())), c.code);
        int length = std::min<int>(static_cast<int>(c.bytes.size()), 4);
        unsigned char out[4] = {};
        EXPECT_EQ(Service.GetIndexAsUns8(c.code, length, out), length);
        EXPECT_EQ(std::vector<unsigned char>(out, out + length),
                  std::vector<unsigned char>(c.bytes.begin(), c.bytes.begin() + length));
    }
    // Lowest byte first, these four make 0xFFFFFF80. The top bit is set, so the int result is
    // negative (-128), and the expected value needs the cast.
    unsigned char high[4] = {0x80, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Service.GetUns8AsIndex(high, 4), static_cast<int>(0xFFFFFF80u));

    // Never more than four bytes are written, whatever length is asked for.
    unsigned char guarded[6] = {0, 0, 0, 0, 0xAA, 0xAA};
    // Six bytes are asked for and four reported. The 0xAA behind the fourth byte is a marker that
    // an overrun would overwrite.
    EXPECT_EQ(Service.GetIndexAsUns8(0x04030201, 6, guarded), 4);
    EXPECT_EQ(guarded[4], 0xAA);
    // A length of zero is a valid request that reports zero bytes written.
    EXPECT_EQ(Service.GetIndexAsUns8(1, 0, guarded), 0);
}

TEST(ServiceCodesTest, AbsoluteValueClearsTheSign) {
    EXPECT_EQ(Service.fAbs(-2.5f), 2.5f);
    EXPECT_EQ(Service.fAbs(3.0f), 3.0f);
    // Negative zero compares equal to positive zero, so the EXPECT_EQ below would pass even with
    // the sign left in place. Only signbit tells the two apart.
    EXPECT_FALSE(std::signbit(Service.fAbs(-0.0f)));
    EXPECT_EQ(Service.fAbs(-0.0f), 0.0f);
}

TEST(ServiceTextTest, CosTextToUTF8) {
    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    PDDoc doc = gPDModelHFT->PDDocCreate();
    CosDoc cos = gPDModelHFT->PDDocGetCosDoc(doc);

    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows: "\x00e" would be the single byte 0x0E. The text holds zero bytes too, so its length
    // has to be passed along and cannot be measured with strlen.
    const char utf16[] =
        "\xFE\xFF\x00G\x00r\x00\xFC\x00\xDF\x00"
        "e";
    const char pdfDoc[] = "Gr\xFC\xDF";  // PDFDocEncoding
    // Twelve bytes are the two of the byte order mark and five characters of two bytes. The
    // terminator of the literal is not counted.
    EXPECT_EQ(Service.UTF8FromCosText(gCosHFT->CosNewString(cos, false, utf16, 12)), "Grüße");
    EXPECT_EQ(Service.UTF8FromCosText(gCosHFT->CosNewString(cos, false, pdfDoc, 4)), "Grüß");
    // A name has text of its own, yet only strings are converted. Names, integers and null give an
    // empty result and no error.
    EXPECT_EQ(Service.UTF8FromCosText(
                  gCosHFT->CosNewName(cos, false, gCoreHFT->AtomFromString("Helvetica"))),
              "");
    EXPECT_EQ(Service.UTF8FromCosText(gCosHFT->CosNewInteger(cos, false, 42)), "");
    EXPECT_EQ(Service.UTF8FromCosText(gCosHFT->CosNewNull()), "");

    // UTF-8 to PDF text-string bytes: PDFDocEncoding where it suffices.
    int length = 0;
    // The buffer belongs to the caller until it goes back through FreePDFMatchText. Its size comes
    // through length, four bytes here, since ü and ß take one byte each in PDFDocEncoding but two
    // in UTF-8.
    char* bytes = Service.GetPDFMatchText("Grüß", &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, length), std::string(pdfDoc, 4));
    Service.FreePDFMatchText(bytes);
    // Freeing null has to be harmless, so callers may release without a check.
    Service.FreePDFMatchText(nullptr);
    gPDModelHFT->PDDocClose(doc);
}

TEST(ServiceAlertTest, ExceptionAlertNamesTheHostErrorAndEndsTheProgressWhenDeclined) {
    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    // An answer of 0 makes the simulated user decline, which is the case that has to end the
    // running operation.
    host.Ui().confirmAnswer = 0;
    // The alert finds the progress bar through this global and not through an argument. The
    // operation is begun first, so that IsActive() turning false later shows that the alert ended
    // it.
    pProgressBar = new CProgressBar();
    pProgressBar->BeginOperation("run", 0);
    // Starts at 1 so that the 0 checked below can only come from the call.
    ASInt16 answer = 1;
    try {
        // The alert is given no error code, so the error is really thrown and the call made inside
        // the handler, while the exception is still current.
        throw host::Error(errFileOpen, "/tmp/missing.pdf");
    } catch (const host::Error&) {
        answer = Service.ExceptionAlert("Test");
    }
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(pProgressBar->IsActive());
    delete pProgressBar;
    // The global outlives this test, and a dangling pointer here would reach later tests in the
    // same process.
    pProgressBar = nullptr;

    ASSERT_EQ(host.Ui().confirms.size(), 1u);
    char hostText[512] = {};
    // The expected text is fetched from the host, so the test does not depend on how the host
    // words this error.
    gCoreHFT->GetErrorString(errFileOpen, hostText, sizeof(hostText));
    EXPECT_EQ(host.Ui().confirms[0],
              std::string(hostText) + " Exception\r\n" + Service.GetStringByID(39));
    // Read after the bar is deleted, so this also shows that destroying a bar already ended does
    // not report a second end.
    EXPECT_EQ(std::vector<std::string>({"begin", "end"}), host.Ui().progress);
}

TEST(ServiceAlertTest, NoteCarriesTheProductTitle) {
    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    // The line break and the letters outside ASCII must reach the host unchanged.
    Service.AlertNoteASText("Grüße\r\nzwei");
    ASSERT_EQ(host.Ui().notes.size(), 1u);
    EXPECT_EQ(host.Ui().notes[0].title, "Orvane Glyphalyzer");
    EXPECT_EQ(host.Ui().notes[0].message, "Grüße\r\nzwei");
}

TEST(ServicePathTest, PluginFolderIsTheModulesFolder) {
    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    // Linked into this test, the plug-in's module is the test program itself.
    char self[PATH_MAX] = {};
    // readlink does not terminate what it writes. The zeroed buffer and the byte held back by
    // sizeof(self) - 1 supply the terminator.
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(n, 0);
    // parent_path() drops the trailing separator, while GetPluginPath() is expected to end in one
    // so that file names can be appended directly.
    std::string expected = std::filesystem::path(self).parent_path().string() + "/";
    EXPECT_EQ(Service.GetPluginPath(), expected);
}

TEST(ServicePathTest, PathsFromUTF8KeepNamesBelowUsers) {
    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    // The two empty cases mirror each other: empty text gives a null path, and a null path gives
    // empty text.
    EXPECT_EQ(Service.ASPathFromUTF8(""), nullptr);
    EXPECT_EQ(Service.GetASPathString(nullptr), "");
    ASFileSys fs = gAcroSupportHFT->ASGetDefaultFileSys();
    // Both directions are checked by a round trip: the text read back from the path must equal the
    // input byte for byte, with the ü, the space and the /Users prefix intact.
    for (const std::string text : {"/tmp/Jürgen/report.pdf", "/Users/Jürgen/Documents/a b.pdf"}) {
        ASPathName path = Service.ASPathFromUTF8(text);
        ASSERT_NE(path, nullptr) << text;
        EXPECT_EQ(Service.GetASPathString(path), text);
        // The path returned by ASPathFromUTF8 is the caller's to release.
        gAcroSupportHFT->ASFileSysReleasePath(fs, path);
    }
}

TEST(ServiceBookmarkTest, InfoBookmarksAreGreyAndLeadWhereTheParentLeads) {
    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    PDDoc doc = gPDModelHFT->PDDocCreate();
    ASFixedRect box{0, FloatToFixed(792), FloatToFixed(595), 0};
    PDPage page = gPDModelHFT->PDDocCreatePage(doc, -1, box);
    PDAction action = Service.CreateViewDestinationAction(&doc, &page);
    ASSERT_TRUE(gPDModelHFT->PDActionIsValid(action));

    PDBookmark root = gPDModelHFT->PDDocGetBookmarkRoot(doc);
    PDBookmark parent = gPDModelHFT->PDBookmarkAddNewChild(root, "Parent");
    gPDModelHFT->PDBookmarkSetAction(parent, action);
    // A length of -1 takes the string up to its terminator. A length of 4 takes only that many
    // bytes, so "partly" below becomes "part".
    PDBookmark whole = Service.CreateInfoBookmark(parent, "whole C string", -1);
    PDBookmark part = Service.CreateInfoBookmark(parent, "partly", 4);
    ASText text = gAcroSupportHFT->ASTextFromUnicode("Grüße", kUTF8);
    PDBookmark fromText = Service.CreateInfoBookmark(parent, text);
    // Destroyed well before the document is saved, so the bookmark must not depend on the caller's
    // text object afterwards.
    gAcroSupportHFT->ASTextDestroy(text);
    EXPECT_TRUE(gPDModelHFT->PDBookmarkIsValid(whole));
    EXPECT_TRUE(gPDModelHFT->PDBookmarkIsValid(part));
    EXPECT_TRUE(gPDModelHFT->PDBookmarkIsValid(fromText));
    gPDModelHFT->PDPageRelease(page);

    // The file is read back with qpdf, so the checks below concern what was really written and not
    // the host's own view of the document.
    std::string path = fixtures::TempDir("service-bookmarks") + "/b.pdf";
    host.Host().SaveDocument(doc, path);
    gPDModelHFT->PDDocClose(doc);
    // ExceptionAlert reports through a confirm dialog, so an empty list means that no such alert
    // came up along the way.
    EXPECT_TRUE(host.Ui().confirms.empty());

    QPDF pdf;
    pdf.processFile(path.c_str());
    auto outlines = pdf.getRoot().getKey("/Outlines");
    auto parentItem = outlines.getKey("/First");
    ASSERT_EQ(parentItem.getKey("/Title").getUTF8Value(), "Parent");
    std::vector<std::string> titles;
    QPDFObjGen firstPage = pdf.getAllPages().at(0).getObjGen();
    // Siblings are chained by /Next. The last one lacks the key, getKey then gives a null object,
    // and isDictionary() ends the loop.
    for (auto item = parentItem.getKey("/First"); item.isDictionary();
         item = item.getKey("/Next")) {
        titles.push_back(item.getKey("/Title").getUTF8Value());
        auto color = item.getKey("/C");
        ASSERT_TRUE(color.isArray());
        // Three equal components of 0.5 make the middle grey.
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(color.getArrayItem(i).getNumericValue(), 0.5);
        // A PDF outline item may hold its destination directly or inside an action, and either
        // form is accepted.
        auto dest = item.hasKey("/Dest") ? item.getKey("/Dest") : item.getKey("/A").getKey("/D");
        ASSERT_TRUE(dest.isArray());
        // Compared by object number, which shows that the destination is the page itself and not a
        // copy of it.
        EXPECT_EQ(dest.getArrayItem(0).getObjGen(), firstPage);
        EXPECT_EQ(dest.getArrayItem(1).getName(), "/XYZ");
    }
    // The order matters as well: new children are appended, so the titles stand in the order of
    // creation.
    EXPECT_EQ(titles, std::vector<std::string>({"whole C string", "part", "Grüße"}));
}

}  // namespace
