// Bounded reading of stream data.

#include <qpdf/Pipeline.hh>
#include <stdexcept>

#include "cos/cos_internal.h"
#include "host_limits.h"

namespace host::cos {

namespace {

struct LimitReached : std::runtime_error {
    LimitReached() : std::runtime_error("decoded stream data limit reached") {}
};

// Collects up to a fixed number of bytes, then stops the decoder by throwing, so that a
// small stream that inflates without end costs no more than the bound.
class BoundedSink final : public Pipeline {
public:
    BoundedSink(std::string& out, size_t cap)
        : Pipeline("bounded sink", nullptr), m_out(out), m_cap(cap) {}
    void write(unsigned char const* data, size_t len) override {
        const size_t room = m_cap - m_out.size();
        if (len > room) {
            m_out.append(reinterpret_cast<const char*>(data), room);
            m_full = true;
            throw LimitReached();
        }
        m_out.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}
    bool Full() const { return m_full; }

private:
    std::string& m_out;
    size_t m_cap;
    bool m_full = false;
};

std::string Describe(QPDFObjectHandle& stream) {
    return stream.isIndirect() ? "stream " + stream.getObjGen().unparse(' ') : "stream";
}

}  // namespace

void DrainWarnings(QPDF& qpdf) {
    if (!qpdf.anyWarnings()) return;
    for (const auto& w : qpdf.getWarnings()) RecordWarning(w.what());
}

std::string StreamData(QPDFObjectHandle stream, bool decoded, bool* ok) {
    if (ok) *ok = false;
    std::string out;
    if (!stream.isInitialized() || !stream.isStream()) return out;
    QPDF* owner = stream.getOwningQPDF();
    if (owner) DrainWarnings(*owner);
    BoundedSink sink(out, limits::Current().maxDecodedStreamBytes);
    bool attempted = false;
    bool success = false;
    try {
        success = stream.pipeStreamData(&sink, &attempted, 0,
                                        decoded ? qpdf_dl_specialized : qpdf_dl_none);
    } catch (const std::exception&) {
        success = false;
    }
    size_t newWarnings = 0;
    if (owner && owner->anyWarnings()) {
        auto warnings = owner->getWarnings();
        newWarnings = warnings.size();
        // The decoder's complaint about being stopped is our own doing.
        if (!sink.Full()) {
            for (const auto& w : warnings) RecordWarning(w.what());
        }
    }
    if (sink.Full()) {
        RecordWarning(Describe(stream) + ": data beyond " +
                      std::to_string(limits::Current().maxDecodedStreamBytes) + " bytes ignored");
        if (ok) *ok = true;
        return out;
    }
    bool hasFilters = false;
    if (decoded) {
        QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
        hasFilters = filter.isName() || (filter.isArray() && filter.getArrayNItems() > 0);
    }
    if (!success || newWarnings > 0 || (decoded && hasFilters && !attempted)) {
        out.clear();
        return out;
    }
    if (ok) *ok = true;
    return out;
}

}  // namespace host::cos
