/*
 * Runs the report command on a test document and turns the saved result into plain values that
 * tests can compare. ReportRunner opens the document in the host, runs the command, saves the
 * report and reads it back with qpdf, by default without its summary. ReadPage then sends a page's
 * content through a recorder that keeps texts and rectangles, while Bookmarks and LinkTargets turn
 * destinations into page indexes through a map of page object ids. WriteDocument, Stream and
 * ToUnicodeCMap build the input side.
 */
#include "pages_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "fixtures/pdf_builder.h"
#include "report_support.h"

namespace pagestest {

namespace {

// The same tolerance serves positions, matrix entries and colour components, so two greys less
// than 0.1 apart also count as equal.
constexpr double kNear = 0.1;

bool Near(double a, double b) { return std::fabs(a - b) < kNear; }

// Follows what a page's own content stream draws; forms (the logo) are not entered.
class DrawingRecorder : public QPDFObjectHandle::ParserCallbacks {
public:
    explicit DrawingRecorder(QPDFObjectHandle resources) : m_fonts(resources.getKey("/Font")) {}

    // Operands come before their operator in a content stream, so they pile up here until it
    // arrives. The list is emptied after ignored operators too; leftovers would break the operand
    // counts that Apply tests.
    void handleObject(QPDFObjectHandle obj) override {
        if (!obj.isOperator()) {
            m_operands.push_back(obj);
            return;
        }
        Apply(obj.getOperatorValue());
        m_operands.clear();
    }
    void handleEOF() override {}

    PageDrawing drawing;

private:
    // What q saves and Q restores. The text matrix stays outside it, since BT starts it afresh.
    struct State {
        double r = 0, g = 0, b = 0;
        std::string font;
        double size = 1;
    };

    double Num(size_t i) { return m_operands[i].getNumericValue(); }

    void Apply(const std::string& op) {
        const size_t n = m_operands.size();
        if (op == "q") {
            // A Q without a matching q falls through the whole chain and changes nothing.
            m_saved.push_back(m_state);
        } else if (op == "Q" && !m_saved.empty()) {
            m_state = m_saved.back();
            m_saved.pop_back();
        } else if (op == "g" && n == 1) {
            m_state.r = m_state.g = m_state.b = Num(0);
        } else if ((op == "rg" || op == "sc" || op == "scn") && n == 3) {
            // Three operands are taken as red, green and blue whatever colour space is set; sc or
            // scn with another number of operands leaves the colour as it was.
            m_state.r = Num(0);
            m_state.g = Num(1);
            m_state.b = Num(2);
        } else if (op == "Tf" && n == 2) {
            QPDFObjectHandle font = m_fonts.isDictionary() ? m_fonts.getKey(m_operands[0].getName())
                                                           : QPDFObjectHandle::newNull();
            QPDFObjectHandle name = font.getKey("/BaseFont");
            // A Type3 font has no /BaseFont, so its /Name identifies it. The leading slash is
            // dropped: /T3 is recorded as T3.
            if (!name.isName()) name = font.getKey("/Name");
            m_state.font = name.isName() ? name.getName().substr(1) : "";
            m_state.size = Num(1);
        } else if (op == "BT") {
            m_tm = {1, 0, 0, 1, 0, 0};
        } else if (op == "Tm" && n == 6) {
            for (size_t i = 0; i < 6; ++i) m_tm[i] = Num(i);
        } else if (op == "Td" && n == 2) {
            // The offset is in the text space of the current matrix, so it is scaled and turned
            // first: after "2 0 0 2 10 20 Tm", "5 0 Td" moves e from 10 to 10 + 5 * 2 = 20. One
            // matrix can serve as both line and text matrix because Show never advances it.
            m_tm[4] += Num(0) * m_tm[0] + Num(1) * m_tm[2];
            m_tm[5] += Num(0) * m_tm[1] + Num(1) * m_tm[3];
        } else if (op == "Tj" && n == 1 && m_operands[0].isString()) {
            Show(m_operands[0].getStringValue());
        } else if (op == "TJ" && n == 1 && m_operands[0].isArray()) {
            std::string bytes;
            // The numbers between the strings only adjust spacing. They are dropped, and the whole
            // array becomes one text at its starting point.
            for (auto& item : m_operands[0].aitems())
                if (item.isString()) bytes += item.getStringValue();
            Show(bytes);
        } else if (op == "re" && n == 4) {
            // The rectangle is recorded when the path is built, with the fill colour in force
            // then, without waiting for a painting operator.
            drawing.rects.push_back(
                {Num(0), Num(1), Num(2), Num(3), m_state.r, m_state.g, m_state.b});
        }
    }

