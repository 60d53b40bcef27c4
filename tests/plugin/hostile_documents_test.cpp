// Whole runs of "Create Font Report" through the real module on documents built to hurt: content
// that inflates to gigabytes, forms that draw forms ten billion times, cycles in the page tree
// and in objects, a width array of ten million numbers, code ranges over all 2^32 codes,
// thousands of fonts on one page, Type3 glyphs that draw with their own font. Every run has to
// end with a report that qpdf reads, listing what could be read.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/font_fixtures.h"
#include "fixtures/pdf_builder.h"
#include "fixtures/plugin_host.h"
#include "fixtures/scan_fixtures.h"
#include "fontmodel_support.h"
#include "pages_support.h"
#include "report_support.h"

namespace {

using Fonts = std::vector<std::pair<std::string, QPDFObjectHandle>>;

// A resources dictionary with the fonts under their names (without the slash).
QPDFObjectHandle FontResources(const Fonts& fonts) {
    auto dict = QPDFObjectHandle::newDictionary();
    for (const auto& [name, font] : fonts) dict.replaceKey("/" + name, font);
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", dict);
    return resources;
}

// A page that shows "Hello" in the font.
void AddHelloPage(QPDF& pdf, QPDFObjectHandle font) {
    fixtures::AddPage(pdf, "BT /F1 12 Tf 72 700 Td (Hello) Tj ET", FontResources({{"F1", font}}));
}

// Titles of the report's font bookmarks: every top-level bookmark but the general-info one.
std::vector<std::string> FontBookmarks(QPDF& report) {
    std::vector<std::string> titles;
    for (const auto& mark : pagestest::Bookmarks(report))
        if (mark.title != "General Info") titles.push_back(mark.title);
    return titles;
}

std::string InfoText(QPDF& report) { return reporttest::PageText(report.getAllPages().at(0)); }
std::string InfoRedText(QPDF& report) { return reporttest::RedText(report.getAllPages().at(0)); }

// A host started with the low bounds, the plug-in's included: each document below reaches the
// bound it is built to exhaust in a fraction of a second, and the behaviour at the bound is the
// same as with the program's own.
fixtures::PluginHostOptions LowLimits() {
    fixtures::PluginHostOptions options;
    options.limits = host::Limits::Low();
    return options;
}

// Every object and stream of the report reads without a complaint from qpdf: writing it anew
// with its streams decoded reads all of them.
void ExpectReadable(QPDF& report) {
    QPDFWriter writer(report);
    writer.setOutputMemory();
    writer.setStreamDataMode(qpdf_s_uncompress);
    writer.write();
    for (const auto& warning : report.getWarnings()) ADD_FAILURE() << warning.what();
}

// Checks that the report reads, its general-info page's count line and the fonts that got a
// glyph page.
void ExpectReport(QPDF& report, const std::string& countLine,
                  const std::vector<std::string>& fontPages) {
    ExpectReadable(report);
    EXPECT_NE(InfoText(report).find(countLine), std::string::npos)
        << countLine << " in " << InfoText(report);
    EXPECT_EQ(FontBookmarks(report), fontPages);
}

constexpr size_t kMiB = size_t{1} << 20;

// Flate data of `head` followed by spaces, `mebibytes` MiB in all, made without holding more
// than a mebibyte: with the compressor's history cleared after each mebibyte, every further
// mebibyte of spaces compresses to the same bytes, which are repeated; the checksum at the end
// is combined from the pieces'.
std::string DeflatedSpaces(const std::string& head, size_t mebibytes) {
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
    auto run = [&z](std::string input, int flush) {
        std::string out;
        unsigned char buffer[1 << 16];
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(input.size());
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            ::deflate(&z, flush);
            out.append(reinterpret_cast<char*>(buffer), sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
        return out;
    };
    std::string first = head + std::string(kMiB - head.size(), ' ');
    const std::string spaces(kMiB, ' ');
    std::string data = run(first, Z_FULL_FLUSH);
    const std::string repeated = run(spaces, Z_FULL_FLUSH);
    std::string end = run("", Z_FINISH);
    deflateEnd(&z);

    auto adler = [](const std::string& bytes) {
        return adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                       static_cast<uInt>(bytes.size()));
    };
    uLong checksum = adler(first);
    const uLong spacesChecksum = adler(spaces);
    data.reserve(data.size() + repeated.size() * mebibytes + end.size());
    for (size_t i = 1; i < mebibytes; ++i) {
        data += repeated;
        checksum = adler32_combine(checksum, spacesChecksum, static_cast<z_off_t>(kMiB));
    }
    end.resize(end.size() - 4);  // the compressor's checksum covers only what it saw
    for (int shift = 24; shift >= 0; shift -= 8)
        end += static_cast<char>((checksum >> shift) & 0xFF);
    return data + end;
}

// ---------------------------------------------------------------------------------------
// Work without end: decompression bombs and forms drawn ten billion times
// ---------------------------------------------------------------------------------------

// Ways to make a page whose content the scan gives up: each sets the page's content and
// resources and answers how many fonts the resources hold.
using HostilePage = int (*)(QPDF& pdf, QPDFObjectHandle page);

// 4 GiB of spaces after a text, Flate-compressed `layers` times over.
template <int layers>
int InflatingContent(QPDF& pdf, QPDFObjectHandle page) {
    static const std::string once = DeflatedSpaces("BT /F2 12 Tf 72 700 Td (Boom) Tj ET", 4096);
    std::string stored = once;  // some 4 MB
    auto filters = QPDFObjectHandle::newArray();
    filters.appendItem(QPDFObjectHandle::newName("/FlateDecode"));
    for (int i = 1; i < layers; ++i) {
        stored = fmtest::Deflate(stored);  // some 16 KB after the second
        filters.appendItem(QPDFObjectHandle::newName("/FlateDecode"));
    }
    page.getKey("/Contents").replaceStreamData(stored, filters, QPDFObjectHandle::newNull());
    page.replaceKey("/Resources",
                    FontResources({{"F2", fixtures::StandardFont(pdf, "Times-Roman")}}));
    return 1;
}

// Resources with the form as /X.
QPDFObjectHandle FormResources(QPDFObjectHandle form) {
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/X", form);
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    return resources;
}

// Ten levels of forms, each drawing the next one ten times: 10^10 draws of the innermost form,
// which shows a text in Symbol, if nothing stopped them. Answers the outermost form.
QPDFObjectHandle TenLevelsOfForms(QPDF& pdf) {
    constexpr int kLevels = 10;
    std::string tenDraws;
    for (int i = 0; i < 10; ++i) tenDraws += "/X Do ";
    QPDFObjectHandle form =
        fixtures::FormXObject(pdf, "BT /F3 10 Tf (a) Tj ET",
                              FontResources({{"F3", fixtures::StandardFont(pdf, "Symbol")}}));
    for (int level = 2; level <= kLevels; ++level)
        form = fixtures::FormXObject(pdf, tenDraws, FormResources(form));
    return form;
}

// The ten levels of forms drawn by the page, which shows a text of its own first.
int FormsInForms(QPDF& pdf, QPDFObjectHandle page) {
    auto resources = FormResources(TenLevelsOfForms(pdf));
    resources.replaceKey(
        "/Font",
        FontResources({{"F2", fixtures::StandardFont(pdf, "Times-Roman")}}).getKey("/Font"));
    page.replaceKey("/Resources", resources);
    page.getKey("/Contents")
        .replaceStreamData("BT /F2 12 Tf 72 700 Td (Before) Tj ET /X Do",
                           QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return 2;
}

// One string of 60,000 characters, more than the page's item budget, shown after a short run
// in the same text object: the budget runs out in the middle of the string.
int StringPastTheItemBudget(QPDF& pdf, QPDFObjectHandle page) {
    page.getKey("/Contents")
        .replaceStreamData(
            "BT /F2 12 Tf 72 700 Td (Lead) Tj (" + std::string(60'000, 'x') + ") Tj ET",
            QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    page.replaceKey("/Resources",
                    FontResources({{"F2", fixtures::StandardFont(pdf, "Times-Roman")}}));
    return 1;
}

// Twenty-four levels of forms, each showing a text and drawing the next ten times: the item
// budget runs out inside a text drawn deep down.
int TextInEveryFormOfForms(QPDF& pdf, QPDFObjectHandle page) {
    auto fonts = FontResources({{"F3", fixtures::StandardFont(pdf, "Symbol")}});
    std::string body = "BT /F3 10 Tf (abcdefgh) Tj ET ";
    QPDFObjectHandle form = fixtures::FormXObject(pdf, body, fonts);
    for (int level = 2; level <= 24; ++level) {
        auto resources = FormResources(form);
        resources.replaceKey("/Font", fonts.getKey("/Font"));
        std::string draws = body;
        for (int i = 0; i < 10; ++i) draws += "/X Do BT /F3 10 Tf (ijk) Tj ET ";
        form = fixtures::FormXObject(pdf, draws, resources);
    }
    page.replaceKey("/Resources", FormResources(form));
    page.getKey("/Contents")
        .replaceStreamData("/X Do", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return 1;
}

// The hostile page either alone or between two pages with fonts of their own. Content that
// cannot be decoded gives the page up as a whole; content whose work budget runs out keeps what
// was read until then (the text before the forms, the innermost form's text drawn so far), so
// those fonts get their glyph page. Either way the scan goes on with the next page, and the
// general-info page names the hostile page in red as inaccessible: the report is incomplete.
TEST(HostileDocuments, PagesWithoutEndAreGivenUpAndTheOthersReported) {
    const struct {
        const char* what;
        HostilePage make;
        std::vector<std::string> fontsReadBeforeTheEnd;
    } cases[] = {
        {"content inflating to 4 GiB from some 4 MB (one Flate filter)", InflatingContent<1>, {}},
        {"content inflating to 4 GiB from some 16 KB (two Flate filters)", InflatingContent<2>, {}},
        {"forms in forms drawn 10^10 times", FormsInForms, {"Times-Roman", "Symbol"}},
        {"a string longer than the item budget", StringPastTheItemBudget, {"Times-Roman"}},
        {"text in each of 24 levels of forms", TextInEveryFormOfForms, {"Symbol"}},
    };
    pagestest::ReportRunner runner(LowLimits());
    for (const auto& c : cases) {
        for (bool alone : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (alone ? ", alone" : ", between two pages"));
            auto pdf = fixtures::NewDocument();
            if (!alone) AddHelloPage(*pdf, fixtures::StandardFont(*pdf, "Helvetica"));
            const int fonts = c.make(*pdf, fixtures::AddPage(*pdf, ""));
            if (!alone)
                fixtures::AddPage(*pdf, "BT /F9 12 Tf 72 700 Td (Bye) Tj ET",
                                  FontResources({{"F9", fixtures::StandardFont(*pdf, "Courier")}}));

            auto report = runner.Run(fixtures::WriteAsStored(*pdf, runner.Path("hostile.pdf")));
            ASSERT_TRUE(report);
            if (alone) {
                ExpectReport(*report, "1 page(s), " + std::to_string(fonts) + " font(s)",
                             c.fontsReadBeforeTheEnd);
                EXPECT_EQ(InfoRedText(*report), "Unaccessible content data in the whole document");
            } else {
                std::vector<std::string> reported = {"Helvetica"};
                reported.insert(reported.end(), c.fontsReadBeforeTheEnd.begin(),
                                c.fontsReadBeforeTheEnd.end());
                reported.push_back("Courier");
                ExpectReport(*report, "3 page(s), " + std::to_string(fonts + 2) + " font(s)",
                             reported);
                EXPECT_EQ(InfoRedText(*report),
                          "Unaccessible content data on the following pages:2");
            }
        }
    }
}

// Fifty annotations whose normal appearance draws the ten levels of forms, all the same forms
// or a copy each. Every appearance and every form below it, each read with a page's budget of
// its own, would take many minutes; a shared form whose read ran out is not read again, and
// the document's budget for content outside the pages stops the rest after some seconds. The
// page's own text is reported, and the page counts as read: its annotations are not its
// content.
TEST(HostileDocuments, AnnotationsWhoseAppearancesDrawFormsWithoutEnd) {
    constexpr int kAnnotations = 50;
    pagestest::ReportRunner runner(LowLimits());
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "one set of forms for all" : "a copy of the forms each");
        auto pdf = fixtures::NewDocument();
        auto page =
            fixtures::AddPage(*pdf, "BT /F1 12 Tf 72 700 Td (Hello) Tj ET",
                              FontResources({{"F1", fixtures::StandardFont(*pdf, "Helvetica")}}));
        QPDFObjectHandle forms = TenLevelsOfForms(*pdf);
        for (int i = 0; i < kAnnotations; ++i) {
            auto annot = fixtures::AddAnnotation(
                *pdf, page, "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>");
            auto appearance = QPDFObjectHandle::newDictionary();
            appearance.replaceKey("/N", shared ? forms : TenLevelsOfForms(*pdf));
            annot.replaceKey("/AP", appearance);
        }

        auto report = runner.Run(fixtures::WriteAsStored(*pdf, runner.Path("appearances.pdf")));
        ASSERT_TRUE(report);
        ExpectReadable(*report);
        // The innermost forms, read before the budget was spent, show their text in Symbol.
        const auto titles = FontBookmarks(*report);
        ASSERT_GE(titles.size(), 2u);
        EXPECT_EQ(titles[0], "Helvetica");
        EXPECT_EQ(titles[1], "Symbol");
        EXPECT_EQ(InfoRedText(*report), "");
    }
}

// ---------------------------------------------------------------------------------------
// Cycles
// ---------------------------------------------------------------------------------------

// A /Kids entry that leads back to the root or to another ancestor. qpdf refuses to walk such a
// tree; the host rebuilds it from the pages reachable from the root, each once.
TEST(HostileDocuments, PageTreeCyclesEndInAReportOfEachPageOnce) {
    const struct {
        const char* what;
        bool viaIntermediateNode;
    } cases[] = {
        {"the root lists itself among its kids", false},
        {"an intermediate node lists the root among its kids", true},
    };
    pagestest::ReportRunner runner(LowLimits());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto pdf = fixtures::NewDocument();
        AddHelloPage(*pdf, fixtures::StandardFont(*pdf, "Helvetica"));
        fixtures::AddPage(*pdf, "BT /F1 12 Tf 72 700 Td (Two) Tj ET",
                          FontResources({{"F1", fixtures::StandardFont(*pdf, "Courier")}}));
        auto root = pdf->getRoot().getKey("/Pages");
        if (c.viaIntermediateNode) {
            auto node = pdf->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages >>"));
            node.replaceKey("/Parent", root);
            auto kids = QPDFObjectHandle::newArray();
            kids.appendItem(root);
            node.replaceKey("/Kids", kids);
            node.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
            root.getKey("/Kids").appendItem(node);
        } else {
            root.getKey("/Kids").appendItem(root);
        }

        auto report = runner.Run(fixtures::WriteAsStored(*pdf, runner.Path("cycle.pdf")));
        ASSERT_TRUE(report);
        ExpectReport(*report, "2 page(s), 2 font(s)", {"Helvetica", "Courier"});
        EXPECT_EQ(InfoRedText(*report), "");
    }
}

// Resources that contain themselves: the page's /Resources holds a form whose /Resources is
// the same dictionary and which draws itself, and the dictionary lists itself among the fonts.
TEST(HostileDocuments, ResourcesThatContainThemselves) {
    pagestest::ReportRunner runner(LowLimits());
    auto pdf = fixtures::NewDocument();
    auto resources = pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", fixtures::StandardFont(*pdf, "Helvetica"));
    fonts.replaceKey("/Self", resources);
    resources.replaceKey("/Font", fonts);
    auto form = fixtures::FormXObject(
        *pdf, "BT /F1 9 Tf 72 600 Td (Form) Tj /Self 9 Tf (X) Tj ET /X Do", resources);
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/X", form);
    resources.replaceKey("/XObject", xobjects);
    resources.replaceKey("/Resources", resources);
    fixtures::AddPage(*pdf, "BT /F1 12 Tf 72 700 Td (Page) Tj ET /X Do", resources);

    auto report = runner.Run(fixtures::WriteAsStored(*pdf, runner.Path("self-resources.pdf")));
    ASSERT_TRUE(report);
    ExpectReport(*report, "1 page(s), 1 font(s)", {"Helvetica"});
    EXPECT_EQ(InfoRedText(*report), "");
}

// A page that is its own /Parent and has no /Resources of its own: it inherits from nothing,
// however often the chain is followed; the page tree's root has the fonts the page would need.
TEST(HostileDocuments, PageThatIsItsOwnParentInheritsNothing) {
    pagestest::ReportRunner runner(LowLimits());
    auto pdf = fixtures::NewDocument();
    auto page = fixtures::AddPage(*pdf, "BT /F1 12 Tf 72 700 Td (Orphan) Tj ET");
    page.removeKey("/Resources");
    page.replaceKey("/Parent", page);
    pdf->getRoot().getKey("/Pages").replaceKey(
        "/Resources", FontResources({{"F1", fixtures::StandardFont(*pdf, "Helvetica")}}));

    auto report = runner.Run(fixtures::WriteAsStored(*pdf, runner.Path("own-parent.pdf")));
    ASSERT_TRUE(report);
    ExpectReport(*report, "1 page(s), 0 font(s)", {});
    EXPECT_EQ(InfoRedText(*report), "No fonts to analyze");
}

// A Type0 font whose only descendant is the Type0 font itself.
TEST(HostileDocuments, Type0FontThatIsItsOwnDescendant) {
    pagestest::ReportRunner runner(LowLimits());
    auto pdf = fixtures::NewDocument();
    auto font = fixtures::FontFromText(
        *pdf, "<< /Type /Font /Subtype /Type0 /BaseFont /Loop /Encoding /Identity-H >>");
    auto descendants = QPDFObjectHandle::newArray();
    descendants.appendItem(font);
    font.replaceKey("/DescendantFonts", descendants);
    AddHelloPage(*pdf, fixtures::StandardFont(*pdf, "Helvetica"));
    fixtures::AddPage(*pdf, "BT /F2 12 Tf 72 700 Td <00410042> Tj ET",
                      FontResources({{"F2", font}}));

    auto report = runner.Run(fixtures::WriteAsStored(*pdf, runner.Path("own-descendant.pdf")));
    ASSERT_TRUE(report);
    ExpectReport(*report, "2 page(s), 2 font(s)", {"Helvetica", "Loop"});
    // The font's glyph table shows the two codes of the page.
    auto pages = report->getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(reporttest::PageText(pages[2]).find("CID x0000 (2 glyphs)"), std::string::npos)
        << reporttest::PageText(pages[2]);
}

// A Type3 font whose glyph procedures show text in the Type3 font itself, found through the
// font's own /Resources.
TEST(HostileDocuments, Type3GlyphsThatDrawWithTheirOwnFont) {
    pagestest::ReportRunner runner(LowLimits());
    auto pdf = fixtures::NewDocument();
    auto font = fixtures::Type3Font(*pdf, "[0.001 0 0 0.001 0 0]", "[500 600]");
    font.replaceKey("/Resources", FontResources({{"T3", font}}));
    auto procs = font.getKey("/CharProcs");
    procs.getKey("/A").replaceStreamData("500 0 d0 BT /T3 1 Tf (A) Tj ET 0 0 400 600 re f",
                                         QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    procs.getKey("/B").replaceStreamData("600 0 d0 BT /T3 1 Tf (AB) Tj ET",
                                         QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    fixtures::AddPage(*pdf, "BT /T3 12 Tf 72 700 Td (AB) Tj ET", FontResources({{"T3", font}}));

    auto report = runner.Run(fixtures::WriteAsStored(*pdf, runner.Path("type3-self.pdf")));
    ASSERT_TRUE(report);
    ExpectReport(*report, "1 page(s), 1 font(s)", {"T3"});
    auto pages = report->getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    auto drawing = pagestest::ReadPage(pages[1]);
    for (int code : {65, 66}) {
        int glyphs = 0;
        for (const auto& text : drawing.texts)
            if (text.font == "T3" && std::abs(text.e - pagestest::CellX(code)) < 0.1) ++glyphs;
        EXPECT_EQ(glyphs, 1) << "code " << code;
    }
}

// ---------------------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------------------

// Appends an incremental update to the PDF file that replaces the object with the text that
// `write` produces (written straight to the file, piece by piece).
template <typename Writer>
void ReplaceObjectInFile(const std::string& path, QPDFObjGen object, Writer write) {
    QPDF original;
    original.processFile(path.c_str());
    auto trailer = original.getTrailer();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const long long size = in.tellg();
    in.seekg(std::max(0LL, size - 64));
    std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = tail.rfind("startxref");
    ASSERT_NE(at, std::string::npos);
    const long long previousXref = std::stoll(tail.substr(at + 9));
    in.close();

    std::ofstream out(path, std::ios::binary | std::ios::app);
    const long long offset = size;
    out << object.getObj() << ' ' << object.getGen() << " obj\n";
    write(out);
    out << "\nendobj\n";
    const long long xref = out.tellp();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010lld %05d n \n", offset, object.getGen());
    out << "xref\n" << object.getObj() << " 1\n" << entry;
    out << "trailer\n<< /Size " << trailer.getKey("/Size").getIntValue() << " /Root "
        << trailer.getKey("/Root").unparse() << " /Prev " << previousXref << " >>\nstartxref\n"
        << xref << "\n%%EOF\n";
}

// A CID font whose /W holds ten million numbers: CID i gets width 500 + i % 7, one triple
// "i i w" each, written into the file as text. qpdf would build every number when the font is
// first looked at (a minute and gigabytes, as much again for the copy in the report); the host
// reads so large an object as null, so the font is reported with its default width.
TEST(HostileDocuments, WidthArrayOfTenMillionNumbers) {
    constexpr long long kNumbers = 10'000'000;
    pagestest::ReportRunner runner(LowLimits());
    auto pdf = fixtures::NewDocument();
    auto font = fixtures::CompositeFont(*pdf, QPDFObjectHandle::newName("/Identity-H"), "/DW 900");
    auto placeholder = pdf->makeIndirectObject(QPDFObjectHandle::newArray());
    font.getKey("/DescendantFonts").getArrayItem(0).replaceKey("/W", placeholder);
    fixtures::AddPage(*pdf, "BT /F1 12 Tf 72 700 Td <00010002> Tj ET",
                      FontResources({{"F1", font}}));
    const std::string path = fixtures::WriteAsStored(*pdf, runner.Path("widths.pdf"));

    QPDFObjGen widths;
    {
        QPDF written;
        written.processFile(path.c_str());
        QPDFObjectHandle page = written.getAllPages().at(0);
        widths = page.getKey("/Resources")
                     .getKey("/Font")
                     .getKey("/F1")
                     .getKey("/DescendantFonts")
                     .getArrayItem(0)
                     .getKey("/W")
                     .getObjGen();
    }
    ReplaceObjectInFile(path, widths, [&](std::ofstream& out) {
        std::string text = "[";
        for (long long cid = 0; cid < kNumbers / 3; ++cid) {
            text += std::to_string(cid) + ' ' + std::to_string(cid) + ' ' +
                    std::to_string(500 + cid % 7) + '\n';
            if (text.size() > kMiB) {
                out << text;
                text.clear();
            }
        }
        out << text << "]";
    });

    auto report = runner.Run(path);
    ASSERT_TRUE(report);
    ExpectReport(*report, "1 page(s), 1 font(s)", {"TestCID"});
    // The report's copy of the font has no widths to carry along.
    int copies = 0;
    for (QPDFObjectHandle page : report->getAllPages()) {
        for (auto& [name, copy] : page.getKey("/Resources").getKey("/Font").ditems()) {
            if (copy.getKey("/BaseFont").unparse() != "/TestCID") continue;
            ++copies;
            EXPECT_FALSE(copy.getKey("/DescendantFonts").getArrayItem(0).getKey("/W").isArray());
        }
    }
    EXPECT_GT(copies, 0);
}

// Code ranges over all 2^32 four-byte codes: a ToUnicode bfrange <00000000> <FFFFFFFF>, and an
// embedded encoding CMap whose cidrange spans the same codes.
TEST(HostileDocuments, CodeRangesOverAllFourByteCodes) {
    const std::string header =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> def\n"
        "/CMapName /Huge-H def /CMapType 1 def\n"
        "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange\n";
    const std::string footer = "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const struct {
        const char* what;
        const char* cidrange;  // of an embedded encoding CMap; null: Identity-H
        const char* text;
        const char* fontPage;  // shown on the font's first page
    } cases[] = {
        // The glyphs get the labels of the range.
        {"the ToUnicode range with Identity-H", nullptr, "<00410042>", "U+0041U+0042"},
        {"the ToUnicode range with a cidrange over all codes", "<00000000> <FFFFFFFF> 0",
         "<000000410000FFFFFFFFFFFF>", "Encoding: Huge-H, ToUnicode table"},
    };
    pagestest::ReportRunner runner(LowLimits());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto pdf = fixtures::NewDocument();
        auto encoding = QPDFObjectHandle::newName("/Identity-H");
        if (c.cidrange)
            encoding = fixtures::CMapStream(
                *pdf, header + "1 begincidrange " + c.cidrange + " endcidrange\n" + footer,
                "/CMapName /Huge-H /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
                "/Supplement 2 >>");
        auto font = fixtures::CompositeFont(*pdf, encoding, "/DW 1000");
        font.replaceKey("/ToUnicode",
                        pagestest::Stream(*pdf, header +
                                                    "1 beginbfrange <00000000> <FFFFFFFF> <0000> "
                                                    "endbfrange\n" +
                                                    footer));
        fixtures::AddPage(*pdf, std::string("BT /F1 12 Tf 72 700 Td ") + c.text + " Tj ET",
                          FontResources({{"F1", font}}));

        auto report = runner.Run(fixtures::WriteAsStored(*pdf, runner.Path("ranges.pdf")));
        ASSERT_TRUE(report);
        ExpectReport(*report, "1 page(s), 1 font(s)", {"TestCID"});
        auto pages = report->getAllPages();
        ASSERT_GE(pages.size(), 2u);
        EXPECT_NE(reporttest::PageText(pages[1]).find(c.fontPage), std::string::npos)
            << reporttest::PageText(pages[1]);
    }
}

// Five thousand fonts on one page, each with its own Tf and a text: every one gets its page.
TEST(HostileDocuments, FiveThousandFontsOnOnePageAreAllReported) {
    constexpr int kFonts = 5000;
    pagestest::ReportRunner runner(LowLimits());
    auto pdf = fixtures::NewDocument();
    Fonts fonts;
    std::string content = "BT ";
    for (int i = 0; i < kFonts; ++i) {
        auto font = fixtures::StandardFont(*pdf, "Helvetica");
        font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/Font" + std::to_string(i)));
        fonts.emplace_back("F" + std::to_string(i), font);
        content +=
            "/F" + std::to_string(i) + " 10 Tf (" + static_cast<char>('A' + i % 26) + ") Tj ";
    }
    fixtures::AddPage(*pdf, content + "ET", FontResources(fonts));

    auto report = runner.Run(fixtures::WriteAsStored(*pdf, runner.Path("fonts.pdf")));
    ASSERT_TRUE(report);
    ExpectReadable(*report);
    EXPECT_NE(InfoText(*report).find("1 page(s), " + std::to_string(kFonts) + " font(s)"),
              std::string::npos);
    const auto titles = FontBookmarks(*report);
    ASSERT_EQ(titles.size(), static_cast<size_t>(kFonts));
    const std::set<std::string> distinct(titles.begin(), titles.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kFonts));
    for (int i : {0, 1, kFonts / 2, kFonts - 1})
        EXPECT_EQ(distinct.count("Font" + std::to_string(i)), 1u) << i;
}

