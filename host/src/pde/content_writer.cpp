#include "pde/content_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <stdexcept>
#include <vector>

namespace host::pde {

namespace {

// Written content of released pages, compressed into an unnamed temporary file and read back
// when the document is saved (or a page read again). qpdf keeps the data of every stream in
// memory until the document is saved, and the operators of a glyph page come to some 50 KB:
// a report of ten thousand fonts held half a gigabyte of them. The data is compressed as the
// saving would compress it (the same deflate at the same level, which the saving then leaves
// as it is), so the saved document is the same.
class ContentSpill final : public QPDFObjectHandle::StreamDataProvider {
public:
    ContentSpill() = default;
    ~ContentSpill() override {
        if (m_fd >= 0) ::close(m_fd);
    }
    ContentSpill(const ContentSpill&) = delete;
    ContentSpill& operator=(const ContentSpill&) = delete;

    // Appends the stream's data, compressed, to the file; false when there is no file or the
    // data could not be written (the stream is then left as it was).
    bool Store(QPDFObjectHandle stream) {
        if (!Open()) return false;
        const off_t start = m_end;
        FileSink sink(m_fd, start);
        Pl_Flate deflate("written content", &sink, Pl_Flate::a_deflate);
        bool attempted = false;
        bool ok = false;
        try {
            ok = stream.pipeStreamData(&deflate, &attempted, 0, qpdf_dl_none, true, false);
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok || sink.Failed()) {
            // Nothing stands beyond the end: the next data overwrites what was written.
            return false;
        }
        m_end = start + static_cast<off_t>(sink.Written());
        m_where[stream.getObjGen()] = {start, sink.Written()};
        return true;
    }

    void provideStreamData(QPDFObjGen const& og, Pipeline* pipeline) override {
        auto it = m_where.find(og);
        if (it == m_where.end() || m_fd < 0)
            throw std::runtime_error("written content of object " + og.unparse(' ') +
                                     " is not in the temporary file");
        std::vector<unsigned char> buffer(std::min<size_t>(it->second.second, kChunk));
        off_t at = it->second.first;
        size_t left = it->second.second;
        while (left > 0) {
            const ssize_t n = ::pread(m_fd, buffer.data(), std::min(left, buffer.size()), at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                throw std::runtime_error("written content of object " + og.unparse(' ') +
                                         " cannot be read back from the temporary file");
            pipeline->write(buffer.data(), static_cast<size_t>(n));
            at += n;
            left -= static_cast<size_t>(n);
        }
        pipeline->finish();
    }

private:
    static constexpr size_t kChunk = 64 * 1024;

    // Writes what passes through it to the file from an offset on.
    class FileSink final : public Pipeline {
    public:
        FileSink(int fd, off_t at)
            : Pipeline("written content file", nullptr), m_fd(fd), m_at(at) {}
        void write(unsigned char const* data, size_t len) override {
            while (len > 0 && !m_failed) {
                const ssize_t n = ::pwrite(m_fd, data, len, m_at);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    m_failed = true;
                    break;
                }
                data += n;
                len -= static_cast<size_t>(n);
                m_at += n;
                m_written += static_cast<size_t>(n);
            }
        }
        void finish() override {}
        bool Failed() const { return m_failed; }
        size_t Written() const { return m_written; }

    private:
        int m_fd;
        off_t m_at;
        size_t m_written = 0;
        bool m_failed = false;
    };

    // The file, made on first use in $TMPDIR (else /tmp) without a name, so that it goes with
    // the process however that ends. False when none can be made; it is not tried again.
    bool Open() {
        if (m_fd >= 0) return true;
        if (m_failed) return false;
        const char* env = std::getenv("TMPDIR");
        const std::string dir = env && *env ? env : "/tmp";
        m_fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            std::string name = dir + "/glyphalyzer-content-XXXXXX";
            m_fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (m_fd >= 0) ::unlink(name.c_str());
        }
        m_failed = m_fd < 0;
        return !m_failed;
    }

