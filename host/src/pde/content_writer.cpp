#include "pde/content_writer.h"

#include <charconv>
#include <cmath>
#include <map>

namespace host::pde {

namespace {

// The content stream SetPageContent made for each page of a document, by page object.
struct WrittenStreams : detail::DocAreaState {
    std::map<QPDFObjGen, QPDFObjGen> byPage;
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
            std::string name = ResourceName(m_extGStateNames, static_cast<const void*>(ext),
                                            m_extGStateDict, "/GS", m_extGStateCount, dict);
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
    std::map<const void*, std::string> m_fontNames, m_extGStateNames, m_propertyNames;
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

}  // namespace host::pde
