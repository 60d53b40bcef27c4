// Arbitrary bytes as an embedded CMap stream: code space, cidrange/cidchar and usecmap. Input
// holding the separator "\n%%usecmap-stream\n" is cut there: the first piece is the CMap, the
// second a parent it names through /UseCMap (which may name predefined CMaps in turn). The
// CMap built is then asked for code lengths and CIDs. The same text is read as a ToUnicode
// CMap too (bfchar, bfrange with single destinations and arrays) and asked for codes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "font/cmap.h"
#include "low_limits.h"

namespace {

const std::string kSeparator = "\n%%usecmap-stream\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartLowLimitsHost().TakeWarnings();
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string parent;
    size_t cut = input.find(kSeparator);
    if (cut != std::string::npos) {
        parent = input.substr(cut + kSeparator.size());
        input.resize(cut);
    }

    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle stream = pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, input));
    if (cut != std::string::npos) {
        QPDFObjectHandle use = pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, parent));
        // A parent that names the child closes a cycle the reader must notice.
        if (size % 2 == 1) use.getDict().replaceKey("/UseCMap", stream);
        stream.getDict().replaceKey("/UseCMap", use);
    }

    auto toUnicode = host::font::ParseToUnicode(input);
    for (uint32_t code : {0u, 1u, 0x20u, 0x41u, 0xFFu, 0x100u, 0x8140u, 0xFFFFu, 0x10000u,
                          0xFFFFFFu, 0xFFFFFFFFu}) {
        uint32_t cps[8];
        int n = toUnicode->Lookup(code, cps, 8);
        if (n < 0 || n > 8) std::abort();
        for (int i = 0; i < n; ++i) {
            if (cps[i] > 0x10FFFF || (cps[i] >= 0xD800 && cps[i] <= 0xDFFF)) std::abort();
        }
    }

    auto cmap = host::font::EmbeddedCMap(stream);
    if (!cmap) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // The input's own first bytes serve as text to cut into codes.
    const size_t textSize = size < 4096 ? size : 4096;
    for (size_t at = 0; at < textSize;) {
        int length = cmap->CodeLength(bytes + at, textSize - at);
        if (length < 1 || static_cast<size_t>(length) > textSize - at) std::abort();
        uint32_t code = 0;
        for (int i = 0; i < length; ++i) code = code << 8 | bytes[at + i];
        uint32_t cid = 0;
        cmap->CodeToCid(code, &cid);
        at += static_cast<size_t>(length);
    }
    for (uint32_t code : {0u, 0x20u, 0xFFu, 0x8140u, 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu}) {
        uint32_t cid = 0;
        cmap->CodeToCid(code, &cid);
    }
    return 0;
}
