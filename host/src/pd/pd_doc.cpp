// Opening, creating, closing and saving documents.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <tuple>
#include <vector>

#include "cos/cos_internal.h"
#include "font/font_api.h"
#include "host/temp_files.h"
#include "host_limits.h"
#include "pd/file_source.h"
#include "pd/pd_internal.h"
#include "text/text_internal.h"

namespace host {

namespace {

// Where a saved document's bytes go: a file, through a buffer of its own, every write checked.
// qpdf's stdio pipeline ignores a failed flush (any but EBADF), which let a full disk pass
// for a saved report; here the first failed write is kept with its errno and fails the save.
// Nothing is thrown: qpdf also finishes its pipelines while an exception unwinds the writer.
class FileSink final : public Pipeline {
public:
    FileSink(const std::string& identifier, int fd)
        : Pipeline(identifier.c_str(), nullptr), m_fd(fd) {
        m_buffer.reserve(kBufferBytes);
    }
    void write(unsigned char const* data, size_t len) override {
        if (m_buffer.size() + len > kBufferBytes) {
            Flush();
            if (len >= kBufferBytes) {
                WriteAll(data, len);
                return;
            }
        }
        m_buffer.insert(m_buffer.end(), data, data + len);
    }
    void finish() override { Flush(); }
    // The errno of the first write that failed; 0 when all were written.
    int Error() const { return m_error; }

private:
    static constexpr size_t kBufferBytes = size_t{1} << 16;

    void Flush() {
        WriteAll(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }
    void WriteAll(unsigned char const* data, size_t len) {
        while (len > 0 && m_error == 0) {
            const ssize_t n = ::write(m_fd, data, len);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                m_error = n < 0 ? errno : EIO;
                return;
            }
            data += n;
            len -= static_cast<size_t>(n);
        }
    }

