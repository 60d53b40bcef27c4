// What each open document has spent of its memory budget and what of it was left unread.

#include "cos/cos_internal.h"

namespace host::cos {

namespace {

std::map<const QPDF*, std::shared_ptr<DocState>>& Registry() {
    static std::map<const QPDF*, std::shared_ptr<DocState>> states;
    return states;
}

}  // namespace

bool DocState::Take(size_t bytes) {
    if (bytes > m_left) return false;
    m_left -= bytes;
    return true;
}

void DocState::NoteUnread(const std::string& what) {
    if (m_unreadSeen.insert(what).second) m_unread.push_back(what);
}

void DocState::NoteCopy(QPDFObjGen local, const std::shared_ptr<DocState>& from,
                        QPDFObjGen original) {
    m_copies[local] = {from, original};
}

std::pair<std::shared_ptr<DocState>, QPDFObjGen> DocState::CopiedFrom(QPDFObjGen local) const {
    auto it = m_copies.find(local);
    if (it == m_copies.end()) return {};
    std::shared_ptr<DocState> from = it->second.first.lock();
    if (!from) return {};
    return {from, it->second.second};
}

void RegisterDoc(std::shared_ptr<DocState> state) {
    const QPDF* qpdf = &state->Qpdf();
    Registry()[qpdf] = std::move(state);
}

void UnregisterDoc(const QPDF* qpdf) { Registry().erase(qpdf); }

std::shared_ptr<DocState> StateOf(const QPDF* qpdf) {
    auto it = Registry().find(qpdf);
    return it == Registry().end() ? nullptr : it->second;
}

std::pair<std::shared_ptr<DocState>, QPDFObjGen> OriginOf(QPDFObjectHandle stream) {
    const QPDFObjGen og = stream.isIndirect() ? stream.getObjGen() : QPDFObjGen();
    std::pair<std::shared_ptr<DocState>, QPDFObjGen> at{StateOf(stream.getOwningQPDF()), og};
    // A copy of a copy leads back to the first document, one open document a step.
    for (int step = 0; at.first && at.second.isIndirect() && step < 16; ++step) {
        auto from = at.first->CopiedFrom(at.second);
        if (!from.first) break;
        at = std::move(from);
    }
    return at;
}

}  // namespace host::cos