    void Show(const std::string& bytes) {
        const double s = m_state.size;
        // The size scales the four linear entries but not the origin: 12 points under an identity
        // matrix gives a = d = 12, which is what the title line readers look for.
        drawing.texts.push_back({m_state.font, bytes, m_tm[0] * s, m_tm[1] * s, m_tm[2] * s,
                                 m_tm[3] * s, m_tm[4], m_tm[5], m_state.r, m_state.g, m_state.b});
    }

    QPDFObjectHandle m_fonts;
    std::vector<QPDFObjectHandle> m_operands;
    State m_state;
    std::vector<State> m_saved;
    std::vector<double> m_tm = {1, 0, 0, 1, 0, 0};
};

double TitleBaseline(int n) { return 776.0 - 16.0 * (n - 1); }

void CollectBookmarks(QPDFObjectHandle parent, const std::map<QPDFObjGen, int>& pages,
                      std::vector<Bookmark>& out, int depth) {
    int guard = 0;
    // Both limits end the walk on a damaged outline whose links form a loop: at most 10000
    // siblings per list, and levels 0 to 7.
    for (auto item = parent.getKey("/First"); item.isDictionary() && guard < 10000 && depth < 8;
         item = item.getKey("/Next"), ++guard) {
        Bookmark mark;
        mark.title = item.getKey("/Title").getUTF8Value();
        auto dest = item.hasKey("/Dest") ? item.getKey("/Dest") : item.getKey("/A").getKey("/D");
        // Only an explicit destination array is resolved, by the page object in its first element.
        // With a named destination, or a page not in the map, the bookmark keeps -1.
        if (dest.isArray() && dest.getArrayNItems() > 0) {
            auto it = pages.find(dest.getArrayItem(0).getObjGen());
            if (it != pages.end()) mark.page = it->second;
        }
        CollectBookmarks(item, pages, mark.kids, depth + 1);
        out.push_back(std::move(mark));
    }
}

// The indexes fit the page list at the time of the call; after a page is removed the map must be
// built again.
std::map<QPDFObjGen, int> PageIndexes(QPDF& report) {
    std::map<QPDFObjGen, int> pages;
    int index = 0;
    for (QPDFObjectHandle page : report.getAllPages()) pages[page.getObjGen()] = index++;
    return pages;
}

// The text-extraction summary's titles in the report languages.
bool IsSummaryTitle(const std::string& title) {
    // The match is exact. Under any other title StripSummary finds no item and leaves the report
    // as it is.
    return title == "Text-extraction summary" || title == "Zusammenfassung der Textextraktion";
}

}  // namespace

std::vector<Shown> PageDrawing::TextsAt(const std::string& font, double x, double y) const {
    std::vector<Shown> out;
    for (const auto& text : texts)
        if (text.font == font && Near(text.e, x) && Near(text.f, y)) out.push_back(text);
    return out;
}

std::vector<Filled> PageDrawing::RectsAt(double x, double y) const {
    std::vector<Filled> out;
    for (const auto& rect : rects)
        if (Near(rect.x, x) && Near(rect.y, y)) out.push_back(rect);
    return out;
}

std::string PageDrawing::TitleLine(int n) const {
    std::string line;
    for (const auto& text : texts)
        if (Near(text.f, TitleBaseline(n)) && text.e >= 49 && Near(text.a, 12)) line += text.bytes;
    return line;
}

std::string PageDrawing::TitleLineIn(int n, double r, double g, double b) const {
    std::string line;
    for (const auto& text : texts) {
        if (Near(text.f, TitleBaseline(n)) && text.e >= 49 && Near(text.a, 12) && Near(text.r, r) &&
            Near(text.g, g) && Near(text.bl, b))
            line += text.bytes;
    }
    return line;
}

PageDrawing ReadPage(QPDFObjectHandle page) {
    DrawingRecorder recorder(page.getKey("/Resources"));
    QPDFPageObjectHelper(page).parseContents(&recorder);
    return recorder.drawing;
}

// Code 65 (0x41) is column 1, row 4, so its origin is (84, 480). Bits above the low byte are
// masked off.
double CellX(int code) { return 50.0 + 34.0 * (code & 15); }
double CellY(int code) { return 640.0 - 40.0 * ((code >> 4) & 15); }

std::vector<Bookmark> Bookmarks(QPDF& report) {
    std::vector<Bookmark> out;
    CollectBookmarks(report.getRoot().getKey("/Outlines"), PageIndexes(report), out, 0);
    return out;
}

// The result points into the caller's vector, so that vector must outlive it and stay unchanged.
const Bookmark* FindBookmark(const std::vector<Bookmark>& top, const std::string& title) {
    for (const auto& mark : top)
        if (mark.title == title) return &mark;
    return nullptr;
}

std::vector<int> LinkTargets(QPDF& report) {
    const auto pages = PageIndexes(report);
    std::vector<int> out;
    for (QPDFObjectHandle page : report.getAllPages()) {
        auto annots = page.getKey("/Annots");
        if (!annots.isArray()) continue;
        for (auto& annot : annots.aitems()) {
            if (annot.getKey("/Subtype").isName() && annot.getKey("/Subtype").getName() != "/Link")
                continue;
            auto dest =
                annot.hasKey("/Dest") ? annot.getKey("/Dest") : annot.getKey("/A").getKey("/D");
            if (!dest.isArray() || dest.getArrayNItems() < 1) continue;
            auto it = pages.find(dest.getArrayItem(0).getObjGen());
            // A link whose array leads to no current page, such as one StripSummary took out,
            // still yields an entry of -1; a link without a destination array yields none.
            out.push_back(it == pages.end() ? -1 : it->second);
        }
    }
    return out;
}

// The summary pages run from its bookmark's page up to the page of the bookmark after
// it (the first font's), or to the end.
void StripSummary(QPDF& report) {
    QPDFObjectHandle outlines = report.getRoot().getKey("/Outlines");
    if (!outlines.isDictionary()) return;
    QPDFObjectHandle item = outlines.getKey("/First");
    for (int guard = 0; item.isDictionary() && guard < 10000; ++guard) {
        if (IsSummaryTitle(item.getKey("/Title").getUTF8Value())) break;
        item = item.getKey("/Next");
    }
    if (!item.isDictionary()) return;
    const auto indexes = PageIndexes(report);
    auto pageOf = [&indexes](QPDFObjectHandle mark) {
        if (!mark.isDictionary()) return -1;
        auto it = indexes.find(reporttest::DestinationPage(mark));
        return it == indexes.end() ? -1 : it->second;
    };
    const int first = pageOf(item);
    const int next = pageOf(item.getKey("/Next"));
    // With the summary on page 2 and the next bookmark on page 5, pages 4, 3 and 2 go. When the
    // next bookmark is missing or has no page, pageOf gives -1 and everything to the end goes.
    const int end = next > first ? next : static_cast<int>(indexes.size());
    if (first >= 0) {
        // This is a copy of the page list, because removePage changes the one qpdf holds.
        auto pages = report.getAllPages();
        for (int i = end - 1; i >= first; --i) report.removePage(pages[static_cast<size_t>(i)]);
    }
    // Each neighbour, or the outline root where there is none, now points past the item.
    QPDFObjectHandle prev = item.getKey("/Prev");
    QPDFObjectHandle after = item.getKey("/Next");
    // An end of the list loses its key instead of pointing at null. If the summary was the only
    // bookmark, the root loses both /First and /Last.
    auto point = [](QPDFObjectHandle from, const char* key, QPDFObjectHandle to) {
        if (to.isDictionary())
            from.replaceKey(key, to);
        else
            from.removeKey(key);
    };
    if (prev.isDictionary())
        point(prev, "/Next", after);
    else
        point(outlines, "/First", after);
    if (after.isDictionary())
        point(after, "/Prev", prev);
    else
        point(outlines, "/Last", prev);
    QPDFObjectHandle count = outlines.getKey("/Count");
    if (count.isInteger() && count.getIntValue() > 0)
        outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(count.getIntValue() - 1));
}