    int m_fd = -1;
    bool m_failed = false;
    off_t m_end = 0;
    std::map<QPDFObjGen, std::pair<off_t, size_t>> m_where;  // offset and length by stream
};

// The content stream SetPageContent made for each page of a document, by page object, and the
// file that released pages' content went to.
struct WrittenStreams : detail::DocAreaState {
    std::map<QPDFObjGen, QPDFObjGen> byPage;
    std::shared_ptr<ContentSpill> spill;
};

void AppendNumber(std::string& out, double v) {
    if (!std::isfinite(v)) v = 0;
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    if (ec != std::errc()) {
        out += '0';
        return;
    }
    // Trailing zeros (and a trailing point) say nothing.
    char* p = end;
    while (p > buf && p[-1] == '0') --p;
    if (p > buf && p[-1] == '.') --p;
    std::string_view text(buf, static_cast<size_t>(p - buf));
    if (text == "-0" || text.empty()) text = "0";
    out.append(text);
}

void AppendNumbers(std::string& out, std::initializer_list<double> values) {
    for (double v : values) {
        AppendNumber(out, v);
        out += ' ';
    }
}

void AppendMatrix(std::string& out, const Matrix& m) {
    AppendNumbers(out, {m.a, m.b, m.c, m.d, m.e, m.f});
}

void AppendHex(std::string& out, const std::string& bytes, size_t offset, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    out += '<';
    for (size_t i = offset; i < offset + count; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    out += '>';
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-4 * (1 + std::fabs(a)); }

class Writer {
public:
    explicit Writer(detail::CosDocImpl* doc) : m_doc(doc), m_qpdf(*doc->qpdf) {}

    WrittenContent Finish() {
        WrittenContent result;
        result.data = std::move(m_out);
        result.resources = QPDFObjectHandle::newDictionary();
        auto put = [&](const char* key, QPDFObjectHandle dict) {
            if (dict.isDictionary() && !dict.getKeys().empty())
                result.resources.replaceKey(key, dict);
        };
        put("/Font", m_fontDict);
        put("/XObject", m_xobjectDict);
        put("/ExtGState", m_extGStateDict);
        put("/Properties", m_propertiesDict);
        return result;
    }

    void Content(const ContentObj& content, int depth) {
        if (depth > 64) throw Error(errLimitExceeded, "content nested too deeply");
        for (const auto& elem : content.elems) Element(*elem, depth);
    }

private:
    void Element(const pde::Element& elem, int depth) {
        switch (elem.type) {
            case kPDEText:
                Text(static_cast<const TextObj&>(elem));
                break;
            case kPDEPath:
                Path(static_cast<const PathObj&>(elem));
                break;
            case kPDEForm: {
                const auto& form = static_cast<const FormObj&>(elem);
                XObject(form.xobject, elem.matrix, "/Fm", m_formCount);
                break;
            }
            case kPDEImage: {
                const auto& image = static_cast<const ImageObj&>(elem);
                if (QPDFObjectHandle(image.xobject).isStream()) {
                    XObject(image.xobject, elem.matrix, "/Im", m_imageCount);
                } else if (!image.inlineData.empty()) {
                    m_out += "q\n";
                    Transform(elem.matrix);
                    m_out += image.inlineData;
                    m_out += "\nQ\n";
                }
                break;
            }
            case kPDEContainer: {
                const auto& container = static_cast<const ContainerObj&>(elem);
                Container(container, depth);
                break;
            }
            default:
                break;  // kinds the writer does not produce (shadings) are left out
        }
    }

    void Transform(const Matrix& m) {
        if (m == Matrix{}) return;
        AppendMatrix(m_out, m);
        m_out += "cm\n";
    }

    // The object as it can be referenced from doc's content: itself when it lives there,
    // else a copy.
    QPDFObjectHandle Local(QPDFObjectHandle oh) {
        QPDF* owner = oh.getOwningQPDF();
        if (!owner || owner == &m_qpdf) return oh;
        if (oh.isIndirect()) return m_qpdf.copyForeignObject(oh);
        return QPDFObjectHandle::parse(oh.unparseResolved());
    }

    template <typename Key>
    std::string ResourceName(std::map<Key, std::string>& names, const Key& key,
                             QPDFObjectHandle& dict, const char* prefix, int& counter,
                             QPDFObjectHandle value) {
        auto it = names.find(key);
        if (it != names.end()) return it->second;
        if (!dict.isDictionary()) dict = QPDFObjectHandle::newDictionary();
        std::string name = prefix + std::to_string(counter++);
        dict.replaceKey(name, value);
        names.emplace(key, name);
        return name;
    }

    void XObject(QPDFObjectHandle xobj, const Matrix& m, const char* prefix, int& counter) {
        if (!xobj.isStream()) return;
        QPDFObjectHandle local = Local(xobj);  // streams are always indirect
        std::string name =
            ResourceName(m_xobjectNames, local.getObjGen(), m_xobjectDict, prefix, counter, local);
        m_out += "q\n";
        Transform(m);
        m_out += name + " Do\nQ\n";
    }

    void Fill(const Color& c, bool stroke) {
        switch (c.family) {
            case ColorSpaceObj::kGray:
                AppendNumbers(m_out, {c.value[0]});
                m_out += stroke ? "G\n" : "g\n";
                break;
            case ColorSpaceObj::kRGB:
                AppendNumbers(m_out, {c.value[0], c.value[1], c.value[2]});
                m_out += stroke ? "RG\n" : "rg\n";
                break;
            case ColorSpaceObj::kCMYK:
                AppendNumbers(m_out, {c.value[0], c.value[1], c.value[2], c.value[3]});
                m_out += stroke ? "K\n" : "k\n";
                break;
        }
    }

    void GraphicsState(const GState& gs, bool withStroke) {
        if (gs.extGState) {
            auto* ext = static_cast<ExtGStateObj*>(gs.extGState.get());
            QPDFObjectHandle dict = Local(ext->dict);
            // One name per dictionary: a page that sets the same state for each of its hundreds
            // of boxes, each through a graphics-state object of its own, names it once.
            const ExtGStateKey key = dict.isIndirect() ? ExtGStateKey{dict.getObjGen(), nullptr}
                                                       : ExtGStateKey{QPDFObjGen(), ext};
            std::string name =
                ResourceName(m_extGStateNames, key, m_extGStateDict, "/GS", m_extGStateCount, dict);
            m_out += name + " gs\n";
        }
        Fill(gs.fill, false);
        if (withStroke) {
            Fill(gs.stroke, true);
            AppendNumber(m_out, gs.lineWidth);
            m_out += " w\n";
        }
    }

    std::string FontName(const FontSlot& slot) {
        PDEFont font = slot.font.get();
        auto it = m_fontNames.find(static_cast<const void*>(font));
        if (it != m_fontNames.end()) return it->second;
        QPDFObjectHandle dict = font::PDEFontDictFor(font, m_doc);
        if (!dict.isDictionary())
            throw Error(errNoSuchFont, "a font of the text has no dictionary");
        return ResourceName(m_fontNames, static_cast<const void*>(font), m_fontDict, "/F",
                            m_fontCount, dict);
    }

    // Whether the run's characters stand where their advances put them, so that the run can
    // be shown as one string.
    static bool Natural(const TextObj& text, const TextRun& run) {
        const LoadedFont* font = text.fonts[run.font].loaded.get();
        bool vertical = font && font->IsVertical();
        const Matrix& m = run.trm;
        for (uint32_t i = 1; i < run.charCount; ++i) {
            const TextChar& prev = text.chars[run.firstChar + i - 1];
            const TextChar& ch = text.chars[run.firstChar + i];
            double e = vertical ? prev.e - m.c : prev.e + prev.advance * m.a;
            double f = vertical ? prev.f - m.d : prev.f + prev.advance * m.b;
            if (!Near(ch.e, e) || !Near(ch.f, f)) return false;
        }
        return true;
    }

    void Text(const TextObj& text) {
        if (text.runs.empty()) return;
        m_out += "q\nBT\n";
        int64_t font = -1, gstate = -1;
        for (const TextRun& run : text.runs) {
            if (run.charCount == 0) continue;
            if (static_cast<int64_t>(run.gstate) != gstate) {
                GraphicsState(text.gstates[run.gstate], false);
                gstate = run.gstate;
            }
            if (static_cast<int64_t>(run.font) != font) {
                // Size, scaling and rise are in the matrix: the font is set at size 1.
                m_out += FontName(text.fonts[run.font]) + " 1 Tf\n";
                font = run.font;
            }
            const bool natural = Natural(text, run);
            for (uint32_t i = 0; i < run.charCount; ++i) {
                const TextChar& ch = text.chars[run.firstChar + i];
                AppendMatrix(m_out, text.CharMatrix(ch));
                m_out += "Tm ";
                if (natural) {
                    AppendHex(m_out, text.bytes, run.byteOffset, run.byteCount);
                    m_out += " Tj\n";
                    break;
                }
                AppendHex(m_out, text.bytes, ch.byteOffset, ch.byteCount);
                m_out += " Tj\n";
            }
        }
        m_out += "ET\nQ\n";
    }

    void Path(const PathObj& path) {
        if (path.segments.empty()) return;
        m_out += "q\n";
        GraphicsState(path.gstate, true);
        Transform(path.matrix);
        for (const PathSegment& s : path.segments) {
            switch (s.type) {
                case kPDEMoveTo:
                    AppendNumbers(m_out, {s.v[0], s.v[1]});
                    m_out += "m\n";
                    break;
                case kPDELineTo:
                    AppendNumbers(m_out, {s.v[0], s.v[1]});
                    m_out += "l\n";
                    break;
                case kPDECurveTo:
                    AppendNumbers(m_out, {s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5]});
                    m_out += "c\n";
                    break;
                case kPDECurveToV:
                    AppendNumbers(m_out, {s.v[0], s.v[1], s.v[2], s.v[3]});
                    m_out += "v\n";
                    break;
                case kPDECurveToY:
                    AppendNumbers(m_out, {s.v[0], s.v[1], s.v[2], s.v[3]});
                    m_out += "y\n";
                    break;
                case kPDERect:
                    AppendNumbers(m_out, {s.v[0], s.v[1], s.v[2], s.v[3]});
                    m_out += "re\n";
                    break;
                case kPDEClosePath:
                    m_out += "h\n";
                    break;
                default:
                    break;
            }
        }
        const bool stroke = path.paintOp & kPDEStroke;
        if (path.paintOp & kPDEEOFill) {
            m_out += stroke ? "B*\n" : "f*\n";
        } else if (path.paintOp & kPDEFill) {
            m_out += stroke ? "B\n" : "f\n";
        } else {
            m_out += stroke ? "S\n" : "n\n";
        }
        m_out += "Q\n";
    }

    void Container(const ContainerObj& container, int depth) {
        std::string tag = container.tag.empty() ? "/Span" : container.tag;
        if (QPDFObjectHandle(container.properties).isDictionary()) {
            QPDFObjectHandle props = Local(container.properties);
            std::string name = ResourceName(m_propertyNames, static_cast<const void*>(&container),
                                            m_propertiesDict, "/MC", m_propertyCount, props);
            m_out += tag + " " + name + " BDC\n";
        } else {
            m_out += tag + " BMC\n";
        }
        if (container.content) Content(*container.content, depth + 1);
        m_out += "EMC\n";
    }

    detail::CosDocImpl* m_doc;
    QPDF& m_qpdf;
    std::string m_out;
    QPDFObjectHandle m_fontDict, m_xobjectDict, m_extGStateDict, m_propertiesDict;
    // A graphics-state dictionary: an indirect one by its object, a direct one by the object
    // that holds it.
    using ExtGStateKey = std::pair<QPDFObjGen, const void*>;
    std::map<const void*, std::string> m_fontNames, m_propertyNames;
    std::map<ExtGStateKey, std::string> m_extGStateNames;
    std::map<QPDFObjGen, std::string> m_xobjectNames;
    int m_fontCount = 0, m_formCount = 0, m_imageCount = 0, m_extGStateCount = 0,
        m_propertyCount = 0;
};

}  // namespace

