// Whole runs of "Create Font Report" through the real module, read back with qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "fixtures/pdf_builder.h"
#include "fixtures/plugin_host.h"
#include "pages_support.h"
#include "report_support.h"

namespace {

using reporttest::Children;
using reporttest::DestinationPage;
using reporttest::PageText;
using reporttest::RedText;

// The defaults give one page of Helvetica text without Producer or XFA, so a test sets only what
// differs. distinctFonts and brokenContent have an effect only while fonts is true, because pages
// without fonts are finished before either is looked at.
struct DocSpec {
    int pages = 1;
    bool fonts = true;           // one Helvetica text per page
    bool distinctFonts = false;  // a font of its own on every page
    std::string producer;        // raw bytes; empty: no Producer entry
    bool xfa = false;
    bool brokenContent = false;  // content streams whose filter cannot decode them
};

// Builds the file in memory, page by page, then adds the optional Producer and XFA entries and
// returns the result of the writer.
std::string MakeDocument(const std::string& dir, const std::string& name, const DocSpec& shape) {
    auto pdf = fixtures::NewDocument();
    const char* faces[] = {"Helvetica", "Times-Roman", "Courier", "Symbol"};
    // One font object serves all pages unless distinctFonts is set, so a document of two pages
    // still counts one font.
    auto shared = fixtures::StandardFont(*pdf, "Helvetica");
    for (int i = 0; i < shape.pages; ++i) {
        if (!shape.fonts) {
            // A stroked line and a filled rectangle: valid content that shows no text and names no
            // font.
            fixtures::AddPage(*pdf, "0 0 m 100 100 l S 10 10 50 50 re f");
            continue;
        }
        // The faces go round: indexes 0 to 3 take the four names and index 4 is Helvetica again,
        // so at most four pages differ by name.
        auto font = shape.distinctFonts ? fixtures::StandardFont(*pdf, faces[i % 4]) : shared;
        auto resources = QPDFObjectHandle::parse("<< /Font << >> >>");
        resources.getKey("/Font").replaceKey("/F1", font);
        auto page = fixtures::AddPage(*pdf, "BT /F1 12 Tf 72 700 Td (Hello) Tj ET", resources);
        // The stream claims to be deflated but holds plain words, so decoding it must fail while
        // the page and its font resource stay intact.
        if (shape.brokenContent)
            page.getKey("/Contents")
                .replaceStreamData("not deflated", QPDFObjectHandle::newName("/FlateDecode"),
                                   QPDFObjectHandle::newNull());
    }
    if (!shape.producer.empty()) {
        auto info = pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
        // The bytes go in unchanged, which lets a test pass UTF-16 with its byte order mark.
        info.replaceKey("/Producer", QPDFObjectHandle::newString(shape.producer));
        pdf->getTrailer().replaceKey("/Info", info);
    }
    if (shape.xfa) {
        auto form = QPDFObjectHandle::parse("<< /Fields [] >>");
        form.replaceKey("/XFA", QPDFObjectHandle::newStream(pdf.get(), "<xdp:xdp/>"));
        pdf->getRoot().replaceKey("/AcroForm", form);
    }
    const std::string path = dir + "/" + name;
    if (!shape.brokenContent) return fixtures::Write(*pdf, path);
    return fixtures::WriteAsStored(*pdf, path);  // keeps the undecodable data as it is
}

// The report stays null when the command did not open exactly one window, so a test asserts it
// before reading on.
struct ReportRun {
    std::shared_ptr<QPDF> report;
    host::OpenedWindow window;
};

class ReportRunTest : public ::testing::Test {
protected:
    // Called by the tests themselves and not from SetUp, because some choose the host's options,
    // such as the language, first.
    void Start(fixtures::PluginHostOptions options = {}) {
        m_host = std::make_unique<fixtures::PluginHost>(options);
        ASSERT_EQ(m_host->LoadPlugins().size(), 1u);
        m_dir = fixtures::TempDir("shell-report");
    }
    // The host goes before the directory, as it may still hold files from there. If Start stopped
    // before the directory was made, m_dir is empty and nothing is removed.
    void TearDown() override {
        m_host.reset();
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    }

    // Runs the command on the document at the page and reads the report back.
    ReportRun RunOn(const std::string& path, int page = 0) {
        host::Host& h = m_host->Host();
        h.OpenActiveDocument(path, "", page);
        EXPECT_TRUE(h.RunMenuItem("Orva:Glyphalyzer_ListFonts"));
        auto windows = h.TakeOpenedWindows();
        ReportRun run;
        // The ASSERT macros need a function returning void, so the failure is recorded by hand and
        // an empty run is returned.
        if (windows.size() != 1u) {
            ADD_FAILURE() << "expected one report window, got " << windows.size();
            return run;
        }
        run.window = windows[0];
        // The counter gives each run a file of its own. QPDF loads objects from the file on
        // demand, so writing over it would spoil a report still held from an earlier run.
        std::string out = m_dir + "/report-" + std::to_string(++m_runs) + ".pdf";
        h.SaveDocument(run.window.pdDoc, out);
        run.report = std::make_shared<QPDF>();
        run.report->processFile(out.c_str());
        // Page counts and bookmark checks in the tests apply to the report as it is after this
        // call.
        pagestest::StripSummary(*run.report);
        return run;
    }