// ---------------------------------------------------------------------------------------
// More than a document may take together
// ---------------------------------------------------------------------------------------

// Text without its spaces: sentences broken into lines lose them at the breaks.
std::string Unspaced(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' '; }),
               text.end());
    return text;
}

// The red text of all the report's pages, the summary's document problems among it, without
// its spaces.
std::string AllRedText(QPDF& report) {
    std::string red;
    for (QPDFObjectHandle page : report.getAllPages()) red += reporttest::RedText(page);
    return Unspaced(red);
}

// Fonts with /Differences arrays each just inside the bound of one object, more of them than a
// document may build together (eight in object streams of their own took 4 GB from a file of
// 24 KB). The fonts the document's budget holds, admitted the smallest first, are reported; the
// others are named in the warnings and, on the summary, as parts of the document not read.
TEST(HostileDocuments, FontsBeyondTheDocumentsBudgetAreNamedAsNotRead) {
    const host::Limits low = host::Limits::Low();
    const size_t names = low.maxObjectElements - 100;
    const size_t fit = low.maxDocumentMemoryBytes / host::limits::kBytesPerElement / names;
    constexpr size_t kLarge = 4;
    ASSERT_GE(fit, 1u);
    ASSERT_LT(fit, kLarge);
    std::string differences = "[0";
    for (size_t i = 0; i < names; ++i) differences += " /a";
    differences += "]";
    // Objects 5 to 8 the large fonts, 9 a small one.
    std::vector<std::string> fonts;
    for (size_t i = 0; i < kLarge; ++i)
        fonts.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Large" + std::to_string(i) +
                        " /Encoding << /Differences " + differences + " >> >>");
    fonts.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    std::vector<std::string> reported;
    for (size_t i = 0; i < fit; ++i) reported.push_back("Large" + std::to_string(i));
    reported.push_back("Courier");

    for (bool objectStreams : {false, true}) {
        SCOPED_TRACE(objectStreams ? "each font in an object stream" : "plain objects");
        pagestest::ReportRunner runner(LowLimits());
        runner.KeepSummary();
        auto report =
            runner.Run(fixtures::WriteFontObjects(fonts, objectStreams, runner.Path("budget.pdf")));
        ASSERT_TRUE(report);
        ExpectReadable(*report);
        std::vector<std::string> fontPages;
        for (const std::string& title : FontBookmarks(*report))
            if (title != "Text-extraction summary") fontPages.push_back(title);
        EXPECT_EQ(fontPages, reported);

        const std::string red = AllRedText(*report);
        const auto warnings = runner.TakeWarnings();
        for (size_t i = fit; i < kLarge; ++i) {
            const std::string object = std::to_string(5 + i) + " 0";
            const std::string named = objectStreams ? "so are the objects in it (" + object + ")"
                                                    : "object " + object + " read as null";
            EXPECT_NE(red.find(Unspaced(named)), std::string::npos) << named << " in " << red;
            EXPECT_EQ(std::count_if(
                          warnings.begin(), warnings.end(),
                          [&](const std::string& w) { return w.find(named) != std::string::npos; }),
                      1)
                << named;
        }
        EXPECT_NE(red.find(Unspaced("Document not read in full: ")), std::string::npos) << red;
    }
}

