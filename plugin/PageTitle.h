// Numbered text lines at the top of a report page. Pieces of text are added line by line; each
// piece continues where the previous one on its line ended, in its own colour and font. All
// pieces are collected into one host text object that the page inserts into its content.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Holders.h"
#include "PIMain.h"

class CPageTitleLine {
public:
    // Room for kept text, including the terminating zero.
    static constexpr int kBookmarkBufferSize = 512;

    CPageTitleLine(float size, float x, float y, PDEFont font);
    ~CPageTitleLine();
    CPageTitleLine(const CPageTitleLine&) = delete;
    CPageTitleLine& operator=(const CPageTitleLine&) = delete;

    void TextPlacement(float x, float y);
    void TextPlacement();
    // Adds `length` bytes of the UTF-8 `piece` as run `runIndex` of `text`; keep non-zero also
    // appends them to the bookmark buffer. Returns 0.
    int AddText(PDEFont font, PDEText text, int runIndex, const char* piece, int length, int r,
                int g, int b, unsigned short keep);
    // Appends `length` bytes of the UTF-8 `piece` to the bookmark buffer, as far as it has
    // room (cut at a character).
    void KeepText(const char* piece, int length);
    // The kept text, zero-terminated; its byte count in length.
    char* GetBuffer(int& length);
    // Where text on this line must end (x); 0: anywhere.
    void SetRightLimit(float right) { m_fRightLimit = right; }
    float GetRightLimit() const { return m_fRightLimit; }
    // Vertical extent of the line's text: from below its baseline to the top of its capitals.
    float TextBottom() const;
    float TextTop() const;
    // The part of `length` bytes of the UTF-8 `piece` that fits between the end of the text
    // on the line and its right limit, set in `font`: the whole piece when it fits, else its
    // longest start (cut at a character) followed by an ellipsis, or nothing when not even
    // the ellipsis fits. Measured with the widths the host gives for the font.
    std::string FitToLine(PDEFont font, const char* piece, int length) const;
    ASFixedPoint* InitialPoint();
    ASFixedPoint* CurrentPoint();

private:
    float m_fBaseline;
    [[maybe_unused]] float m_fLeft;  // where the line starts; kept with its other geometry
    float m_fFontSize;
    int m_nBufferLength;
    char m_bookmarkBuffer[kBookmarkBufferSize];
    ASFixedPoint m_initialPoint;
    ASFixedPoint m_currentPoint;
    ASFixedMatrix m_textMatrix;
    PDEFont m_pFont;
    holders::PDEHolder m_pdeRGBSpace;
    float m_fRightLimit = 0.0f;
};

class CPageTitle {
public:
    CPageTitle(PDEFont font, float pitch, int lineCount);
    ~CPageTitle();
    CPageTitle(const CPageTitle&) = delete;
    CPageTitle& operator=(const CPageTitle&) = delete;

    // Appends lines until there are `count`; never removes any.
    void ReserveLines(int count);
    // Line n counted from 1; null when there is no such line.
    CPageTitleLine* GetNthLine(int n);
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    // Adds a piece to line n (length < 0: the whole piece); -1 when there is no line n.
    int AddTextToLine(int n, const char* piece, int length, int r, int g, int b,
                      unsigned short keep);
    // The text object collecting the pieces; null after ReleasePDEText until the next piece.
    PDEText GetPDEText();
    void ReleasePDEText();
    void SetTitleFont(PDEFont font);
    int GetMaxLine();
    // Lets text on every line, also those reserved later, end at `right`, or before `avoid`
    // (a graphic at the top of the page, such as the logo) on the lines beside it. Pieces that
    // would run further are shortened with an ellipsis; the bookmark buffer keeps them whole.
    void SetTextArea(float right, const ASFixedRect* avoid);

private:
    void ApplyTextArea(CPageTitleLine& line) const;

    [[maybe_unused]] float m_fLinePitch;  // the spacing the title was made with
    int m_nRunCount;
    int m_nMaxLine;
    PDEFont m_pTitleFont;
    holders::PDEHolder m_pdeText;
    std::vector<std::unique_ptr<CPageTitleLine>> m_lines;
    float m_fTextRight = 0.0f;  // 0: lines end anywhere
    bool m_bAvoid = false;
    ASFixedRect m_avoid;
};