    fixtures::RecordingUi& Ui() { return m_host->Ui(); }
    host::Host& Host() { return m_host->Host(); }

    std::unique_ptr<fixtures::PluginHost> m_host;
    std::string m_dir;
    int m_runs = 0;
};

TEST_F(ReportRunTest, GeneralInfoHeaderBookmarksAndDocumentInformation) {
    Start();
    DocSpec shape;
    shape.producer = "TestMaker 1.0";
    ReportRun run = RunOn(MakeDocument(m_dir, "sample.pdf", shape));
    ASSERT_TRUE(run.report);
    EXPECT_TRUE(Ui().confirms.empty());

    EXPECT_EQ(run.window.title, "Font report for sample.pdf");
    ASSERT_TRUE(run.window.hasViewDef);
    EXPECT_EQ(run.window.viewDef.layoutMode, 1);
    EXPECT_EQ(run.window.viewDef.zoomType, 1);
    EXPECT_EQ(run.window.viewDef.overViewMode, 3);
    EXPECT_EQ(run.window.viewDef.overViewSize, 250);

    auto info = run.report->getTrailer().getKey("/Info");
    EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "Orvane Glyphalyzer 2.0 (Mac)");
    EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), "Adobe Acrobat SDK");
    EXPECT_EQ(info.getKey("/Subject").getUTF8Value(), "Font report for sample.pdf");
    // The report's name is carried by Subject; no Title entry may be written.
    EXPECT_FALSE(info.hasKey("/Title"));

    auto pages = run.report->getAllPages();
    ASSERT_EQ(pages.size(), 2u);  // the general-info page and the page of the one font
    for (auto& page : pages) {
        auto box = page.getKey("/MediaBox");
        EXPECT_EQ(box.getArrayItem(2).getNumericValue(), 595);
        EXPECT_EQ(box.getArrayItem(3).getNumericValue(), 792);
    }
    std::string text = PageText(pages[0]);
    for (const char* line : {"General Info", "Fonts from sample.pdf", "1 page(s), 1 font(s)",
                             "Producer: TestMaker 1.0"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    // Warnings are drawn in red, so an ordinary document must have no red text at all.
    EXPECT_EQ(RedText(pages[0]), "");

    auto top = Children(run.report->getRoot().getKey("/Outlines"));
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top[0].title, "General Info");
    // Compares object ids, so a bookmark that leads to a different page fails even if that page
    // looks alike.
    EXPECT_EQ(DestinationPage(top[0].item), pages[0].getObjGen());
    auto infoItems = Children(top[0].item);
    ASSERT_EQ(infoItems.size(), 3u);
    EXPECT_EQ(infoItems[0].title, "Fonts from sample.pdf");
    EXPECT_EQ(infoItems[1].title, "1 page(s), 1 font(s)");
    EXPECT_EQ(infoItems[2].title, "Producer: TestMaker 1.0");
    for (auto& item : infoItems) {
        EXPECT_EQ(DestinationPage(item.item), pages[0].getObjGen()) << item.title;
        auto color = item.item.getKey("/C");
        ASSERT_TRUE(color.isArray()) << item.title;
        EXPECT_DOUBLE_EQ(color.getArrayItem(0).getNumericValue(), 0.5);
    }

    // The font loop counted the one font.
    const auto& progress = Ui().progress;
    // The progress log is a list of strings in the order of the calls. The search for "value 0"
    // starts at "duration 1", so a zero reported by an earlier phase does not count.
    auto duration = std::find(progress.begin(), progress.end(), "duration 1");
    ASSERT_NE(duration, progress.end());
    EXPECT_NE(std::find(duration, progress.end(), "value 0"), progress.end());
}

// Without fonts the report is still made: one page with the notice in red, a placeholder for the
// absent Producer, and a progress run of length 0.
TEST_F(ReportRunTest, FontlessDocumentGetsTheGeneralInfoPageAlone) {
    Start();
    DocSpec shape;
    shape.fonts = false;
    ReportRun run = RunOn(MakeDocument(m_dir, "nofonts.pdf", shape));
    ASSERT_TRUE(run.report);
    auto pages = run.report->getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(RedText(pages[0]), "No fonts to analyze");
    std::string text = PageText(pages[0]);
    EXPECT_NE(text.find("Producer: (unknown)"), std::string::npos) << text;
    EXPECT_NE(std::find(Ui().progress.begin(), Ui().progress.end(), "duration 0"),
              Ui().progress.end());
}