WrittenContent WriteContent(const ContentObj& content, detail::CosDocImpl* doc) {
    Writer writer(doc);
    writer.Content(content, 0);
    return writer.Finish();
}

void SetPageContent(detail::PDPageImpl* page, const ContentObj& content) {
    detail::CosDocImpl* doc = &page->doc->cos;
    WrittenContent written = WriteContent(content, doc);
    // A page written again gets its data into the stream written for it before: a new stream
    // each time would leave the old one, unreferenced but with all its data, in the document
    // until it is closed (a report writes each of its pages several times).
    auto& streams = page->doc->Area<WrittenStreams>("pde-written");
    const QPDFObjGen pageId = page->page.getObjGen();
    QPDFObjectHandle current = page->page.getKey("/Contents");
    auto it = streams.byPage.find(pageId);
    if (it != streams.byPage.end() && current.isStream() && current.getObjGen() == it->second) {
        current.replaceStreamData(written.data, QPDFObjectHandle::newNull(),
                                  QPDFObjectHandle::newNull());
    } else {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(doc->qpdf.get(), written.data);
        if (pageId.isIndirect()) streams.byPage[pageId] = stream.getObjGen();
        page->page.replaceKey("/Contents", stream);
    }
    page->page.replaceKey("/Resources", written.resources);
}

