// Numbered text lines at the top of a report page. Pieces of text are added line by line; each
// piece continues where the previous one on its line ended, in its own colour and font. All
// pieces are collected into one host text object that the page inserts into its content.
#pragma once

#include <memory>
#include <vector>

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
    // The kept text, zero-terminated; its byte count in length.
    char* GetBuffer(int& length);
    ASFixedPoint* InitialPoint();
    ASFixedPoint* CurrentPoint();

private:
    float m_fBaseline;
    float m_fLeft;
    float m_fFontSize;
    int m_nBufferLength;
    char m_bookmarkBuffer[kBookmarkBufferSize];
    ASFixedPoint m_initialPoint;
    ASFixedPoint m_currentPoint;
    ASFixedMatrix m_textMatrix;
    PDEFont m_pFont;
    PDEColorSpace m_pdeRGBSpace;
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

private:
    float m_fLinePitch;
    int m_nRunCount;
    int m_nMaxLine;
    PDEFont m_pTitleFont;
    PDEText m_pdeText;
    std::vector<std::unique_ptr<CPageTitleLine>> m_lines;
};
