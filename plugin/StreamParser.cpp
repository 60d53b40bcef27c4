// Delimited tokens of a text buffer.
#include "StreamParser.h"

#include <cstring>

CStreamParser::CStreamParser() = default;

void CStreamParser::SetStreamBuffer(const char* buffer, int length) {
    m_pBuffer = buffer;
    // A null buffer or a length of zero or less ends up as length 0, which makes Find fail at once
    // instead of reading the buffer.
    m_nLength = buffer != nullptr && length > 0 ? length : 0;
    m_nPosition = 0;
}

int CStreamParser::SetLimitations(int from, int to, const char* startDelimiter,
                                  const char* endDelimiter) {
    // The end bound may equal the buffer length, but an empty range is refused. A refused call
    // changes nothing, so the earlier range and delimiters stay in force.
    if (m_pBuffer == nullptr || from < 0 || from >= to || to > m_nLength) return -1;
    m_pStartDelimiter = startDelimiter;
    m_pEndDelimiter = endDelimiter;
    m_nRangeStart = from;
    m_nRangeEnd = to;
    m_nPosition = from;
    return 0;
}

int CStreamParser::SetLimitations(const char* fromText, const char* toText,
                                  const char* startDelimiter, const char* endDelimiter) {
    if (m_pBuffer == nullptr || fromText == nullptr || toText == nullptr) return -1;
    // The delimiters are stored before the markers are searched: a call that returns -1 has
    // already replaced them, while range and position are unchanged.
    m_pStartDelimiter = startDelimiter;
    m_pEndDelimiter = endDelimiter;
    int from = Find(fromText, m_nPosition);
    if (from < 0) return -1;
    // The end marker is looked for behind the start marker: a stray end marker in front of
    // it would give an empty range that never moves the position on, and a caller walking
    // the sections would find the same pair for ever.
    int to = Find(toText, from + 1);
    if (to < 0) return -1;
    m_nRangeStart = from;
    m_nRangeEnd = to;
    m_nPosition = from;
    return 0;
}

int CStreamParser::GetNextToken(char** token) {
    *token = nullptr;
    if (m_pBuffer == nullptr || m_nRangeStart < 0 || m_nRangeStart >= m_nRangeEnd ||
        m_nPosition >= m_nRangeEnd || m_pStartDelimiter == nullptr || m_pEndDelimiter == nullptr)
        return 0;

    int open = Find(m_pStartDelimiter, m_nPosition);
    int start = open + static_cast<int>(std::strlen(m_pStartDelimiter));
    int close = -1;
    // Only the start delimiter has to lie inside the range. The end delimiter is searched up to
    // the end of the buffer, so the last token may run past the range.
    if (open >= 0 && start <= m_nRangeEnd) close = Find(m_pEndDelimiter, start);
    // An empty token ends the walk just as a missing delimiter does.
    if (close < 0 || close == start) {
        // The range is exhausted; a following marker search begins behind it.
        m_nPosition = m_nRangeEnd + 1;
        return 0;
    }

    int length = close - start;
    char* copy = new char[length + 1];
    std::memcpy(copy, m_pBuffer + start, length);
    copy[length] = 0;
    *token = copy;
    // Resting on the delimiter's last byte lets a one-byte delimiter also open the next token.
    // With "/" on both sides, "/A/B/" gives A and leaves position 2, where the search for B
    // begins.
    m_nPosition = close + static_cast<int>(std::strlen(m_pEndDelimiter)) - 1;
    return length;
}

void CStreamParser::FreeTokenBuffer(char* token) { delete[] token; }

int CStreamParser::GetCurrentPos() { return m_nPosition; }

void CStreamParser::SetCurrentPos(int position) { m_nPosition = position; }

int CStreamParser::Find(const char* text, int from) const {
    if (m_pBuffer == nullptr || from < 0 || from >= m_nLength) return -1;
    size_t textLength = std::strlen(text);
    size_t available = static_cast<size_t>(m_nLength - from);
    if (textLength > available) return -1;
    if (textLength == 0) return from;
    const char* begin = m_pBuffer + from;
    // The last index at which the whole text still fits, so memcmp stays inside the buffer.
    const char* last = begin + (available - textLength);
    for (const char* p = begin; p <= last;) {
        p = static_cast<const char*>(std::memchr(p, text[0], static_cast<size_t>(last - p) + 1));
        if (p == nullptr) break;
        if (std::memcmp(p, text, textLength) == 0) return static_cast<int>(p - m_pBuffer);
        ++p;
    }
    return -1;
}
