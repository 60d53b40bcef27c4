// The text-extraction summary pages.
#include "ExtractionSummary.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "FontInfo.h"
#include "GeneralInfoPage.h"
#include "Holders.h"
#include "PageUtil.h"
#include "Service.h"

using pageutil::PDEHolder;

namespace {

// Distances are in points with y growing upwards from the bottom of the page, so the layout starts
// at kFirstBaseline and subtracts a pitch for each line.
constexpr float kPageWidth = 595.0f;
constexpr float kPageHeight = 792.0f;
constexpr float kLeft = 50.0f;
constexpr float kRight = 552.0f;
constexpr float kFirstBaseline = 776.0f;  // as the general-info pages' line 1
constexpr float kBottom = 40.0f;

constexpr float kHeadingSize = 12.0f;
constexpr float kHeadingPitch = 16.0f;
constexpr int kLinesPerDocumentProblem = 4;
// The logo of the general-info pages stands at the top right, down to this baseline.
constexpr float kLogoLeft = 446.0f;
// With the first baseline at 776 and a pitch of 16, the lines at 760 and 744 still stand beside
// the logo; the one at 728 is below it and may use the full width.
constexpr float kLogoBottom = 742.0f;
constexpr float kRowSize = 8.0f;
constexpr float kHeaderPitch = 10.0f;
constexpr float kProblemSize = 7.0f;
constexpr float kProblemPitch = 9.0f;
constexpr float kProblemIndent = 62.0f;
constexpr int kLinesPerProblem = 3;
// A row: its first baseline this far below its top, its problems below that, a margin after.
constexpr float kRowAscent = 9.0f;
constexpr float kFirstProblemDrop = 10.0f;
// Row::Height and the steps in DrawPage both build on these distances and must agree. A row
// without problems is 9 + 3.5 = 12.5 high; three problem lines add 10 + 2 * 9, which gives 40.5,
// with the last baseline 3.5 above the row's bottom.
constexpr float kRowDescent = 3.5f;
constexpr float kBandLeft = kLeft - 4.0f;
constexpr float kBandRight = kRight + 4.0f;

// Colour components are 16.16 fixed-point numbers from 0 to fixedOne: 0x8000 is one half, and
// 0xF000 is 0.9375, a very light grey.
constexpr ASFixed kHeadingBlue = fixedOne;
constexpr ASFixed kNameBlue = 0x8000;
constexpr ASFixed kRed = fixedOne;
constexpr ASFixed kHeaderGrey = 0x5999;
constexpr ASFixed kBandGrey = 0xF000;
constexpr ASFixed kRuleGrey = 0xA000;

constexpr unsigned char kEllipsis = 0x85;  // Windows-1252
constexpr size_t kMaxTextBytes = 2048;

// The table's columns: left edge and width; numbers stand right-aligned at left + width.
struct Column {
    float left;
    float width;
    bool right;
};
// The order is shared by kColumns, Row::cells and the header ids in DrawPage, which are all
// indexed with these values. A new column needs its place in each of them, and kNone has to stay
// last because the drawing loops end there.
enum ColumnIndex { kFont, kType, kEmbedded, kToUnicode, kUsed, kFromToUnicode, kFallback, kNone };
constexpr Column kColumns[] = {
    {kLeft, 164.0f, false}, {222.0f, 62.0f, false}, {288.0f, 48.0f, false}, {340.0f, 56.0f, false},
    {398.0f, 27.0f, true},  {430.0f, 40.0f, true},  {472.0f, 40.0f, true},  {514.0f, 38.0f, true},
};

std::string Message(int id) { return Service.GetStringByID(id); }

// Replaces the first two "%i" of the string by a and b in that order and copies the rest as it
// stands, so "%i/%i" with 5 and 3 gives "5/3". The text never reaches printf: a string with a
// single "%i" just leaves b unused, and a third one is copied literally.
std::string FormatCount(int id, long long a, long long b) {
    std::string out;
    const long long values[] = {a, b};
    int next = 0;
    for (const char* p = Service.GetStringByID(id); *p; ++p) {
        if (p[0] == '%' && p[1] == 'i' && next < 2) {
            out += std::to_string(values[next++]);
            // Steps over the '%'; the loop's own increment then passes the 'i'.
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// UTF-8 text in the title font's encoding (Windows-1252; '?' for what it lacks). A page line
// never holds more than a few hundred characters, so a name of any length from a document
// is cut long before that.
std::string Encode(const std::string& utf8) {
    if (utf8.empty()) return {};
    size_t take = std::min(utf8.size(), kMaxTextBytes);
    // Moves the cut back to the start of a character, so that no UTF-8 sequence is split. If a
    // three-byte character begins at byte 2047, byte 2048 is a continuation byte and take drops to
    // 2047, which leaves the whole character out.
    while (take < utf8.size() && take > 0 &&
           (static_cast<unsigned char>(utf8[take]) & 0xC0) == 0x80)
        --take;
    CScopedASText text(
        gAcroSupportHFT->ASTextFromSizedUnicode(utf8.data(), kUTF8, static_cast<ASInt32>(take)));
    ASInt32 length = 0;
    // The bytes belong to the ASText, so they are copied into a string before it goes out of
    // scope.
    const char* bytes = gAcroSupportHFT->ASTextGetEncoded(text.Get(), kHostEncodingRoman, &length);
    return bytes != nullptr && length > 0 ? std::string(bytes, static_cast<size_t>(length))
                                          : std::string();
}

std::string ToUnicodeLabel(ToUnicodeState state) {
    switch (state) {
        case ToUnicodeState::Present:
            return Message(212);
        case ToUnicodeState::None:
            return Message(213);
        case ToUnicodeState::Empty:
            return Message(214);
        case ToUnicodeState::Unparsable:
            return Message(215);
        case ToUnicodeState::Name:
            return Message(216);
        case ToUnicodeState::Removed:
            return Message(217);
    }
    // Reached only by a value outside the enumerators; the cell then stays empty and
    // PageDrawing::Text draws nothing for it.
    return {};
}

struct Colour {
    ASFixed r = 0, g = 0, b = 0;
};
constexpr Colour kBlack{};

// The texts and shapes of one page, collected while it is laid out and handed to the page's
// content at the end, the shapes beneath the text.
class PageDrawing {
public:
    PageDrawing(CExtractionSummaryPage& page, PDEFont font)
        : m_page(page), m_font(font), m_text(gPDFEditWriteHFT->PDETextCreate()) {}

    // encoded: bytes in the font's encoding.
    void Text(const std::string& encoded, float x, float y, float size, Colour colour) {
        // Skipped texts add no run, so m_runs stays the number of runs really added, which Finish
        // relies on.
        if (encoded.empty()) return;
        PDEGraphicState state = pageutil::BlackRGBState(m_page.RGBSpace());
        state.fillColorSpec.value = PDEColorValue{{colour.r, colour.g, colour.b, 0}};
        const ASFixed s = FloatToFixed(size);
        // The matrix carries both the size, as the scale, and the position of the baseline's
        // start.
        ASFixedMatrix matrix{s, 0, 0, s, FloatToFixed(x), FloatToFixed(y)};
        gPDFEditWriteHFT->PDETextAdd(m_text.Get(), kPDETextRun, m_runs++,
                                     reinterpret_cast<const unsigned char*>(encoded.data()),
                                     static_cast<ASInt32>(encoded.size()), m_font, &state, &matrix);
    }

    // Takes the edges of the rectangle, while a kPDERect segment wants its corner with width and
    // height, hence the differences. The shape goes to the page at once, whereas text waits in
    // m_text for Finish.
    void Rect(float left, float bottom, float right, float top, ASFixed grey) {
        PDEGraphicState state = pageutil::BlackRGBState(m_page.RGBSpace());
        state.fillColorSpec.value = PDEColorValue{{grey, grey, grey, 0}};
        PDEHolder path(gPDFEditWriteHFT->PDEPathCreate());
        gPDFEditWriteHFT->PDEElementSetGState(path.Get(), &state);
        gPDFEditWriteHFT->PDEPathSetPaintOp(path.Get(), kPDEFill);
        gPDFEditWriteHFT->PDEPathAddSegment(path.Get(), kPDERect, FloatToFixed(left),
                                            FloatToFixed(bottom), FloatToFixed(right - left),
                                            FloatToFixed(top - bottom), 0, 0);
        m_page.Add(path.Take());
    }

    // To be called once, after the last Text: until then none of the text is on the page. Without
    // any run the empty text element is not added and stays with its holder.
    void Finish() {
        if (m_runs > 0) m_page.Add(m_text.Take());
    }

private:
    CExtractionSummaryPage& m_page;
    PDEFont m_font;
    PDEHolder m_text;
    int m_runs = 0;
};

}  // namespace

// One row: the font's cells and its problems, wrapped into lines of the page's width.
struct CExtractionSummary::Row {
    // Index into the record's fonts and, equally, into fontBookmarks, which is how DrawPage finds
    // the row's link.
    size_t font = 0;
    struct Cell {
        std::string encoded;
        Colour colour;
    };
    Cell cells[8];
    std::vector<std::string> problemLines;
    // The first problem line costs kFirstProblemDrop and each further one kProblemPitch, just as
    // DrawPage steps down through them.
    float Height() const {
        float height = kRowAscent + kRowDescent;
        if (!problemLines.empty()) {
            height +=
                kFirstProblemDrop + kProblemPitch * static_cast<float>(problemLines.size() - 1);
        }
        return height;
    }
};

// ---------------------------------------------------------------------------------------

CExtractionSummaryPage::CExtractionSummaryPage(PDDoc report, PDPage page, PDEFont titleFont)
    : CCurrentFontPage(report, page, titleFont) {}

CExtractionSummary::CExtractionSummary(PDDoc report, PDEFont titleFont)
    : m_pdDoc(report), m_pTitleFont(titleFont) {
    // Without a font the widths stay zero and Advance falls back to its average; Build makes no
    // pages in that case.
    if (titleFont != nullptr) gPDFEditReadHFT->PDEFontGetWidths(titleFont, m_widths);
}

// Widths are in thousandths of the font size: 556 at 8 points advances 4.448 points.
float CExtractionSummary::Advance(unsigned char byte, float size) const {
    // Codes the font gives no width are set as wide as an average glyph.
    return static_cast<float>(m_widths[byte] > 0 ? m_widths[byte] : 556) * size / 1000.0f;
}

float CExtractionSummary::TextWidth(const std::string& encoded, float size) const {
    float width = 0;
    for (unsigned char byte : encoded) width += Advance(byte, size);
    return width;
}

std::string CExtractionSummary::FitText(const std::string& utf8, float size, float width) const {
    return CutToWidth(Encode(utf8), size, width);
}

// Adds up the advances and stops at the first byte that passes the width; a text that fills it
// exactly still fits. The encoding has one byte per character, so any result is a valid place to
// cut. Callers take a result equal to the text's size to mean that it fits whole. With advances of
// 4.448 and a width of 10, two bytes fit (8.896) and the third does not.
size_t CExtractionSummary::FittingPrefix(const std::string& encoded, float size,
                                         float width) const {
    float used = 0;
    for (size_t i = 0; i < encoded.size(); ++i) {
        used += Advance(static_cast<unsigned char>(encoded[i]), size);
        if (used > width) return i;
    }
    return encoded.size();
}

std::vector<std::string> CExtractionSummary::Wrap(const std::string& utf8, float size,
                                                  float firstWidth, float width,
                                                  int maxLines) const {
    std::vector<std::string> lines;
    std::string rest = Encode(utf8);
    // Each pass takes one line off the front of rest, and always at least one byte, so the loop
    // ends whatever the widths are.
    while (!rest.empty()) {
        const float room = lines.empty() ? firstWidth : width;
        size_t cut = FittingPrefix(rest, size, room);
        if (cut == rest.size()) {
            lines.push_back(rest);
            break;
        }
        // This is the last line allowed and rest is known not to fit, so it is cut with an
        // ellipsis instead of broken at a space.
        if (static_cast<int>(lines.size()) + 1 == maxLines) {
            lines.push_back(CutToWidth(rest, size, room));
            break;
        }
        // At the last space that leaves the line within its room; a word longer than the
        // line is cut where the room ends.
        const size_t space = rest.rfind(' ', cut);
        // A space at position 0 is no use as a break, since it would make an empty line.
        if (space != std::string::npos && space > 0) cut = space;
        // When not even one character fits, one is taken all the same; otherwise rest would never
        // get shorter.
        if (cut == 0) cut = 1;
        lines.push_back(rest.substr(0, cut));
        // Spaces at the break belong to neither line; if nothing else is left, rest becomes empty
        // and no blank line follows.
        const size_t next = rest.find_first_not_of(' ', cut);
        rest.erase(0, next == std::string::npos ? rest.size() : next);
    }
    return lines;
}

std::string CExtractionSummary::CutToWidth(std::string encoded, float size, float width) const {
    if (FittingPrefix(encoded, size, width) == encoded.size()) return encoded;
    const std::string ellipsis(1, static_cast<char>(kEllipsis));
    // Room for the ellipsis is set aside first, so that text and ellipsis together keep within the
    // width. If the width is smaller than the ellipsis, nothing of the text remains and the
    // ellipsis stands alone.
    encoded.resize(FittingPrefix(encoded, size, width - TextWidth(ellipsis, size)));
    // No space before the ellipsis: "Times New…", not "Times …".
    while (!encoded.empty() && encoded.back() == ' ') encoded.pop_back();
    return encoded + ellipsis;
}

void CExtractionSummary::CreateBookmark(PDBookmark root) {
    try {
        // The bookmark is made with a blank title, and the real one is set as an ASText below
        // because the message is UTF-8.
        m_bookmark = gPDModelHFT->PDBookmarkAddNewChild(root, " ");
        CScopedASText title(gAcroSupportHFT->ASTextFromUnicode(Message(200).c_str(), kUTF8));
        gPDModelHFT->PDBookmarkSetTitleASText(m_bookmark, title.Get());
    } catch (...) {
        Service.ExceptionAlert("CExtractionSummary::CreateBookmark");
    }
}

int CExtractionSummary::Build(const ReportRecord& record,
                              const std::vector<PDBookmark>& fontBookmarks, int after) {
    // A missing document or title font means no summary, without an alert; exceptions from the
    // layout are reported and not passed on to the caller.
    if (m_pdDoc == nullptr || m_pTitleFont == nullptr) return 0;
    try {
        return BuildPages(record, fontBookmarks, after);
    } catch (...) {
        Service.ExceptionAlert("CExtractionSummary::Build");
        return 0;
    }
}

int CExtractionSummary::BuildPages(const ReportRecord& record,
                                   const std::vector<PDBookmark>& fontBookmarks, int after) {
    // Rows first: their heights decide the pages.
    std::vector<Row> rows;
    rows.reserve(record.fonts.size());
    const float problemWidth = kRight - kProblemIndent;
    for (size_t i = 0; i < record.fonts.size(); ++i) {
        const FontRecord& font = record.fonts[i];
        Row row;
        row.font = i;
        std::string suffix;
        if (font.objectNumber > 0) suffix = ObjectReferenceText(font.objectNumber, font.generation);
        std::string name = font.name.empty() ? Message(13) : font.name;
        // A font named after its object (CFontInfo::NameAfterObject) carries it once.
        if (!suffix.empty() && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.resize(name.size() - suffix.size());
        // The object reference is added after the name has been cut to the space it leaves. A
        // reference 40 points wide leaves 124 of the column's 164 for the name, so a long name
        // loses its end but the reference stays readable.
        const std::string encodedSuffix = Encode(suffix);
        row.cells[kFont] = {
            FitText(name, kRowSize, kColumns[kFont].width - TextWidth(encodedSuffix, kRowSize)) +
                encodedSuffix,
            Colour{0, 0, kNameBlue}};
        row.cells[kType] = {FitText(font.subtype, kRowSize, kColumns[kType].width), kBlack};
        // A Type 3 font draws its glyphs with procedures in its own dictionary and has no font
        // program to embed, so neither answer would fit.
        if (font.subtype == "Type3") {
            row.cells[kEmbedded] = {"-", kBlack};
        } else {
            row.cells[kEmbedded] = {
                FitText(Message(font.embedded ? 210 : 211), kRowSize, kColumns[kEmbedded].width),
                font.embedded ? kBlack : Colour{kRed, 0, 0}};
        }
        row.cells[kToUnicode] = {
            FitText(ToUnicodeLabel(font.toUnicode), kRowSize, kColumns[kToUnicode].width),
            font.toUnicode == ToUnicodeState::Present ? kBlack : Colour{kRed, 0, 0}};
        row.cells[kUsed] = {std::to_string(font.usedCodes.size()), kBlack};
        row.cells[kFromToUnicode] = {std::to_string(font.fromToUnicode), kBlack};
        // Without the host's extraction service nothing is known of the fallbacks.
        row.cells[kFallback] = {font.fallbacksKnown ? std::to_string(font.fromFallback) : "-",
                                kBlack};
        // Red only when the fallbacks were asked; without them the count does not show that a code
        // has no text at all.
        row.cells[kNone] = {
            std::to_string(font.notExtracted),
            font.notExtracted > 0 && font.fallbacksKnown ? Colour{kRed, 0, 0} : kBlack};

        // The limit of lines holds for one problem, not for the row: a font with four long
        // problems can have twelve lines and a height of 121.5.
        for (const FontProblem& problem : font.problems) {
            for (std::string& line :
                 Wrap(problem.sentence, kProblemSize, problemWidth, problemWidth, kLinesPerProblem))
                row.problemLines.push_back(std::move(line));
        }
        rows.push_back(std::move(row));
    }

    int pagesMade = 0;
    size_t next = 0;
    const ASFixedRect mediaBox{0, FloatToFixed(kPageHeight), FloatToFixed(kPageWidth), 0};

    // One page is made even without any font, as it carries the document's problems and is the
    // target of the bookmark. DrawPage places at least one row on each page while rows remain, so
    // the loop moves on.
    while (pagesMade == 0 || (next < rows.size() && pagesMade < kMaxPages)) {
        // The new page goes in behind the given index: with after = 4 the first becomes page index
        // 5, and the second, inserted after 5, becomes 6.
        PDPage pdPage = gPDModelHFT->PDDocCreatePage(m_pdDoc, after + pagesMade, mediaBox);
        ++pagesMade;
        auto page = std::make_unique<CExtractionSummaryPage>(m_pdDoc, pdPage, m_pTitleFont);
        page->Initialize();
        page->ActivatePage();
        if (pOrvaneLogo != nullptr) pOrvaneLogo->InsertLogo(m_pdDoc, pdPage, 0);
        // Declared after page, so it runs before page is destroyed, and also when DrawPage throws.
        // By then DrawPage has normally handed over its text through Finish.
        holders::OnExit writeBack([&page] { page->ReleasePage(); });
        next = DrawPage(*page, pagesMade, rows, next, record.document, fontBookmarks);
    }
    return pagesMade;
}

size_t CExtractionSummary::DrawPage(CExtractionSummaryPage& page, int pageNumber,
                                    const std::vector<Row>& rows, size_t next,
                                    const DocumentRecord& document,
                                    const std::vector<PDBookmark>& fontBookmarks) {
    PDPage pdPage = page.Page();
    if (pageNumber == 1) {
        // The destination can only be made now that the first page exists, which is why
        // CreateBookmark leaves the action unset.
        PDAction action = Service.CreateViewDestinationAction(m_pdDoc, pdPage);
        if (gPDModelHFT->PDBookmarkIsValid(m_bookmark) && gPDModelHFT->PDActionIsValid(action))
            gPDModelHFT->PDBookmarkSetAction(m_bookmark, action);
    }

    PageDrawing drawing(page, m_pTitleFont);
    float y = kFirstBaseline;
    const std::string heading = Message(200) + (pageNumber > 1 ? Message(219) : "");
    drawing.Text(Encode(heading), kLeft, y, kHeadingSize, Colour{0, 0, kHeadingBlue});
    y -= kHeadingPitch;

    if (pageNumber == 1) {
        // Lines beside the logo end before it; long sentences go on on further lines.
        auto line = [&](const std::string& text, Colour colour) {
            // Wrap knows just two widths, so the room of the second line holds for all later ones.
            // A text starting at 760 keeps 396 points even for a line that lands below the logo;
            // one starting at 744 gets 396 and then 502.
            auto room = [&](float baseline) {
                return baseline > kLogoBottom ? kLogoLeft - kLeft : kRight - kLeft;
            };
            for (const std::string& piece :
                 Wrap(text, kHeadingSize, room(y), room(y - kHeadingPitch),
                      kLinesPerDocumentProblem)) {
                drawing.Text(piece, kLeft, y, kHeadingSize, colour);
                y -= kHeadingPitch;
            }
        };
        const bool unused = document.fontsUsed < document.fontsPresent;
        line(FormatCount(201, document.fontsPresent, document.fontsUsed),
             unused ? Colour{kRed, 0, 0} : kBlack);
        for (const FontProblem& problem : document.problems) {
            // The line above already gives the numbers of fonts present and used, in red when they
            // differ.
            if (problem.code == problemcode::kFontsUnused) continue;
            line(problem.sentence, Colour{kRed, 0, 0});
        }
    }

    // The table's header: "Codes" over the used codes, "Text from" over where it comes from.
    y -= 4.0f;
    const Colour grey{kHeaderGrey, kHeaderGrey, kHeaderGrey};
    auto cell = [&](int column, const std::string& encoded, float baseline, Colour colour) {
        const Column& c = kColumns[column];
        const float x = c.right ? c.left + c.width - TextWidth(encoded, kRowSize) : c.left;
        drawing.Text(encoded, x, baseline, kRowSize, colour);
    };
    // The label may be 20 points wider than its column. It is right-aligned at 425 and so can
    // reach left to 378, where this upper header line is otherwise empty.
    cell(kUsed, FitText(Message(206), kRowSize, kColumns[kUsed].width + 20), y, grey);
    drawing.Text(FitText(Message(218), kRowSize, kRight - kColumns[kFromToUnicode].left),
                 kColumns[kFromToUnicode].left, y, kRowSize, grey);
    y -= kHeaderPitch;
    const int headers[] = {202, 203, 204, 205, 238, 207, 208, 209};
    for (int column = kFont; column <= kNone; ++column) {
        // Right-aligned headers may use the gap of 2 points before their column, for example from
        // 470 to 472.
        const float width = kColumns[column].width + (kColumns[column].right ? 2.0f : 0.0f);
        cell(column, FitText(Message(headers[column]), kRowSize, width), y, grey);
    }
    y -= 4.0f;
    drawing.Rect(kBandLeft, y - 0.5f, kBandRight, y, kRuleGrey);

    // Rows while they fit; the last page allowed keeps a line for the fonts left out.
    const bool lastAllowed = pageNumber == kMaxPages;
    float top = y - 1.0f;
    int onPage = 0;
    while (next < rows.size()) {
        const Row& row = rows[next];
        // The reserve is needed only while another row would follow this one; the last row may use
        // the space down to kBottom.
        const float reserve = lastAllowed && next + 1 < rows.size() ? kHeadingPitch : 0.0f;
        // The first row of a page is drawn even when it is too high for it; moving it on would
        // only repeat the problem on the next page.
        if (onPage > 0 && top - row.Height() - reserve < kBottom) break;
        const float bottom = top - row.Height();
        // The shading follows the index in the whole table, so the alternation carries on across
        // pages.
        if (next % 2 == 1) drawing.Rect(kBandLeft, bottom, kBandRight, top, kBandGrey);
        float baseline = top - kRowAscent;
        for (int column = kFont; column <= kNone; ++column)
            cell(column, row.cells[column].encoded, baseline, row.cells[column].colour);
        baseline -= kFirstProblemDrop;
        for (const std::string& problem : row.problemLines) {
            drawing.Text(problem, kProblemIndent, baseline, kProblemSize, Colour{kRed, 0, 0});
            baseline -= kProblemPitch;
        }
        if (row.font < fontBookmarks.size() &&
            gPDModelHFT->PDBookmarkIsValid(fontBookmarks[row.font])) {
            // The link takes over the action the bookmark has at this moment, so the font
            // bookmarks need theirs before Build; a row without a valid one is drawn with no link.
            // The area spans the whole band, problem lines included.
            PDAction action = gPDModelHFT->PDBookmarkGetAction(fontBookmarks[row.font]);
            if (gPDModelHFT->PDActionIsValid(action)) {
                const ASFixedRect area{FloatToFixed(kBandLeft), FloatToFixed(top),
                                       FloatToFixed(kBandRight), FloatToFixed(bottom)};
                pageutil::AddLinkAnnot(m_pdDoc, pdPage, area, action);
            }
        }
        top = bottom;
        ++next;
        ++onPage;
    }
    if (lastAllowed && next < rows.size()) {
        // The rows from next on are those that got no place; the second number is a filler.
        const std::string more = FormatCount(237, static_cast<long long>(rows.size() - next), 0);
        drawing.Text(Encode(more), kLeft, top - kHeadingPitch + 4.0f, kRowSize, kBlack);
    }
    drawing.Finish();
    return next;
}