ReportRunner::ReportRunner() : ReportRunner(fixtures::PluginHostOptions{}) {}

ReportRunner::ReportRunner(const fixtures::PluginHostOptions& options)
    : m_host(std::make_unique<fixtures::PluginHost>(options)), m_dir(fixtures::TempDir("pages")) {
    // This is an EXPECT because a fatal ASSERT returns from the function, which a constructor does
    // not allow.
    EXPECT_EQ(m_host->LoadPlugins().size(), 1u);
}

ReportRunner::~ReportRunner() {
    m_host.reset();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::filesystem::remove_all(m_dir, ignored);
}

std::shared_ptr<QPDF> ReportRunner::Run(const std::string& path) {
    host::Host& h = m_host->Host();
    h.OpenActiveDocument(path, "", 0);
    if (!h.RunMenuItem("Orva:Glyphalyzer_ListFonts")) {
        ADD_FAILURE() << "the report command did not run";
        return nullptr;
    }
    auto windows = h.TakeOpenedWindows();
    h.CloseActiveDocument();
    if (windows.size() != 1u) {
        ADD_FAILURE() << "expected one report window, got " << windows.size();
        return nullptr;
    }
    // Each run gets its own file name. qpdf reads objects from the file on demand, so overwriting
    // an earlier report could spoil one a test still holds.
    const std::string out = Path("report-" + std::to_string(++m_runs) + ".pdf");
    h.SaveDocument(windows[0].pdDoc, out);
    h.CloseDocument(windows[0].pdDoc);
    auto report = std::make_shared<QPDF>();
    report->processFile(out.c_str());
    // Only the copy in memory is stripped; the saved file keeps its summary.
    if (!m_keepSummary) StripSummary(*report);
    return report;
}

