// CMaps of composite fonts: code space (how many bytes a code has) and the code-to-CID
// mapping, read from embedded CMap streams or from poppler-data's predefined CMaps.
#pragma once

#include <cstdint>
#include <memory>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

namespace host::font {

class CMap {
public:
    struct CodeRange {
        int bytes = 0;
        uint8_t low[4] = {};
        uint8_t high[4] = {};
    };
    struct CidRange {
        int bytes = 0;
        uint32_t low = 0;
        uint32_t high = 0;
        uint32_t cid = 0;
    };
    // One CMap of a usecmap chain: its own ranges, sorted by (bytes, low).
    struct Level {
        std::vector<CodeRange> codespace;
        std::vector<CidRange> cids;
    };

    // Identity-H / Identity-V: two-byte codes, CID = code.
    static std::shared_ptr<const CMap> Identity(bool vertical);

    const std::string& Name() const { return m_name; }
    bool IsVertical() const { return m_vertical; }
    bool IsIdentity() const { return m_identity; }
    bool HasCidMapping() const;
    // Bytes of the code at the start of bytes[0..len): 1..min(4, len); never 0 for len > 0.
    int CodeLength(const unsigned char* bytes, size_t len) const;
    // CID of a code value; false when the CMap does not map it. With bytes (1..4), only
    // mappings of codes of that length count.
    bool CodeToCid(uint32_t code, uint32_t* cid) const { return CodeToCid(code, 0, cid); }
    bool CodeToCid(uint32_t code, int bytes, uint32_t* cid) const;

    // Builds from CMap text (the chain's parents are resolved by the caller's loader).
    friend class CMapBuilder;

private:
    std::string m_name;
    bool m_vertical = false;
    bool m_identity = false;
    std::vector<Level> m_levels;  // the CMap first, then its usecmap parents
};

// A predefined CMap by name from poppler-data (cached for the process); null when there is no
// such CMap (or the name is not a plain CMap name).
std::shared_ptr<const CMap> PredefinedCMap(const std::string& name);
// An embedded CMap stream (its /UseCMap, a name or a stream, and usecmap followed); null when
// the stream gives no code space at all.
std::shared_ptr<const CMap> EmbeddedCMap(QPDFObjectHandle stream);

// A ToUnicode CMap: the Unicode text of codes, from its bfchar and bfrange sections. Where
// sections map a code twice the later mapping wins, as text extractors read them.
class ToUnicodeMap {
public:
    // Code points of the code (the value of its bytes, big-endian), at most maxOut of them;
    // 0 when the map has none for it.
    int Lookup(uint32_t code, uint32_t* out, int maxOut) const;
    bool Empty() const { return m_segments.empty(); }
    size_t SegmentCount() const { return m_segments.size(); }

    friend class ToUnicodeBuilder;

private:
    // Disjoint code ranges, sorted. A code c of a segment gets the UTF-16 units
    // m_units[offset .. offset+count) with (c - base) added to the last one.
    struct Segment {
        uint32_t low = 0;
        uint32_t high = 0;
        uint32_t base = 0;
        uint32_t offset = 0;
        uint32_t count = 0;
    };
    std::vector<Segment> m_segments;
    std::vector<uint16_t> m_units;
};

// Parses the decoded text of a ToUnicode stream (bounded by the CMap limits of
// host_limits.h); an empty map when it has no usable mapping.
std::shared_ptr<const ToUnicodeMap> ParseToUnicode(const std::string& text);

// Decoded data of a stream, at most maxBytes of it; empty when it cannot be decoded. A stream
// cut at maxBytes is said once as a part of its document left unread (cos::BoundedStreamData).
std::string ReadStreamBounded(QPDFObjectHandle stream, size_t maxBytes);

}  // namespace host::font
