// A font's FontDescriptor dictionary.
#include "FontDescriptor.h"

#include <cstring>

#include "Errors.h"
#include "FontInfo.h"
#include "Holders.h"
#include "Service.h"
#include "StreamParser.h"

namespace {

bool IsType(const CosObj& obj, CosType type) { return gCosHFT->CosObjGetType(obj) == type; }

std::string NameOf(const CosObj& obj) {
    const char* text = gCoreHFT->AtomGetString(gCosHFT->CosNameValue(obj));
    return text != nullptr ? text : "";
}

// The glyph names of a CharSet string: each name follows a "/" and runs to the next "/" or
// the end; an empty name ends the list.
void SplitCharSet(const char* text, int length, std::vector<std::string>& names) {
    CStreamParser parser;
    parser.SetStreamBuffer(text, length);
    if (length <= 0 || parser.SetLimitations(0, length, "/", "/") != 0) return;
    int position = parser.GetCurrentPos();
    for (;;) {
        char* name = nullptr;
        int nameLength = parser.GetNextToken(&name);
        if (nameLength == 0) break;
        names.emplace_back(name, nameLength);
        parser.FreeTokenBuffer(name);
        position = parser.GetCurrentPos();
    }
    // The tokens are the names that another "/" follows; the last one is not among them.
    const void* slash = std::memchr(text + position, '/', static_cast<size_t>(length - position));
    if (slash == nullptr) return;
    const char* tail = static_cast<const char*>(slash) + 1;
    const char* end = text + length;
    if (tail < end && std::memchr(tail, '/', static_cast<size_t>(end - tail)) == nullptr)
        names.emplace_back(tail, static_cast<size_t>(end - tail));
}

}  // namespace

CFontDescriptor::CFontDescriptor(CFontInfo* font)
    : m_cosFont(font->GetFontCosObj()),
      m_cosDescriptor(),
      m_strFontName(font->GetFontName()),
      m_pFontInfo(font) {}

int CFontDescriptor::ParseFontDescriptor() {
    try {
        m_cosDescriptor = gCosHFT->CosNewNull();
        if (!gCosHFT->CosDictKnown(m_cosFont, "FontDescriptor")) return -1;
        m_cosDescriptor = gCosHFT->CosDictGet(m_cosFont, "FontDescriptor");
        if (!IsType(m_cosDescriptor, CosDict)) return 0;

        AcquireFontName();
        AcquireCharSet();
        AcquireCIDSet();
        AcquireFlags();

        // Only the first of the three keys present counts, whatever its value.
        const char* fileKey = nullptr;
        for (const char* key : {"FontFile3", "FontFile2", "FontFile"}) {
            if (gCosHFT->CosDictKnown(m_cosDescriptor, key)) {
                fileKey = key;
                break;
            }
        }
        if (fileKey == nullptr) return 0;
        CosObj file = gCosHFT->CosDictGet(m_cosDescriptor, fileKey);
        if (!IsType(file, CosStream)) return 0;
        // The stored length from the host rather than the /Length entry: the font pages read a
        // copy of the font in the report, whose streams have no /Length until it is written.
        m_nFontFileLength = gCosHFT->CosStreamLength(file);
        if (std::strcmp(fileKey, "FontFile3") == 0) {
            CosObj subtype = gCosHFT->CosDictGet(file, "Subtype");
            if (IsType(subtype, CosName)) {
                std::string kind = NameOf(subtype);
                m_bCompact = kind == "Type1C";
                m_bOpenType = kind == "OpenType";
            }
            TestFontFile3(file);
        }
        return 0;
    } catch (const host::Error&) {
        Service.ExceptionAlert("ParseFontDescriptor");
        return -1;
    }
}

void CFontDescriptor::TestFontFile3(const CosObj& stream) {
    // Twenty times the stored length bounds what the decode test may read; one byte is
    // enough to know that the filter works.
    long long stored = gCosHFT->CosStreamLength(stream);
    std::vector<char> data;
    if (m_pFontInfo->ReadDecodedStream(stream, 20 * stored + 1, data, true) <= 0)
        m_pFontInfo->AddErrorState(errEmbeddedFontCorrupt);
}

int CFontDescriptor::AcquireFontName() {
    try {
        if (!gCosHFT->CosDictKnown(m_cosDescriptor, "FontName")) return 0;
        CosObj name = gCosHFT->CosDictGet(m_cosDescriptor, "FontName");
        if (IsType(name, CosName))
            m_strFontName = NameOf(name);
        else if (IsType(name, CosString))
            m_strFontName = Service.UTF8FromCosText(name);
        return 0;
    } catch (const host::Error&) {
        Service.ExceptionAlert("AcquireFontName");
        return -1;
    }
}

int CFontDescriptor::AcquireCharSet() {
    try {
        if (!gCosHFT->CosDictKnown(m_cosDescriptor, "CharSet")) return 0;
        CosObj charSet = gCosHFT->CosDictGet(m_cosDescriptor, "CharSet");
        if (!IsType(charSet, CosString)) return 0;
        ASInt32 length = 0;
        char* bytes = gCosHFT->CosCopyStringValue(charSet, &length);
        if (bytes == nullptr) return 0;
        holders::HostMemory copy(bytes);
        SplitCharSet(bytes, length, m_charSet);
        return 0;
    } catch (const host::Error&) {
        Service.ExceptionAlert("AcquireCharSet");
        return -1;
    }
}

int CFontDescriptor::AcquireCIDSet() {
    try {
        if (!gCosHFT->CosDictKnown(m_cosDescriptor, "CIDSet")) return 0;
        CosObj cidSet = gCosHFT->CosDictGet(m_cosDescriptor, "CIDSet");
        if (!IsType(cidSet, CosStream)) return 0;
        // A thousand times the stored length bounds what is read, and no CID lies beyond
        // what kMaxCIDSetBytes covers.
        long long stored = gCosHFT->CosStreamLength(cidSet);
        std::vector<char> data;
        long count =
            m_pFontInfo->ReadDecodedStream(cidSet, 1000 * stored + 1, data, false, kMaxCIDSetBytes);
        for (long i = 0; i < count; ++i) {
            unsigned char bits = static_cast<unsigned char>(data[i]);
            if (bits == 0) continue;
            for (int bit = 0; bit < 8; ++bit) {
                int cid = static_cast<int>(8 * i + bit);
                if ((bits & (0x80 >> bit)) != 0 && cid != 0) m_cidSet.push_back(cid);
            }
        }
        return 0;
    } catch (const host::Error&) {
        Service.ExceptionAlert("AcquireCIDSet");
        return -1;
    }
}

int CFontDescriptor::AcquireFlags() {
    try {
        CosObj flags = gCosHFT->CosDictGet(m_cosDescriptor, "Flags");
        if (IsType(flags, CosInteger))
            m_nFlags = static_cast<ASUns32>(gCosHFT->CosIntegerValue(flags));
        return 0;
    } catch (const host::Error&) {
        Service.ExceptionAlert("AcquireFlags");
        return -1;
    }
}

bool CFontDescriptor::IsSubset() const {
    return !m_charSet.empty() || (m_strFontName.size() >= 7 && m_strFontName[6] == '+');
}

bool CFontDescriptor::IsEmpty() { return IsType(m_cosDescriptor, CosNull); }
