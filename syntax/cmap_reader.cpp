/*
 * Walks CMap text token by token and hands its mappings and definitions to a CMapHandler as they
 * appear. Run looks for keywords; Section picks the reader for a begin keyword that was asked for,
 * and that reader takes entries until a token breaks their pattern. That token goes into m_last,
 * from which Finish tells the handler whether the section was properly closed. A handler callback
 * that returns false ends the whole reading, without a SectionEnd for the section it was in.
 */
#include "syntax/cmap_reader.h"

namespace pdfsyntax {

// Bytes 12 34 give 0x1234. With five bytes the first is shifted out: 01 02 03 04 05 gives
// 0x02030405. An empty string gives 0.
uint32_t CMapToken::Value() const {
    uint32_t v = 0;
    for (unsigned char b : text) v = (v << 8) | b;
    return v;
}

// Reals are let through because ParseInteger stops at the point; ".5" has no leading digits and
// gives false.
bool CMapToken::Integer(long long* out) const {
    return (kind == Kind::kInteger || kind == Kind::kReal) && ParseInteger(text, *out);
}

// The defaults ignore the entry and let the reading go on, so a handler overrides only what it
// needs.
bool CMapHandler::CodeSpace(const CMapToken&, const CMapToken&) { return true; }
bool CMapHandler::Cid(const CMapToken&, const CMapToken&, const CMapToken&) { return true; }
bool CMapHandler::BfChar(const CMapToken&, const CMapToken&) { return true; }
bool CMapHandler::BfRange(const CMapToken&, const CMapToken&, const CMapToken&) { return true; }
bool CMapHandler::BfRangeItem(const CMapToken&, const CMapToken&, uint64_t, const CMapToken&) {
    return true;
}

namespace {

class Reader {
public:
    Reader(std::string_view text, CMapHandler& handler)
        : m_lexer(text, Lexer::Options{true}), m_handler(handler) {}

    // Keeps the last two tokens, since def and usecmap come after their operands: at the def of
    // "/WMode 1 def", prev2 is the name and prev the 1. Swapping moves the tokens along without
    // copying their strings.
    void Run(unsigned sections) {
        CMapToken prev2, prev;
        for (Read(m_token); m_token.kind != Kind::kEnd; Read(m_token)) {
            if (m_token.kind == Kind::kKeyword && !Section(sections, prev2, prev)) return;
            std::swap(prev2, prev);
            std::swap(prev, m_token);
        }
    }

private:
    void Read(CMapToken& t) { t.Set(m_lexer.Next()); }

    // The keyword in m_token, with the two tokens before it; false when the handler stopped.
    bool Section(unsigned sections, const CMapToken& prev2, const CMapToken& prev) {
        // A reference into m_token, still used after a section's entries are read; the section
        // readers must therefore leave m_token alone.
        const std::string& word = m_token.text;
        if (word == "begincodespacerange" && (sections & kCodeSpaceSections))
            return Finish(kCodeSpaceSections, "endcodespacerange", CodeSpaces());
        if ((word == "begincidrange" || word == "begincidchar") && (sections & kCidSections))
            return Finish(kCidSections, word == "begincidrange" ? "endcidrange" : "endcidchar",
                          Cids(word == "begincidrange"));
        if (word == "beginbfchar" && (sections & kBfCharSections))
            return Finish(kBfCharSections, "endbfchar", BfChars());
        if (word == "beginbfrange" && (sections & kBfRangeSections))
            return Finish(kBfRangeSections, "endbfrange", BfRanges());
        if (!(sections & kDefinitions)) return true;
        if (word == "usecmap" && prev.kind == Kind::kName) m_handler.UseCMap(prev.text);
        if (word == "def" && prev2.kind == Kind::kName) m_handler.Def(prev2.text, prev);
        return true;
    }

    // After a section's entries, m_last holds the token that ended them.
    bool Finish(CMapSections section, const char* endKeyword, bool go) {
        if (!go) return false;
        m_handler.SectionEnd(section, m_last.kind == Kind::kKeyword && m_last.text == endKeyword);
        return true;
    }

    // An entry starts with a hex string, and the first other token in that place ends the section.
    // At the end of the text m_high may be an end token, which the handler still receives.
    bool CodeSpaces() {
        for (Read(m_low); m_low.IsHex(); Read(m_low)) {
            Read(m_high);
            if (!m_handler.CodeSpace(m_low, m_high)) return false;
        }
        std::swap(m_last, m_low);
        return true;
    }

    bool Cids(bool range) {
        for (Read(m_low); m_low.IsHex(); Read(m_low)) {
            if (range) Read(m_high);
            Read(m_dst);
            if (!m_handler.Cid(m_low, range ? m_high : m_low, m_dst)) return false;
        }
        std::swap(m_last, m_low);
        return true;
    }

    bool BfChars() {
        for (Read(m_low); m_low.IsHex(); Read(m_low)) {
            Read(m_dst);
            if (!m_handler.BfChar(m_low, m_dst)) return false;
            // The handler has already seen this token as a destination. In "<01> endbfchar" it
            // gets the keyword for code 01, and the section then counts as closed.
            if (!m_dst.IsHex()) {
                std::swap(m_last, m_dst);
                return true;
            }
        }
        std::swap(m_last, m_low);
        return true;
    }

    bool BfRanges() {
        for (Read(m_low); m_low.IsHex(); Read(m_low)) {
            Read(m_high);
            Read(m_dst);
            if (m_dst.IsHex()) {
                if (!m_handler.BfRange(m_low, m_high, m_dst)) return false;
                continue;
            }
            // Unlike in BfChars, the handler is not told of an entry whose destination is neither
            // a string nor an array.
            if (m_dst.kind != Kind::kArrayOpen) {
                std::swap(m_last, m_dst);
                return true;
            }
            // One string per code of the range.
            uint64_t index = 0;
            // For <10> <12> [<41> <42> <43>] the indexes 0, 1 and 2 stand for codes 10, 11 and 12.
            // The array's length is not compared with the range, so the handler has to check the
            // index.
            for (Read(m_dst); m_dst.IsHex(); Read(m_dst), ++index)
                if (!m_handler.BfRangeItem(m_low, m_high, index, m_dst)) return false;
            if (m_dst.kind != Kind::kArrayClose) {
                std::swap(m_last, m_dst);
                return true;
            }
        }
        std::swap(m_last, m_low);
        return true;
    }

    Lexer m_lexer;
    CMapHandler& m_handler;
    // Members rather than locals, so that their string buffers are reused from entry to entry. The
    // handler gets references to them and must copy what it keeps.
    CMapToken m_token, m_low, m_high, m_dst, m_last;
};

}  // namespace

void ReadCMap(std::string_view text, unsigned sections, CMapHandler& handler) {
    Reader(text, handler).Run(sections);
}

}  // namespace pdfsyntax