// A font whose program and ToUnicode table, and a page whose content, inflate past the bound of
// one stream. Each is said once, naming its object as the file numbers it, in the warnings and
// as a part of the document not read; nothing of what the decoder said on being stopped (qpdf's
// "input stream is complete but output may still be valid", told of "empty PDF", the report's
// copy of the font) reaches the user.
TEST(HostileDocuments, StreamsPastTheBoundAreNamedOnceByTheirObject) {
    pagestest::ReportRunner runner(LowLimits());
    runner.KeepSummary();
    auto pdf = fixtures::NewDocument();
    const std::string bomb = DeflatedSpaces("", 2);
    auto flate = QPDFObjectHandle::newName("/FlateDecode");
    auto font = fixtures::EmbeddedTrueType(*pdf);
    font.getKey("/FontDescriptor")
        .getKey("/FontFile2")
        .replaceStreamData(bomb, flate, QPDFObjectHandle::newNull());
    auto toUnicode = pagestest::Stream(*pdf, "");
    toUnicode.replaceStreamData(bomb, flate, QPDFObjectHandle::newNull());
    font.replaceKey("/ToUnicode", toUnicode);
    AddHelloPage(*pdf, font);
    auto page = fixtures::AddPage(
        *pdf, "", FontResources({{"F2", fixtures::StandardFont(*pdf, "Helvetica")}}));
    page.getKey("/Contents")
        .replaceStreamData(DeflatedSpaces("BT /F2 12 Tf 72 700 Td (Boom) Tj ET", 2), flate,
                           QPDFObjectHandle::newNull());
    const std::string path = fixtures::WriteAsStored(*pdf, runner.Path("streams.pdf"));

    std::vector<std::string> expected;
    {
        QPDF written;
        written.processFile(path.c_str());
        auto pages = written.getAllPages();
        QPDFObjectHandle f = pages.at(0).getKey("/Resources").getKey("/Font").getKey("/F1");
        for (QPDFObjectHandle stream : {f.getKey("/FontDescriptor").getKey("/FontFile2"),
                                        f.getKey("/ToUnicode"), pages.at(1).getKey("/Contents")})
            expected.push_back("object " + stream.getObjGen().unparse(' ') +
                               ": stream data inflates past 1 MB; the rest is not read");
    }

    auto report = runner.Run(path);
    ASSERT_TRUE(report);
    ExpectReadable(*report);
    const auto warnings = runner.TakeWarnings();
    for (const std::string& w : warnings) {
        EXPECT_EQ(w.find("input stream is complete"), std::string::npos) << w;
        EXPECT_EQ(w.find("empty PDF"), std::string::npos) << w;
    }
    const std::string red = AllRedText(*report);
    for (const std::string& what : expected) {
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), what), 1) << what;
        EXPECT_NE(red.find(Unspaced("Document not read in full: " + what)), std::string::npos)
            << what << " in " << red;
    }
}

