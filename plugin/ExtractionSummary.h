// The text-extraction summary: pages between the general-info pages and the font pages with one
// row per font (name and object, type, embedded, ToUnicode state, codes used and where their
// text comes from) and the font's problems below it, each row a link to the font's page; above
// the table the document's problems. It draws only what the run's records say.
#pragma once

#include <string>
#include <vector>

#include "CurrentPage.h"
#include "FontRecord.h"
#include "PIMain.h"

// One summary page: the font page frame without a font, for its content and logo.
class CExtractionSummaryPage : public CCurrentFontPage {
public:
    CExtractionSummaryPage(PDDoc report, PDPage page, PDEFont titleFont);
    // Inserts an element behind the ones made before it (and the logo) and releases it.
    void Add(PDEElement elem) { AddElement(elem); }
    PDEColorSpace RGBSpace() const { return m_pdeRGBSpace.Get(); }
    PDPage Page() const { return m_pdPage; }
};

class CExtractionSummary {
public:
    // Pages never run on for ever, whatever the number of fonts.
    static constexpr int kMaxPages = 50;

    CExtractionSummary(PDDoc report, PDEFont titleFont);
    CExtractionSummary(const CExtractionSummary&) = delete;
    CExtractionSummary& operator=(const CExtractionSummary&) = delete;

    // The summary's bookmark as the next child of root; made before the font pages' bookmarks
    // so that it stands between "General Info" and the fonts. Its action is set by Build.
    void CreateBookmark(PDBookmark root);
    // Inserts the summary pages after the page index `after` (the last general-info page).
    // fontBookmarks[i] leads to the page of record.fonts[i] (an invalid bookmark: no link).
    // The number of pages made; 0 on failure (reported).
    int Build(const ReportRecord& record, const std::vector<PDBookmark>& fontBookmarks, int after);

    // Lays out the text of a cell: the text in the title font's host encoding, cut with an
    // ellipsis to fit `width` points at `size`.
    std::string FitText(const std::string& utf8, float size, float width) const;
    float TextWidth(const std::string& encoded, float size) const;
    // Text in the title font's encoding broken at spaces into lines: the first at most
    // firstWidth points wide at `size`, the others `width`; the last of maxLines lines is cut
    // with an ellipsis when the text goes on.
    std::vector<std::string> Wrap(const std::string& utf8, float size, float firstWidth,
                                  float width, int maxLines) const;
    // How many bytes from the start of encoded text fit into `width` points at `size`.
    size_t FittingPrefix(const std::string& encoded, float size, float width) const;
    // Encoded text cut with an ellipsis to fit `width` points at `size`.
    std::string CutToWidth(std::string encoded, float size, float width) const;

private:
    struct Row;
    float Advance(unsigned char byte, float size) const;
    int BuildPages(const ReportRecord& record, const std::vector<PDBookmark>& fontBookmarks,
                   int after);
    // Draws page pageNumber (from 1) with the rows from next on that fit; the next row left.
    size_t DrawPage(CExtractionSummaryPage& page, int pageNumber, const std::vector<Row>& rows,
                    size_t next, const DocumentRecord& document,
                    const std::vector<PDBookmark>& fontBookmarks);

    PDDoc m_pdDoc;
    PDEFont m_pTitleFont;
    PDBookmark m_bookmark;
    ASInt16 m_widths[256] = {};
};
