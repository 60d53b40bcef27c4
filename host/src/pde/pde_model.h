// The page-content objects behind the PDE handles: contents, elements (text, path, image,
// form, container), colour spaces and extended graphics states. Text objects keep their
// characters in flat vectors so that a page of thousands of characters costs a handful of
// allocations, not one per character.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "font/font_api.h"
#include "pde/pde_api.h"

namespace host::pde {

// A PDF matrix [a b c d e f]; points are row vectors, so A.Times(B) applies A first.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Matrix Times(const Matrix& m) const {
        return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
                c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
    }
    void Apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + c * y + e;
        oy = b * x + d * y + f;
    }
    bool operator==(const Matrix&) const = default;
};

Matrix FromFixed(const ASFixedMatrix& m);
ASFixedMatrix ToFixed(const Matrix& m);

// Owning reference to a PDE object (the handles are intrusively ref-counted).
template <typename T = detail::PDEObjectImpl>
class Ref {
public:
    Ref() = default;
    // Adopts a reference the caller already holds.
    static Ref Adopt(T* p) {
        Ref r;
        r.m_p = p;
        return r;
    }
    // Takes a reference of its own.
    static Ref Share(T* p) {
        AddRef(p);
        return Adopt(p);
    }
    Ref(const Ref& o) : m_p(o.m_p) { AddRef(m_p); }
    Ref(Ref&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    Ref& operator=(Ref o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~Ref() { Release(m_p); }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Hands the reference to the caller.
    T* Detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    T* m_p = nullptr;
};

struct ColorSpaceObj : detail::PDEObjectImpl {
    enum Family { kGray, kRGB, kCMYK };
    explicit ColorSpaceObj(Family f) : PDEObjectImpl(kPDEColorSpace), family(f) {}
    const Family family;
    int Components() const { return family == kGray ? 1 : family == kRGB ? 3 : 4; }
};

struct ExtGStateObj : detail::PDEObjectImpl {
    ExtGStateObj(QPDFObjectHandle d, detail::CosDocImpl* c)
        : PDEObjectImpl(kPDEExtGState), dict(std::move(d)), doc(c) {}
    QPDFObjectHandle dict;
    detail::CosDocImpl* doc;
};

// A colour: its family (null space: DeviceGray) and its components.
struct Color {
    ColorSpaceObj::Family family = ColorSpaceObj::kGray;
    std::array<double, 4> value{0, 0, 0, 0};
    bool operator==(const Color&) const = default;
};

// The graphics state an element (or a text item) is painted with.
struct GState {
    Color fill;
    Color stroke;
    double lineWidth = 1;
    Ref<> extGState;  // an ExtGStateObj, or none
    bool SameAs(const GState& o) const {
        return fill == o.fill && stroke == o.stroke && lineWidth == o.lineWidth &&
               extGState.get() == o.extGState.get();
    }
};

GState FromPDEGraphicState(const PDEGraphicState* state);

struct Element : detail::PDEObjectImpl {
    using PDEObjectImpl::PDEObjectImpl;
    Matrix matrix;  // the transformation in force where the element was drawn (or given)
    GState gstate;
};

struct ContentObj : detail::PDEObjectImpl {
    ContentObj() : PDEObjectImpl(kPDEContent) {}
    std::vector<Ref<Element>> elems;
};

// One shown character: one code of its run's font. Its text-rendering matrix
// ([Tfs*Th 0 0 Tfs 0 Ts] x Tm x CTM) is the run's, moved to the character's origin: the
// characters of one string differ only there. 32 bytes, so that a page of thousands of
// characters stays small.
struct TextChar {
    double e = 0, f = 0;      // origin
    float advance = 0;        // horizontal advance in text space per unit font size
    uint32_t byteOffset = 0;  // into TextObj::bytes
    uint32_t byteCount = 0;
    uint32_t run = 0;  // index into TextObj::runs
};

// A run: characters shown together with common attributes (one string of the content).
struct TextRun {
    uint32_t firstChar = 0;
    uint32_t charCount = 0;
    Matrix trm;  // matrix of the run's start (also for a run without characters)
    // trm's a, b, c, d in 16.16, which every character of the run shares: the scan asks for
    // each character's matrix, and converting them once per run halves that query's work.
    ASFixed fixedScale[4] = {0x10000, 0, 0, 0x10000};
    void SetMatrix(const Matrix& m) {
        trm = m;
        fixedScale[0] = FloatToFixed(m.a);
        fixedScale[1] = FloatToFixed(m.b);
        fixedScale[2] = FloatToFixed(m.c);
        fixedScale[3] = FloatToFixed(m.d);
    }
    uint32_t font = 0;        // index into TextObj::fonts
    uint32_t gstate = 0;      // index into TextObj::gstates
    uint32_t byteOffset = 0;  // a run's bytes are its characters' bytes, contiguous
    uint32_t byteCount = 0;
};

struct FontSlot {
    Ref<> font;  // the PDEFont
    std::shared_ptr<LoadedFont> loaded;
};

struct TextObj : Element {
    TextObj();
    ~TextObj() override;
    std::vector<TextRun> runs;
    std::vector<TextChar> chars;
    std::string bytes;
    std::vector<FontSlot> fonts;
    std::vector<GState> gstates;

    uint32_t FontIndex(PDEFont font, const std::shared_ptr<LoadedFont>& loaded);
    uint32_t GStateIndex(const GState& gs);
    // Appends a run of the bytes; splits them into codes by the font and lays them out by the
    // font's advances along the matrix (no character or word spacing).
    void InsertRun(size_t runIndex, const unsigned char* data, size_t len, uint32_t font,
                   uint32_t gstate, const Matrix& trm, bool singleChar);
    const TextRun& RunOf(const TextChar& ch) const { return runs[ch.run]; }
    Matrix CharMatrix(const TextChar& ch) const {
        const Matrix& m = runs[ch.run].trm;
        return {m.a, m.b, m.c, m.d, ch.e, ch.f};
    }
};

struct PathSegment {
    ASInt32 type;
    double v[6];
};

struct PathObj : Element {
    PathObj() : Element(kPDEPath) {}
    std::vector<PathSegment> segments;
    ASInt32 paintOp = kPDEInvisible;
};

struct ImageObj : Element {
    ImageObj() : Element(kPDEImage) {}
    QPDFObjectHandle xobject;  // null for an inline image
    detail::CosDocImpl* doc = nullptr;
    std::string inlineData;  // BI ... EI as it stood in the content
};

struct FormObj : Element {
    FormObj() : Element(kPDEForm) {}
    QPDFObjectHandle xobject;
    detail::CosDocImpl* doc = nullptr;
    Ref<ContentObj> content;   // none when the form's content cannot be read
    bool contentRead = false;  // false: read on first request (forms made by a plug-in)
};

struct ContainerObj : Element {
    ContainerObj() : Element(kPDEContainer) {}
    std::string tag;              // "/Name"
    QPDFObjectHandle properties;  // BDC properties (a dictionary), or null for BMC
    Ref<ContentObj> content;
};

// A generic element for the kinds the host does not model further (shadings).
struct OtherObj : Element {
    explicit OtherObj(PDEType t) : Element(t) {}
    std::string name;  // the resource name it was drawn with
};

// Checked casts of handles: throw errBadObject for null, errBadObjectType for another kind.
detail::PDEObjectImpl* Check(PDEObject obj);
TextObj* AsText(PDEObject obj);
ContentObj* AsContent(PDEObject obj);
Element* AsElement(PDEObject obj);
ColorSpaceObj* AsColorSpace(PDEObject obj);
ExtGStateObj* AsExtGState(PDEObject obj);

// The geometry of one text item.
void CharQuad(const TextObj& text, const TextChar& ch, ASFixedQuad* quad);

}  // namespace host::pde
