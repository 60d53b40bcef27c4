// Cuts delimited pieces out of a text buffer: the glyph names of a CharSet string, which run
// from one "/" to the next whatever they hold (CMap text is read by syntax/cmap_reader.h).
#pragma once

class CStreamParser {
public:
    CStreamParser();

    // The buffer holds length bytes followed by a zero byte; it is not copied and must outlive
    // the parser. The position goes to 0; the range stays.
    void SetStreamBuffer(const char* buffer, int length);
    // Limits token starts to [from, to). -1 without a buffer or for bad bounds.
    int SetLimitations(int from, int to, const char* startDelimiter, const char* endDelimiter);
    // Limits token starts to the text from the first occurrence of fromText to the following
    // occurrence of toText, both searched from the current position. -1 when either is missing.
    int SetLimitations(const char* fromText, const char* toText, const char* startDelimiter,
                       const char* endDelimiter);
    // A new zero-terminated copy of the next token and its length, or null and 0. The position
    // then rests on the last byte of the token's end delimiter; when nothing is left it moves
    // past the range.
    int GetNextToken(char** token);
    void FreeTokenBuffer(char* token);

    int GetCurrentPos();
    void SetCurrentPos(int position);

private:
    // Index of the first occurrence of text at or after from, searching the buffer's length
    // bytes; -1 when there is none.
    int Find(const char* text, int from) const;

    const char* m_pBuffer = nullptr;
    const char* m_pStartDelimiter = nullptr;
    const char* m_pEndDelimiter = nullptr;
    int m_nLength = 0;
    int m_nRangeStart = -1;
    int m_nRangeEnd = -1;
    int m_nPosition = -1;
};