    int m_fd;
    int m_error = 0;
    std::vector<unsigned char> m_buffer;
};

// Files of the documents open for reading, so that no save replaces one of them.
struct OpenInput {
    dev_t dev;
    ino_t ino;
    bool operator<(const OpenInput& o) const { return std::tie(dev, ino) < std::tie(o.dev, o.ino); }
};
std::multiset<OpenInput>& OpenInputs() {
    static std::multiset<OpenInput> inputs;
    return inputs;
}

// The identity of the file a document was opened from, taken when it was opened.
struct InputFile : detail::DocAreaState {
    OpenInput id{};
};

bool FileIdentity(const std::string& path, OpenInput& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// The header must sit in the first 1024 bytes; qpdf's recovery would otherwise "repair"
// any file at all into an empty document.
bool HasPdfHeader(int fd) {
    char buf[1024];
    size_t got = 0;
    while (got < sizeof(buf)) {
        const ssize_t n = ::read(fd, buf + got, sizeof(buf) - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return std::string_view(buf, got).find("%PDF-") != std::string_view::npos;
}

std::shared_ptr<QPDF> NewQpdf() {
    auto qpdf = std::make_shared<QPDF>();
    qpdf->setSuppressWarnings(true);
    qpdf->setAttemptRecovery(true);
    return qpdf;
}

// A document's budget and record of what was left unread, there from the start of its
// opening, so that what opening it reads is counted and told with it; dropped again when the
// opening fails, else when the document is closed.
class StateRegistration {
public:
    explicit StateRegistration(QPDF& qpdf) : m_qpdf(&qpdf) {
        cos::RegisterDoc(
            std::make_shared<cos::DocState>(qpdf, limits::Current().maxDocumentMemoryBytes));
    }
    ~StateRegistration() {
        if (m_qpdf) cos::UnregisterDoc(m_qpdf);
    }
    StateRegistration(const StateRegistration&) = delete;
    StateRegistration& operator=(const StateRegistration&) = delete;
    cos::DocState& State() const { return *cos::StateOf(m_qpdf); }
    void Keep() { m_qpdf = nullptr; }

private:
    QPDF* m_qpdf;
};

// A document that cannot be opened once the objects beyond its budget are null is not damaged
// but too large: said so, rather than that it cannot be repaired.
void ThrowIfTooLarge(const cos::DocState& state, const std::string& path) {
    if (!state.BudgetSpent()) return;
    throw Error(errLimitExceeded, path + ": its objects need more than the " +
                                      cos::SizeText(limits::Current().maxDocumentMemoryBytes) +
                                      " of memory allowed for one document");
}

detail::PDDocImpl* NewDocImpl(std::shared_ptr<QPDF> qpdf) {
    auto* doc = new detail::PDDocImpl;
    doc->cos.qpdf = std::move(qpdf);
    doc->cos.pdDoc = doc;
    return doc;
}

// Rebuilds a page tree that qpdf cannot walk (a /Kids loop, a node that is neither page nor
// tree) as one flat /Pages node of every page reachable from the root, each page reached once
// and carrying the attributes it inherited. Only the in-memory document changes.
bool RepairPageTree(QPDF& q, const std::string& why) {
    QPDFObjectHandle root = q.getRoot().getKey("/Pages");
    if (!root.isDictionary()) return false;
    static const char* const kInherited[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};
    struct Node {
        QPDFObjectHandle node;
        std::map<std::string, QPDFObjectHandle> inherited;
    };
    std::vector<QPDFObjectHandle> pages;
    std::set<QPDFObjGen> seen;
    std::vector<Node> stack{{root, {}}};
    while (!stack.empty()) {
        Node n = std::move(stack.back());
        stack.pop_back();
        if (!n.node.isDictionary()) continue;
        if (n.node.isIndirect() && !seen.insert(n.node.getObjGen()).second) continue;
        QPDFObjectHandle kids = n.node.getKey("/Kids");
        const bool isTree = kids.isArray() && !(n.node.getKey("/Type").isName() &&
                                                n.node.getKey("/Type").getName() == "/Page");
        for (const char* key : kInherited) {
            if (n.node.hasKey(key)) {
                n.inherited[key] = n.node.getKey(key);
            } else if (!isTree && n.inherited.count(key)) {
                n.node.replaceKey(key, n.inherited[key]);
            }
        }
        if (!isTree) {
            if (n.node.isIndirect() && n.node.isDictionary()) pages.push_back(n.node);
            continue;
        }
        auto items = kids.getArrayAsVector();
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            stack.push_back({*it, n.inherited});
    }
    auto kids = QPDFObjectHandle::newArray();
    for (auto& page : pages) {
        page.replaceKey("/Parent", root);
        kids.appendItem(page);
    }
    root.replaceKey("/Kids", kids);
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
    q.updateAllPagesCache();
    RecordWarning("page tree rebuilt (" + why + ")");
    return true;
}

// Takes qpdf's pending warnings into the host's list, as cos::DrainWarnings does; true when
// they tell that its recovery rebuilt the cross-reference table.
bool DrainWarningsNotingRebuild(QPDF& q) {
    bool rebuilt = false;
    for (const QPDFExc& w : cos::TakeWarnings(q)) {
        const std::string text = w.what();
        if (text.find("reconstruct cross-reference table") != std::string::npos) rebuilt = true;
        RecordWarning(text);
    }
    return rebuilt;
}

}  // namespace

PDDoc OpenPDDoc(const std::string& path, const char* password) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(errFileOpen, path + ": " + std::strerror(errno));
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool header = regular && HasPdfHeader(fd);
    ::close(fd);
    if (!regular) throw Error(errFileOpen, path + ": not a regular file");
    if (!header) throw Error(errNotPDF, path);

    cos::RefuseTooManyObjects(path);
    auto qpdf = NewQpdf();
    StateRegistration registration(*qpdf);
    bool repaired = false;
    bool pageTreeRebuilt = false;
    try {
        qpdf->processInputSource(pd::OpenFileSource(path), password ? password : "");
        repaired = DrainWarningsNotingRebuild(*qpdf);
        cos::NullOversizedObjects(*qpdf, path, registration.State());
        // Reading the catalog and the page tree now turns a document that is broken beyond
        // qpdf's repair into an error here rather than in the middle of a run.
        QPDFObjectHandle root = qpdf->getRoot();
        if (!root.isDictionary()) throw Error(errDamagedPDF, path + ": no document catalog");
        try {
            qpdf->getAllPages();
        } catch (const std::exception& e) {
            if (!RepairPageTree(*qpdf, e.what())) throw;
            repaired = true;
            pageTreeRebuilt = true;
            qpdf->getAllPages();
        }
        // Pages the budget left out leave a document with nothing to report.
        const auto& pages = qpdf->getAllPages();
        if (std::none_of(pages.begin(), pages.end(),
                         [](QPDFObjectHandle page) { return page.isDictionary(); }))
            ThrowIfTooLarge(registration.State(), path);
        if (DrainWarningsNotingRebuild(*qpdf)) repaired = true;
    } catch (const QPDFExc& e) {
        cos::DrainWarnings(*qpdf);
        ThrowIfTooLarge(registration.State(), path);
        switch (e.getErrorCode()) {
            case qpdf_e_password:
                throw Error(errNeedPassword, path);
            case qpdf_e_system:
                throw Error(errFileOpen, path + ": " + e.getMessageDetail());
            default:
                throw Error(errDamagedPDF, path + ": " + e.getMessageDetail());
        }
    } catch (const Error&) {
        cos::DrainWarnings(*qpdf);
        ThrowIfTooLarge(registration.State(), path);
        throw;
    } catch (const std::bad_alloc&) {
        throw Error(errOutOfMemory, path);
    } catch (const std::exception& e) {
        cos::DrainWarnings(*qpdf);
        ThrowIfTooLarge(registration.State(), path);
        throw Error(errDamagedPDF, path + ": " + e.what());
    }
    cos::DrainWarnings(*qpdf);
    auto* doc = NewDocImpl(std::move(qpdf));
    registration.Keep();
    doc->path = path;
    doc->repaired = repaired;
    doc->pageTreeRebuilt = pageTreeRebuilt;
    OpenInput id{};
    if (FileIdentity(path, id)) {
        OpenInputs().insert(id);
        doc->Area<InputFile>("pd-input").id = id;
    }
    return doc;
}

PDDoc NewPDDoc() {
    auto qpdf = NewQpdf();
    Translate(errGeneral, [&] { qpdf->emptyPDF(); });
    StateRegistration registration(*qpdf);
    auto* doc = NewDocImpl(std::move(qpdf));
    registration.Keep();
    doc->isNew = true;
    return doc;
}

void ClosePDDoc(PDDoc doc) {
    if (!doc) return;
    if (--doc->refs > 0) return;
    if (auto input = doc->areas.find("pd-input"); input != doc->areas.end()) {
        auto it = OpenInputs().find(static_cast<InputFile&>(*input->second).id);
        if (it != OpenInputs().end()) OpenInputs().erase(it);
    }
    // Area states hold object handles of the document: drop them before its store.
    ForgetFonts(&doc->cos);
    doc->areas.clear();
    text::FreeFile(doc->file);
    doc->file = nullptr;
    if (doc->cos.qpdf) {
        cos::DrainWarnings(*doc->cos.qpdf);
        cos::UnregisterDoc(doc->cos.qpdf.get());
    }
    delete doc;
}

void SavePDDoc(PDDoc doc, const std::string& path) {
    if (!doc || !doc->cos.qpdf) throw Error(errBadParameter, "no document");
    if (path.empty()) throw Error(errFileWrite, "empty file name");
    OpenInput target{};
    if (FileIdentity(path, target) && OpenInputs().count(target)) {
        throw Error(errFileWrite, path + ": is a document open for reading");
    }
    std::string tmp;
    const int fd = CreateTempFile(path, &tmp);
    if (fd < 0) throw Error(errFileWrite, path + ": " + std::strerror(errno));
    auto fail = [&](const std::string& why) -> Error {
        ::unlink(tmp.c_str());
        UnregisterTempFile(tmp);
        return Error(errFileWrite, path + ": " + why);
    };
    // The temporary file is private; a saved document gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    FileSink sink(path, fd);
    try {
        QPDFWriter w(*doc->cos.qpdf);
        w.setOutputPipeline(&sink);
        w.setPreserveEncryption(false);
        w.setObjectStreamMode(qpdf_o_generate);
        w.setCompressStreams(true);
        w.setDecodeLevel(qpdf_dl_none);
        w.setDeterministicID(true);
        w.write();
        sink.finish();
    } catch (const std::exception& e) {
        ::close(fd);
        cos::DrainWarnings(*doc->cos.qpdf);
        throw fail(sink.Error() != 0 ? std::strerror(sink.Error()) : e.what());
    }
    cos::DrainWarnings(*doc->cos.qpdf);
    // The file is on the disk before its name replaces the old one: a crash leaves the old
    // report or the new one, never a part of the new one.
    int err = sink.Error();
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) throw fail(std::strerror(err));
    if (::rename(tmp.c_str(), path.c_str()) != 0) throw fail(std::strerror(errno));
    UnregisterTempFile(tmp);
}

}  // namespace host