void StoreWrittenContent(detail::PDPageImpl* page) noexcept {
    try {
        if (!page || !page->doc) return;
        auto area = page->doc->areas.find("pde-written");
        if (area == page->doc->areas.end()) return;
        auto& streams = static_cast<WrittenStreams&>(*area->second);
        auto it = streams.byPage.find(page->page.getObjGen());
        if (it == streams.byPage.end()) return;
        QPDFObjectHandle stream = page->page.getKey("/Contents");
        if (!stream.isStream() || stream.getObjGen() != it->second ||
            stream.getDict().hasKey("/Filter"))
            return;
        if (!streams.spill) streams.spill = std::make_shared<ContentSpill>();
        if (streams.spill->Store(stream)) {
            stream.replaceStreamData(streams.spill, QPDFObjectHandle::newName("/FlateDecode"),
                                     QPDFObjectHandle::newNull());
            return;
        }
        // Without a file the compressed data stays in memory, a tenth of the plain.
        Pl_Buffer compressed("written content");
        Pl_Flate deflate("written content", &compressed, Pl_Flate::a_deflate);
        bool attempted = false;
        if (!stream.pipeStreamData(&deflate, &attempted, 0, qpdf_dl_none, true, false)) return;
        stream.replaceStreamData(compressed.getBufferSharedPointer(),
                                 QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
    } catch (const std::exception&) {
        // The data stays where it is; the saving compresses it.
    }
}

}  // namespace host::pde