std::string WriteDocument(QPDF& pdf, QPDFObjectHandle font, const std::string& bytes,
                          const std::string& path, const std::string& matrix) {
    std::string hex;
    char digits[3];
    // The byte must be unsigned: a negative char would widen to FFFFFFE9 instead of E9 and be cut
    // to FF by the buffer. Writing hex also spares escaping brackets and backslashes in the shown
    // bytes.
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        hex += digits;
    }
    auto resources = QPDFObjectHandle::parse("<< /Font << >> >>");
    // The handle from getKey shares its dictionary with resources, so the font added here shows up
    // there.
    resources.getKey("/Font").replaceKey("/F1", font);
    fixtures::AddPage(pdf, "BT /F1 12 Tf " + matrix + " Tm <" + hex + "> Tj ET", resources);
    // Streams are written as they are, so that a fixture may hold data its filter rejects.
    return fixtures::WriteAsStored(pdf, path);
}

QPDFObjectHandle Stream(QPDF& pdf, const std::string& text) {
    return pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, text));
}

std::string ToUnicodeCMap(const std::vector<std::pair<std::string, std::string>>& entries,
                          int codeBytes) {
    // The range spans all codes of that length: two bytes give <0000> to <FFFF>. Each source code
    // in entries needs the same number of digits, here four.
    const std::string low(static_cast<size_t>(codeBytes) * 2, '0');
    const std::string high(static_cast<size_t>(codeBytes) * 2, 'F');
    std::string text =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CMapName /Test-UTF16 def /CMapType 2 def\n"
        "1 begincodespacerange <" +
        low + "> <" + high + "> endcodespacerange\n" + std::to_string(entries.size()) +
        " beginbfchar\n";
    for (const auto& [code, unicode] : entries) text += "<" + code + "> <" + unicode + ">\n";
    text += "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
    return text;
}

}  // namespace pagestest