// ---------------------------------------------------------------------------------------
// Lowered bounds
// ---------------------------------------------------------------------------------------

// One document, well inside the program's bounds, beyond two of the low ones: a page of
// 120 000 operators (the host's budget per page) and a ToUnicode range of 5 000 codes (the
// plug-in's bound per range, which it learns from the host's configuration). With the program's
// bounds the page is read and the code past 4 096 labelled; with the low ones the page is given
// up after its first text, and the code gets no label from the range.
TEST(HostileDocuments, LoweredBoundsAreHonouredThroughTheWholeRun) {
    const struct {
        const char* what;
        host::Limits limits;
        const char* red;
        bool lastCodeLabelled;
    } cases[] = {
        {"the program's bounds", host::Limits(), "", true},
        {"the low bounds", host::Limits::Low(), "Unaccessible content data in the whole document",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::PluginHostOptions options;
        options.limits = c.limits;
        pagestest::ReportRunner runner(options);
        auto pdf = fixtures::NewDocument();
        auto font =
            fixtures::CompositeFont(*pdf, QPDFObjectHandle::newName("/Identity-H"), "/DW 1000");
        font.replaceKey("/ToUnicode",
                        pagestest::Stream(*pdf, "1 beginbfrange <0000> <1387> <0041> endbfrange"));
        std::string content = "BT /F1 12 Tf 72 700 Td <00411300> Tj ET ";
        for (int i = 0; i < 60'000; ++i) content += "q Q ";
        fixtures::AddPage(*pdf, content, FontResources({{"F1", font}}));

        auto report = runner.Run(fixtures::WriteAsStored(*pdf, runner.Path("bounds.pdf")));
        ASSERT_TRUE(report);
        ExpectReport(*report, "1 page(s), 1 font(s)", {"TestCID"});
        EXPECT_EQ(InfoRedText(*report), c.red);
        // The font's glyph pages: one per block of 256 codes used.
        std::string fontPages;
        for (QPDFObjectHandle page : report->getAllPages())
            if (page.getObjGen() != report->getAllPages().at(0).getObjGen())
                fontPages += reporttest::PageText(page);
        EXPECT_NE(fontPages.find("U+0082"), std::string::npos) << fontPages;  // code 0x0041
        EXPECT_EQ(fontPages.find("U+1341") != std::string::npos, c.lastCodeLabelled) << fontPages;
    }
}

}  // namespace