// Both documents run on the same host. The red text is compared whole, so the fontless one must
// show a single combined warning and not the other warning plus a notice.
TEST_F(ReportRunTest, XfaWarnings) {
    Start();
    for (bool fonts : {true, false}) {
        DocSpec shape;
        shape.xfa = true;
        shape.fonts = fonts;
        ReportRun run = RunOn(MakeDocument(m_dir, fonts ? "xfa.pdf" : "xfa-nofonts.pdf", shape));
        ASSERT_TRUE(run.report);
        EXPECT_EQ(RedText(run.report->getAllPages()[0]),
                  fonts ? "XFA forms not supported; font report may be incomplete"
                        : "XFA forms not supported; No fonts to analyze");
    }
}

// The pages share one font that the document still lists, so the header counts it although no text
// could be read and no font page follows.
TEST_F(ReportRunTest, UnreadableContentIsNamedInRed) {
    Start();
    DocSpec shape;
    shape.pages = 2;
    shape.brokenContent = true;
    ReportRun run = RunOn(MakeDocument(m_dir, "broken.pdf", shape));
    ASSERT_TRUE(run.report);
    auto pages = run.report->getAllPages();
    ASSERT_EQ(pages.size(), 1u);  // the font is listed but never seen in use
    std::string red = RedText(pages[0]);
    // Finding the phrase at position 0 is a prefix test; the size check after it demands that
    // something follows the phrase, without fixing what.
    EXPECT_EQ(red.rfind("Unaccessible content data", 0), 0u) << red;
    EXPECT_GT(red.size(), std::string("Unaccessible content data").size()) << red;
    EXPECT_NE(PageText(pages[0]).find("2 page(s), 1 font(s)"), std::string::npos);
}

TEST_F(ReportRunTest, Utf16ProducerKeepsItsUnicodeInTheBookmark) {
    Start();
    // The lengths 2 and 8 are given because the text holds null bytes, at which a plain C string
    // would end. After the byte order mark come four units of two bytes: P, r, ö and an en dash.
    const std::string units =
        std::string("\xFE\xFF", 2) + std::string("\x00P\x00r\x00\xF6\x20\x13", 8);
    for (const std::string& producer : {units}) {
        DocSpec shape;
        shape.producer = producer;
        ReportRun run = RunOn(MakeDocument(m_dir, "utf16.pdf", shape));
        ASSERT_TRUE(run.report);
        auto infoItems = Children(Children(run.report->getRoot().getKey("/Outlines"))[0].item);
        ASSERT_EQ(infoItems.size(), 3u);
        // The bookmark must keep both characters beyond ASCII, here compared as UTF-8.
        EXPECT_EQ(infoItems[2].title, "Producer: Prö\u2013");
        std::string text = PageText(run.report->getAllPages()[0]);
        // The page line is in the title font's 8-bit encoding: WinAnsi has both characters.
        EXPECT_NE(text.find("Producer: Pr\xF6\x96"), std::string::npos) << text;
    }
}

