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
    // CID of a code value; false when the CMap does not map it.
    bool CodeToCid(uint32_t code, uint32_t* cid) const;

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

// Decoded data of a stream, at most maxBytes of it; empty when it cannot be decoded.
std::string ReadStreamBounded(QPDFObjectHandle stream, size_t maxBytes);

}  // namespace host::font
