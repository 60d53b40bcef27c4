// Helpers for the glyph-table page tests: whole report runs through the real module on
// documents built in code, and a reading of what a report page draws where.
#pragma once

#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "fixtures/plugin_host.h"

namespace pagestest {

// A text show on a report page: the font's /BaseFont (or /Name), the bytes, the text matrix
// with the font size folded in, and the fill colour.
struct Shown {
    std::string font;
    std::string bytes;
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    double r = 0, g = 0, bl = 0;
};

// A filled rectangle with its fill colour.
struct Filled {
    double x = 0, y = 0, w = 0, h = 0;
    double r = 0, g = 0, b = 0;
};

struct PageDrawing {
    std::vector<Shown> texts;
    std::vector<Filled> rects;

    // Texts in the font near the point (within a tenth of a point).
    std::vector<Shown> TextsAt(const std::string& font, double x, double y) const;
    // Rectangles whose lower left corner is at the point.
    std::vector<Filled> RectsAt(double x, double y) const;
    // Title line n (1..7): the title font's texts on its baseline, joined in content order.
    std::string TitleLine(int n) const;
    // The pieces of title line n in the colour.
    std::string TitleLineIn(int n, double r, double g, double b) const;
};

PageDrawing ReadPage(QPDFObjectHandle page);

// The glyph origin of a code's box: (50 + 34 * column, 640 - 40 * row) of its low byte.
double CellX(int code);
double CellY(int code);

// A bookmark with the page it leads to (0-based, -1 when none) and its children.
struct Bookmark {
    std::string title;
    int page = -1;
    std::vector<Bookmark> kids;
};
std::vector<Bookmark> Bookmarks(QPDF& report);
// The first top-level bookmark with that title, or null.
const Bookmark* FindBookmark(const std::vector<Bookmark>& top, const std::string& title);

// The 0-based pages that the general-info pages' links lead to, in order.
std::vector<int> LinkTargets(QPDF& report);

// Takes the text-extraction summary (its pages and its bookmark) out of a report read back,
// for tests of the pages that were there before it: the font pages are then where they are
// in a report without the summary. The summary has tests of its own.
void StripSummary(QPDF& report);

// Runs "Create Font Report" through the real module; one at a time (the host is a singleton).
class ReportRunner {
public:
    ReportRunner();
    // A host of that language, or without some of its tables.
    explicit ReportRunner(const fixtures::PluginHostOptions& options);
    ~ReportRunner();
    ReportRunner(const ReportRunner&) = delete;
    ReportRunner& operator=(const ReportRunner&) = delete;

    // A file path in this runner's temporary folder.
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // The report of the document at path, read back from the saved file; null on failure.
    // The copy read back has no text-extraction summary (pages and bookmark) unless
    // KeepSummary() was called: these tests look at the general-info and font pages.
    std::shared_ptr<QPDF> Run(const std::string& path);
    void KeepSummary() { m_keepSummary = true; }
    fixtures::RecordingUi& Ui() { return m_host->Ui(); }
    // The host's warnings of the runs so far, taken.
    std::vector<std::string> TakeWarnings() { return m_host->Host().TakeWarnings(); }

private:
    std::unique_ptr<fixtures::PluginHost> m_host;
    std::string m_dir;
    int m_runs = 0;
    bool m_keepSummary = false;
};

// A one-page document that shows the bytes in the font at 12 points with the text matrix
// (e.g. "1 0 0 1 72 700"), written to path with its streams as they are.
std::string WriteDocument(QPDF& pdf, QPDFObjectHandle font, const std::string& bytes,
                          const std::string& path, const std::string& matrix = "1 0 0 1 72 700");

// A stream object holding the text (a ToUnicode CMap, a CIDSet, ...).
QPDFObjectHandle Stream(QPDF& pdf, const std::string& text);

// A ToUnicode CMap with bfchar entries "<src> <dst>" (hex without brackets), for code bytes
// of the given length.
std::string ToUnicodeCMap(const std::vector<std::pair<std::string, std::string>>& entries,
                          int codeBytes);

}  // namespace pagestest
