// The one reader of CMap text (embedded CMaps, ToUnicode CMaps, the predefined CMap files):
// code space ranges, cid ranges and chars, bf ranges and chars (array destinations included),
// usecmap and the definitions of the CMap's dictionary. It checks the shape of the sections
// only; what a mapping means, and which ones count, is the handler's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/lexer.h"

namespace pdfsyntax {

// A token of CMap text kept past the next one.
struct CMapToken {
    Kind kind = Kind::kEnd;
    std::string text;  // as Token::text
    std::string raw;   // as Token::raw

    void Set(const Token& t) {
        kind = t.kind;
        text.assign(t.text);
        raw.assign(t.raw);
    }
    bool IsHex() const { return kind == Kind::kHexString; }
    // A code: a hex string of one to four bytes.
    bool IsCode() const { return IsHex() && !text.empty() && text.size() <= 4; }
    // The big-endian value of a hex string's bytes (of its last four).
    uint32_t Value() const;
    // A number's leading integer ("12" of "12.5"); false for anything else or on overflow.
    bool Integer(long long* out) const;
};

// Which sections a reading takes; the begin keywords of the others are passed over.
enum CMapSections : unsigned {
    kCodeSpaceSections = 1u << 0,  // begincodespacerange
    kCidSections = 1u << 1,        // begincidrange, begincidchar
    kBfCharSections = 1u << 2,     // beginbfchar
    kBfRangeSections = 1u << 3,    // beginbfrange
    kDefinitions = 1u << 4,        // /Name usecmap, /Key value def
};

class CMapHandler {
public:
    virtual ~CMapHandler() = default;
    // Each entry as written: the pieces of an entry are any tokens, the first always a hex
    // string. Returning false stops the reading; an entry not taken is passed over.
    virtual bool CodeSpace(const CMapToken& low, const CMapToken& high);
    // A cidchar gives low as its high.
    virtual bool Cid(const CMapToken& low, const CMapToken& high, const CMapToken& cid);
    virtual bool BfChar(const CMapToken& source, const CMapToken& destination);
    // One destination for the range: a hex string.
    virtual bool BfRange(const CMapToken& low, const CMapToken& high, const CMapToken& destination);
    // A destination array: its hex strings, the index-th for the code low + index.
    virtual bool BfRangeItem(const CMapToken& low, const CMapToken& high, uint64_t index,
                             const CMapToken& destination);
    // The end of a section's entries; closed when its end keyword ends them.
    virtual void SectionEnd(CMapSections section, bool closed) {
        (void)section;
        (void)closed;
    }
    virtual void UseCMap(std::string_view name) { (void)name; }
    // "/key value def" (the key without '/').
    virtual void Def(std::string_view key, const CMapToken& value) {
        (void)key;
        (void)value;
    }
};

// Reads the sections asked for, in the order of the text. Hex strings are read leniently
// (stray bytes in them passed over), as CMaps are read by every reader of them.
void ReadCMap(std::string_view text, unsigned sections, CMapHandler& handler);

}  // namespace pdfsyntax