// File name, Producer and font name are all too long for their lines. The bookmarks must carry
// them in full, while the pages show a shortened form.
TEST_F(ReportRunTest, LongNamesAreShortenedOnThePagesButNotInTheBookmarks) {
    Start();
    const std::string name =
        "a-very-long-file-name-for-a-quarterly-report-of-the-regional-sales-department-2024-v3.pdf";
    const std::string producer =
        "Acme PDF Producer Suite Professional Edition 12.4.1 (build 20240517.1523) with "
        "Enterprise Document Conversion Services and Font Embedding Toolkit x64";
    const std::string fontName =
        "ABCDEF+AcmeCorporateSansSerifDisplayCondensedExtraBoldItalicAlternateSwashes-Regular";
    auto pdf = fixtures::NewDocument();
    auto resources = QPDFObjectHandle::parse("<< /Font << >> >>");
    resources.getKey("/Font").replaceKey("/F1", fixtures::StandardFont(*pdf, fontName));
    fixtures::AddPage(*pdf, "BT /F1 12 Tf 72 700 Td (Hello) Tj ET", resources);
    auto info = pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
    info.replaceKey("/Producer", QPDFObjectHandle::newString(producer));
    pdf->getTrailer().replaceKey("/Info", info);
    ReportRun run = RunOn(fixtures::Write(*pdf, m_dir + "/" + name));
    ASSERT_TRUE(run.report);

    auto top = Children(run.report->getRoot().getKey("/Outlines"));
    // One bookmark for the general information and one for the single font.
    ASSERT_EQ(top.size(), 2u);
    auto infoItems = Children(top[0].item);
    ASSERT_EQ(infoItems.size(), 3u);
    EXPECT_EQ(infoItems[0].title, "Fonts from " + name);
    EXPECT_EQ(infoItems[2].title, "Producer: " + producer);
    EXPECT_EQ(top[1].title, fontName);

    // Each drawn line is a start of its text and an ellipsis (WinAnsi 0x85): on the
    // general-info page the name and the producer, and the font's name beside the logo there
    // and on its own page.
    auto pages = run.report->getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    const struct {
        int page;
        std::string text;
    } cases[] = {
        {0, "Fonts from " + name}, {0, "Producer: " + producer}, {0, fontName}, {1, fontName}};
    for (const auto& c : cases) {
        bool found = false;
        for (const auto& shown : reporttest::ShownTexts(pages[c.page])) {
            // Picks out the lines meant by a case through their first ten bytes. "Producer: " is
            // exactly ten characters long, so it finds the Producer line whatever follows. Texts
            // under twelve bytes are passed over.
            if (shown.bytes.size() < 12 || c.text.compare(0, 10, shown.bytes, 0, 10) != 0) continue;
            found = true;
            EXPECT_EQ(shown.bytes.back(), '\x85') << shown.bytes;
            EXPECT_LT(shown.bytes.size(), c.text.size()) << shown.bytes;
            // Leaves out the last byte, the ellipsis, and requires the rest to be an unchanged
            // start of the full text.
            EXPECT_EQ(
                c.text.compare(0, shown.bytes.size() - 1, shown.bytes, 0, shown.bytes.size() - 1),
                0)
                << shown.bytes;
        }
        // Without this the case would pass when no line matched and nothing was compared.
        EXPECT_TRUE(found) << c.page << ": " << c.text;
    }
}

// The window title, bookmarks and placeholder must all come from the German table; the default
// document has no Producer, hence "(unbekannt)".
TEST_F(ReportRunTest, GermanHostWritesGermanHeader) {
    fixtures::PluginHostOptions options;
    options.language = "DEU";
    Start(options);
    ReportRun run = RunOn(MakeDocument(m_dir, "de.pdf", DocSpec{}));
    ASSERT_TRUE(run.report);
    EXPECT_EQ(run.window.title, "Glyphalysis für de.pdf");
    auto top = Children(run.report->getRoot().getKey("/Outlines"));
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top[0].title, "Allgemeine Angaben");
    auto infoItems = Children(top[0].item);
    ASSERT_EQ(infoItems.size(), 3u);
    EXPECT_EQ(infoItems[1].title, "1 Seite(n), 1 Font(s)");
    EXPECT_EQ(infoItems[2].title, "PDF erstellt mit: (unbekannt)");
}

// Three runs on one host: a single page, the whole document, then another file. Each must show
// only its own fonts, so nothing may be carried over between runs.
TEST_F(ReportRunTest, SinglePageModeAndASecondRunStartFresh) {
    Start();
    DocSpec shape;
    shape.pages = 3;
    // Three pages take three different faces: Helvetica, Times-Roman and Courier.
    shape.distinctFonts = true;
    std::string three = MakeDocument(m_dir, "three.pdf", shape);

    ASSERT_TRUE(Host().RunMenuItem("Orva:Glyphalyzer_SinglePage"));
    // The page index is zero-based, so 1 is the page the report calls "page 2".
    ReportRun single = RunOn(three, 1);
    ASSERT_TRUE(single.report);
    // The first count covers the whole document, the second just the fonts used on the chosen
    // page.
    EXPECT_NE(PageText(single.report->getAllPages()[0])
                  .find("3 page(s), 3 font(s) in document, processing 1 fonts from page 2"),
              std::string::npos);
    EXPECT_EQ(single.report->getAllPages().size(), 2u);

    // Running the item again switches the mode off. The next run opens the same page, which must
    // no longer limit the report.
    ASSERT_TRUE(Host().RunMenuItem("Orva:Glyphalyzer_SinglePage"));
    ReportRun whole = RunOn(three, 1);
    ASSERT_TRUE(whole.report);
    // The general-info page and one page for each of the three fonts; in single-page mode it was
    // one font and so two pages.
    EXPECT_EQ(whole.report->getAllPages().size(), 4u);

    // A run on another document knows nothing of the first one's fonts.
    ReportRun other = RunOn(MakeDocument(m_dir, "one.pdf", DocSpec{}));
    ASSERT_TRUE(other.report);
    // A font left over from the document of three fonts would raise this count or the one in the
    // header.
    EXPECT_EQ(other.report->getAllPages().size(), 2u);
    EXPECT_NE(PageText(other.report->getAllPages()[0]).find("1 page(s), 1 font(s)"),
              std::string::npos);
    EXPECT_TRUE(Ui().confirms.empty());
}

}  // namespace
