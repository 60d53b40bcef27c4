#include "pde/interpreter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>

#include "cos/cos_internal.h"
#include "host_limits.h"
#include "syntax/lexer.h"

namespace host::pde {

namespace {

class HostFontProvider final : public FontProvider {
public:
    FontSlot Load(QPDFObjectHandle fontDict, detail::CosDocImpl* doc) override {
        CosObj obj = WrapCos(fontDict, doc);
        PDEFont font = font::PDEFontFromCosObj(&obj);
        if (!font) return {};
        FontSlot slot;
        slot.font = Ref<>::Adopt(font);
        slot.loaded = font::PDEFontLoaded(font);
        if (!slot.loaded) return {};
        return slot;
    }
};

// The objects a document's cross-reference table lists as in use, ascending, read when first
// needed: qpdf hands out the table only as a copy, too dear to make for every missing resource
// of a document of a million objects.
struct ListedObjects : detail::DocAreaState {
    const QPDF* qpdf = nullptr;
    std::vector<QPDFObjGen> objects;
    bool Has(QPDF& q, QPDFObjGen og) {
        if (qpdf != &q) {
            objects.clear();
            for (const auto& [listed, entry] : q.getXRefTable())
                if (entry.getType() != 0) objects.push_back(listed);
            qpdf = &q;
        }
        return std::binary_search(objects.begin(), objects.end(), og);
    }
};

// The document's list, or `own` for content outside a document.
ListedObjects& ListedOf(detail::CosDocImpl* doc, ListedObjects& own) {
    if (doc && doc->pdDoc) return doc->pdDoc->Area<ListedObjects>("pde-listed");
    return own;
}

// An object the file lists in its cross-reference table that reads as null: the object guard
// found it too large, qpdf gave it up as nested too deep, or it is damaged. A reference to an
// object the file does not have is only missing.
bool Unreadable(QPDFObjectHandle oh, ListedObjects& listed) {
    try {
        if (!oh.isInitialized() || !oh.isIndirect() || !oh.isNull()) return false;
        QPDF* q = oh.getOwningQPDF();
        return q && listed.Has(*q, oh.getObjGen());
    } catch (const std::exception&) {
        return false;
    }
}

// Thrown inside the walk when the page's work budget runs out; caught where the walk began.
struct BudgetExhausted {};

struct Budget {
    uint64_t maxOperators = limits::Current().maxPageOperators;
    uint64_t maxItems = limits::Current().maxPageItems;
    uint64_t maxBytes = limits::Current().maxPageContentBytes;
    uint64_t operators = 0;
    uint64_t items = 0;
    uint64_t bytes = 0;
    void Op() {
        if (++operators > maxOperators) throw BudgetExhausted{};
    }
    void Item() {
        if (++items > maxItems) throw BudgetExhausted{};
    }
    void Bytes(size_t n) {
        bytes += n;
        if (bytes > maxBytes) throw BudgetExhausted{};
    }
};

// Decoded data of a content stream; false when it cannot be decoded or reaches the cap (a
// page cut short would be reported as if it were complete).
bool Decode(QPDFObjectHandle stream, std::string& out) {
    if (!stream.isStream()) return false;
    bool ok = false;
    out = cos::StreamData(stream, true, &ok);
    return ok && out.size() < limits::Current().maxDecodedStreamBytes;
}

Matrix MatrixOf(QPDFObjectHandle arr) {
    Matrix m;
    if (!arr.isArray() || arr.getArrayNItems() != 6) return m;
    double v[6];
    for (int i = 0; i < 6; ++i) {
        auto item = arr.getArrayItem(i);
        if (!item.isNumber()) return m;
        v[i] = item.getNumericValue();
        if (!std::isfinite(v[i])) return m;
    }
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

using pdfsyntax::IsWhite;
using pdfsyntax::Kind;

// What ends an operator: white space or a delimiter.
bool IsDelimiter(unsigned char c) { return IsWhite(c) || pdfsyntax::IsDelimiter(c); }

// A name operand as the operators look it up: with its '/'.
std::string NameOperand(const pdfsyntax::Token& t) {
    std::string name;
    name.reserve(t.text.size() + 1);
    name += '/';
    name += t.text;
    return name;
}

struct Operand {
    enum Kind { kNumber, kName, kString, kArray, kDict, kOther } kind = kOther;
    double num = 0;
    std::string str;              // name ("/N"), string bytes, or a dictionary's source text
    size_t first = 0, count = 0;  // an array's items in Interpreter::m_arrayItems
};

class Interpreter;

// An operator as the interpreter knows it: its name, its operands one letter each (n number,
// / name, s string, a array, * any kind; "..." a list the handler reads itself) and its handler,
// which the dispatcher calls with the declared operands once they match the declaration.
struct OperatorDecl {
    const char* name;
    const char* operands;
    void (Interpreter::*run)(const Operand* args);
};

// Operator names are one to three bytes: packed into an integer they are found in a small
// open-addressed table, built once, without touching the heap per operator.
class OperatorIndex {
public:
    template <size_t N>
    explicit OperatorIndex(const OperatorDecl (&decls)[N]) {
        static_assert(N < kSlots / 2, "the table stays sparse");
        for (const OperatorDecl& decl : decls) {
            uint32_t key = Key(decl.name, std::strlen(decl.name));
            size_t slot = Slot(key);
            while (m_keys[slot] != 0) slot = (slot + 1) % kSlots;
            m_keys[slot] = key;
            m_decls[slot] = &decl;
        }
    }

    // The declaration of an operator; null for a word that is none.
    const OperatorDecl* Find(std::string_view word) const {
        if (word.empty() || word.size() > 3) return nullptr;
        uint32_t key = Key(word.data(), word.size());
        for (size_t slot = Slot(key);; slot = (slot + 1) % kSlots) {
            if (m_keys[slot] == key) return m_decls[slot];
            if (m_keys[slot] == 0) return nullptr;
        }
    }

private:
    static constexpr size_t kSlots = 256;
    static uint32_t Key(const char* p, size_t n) {
        uint32_t key = static_cast<uint32_t>(n) << 24;  // never 0: 0 marks a free slot
        for (size_t i = 0; i < n; ++i)
            key |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        return key;
    }
    static size_t Slot(uint32_t key) { return (key * 2654435761u) >> 24; }
    std::array<uint32_t, kSlots> m_keys{};
    std::array<const OperatorDecl*, kSlots> m_decls{};
};

struct TextState {
    double charSpacing = 0, wordSpacing = 0, hScale = 1, leading = 0, size = 0, rise = 0;
    int font = -1;  // index into the interpreter's font cache
};

struct GraphicsState {
    Matrix ctm;
    Color fill, stroke;
    double lineWidth = 1;
    QPDFObjectHandle extGState;  // the ExtGState dictionary in force, or null
    TextState text;
};

Color InitialColor(ColorSpaceObj::Family family) {
    Color c;
    c.family = family;
    if (family == ColorSpaceObj::kCMYK) c.value = {0, 0, 0, 1};
    return c;
}

// The stream being walked: a page's content, a form's, an appearance's.
struct Frame {
    const std::string* data = nullptr;
    QPDFObjectHandle resources;
    bool resourcesLost = false;  // the resources could not be read
    int depth = 0;               // forms and containers around this frame
    size_t gsBase = 0;
    size_t gsOverflow = 0;  // saves beyond the stack's bound, so their restores are ignored
    size_t containerBase = 0;
    int compat = 0;           // open BX/EX sections: unknown operators pass silently
    TextObj* text = nullptr;  // the text element characters currently go to
    Matrix tm, tlm;
    std::vector<PathSegment> path;
};

struct ContainerEntry {
    ContentObj* target;
    bool counted;  // false: beyond the nesting bound, its content stays in the parent
};

class Interpreter {
public:
    Interpreter(detail::CosDocImpl* doc, FontProvider& fonts, uint64_t maxOperators)
        : m_doc(doc), m_fonts(fonts) {
        m_budget.maxOperators = std::min(maxOperators, limits::Current().maxPageOperators);
    }

    // resourcesLost: resources of the content could not be read (those given stand in).
    ReadResult Run(const std::string& data, QPDFObjectHandle resources, const Matrix& ctm,
                   bool resourcesLost = false) {
        ReadResult result;
        result.content = Ref<ContentObj>::Adopt(new ContentObj);
        m_gs = GraphicsState{};
        m_gs.ctm = ctm;
        try {
            RunFrame(data, resources, result.content.get(), 0, resourcesLost);
        } catch (const BudgetExhausted&) {
            result.status = ReadStatus::kTooLarge;
        }
        result.operators = std::min(m_budget.operators, m_budget.maxOperators);
        result.warnings = m_warnings;
        return result;
    }

private:
    // ---- the walk ---------------------------------------------------------------------
    // resourcesLost: the frame's own resources could not be read (those given stand in).
    void RunFrame(const std::string& data, QPDFObjectHandle resources, ContentObj* target,
                  int depth, bool resourcesLost = false) {
        m_budget.Bytes(data.size());
        Frame frame;
        frame.data = &data;
        frame.resources = resources.isDictionary() ? resources : QPDFObjectHandle();
        frame.resourcesLost = resourcesLost || Unreadable(resources);
        frame.depth = depth;
        frame.gsBase = m_gsStack.size();
        frame.containerBase = m_containers.size();
        frame.compat = m_frame ? m_frame->compat : 0;
        Frame* saved = m_frame;
        ContentObj* savedRoot = m_root;
        m_frame = &frame;
        m_root = target;
        struct Restore {
            Interpreter* self;
            Frame* frame;
            ContentObj* root;
            size_t gsBase, containerBase;
            ~Restore() {
                self->m_gsStack.resize(gsBase);
                self->m_containers.resize(containerBase);
                self->m_frame = frame;
                self->m_root = root;
            }
        } restore{this, saved, savedRoot, frame.gsBase, frame.containerBase};

        pdfsyntax::Lexer lexer(data);
        m_operands.clear();
        m_arrayItems.clear();
        for (;;) {
            const pdfsyntax::Token token = lexer.Next();
            switch (token.kind) {
                case Kind::kEnd:
                    return;
                case Kind::kInteger:
                case Kind::kReal:
                    PushNumber(token.text);
                    break;
                case Kind::kName:
                    Push(Operand::kName).str = NameOperand(token);
                    break;
                case Kind::kString:
                case Kind::kHexString:
                    Push(Operand::kString).str = token.text;
                    break;
                case Kind::kArrayOpen:
                    ReadArray(lexer);
                    break;
                case Kind::kDictOpen: {
                    size_t start = token.start;
                    SkipDict(lexer);
                    size_t end = lexer.Position();
                    Push(Operand::kDict).str = data.substr(start, end - start);
                    break;
                }
                case Kind::kBool:
                case Kind::kNull:
                    Push(Operand::kOther);
                    break;
                case Kind::kKeyword: {
                    m_budget.Op();
                    if (token.text == "BI") {
                        if (!InlineImage(lexer, token.start)) {
                            SyntaxError();  // the image never ends
                            return;
                        }
                    } else {
                        Execute(Lookup(token.text));
                    }
                    m_operands.clear();
                    m_arrayItems.clear();
                    break;
                }
                default:
                    // Bad tokens, stray closing brackets: the operands so far are garbage.
                    SyntaxError();
                    m_operands.clear();
                    m_arrayItems.clear();
                    break;
            }
        }
    }

    Operand& Push(Operand::Kind kind) {
        if (m_operands.size() >= limits::kMaxOperands) {
            SyntaxError();  // no operator takes so many
            m_operands.clear();
            m_arrayItems.clear();
        }
        Operand& op = m_operands.emplace_back();
        op.kind = kind;
        return op;
    }

    static bool ParseNumber(std::string_view text, double& out) {
        return pdfsyntax::ParseReal(text, out);
    }

    void PushNumber(std::string_view text) {
        double v = 0;
        if (!ParseNumber(text, v)) {
            Push(Operand::kOther);
            return;
        }
        Push(Operand::kNumber).num = v;
    }

    // An array operand: numbers, strings and names at its top level are kept (TJ, d); anything
    // nested is passed over.
    void ReadArray(pdfsyntax::Lexer& lexer) {
        Push(Operand::kArray);
        const size_t arrIndex = m_operands.size() - 1;
        m_operands[arrIndex].first = m_arrayItems.size();
        const auto end = pdfsyntax::SkipNested(lexer, [this](const pdfsyntax::Token& t) {
            Operand item;
            if (t.IsNumber()) {
                if (!ParseNumber(t.text, item.num)) return;
                item.kind = Operand::kNumber;
            } else if (t.IsString()) {
                item.kind = Operand::kString;
                item.str = t.text;
            } else if (t.kind == Kind::kName) {
                item.kind = Operand::kName;
                item.str = NameOperand(t);
            } else {
                if (t.kind == Kind::kBad) SyntaxError();
                return;
            }
            m_arrayItems.push_back(std::move(item));
        });
        // The stream ends or an operator comes first: the array was never closed.
        if (end != pdfsyntax::NestEnd::kClosed) SyntaxError();
        if (end == pdfsyntax::NestEnd::kKeyword) m_budget.Op();
        m_operands[arrIndex].count = m_arrayItems.size() - m_operands[arrIndex].first;
    }

    void SkipDict(pdfsyntax::Lexer& lexer) {
        // Never closed: the stream ends or an operator comes first.
        if (pdfsyntax::SkipNested(lexer, [](const pdfsyntax::Token&) {}) !=
            pdfsyntax::NestEnd::kClosed)
            SyntaxError();
    }

    // ---- warnings -------------------------------------------------------------------------
    static void Count(uint32_t& n) {
        if (n < UINT32_MAX) ++n;
    }
    void SyntaxError() {
        if (m_quiet == 0) Count(m_warnings.syntaxErrors);
    }
    void MissingResource(const char* category, const std::string& name) {
        if (m_quiet != 0) return;
        Count(m_warnings.missingResources);
        if (Lost(category, name)) Count(m_warnings.unreadableResources);
    }
    // A resource an operator names; a missing one is counted.
    QPDFObjectHandle Required(const char* category, const std::string& name) {
        QPDFObjectHandle obj = Resource(category, name);
        if (!obj.isInitialized() || obj.isNull()) MissingResource(category, name);
        return obj;
    }

    // ---- the dispatcher -------------------------------------------------------------------
    static const OperatorDecl kOperators[];
    static const OperatorDecl* Lookup(std::string_view word);

    static bool Fits(char declared, Operand::Kind kind) {
        switch (declared) {
            case 'n':
                return kind == Operand::kNumber;
            case '/':
                return kind == Operand::kName;
            case 's':
                return kind == Operand::kString;
            case 'a':
                return kind == Operand::kArray;
            default:
                return true;
        }
    }

    // Runs an operator on the operands before it. Operands of the wrong kind or too few skip
    // the operator; surplus ones before the declared ones are passed over. Both are counted.
    void Execute(const OperatorDecl* decl) {
        if (!decl) {
            if (m_frame->compat == 0 && m_quiet == 0) Count(m_warnings.unknownOperators);
            return;
        }
        const char* declared = decl->operands;
        if (declared[0] == '.') {
            (this->*decl->run)(m_operands.data());
            return;
        }
        const size_t want = std::strlen(declared);
        const size_t have = m_operands.size();
        if (have < want) {
            SyntaxError();
            return;
        }
        const Operand* args = m_operands.data() + (have - want);
        for (size_t i = 0; i < want; ++i) {
            if (!Fits(declared[i], args[i].kind)) {
                SyntaxError();
                return;
            }
        }
        if (have > want) SyntaxError();
        (this->*decl->run)(args);
    }

    // ---- operators: graphics state -----------------------------------------------------------
    void OpNothing(const Operand*) {}  // state the elements do not carry
    void OpSave(const Operand*) {
        if (m_gsStack.size() - m_frame->gsBase >= limits::Current().maxGraphicsStateDepth) {
            ++m_frame->gsOverflow;
        } else {
            m_gsStack.push_back(m_gs);
        }
    }
    void OpRestore(const Operand*) {
        if (m_frame->gsOverflow > 0) {
            --m_frame->gsOverflow;
        } else if (m_gsStack.size() > m_frame->gsBase) {
            m_gs = std::move(m_gsStack.back());
            m_gsStack.pop_back();
        } else {
            SyntaxError();  // nothing saved to restore
        }
    }
    void OpConcat(const Operand* a) { m_gs.ctm = MatrixFrom(a).Times(m_gs.ctm); }
    void OpLineWidth(const Operand* a) { m_gs.lineWidth = a[0].num; }
    void OpExtGState(const Operand* a) { SetExtGState(a[0].str); }
    void OpBeginCompat(const Operand*) {
        if (m_frame->compat < INT_MAX) ++m_frame->compat;
    }
    void OpEndCompat(const Operand*) {
        if (m_frame->compat > 0) --m_frame->compat;
    }

    // ---- operators: colour ----------------------------------------------------------------------
    void OpGrayFill(const Operand* a) { SetDeviceColor(m_gs.fill, ColorSpaceObj::kGray, a, 1); }
    void OpGrayStroke(const Operand* a) { SetDeviceColor(m_gs.stroke, ColorSpaceObj::kGray, a, 1); }
    void OpRGBFill(const Operand* a) { SetDeviceColor(m_gs.fill, ColorSpaceObj::kRGB, a, 3); }
    void OpRGBStroke(const Operand* a) { SetDeviceColor(m_gs.stroke, ColorSpaceObj::kRGB, a, 3); }
    void OpCMYKFill(const Operand* a) { SetDeviceColor(m_gs.fill, ColorSpaceObj::kCMYK, a, 4); }
    void OpCMYKStroke(const Operand* a) { SetDeviceColor(m_gs.stroke, ColorSpaceObj::kCMYK, a, 4); }
    void OpSpaceFill(const Operand* a) { m_gs.fill = InitialColor(FamilyOf(a[0].str)); }
    void OpSpaceStroke(const Operand* a) { m_gs.stroke = InitialColor(FamilyOf(a[0].str)); }
    void OpColorFill(const Operand*) { SetColorComponents(m_gs.fill, false); }
    void OpColorStroke(const Operand*) { SetColorComponents(m_gs.stroke, false); }
    void OpColorNFill(const Operand*) { SetColorComponents(m_gs.fill, true); }
    void OpColorNStroke(const Operand*) { SetColorComponents(m_gs.stroke, true); }

    // ---- operators: paths --------------------------------------------------------------------
    void OpMoveTo(const Operand* a) { AddSegment(kPDEMoveTo, a, 2); }
    void OpLineTo(const Operand* a) { AddSegment(kPDELineTo, a, 2); }
    void OpCurveTo(const Operand* a) { AddSegment(kPDECurveTo, a, 6); }
    void OpCurveToV(const Operand* a) { AddSegment(kPDECurveToV, a, 4); }
    void OpCurveToY(const Operand* a) { AddSegment(kPDECurveToY, a, 4); }
    void OpRect(const Operand* a) { AddSegment(kPDERect, a, 4); }
    void OpClosePath(const Operand*) { AddSegment(kPDEClosePath, nullptr, 0); }
    void OpStroke(const Operand*) { Paint(kPDEStroke, false); }
    void OpCloseStroke(const Operand*) { Paint(kPDEStroke, true); }
    void OpFill(const Operand*) { Paint(kPDEFill, false); }
    void OpEOFill(const Operand*) { Paint(kPDEEOFill, false); }
    void OpFillStroke(const Operand*) { Paint(kPDEFill | kPDEStroke, false); }
    void OpEOFillStroke(const Operand*) { Paint(kPDEEOFill | kPDEStroke, false); }
    void OpCloseFillStroke(const Operand*) { Paint(kPDEFill | kPDEStroke, true); }
    void OpCloseEOFillStroke(const Operand*) { Paint(kPDEEOFill | kPDEStroke, true); }
    void OpEndPath(const Operand*) { m_frame->path.clear(); }

    // ---- operators: text ---------------------------------------------------------------------
    void OpBeginText(const Operand*) {
        m_frame->tm = m_frame->tlm = Matrix{};
        m_frame->text = nullptr;
    }
    void OpEndText(const Operand*) { m_frame->text = nullptr; }
    void OpCharSpacing(const Operand* a) { m_gs.text.charSpacing = a[0].num; }
    void OpWordSpacing(const Operand* a) { m_gs.text.wordSpacing = a[0].num; }
    void OpHScale(const Operand* a) { m_gs.text.hScale = a[0].num / 100; }
    void OpLeading(const Operand* a) { m_gs.text.leading = a[0].num; }
    void OpRise(const Operand* a) { m_gs.text.rise = a[0].num; }
    void OpFont(const Operand* a) {
        m_gs.text.size = a[1].num;
        m_gs.text.font = FontByDict(Required("/Font", a[0].str));
    }
    void OpMoveText(const Operand* a) { MoveText(a[0].num, a[1].num); }
    void OpMoveTextLeading(const Operand* a) {
        m_gs.text.leading = -a[1].num;
        MoveText(a[0].num, a[1].num);
    }
    void OpTextMatrix(const Operand* a) { m_frame->tm = m_frame->tlm = MatrixFrom(a); }
    void OpNextLine(const Operand*) { MoveText(0, -m_gs.text.leading); }
    void OpShow(const Operand* a) { ShowString(a[0].str); }
    void OpNextLineShow(const Operand* a) {
        MoveText(0, -m_gs.text.leading);
        ShowString(a[0].str);
    }
    void OpSpacingShow(const Operand* a) {
        m_gs.text.wordSpacing = a[0].num;
        m_gs.text.charSpacing = a[1].num;
        MoveText(0, -m_gs.text.leading);
        ShowString(a[2].str);
    }
    void OpShowArray(const Operand* a) { ShowArray(a[0]); }

    // ---- operators: objects and marked content --------------------------------------------------
    void OpXObject(const Operand* a) { DoXObject(a[0].str); }
    void OpShading(const Operand* a) {
        Required("/Shading", a[0].str);
        auto shading = Ref<Element>::Adopt(new OtherObj(kPDEShading));
        static_cast<OtherObj*>(shading.get())->name = a[0].str;
        shading->matrix = m_gs.ctm;
        Append(std::move(shading));
    }
    void OpBeginMarked(const Operand* a) { BeginContainer(a[0].str, QPDFObjectHandle()); }
    void OpBeginMarkedProps(const Operand* a) { BeginContainer(a[0].str, Properties(a[1])); }
    void OpEndMarked(const Operand*) {
        if (!EndContainer()) SyntaxError();  // nothing open to end
    }
    void OpMarkedPoint(const Operand* a) {
        if (a[1].kind == Operand::kName) Properties(a[1]);  // only to learn that it is there
    }

    static Matrix MatrixFrom(const Operand* a) {
        return Matrix{a[0].num, a[1].num, a[2].num, a[3].num, a[4].num, a[5].num};
    }

    // ---- resources ----------------------------------------------------------------------
    QPDFObjectHandle Resource(const char* category, const std::string& name) const {
        try {
            QPDFObjectHandle res = m_frame->resources;
            if (!res.isDictionary()) return {};
            QPDFObjectHandle cat = res.getKey(category);
            if (!cat.isDictionary()) return {};
            return cat.getKey(name);
        } catch (const std::exception&) {
            return {};  // a damaged resource reads as a missing one
        }
    }

    bool Unreadable(QPDFObjectHandle oh) { return pde::Unreadable(oh, ListedOf(m_doc, m_listed)); }

    // Whether a missing resource is missing because the resources could not be read.
    bool Lost(const char* category, const std::string& name) {
        if (m_frame->resourcesLost) return true;
        try {
            QPDFObjectHandle res = m_frame->resources;
            if (!res.isDictionary()) return false;
            QPDFObjectHandle cat = res.getKey(category);
            if (Unreadable(cat)) return true;
            return cat.isDictionary() && Unreadable(cat.getKey(name));
        } catch (const std::exception&) {
            return false;
        }
    }

    ColorSpaceObj::Family FamilyOf(const std::string& name) {
        if (name == "/DeviceRGB" || name == "/RGB") return ColorSpaceObj::kRGB;
        if (name == "/DeviceCMYK" || name == "/CMYK") return ColorSpaceObj::kCMYK;
        if (name == "/DeviceGray" || name == "/G" || name == "/Pattern")
            return ColorSpaceObj::kGray;
        int n = Components(Required("/ColorSpace", name), 0);
        return n == 3 ? ColorSpaceObj::kRGB : n == 4 ? ColorSpaceObj::kCMYK : ColorSpaceObj::kGray;
    }

    // Colour components of a colour space object (a name or an array); 0 when unknown.
    int Components(QPDFObjectHandle cs, int depth) const {
        try {
            if (depth > 4) return 0;
            if (cs.isName()) {
                std::string n = cs.getName();
                if (n == "/DeviceGray" || n == "/G" || n == "/CalGray" || n == "/Indexed" ||
                    n == "/I")
                    return 1;
                if (n == "/DeviceRGB" || n == "/RGB" || n == "/CalRGB" || n == "/Lab") return 3;
                if (n == "/DeviceCMYK" || n == "/CMYK") return 4;
                return Components(Resource("/ColorSpace", n), depth + 1);
            }
            if (!cs.isArray() || cs.getArrayNItems() < 1) return 0;
            QPDFObjectHandle family = cs.getArrayItem(0);
            if (!family.isName()) return 0;
            std::string f = family.getName();
            if (f == "/ICCBased") {
                QPDFObjectHandle s = cs.getArrayItem(1);
                if (s.isStream() && s.getDict().getKey("/N").isInteger()) {
                    long long n = s.getDict().getKey("/N").getIntValue();
                    return n >= 1 && n <= 4 ? static_cast<int>(n) : 0;
                }
                return 0;
            }
            if (f == "/Indexed" || f == "/I" || f == "/Separation" || f == "/CalGray") return 1;
            if (f == "/CalRGB" || f == "/Lab") return 3;
            if (f == "/DeviceN") {
                QPDFObjectHandle names = cs.getArrayItem(1);
                return names.isArray() ? names.getArrayNItems() : 0;
            }
            return Components(family, depth + 1);
        } catch (const std::exception&) {
            return 0;
        }
    }

    static void SetDeviceColor(Color& c, ColorSpaceObj::Family family, const Operand* a, size_t n) {
        c.family = family;
        c.value = {0, 0, 0, 0};
        for (size_t i = 0; i < n; ++i) c.value[i] = a[i].num;
    }

    // sc and SC take numbers; scn and SCN may end with a pattern name (patterned), the numbers
    // before it the components. How many a colour space wants is not checked: a pattern space
    // takes none, an uncoloured pattern those of its base.
    void SetColorComponents(Color& c, bool pattern) {
        size_t end = m_operands.size();
        if (end > 0 && m_operands.back().kind == Operand::kName) {
            if (pattern) {
                Required("/Pattern", m_operands.back().str);
            } else {
                SyntaxError();
            }
            --end;
        }
        size_t n = 0;
        while (n < end && m_operands[end - n - 1].kind == Operand::kNumber) ++n;
        if (n < end) SyntaxError();  // other kinds among the components
        size_t want = c.family == ColorSpaceObj::kGray  ? 1
                      : c.family == ColorSpaceObj::kRGB ? 3
                                                        : 4;
        if (n < want) return;
        for (size_t i = 0; i < want; ++i) c.value[i] = m_operands[end - want + i].num;
    }

    void SetExtGState(const std::string& name) {
        QPDFObjectHandle dict = Required("/ExtGState", name);
        if (!dict.isDictionary()) return;
        m_gs.extGState = dict;
        try {
            QPDFObjectHandle lw = dict.getKey("/LW");
            if (lw.isNumber()) m_gs.lineWidth = lw.getNumericValue();
            QPDFObjectHandle font = dict.getKey("/Font");
            if (font.isArray() && font.getArrayNItems() == 2 && font.getArrayItem(1).isNumber()) {
                m_gs.text.font = FontByDict(font.getArrayItem(0));
                m_gs.text.size = font.getArrayItem(1).getNumericValue();
            }
        } catch (const std::exception&) {
        }
    }

    int FontByDict(QPDFObjectHandle dict) {
        if (!dict.isDictionary()) return -1;
        QPDFObjGen og = dict.getObjGen();
        if (og.isIndirect()) {
            auto it = m_fontIndex.find(og);
            if (it != m_fontIndex.end()) return it->second;
        } else {
            for (size_t i = 0; i < m_directFonts.size(); ++i) {
                if (m_directFonts[i].first.isSameObjectAs(dict)) return m_directFonts[i].second;
            }
        }
        FontSlot slot;
        try {
            slot = m_fonts.Load(dict, m_doc);
        } catch (const std::exception&) {
            slot = {};  // an unusable font shows nothing
        }
        int index = -1;
        if (slot.font && slot.loaded) {
            index = static_cast<int>(m_fontCache.size());
            m_fontCache.push_back(std::move(slot));
        }
        if (og.isIndirect()) {
            m_fontIndex[og] = index;
        } else {
            m_directFonts.emplace_back(dict, index);
        }
        return index;
    }

    Ref<> ExtGStateRef(QPDFObjectHandle dict) {
        if (!dict.isDictionary()) return {};
        for (auto& [oh, ref] : m_extGStates) {
            if (oh.isSameObjectAs(dict)) return ref;
        }
        auto ref = Ref<>::Adopt(new ExtGStateObj(dict, m_doc));
        m_extGStates.emplace_back(dict, ref);
        return ref;
    }

    GState CurrentGState() {
        GState gs;
        gs.fill = m_gs.fill;
        gs.stroke = m_gs.stroke;
        gs.lineWidth = m_gs.lineWidth;
        gs.extGState = ExtGStateRef(m_gs.extGState);
        return gs;
    }

    // ---- elements -------------------------------------------------------------------------
    ContentObj* Target() const {
        return m_containers.size() > m_frame->containerBase ? m_containers.back().target : m_root;
    }

    void Append(Ref<Element> elem) {
        m_budget.Item();
        if (elem->type != kPDEText) m_frame->text = nullptr;  // later text starts a new element
        Target()->elems.push_back(std::move(elem));
    }

    void AddSegment(ASInt32 type, const Operand* v, int n) {
        if (m_frame->path.size() >= m_budget.maxItems) throw BudgetExhausted{};
        PathSegment seg{type, {0, 0, 0, 0, 0, 0}};
        for (int i = 0; i < n; ++i) seg.v[i] = v[i].num;
        m_frame->path.push_back(seg);
    }

    void Paint(ASInt32 op, bool close) {
        if (m_frame->path.empty()) return;
        if (close) AddSegment(kPDEClosePath, nullptr, 0);
        auto path = Ref<PathObj>::Adopt(new PathObj);
        path->segments = std::move(m_frame->path);
        m_frame->path.clear();
        path->paintOp = op;
        path->matrix = m_gs.ctm;
        path->gstate = CurrentGState();
        for (size_t i = 0; i < path->segments.size(); ++i) m_budget.Item();
        Append(Ref<Element>::Adopt(path.Detach()));
    }

    void BeginContainer(const std::string& tag, QPDFObjectHandle properties) {
        ContentObj* parent = Target();
        size_t open = m_containers.size() - m_frame->containerBase;
        if (m_frame->depth + static_cast<int>(open) + 1 > limits::Current().maxContentNesting) {
            m_containers.push_back({parent, false});
            return;
        }
        auto container = Ref<ContainerObj>::Adopt(new ContainerObj);
        container->tag = tag;
        container->properties = properties;
        container->matrix = m_gs.ctm;
        container->content = Ref<ContentObj>::Adopt(new ContentObj);
        ContentObj* inner = container->content.get();
        Append(Ref<Element>::Adopt(container.Detach()));
        m_frame->text = nullptr;
        m_containers.push_back({inner, true});
    }

    // False when no container of this stream is open.
    bool EndContainer() {
        if (m_containers.size() <= m_frame->containerBase) return false;
        m_containers.pop_back();
        m_frame->text = nullptr;
        return true;
    }

    QPDFObjectHandle Properties(const Operand& op) {
        if (op.kind == Operand::kName) return Required("/Properties", op.str);
        if (op.kind == Operand::kDict) {
            try {
                return QPDFObjectHandle::parse(op.str, "marked-content properties");
            } catch (const std::exception&) {
                SyntaxError();
                return {};
            }
        }
        return {};
    }

    // ---- text -----------------------------------------------------------------------------
    void MoveText(double tx, double ty) {
        m_frame->tlm = Matrix{1, 0, 0, 1, tx, ty}.Times(m_frame->tlm);
        m_frame->tm = m_frame->tlm;
    }

    TextObj* CurrentText() {
        if (!m_frame->text) {
            auto text = Ref<Element>::Adopt(new TextObj);
            TextObj* raw = static_cast<TextObj*>(text.get());
            Append(std::move(text));
            m_frame->text = raw;
        }
        return m_frame->text;
    }

    // Advances the text matrix by (tx, ty) in text space.
    void Advance(double tx, double ty) {
        Matrix& tm = m_frame->tm;
        tm.e += tx * tm.a + ty * tm.c;
        tm.f += tx * tm.b + ty * tm.d;
    }

    void ShowString(const std::string& s) {
        const TextState& ts = m_gs.text;
        // Without a usable font nothing is recorded, and the walk goes on.
        if (ts.font < 0 || s.empty()) return;
        const FontSlot& slot = m_fontCache[static_cast<size_t>(ts.font)];
        const LoadedFont& font = *slot.loaded;
        TextObj* text = CurrentText();
        uint32_t fontIndex = text->FontIndex(slot.font.get(), slot.loaded);
        uint32_t gsIndex = text->GStateIndex(CurrentGState());
        if (text->bytes.size() + s.size() > UINT32_MAX / 2) throw BudgetExhausted{};

        TextRun run;
        run.firstChar = static_cast<uint32_t>(text->chars.size());
        run.font = fontIndex;
        run.gstate = gsIndex;
        run.byteOffset = static_cast<uint32_t>(text->bytes.size());
        const bool vertical = font.IsVertical();
        const bool wordSpacing = font.UsesWordSpacing();
        // Tm x CTM, moved along with Tm; each character's matrix is the size matrix
        // [Tfs*Th 0 0 Tfs 0 Ts] times it.
        Matrix& tm = m_frame->tm;
        Matrix m = tm.Times(m_gs.ctm);
        const double sx = ts.size * ts.hScale, sy = ts.size;
        run.SetMatrix(
            {sx * m.a, sx * m.b, sy * m.c, sy * m.d, ts.rise * m.c + m.e, ts.rise * m.d + m.f});
        const uint32_t runIndex = static_cast<uint32_t>(text->runs.size());
        const auto* data = reinterpret_cast<const unsigned char*>(s.data());
        text->bytes.append(s);
        size_t pos = 0;
        while (pos < s.size()) {
            if (m_budget.items >= m_budget.maxItems) {
                // The characters laid out so far keep a run of their own: they name it by
                // index, and the walk's caller keeps what was read before the budget ran out.
                text->bytes.resize(run.byteOffset + pos);
                run.byteCount = static_cast<uint32_t>(pos);
                if (run.charCount > 0) text->runs.push_back(run);
                throw BudgetExhausted{};
            }
            m_budget.Item();
            size_t len = static_cast<size_t>(font.CodeLength(data + pos, s.size() - pos));
            if (len < 1 || len > s.size() - pos) len = 1;
            uint32_t code = 0;
            for (size_t i = 0; i < len && i < 4; ++i) code = (code << 8) | data[pos + i];
            double w0 = font.Advance(code) / 1000.0;
            if (!std::isfinite(w0)) w0 = 0;
            TextChar& ch = text->chars.emplace_back();
            ch.e = ts.rise * m.c + m.e;
            ch.f = ts.rise * m.d + m.f;
            ch.advance = static_cast<float>(w0);
            ch.byteOffset = run.byteOffset + static_cast<uint32_t>(pos);
            ch.byteCount = static_cast<uint32_t>(len);
            ch.run = runIndex;
            ++run.charCount;
            double spacing = ts.charSpacing;
            if (len == 1 && data[pos] == 32 && wordSpacing) spacing += ts.wordSpacing;
            double tx = 0, ty = 0;
            if (vertical) {
                ty = -ts.size + spacing;
            } else {
                tx = (w0 * ts.size + spacing) * ts.hScale;
            }
            tm.e += tx * tm.a + ty * tm.c;
            tm.f += tx * tm.b + ty * tm.d;
            m.e += tx * m.a + ty * m.c;
            m.f += tx * m.b + ty * m.d;
            pos += len;
        }
        run.byteCount = static_cast<uint32_t>(s.size());
        text->runs.push_back(run);
    }

    void ShowArray(const Operand& arr) {
        // The items may be reused by nothing else while the array is shown.
        for (size_t i = 0; i < arr.count; ++i) {
            const Operand& item = m_arrayItems[arr.first + i];
            if (item.kind == Operand::kString) {
                ShowString(item.str);
            } else if (item.kind == Operand::kNumber) {
                if (m_gs.text.font < 0) continue;
                double shift = -item.num / 1000.0 * m_gs.text.size;
                if (m_fontCache[static_cast<size_t>(m_gs.text.font)].loaded->IsVertical()) {
                    Advance(0, shift);
                } else {
                    Advance(shift * m_gs.text.hScale, 0);
                }
            }
        }
    }

    // ---- XObjects ---------------------------------------------------------------------------
    void DoXObject(const std::string& name) {
        QPDFObjectHandle xobj = Required("/XObject", name);
        if (!xobj.isStream()) return;
        std::string subtype;
        try {
            QPDFObjectHandle st = xobj.getDict().getKey("/Subtype");
            if (st.isName()) subtype = st.getName();
        } catch (const std::exception&) {
            return;
        }
        if (subtype == "/Image") {
            auto image = Ref<ImageObj>::Adopt(new ImageObj);
            image->xobject = xobj;
            image->doc = m_doc;
            image->matrix = m_gs.ctm;
            image->gstate = CurrentGState();
            Append(Ref<Element>::Adopt(image.Detach()));
        } else if (subtype == "/Form") {
            DoForm(xobj);
        }
    }

    void DoForm(QPDFObjectHandle xobj) {
        auto form = Ref<FormObj>::Adopt(new FormObj);
        form->xobject = xobj;
        form->doc = m_doc;
        form->matrix = m_gs.ctm;
        form->gstate = CurrentGState();
        form->contentRead = true;
        FormObj* raw = form.get();
        Append(Ref<Element>::Adopt(form.Detach()));

        int depth =
            m_frame->depth + static_cast<int>(m_containers.size() - m_frame->containerBase) + 1;
        if (depth > limits::Current().maxContentNesting)
            return;  // not read: the form has no content
        QPDFObjGen og = xobj.getObjGen();
        for (const QPDFObjGen& onPath : m_formPath) {
            if (onPath == og) {
                // Already being drawn further up: its content is not entered again.
                raw->content = Ref<ContentObj>::Adopt(new ContentObj);
                return;
            }
        }
        // A form drawn again on the page says nothing new about its content.
        const bool again = m_formData.count(og) != 0;
        const std::string* data = FormData(xobj);
        if (!data) return;  // undecodable: the form has no content
        QPDFObjectHandle resources;
        Matrix formMatrix;
        try {
            resources = xobj.getDict().getKey("/Resources");
            formMatrix = MatrixOf(xobj.getDict().getKey("/Matrix"));
        } catch (const std::exception&) {
        }
        // A form without resources of its own takes those it is drawn with; one whose own
        // cannot be read has lost what they held.
        bool resourcesLost = false;
        if (!resources.isDictionary()) {
            resourcesLost = Unreadable(resources) || m_frame->resourcesLost;
            resources = m_frame->resources;
        }

        raw->content = Ref<ContentObj>::Adopt(new ContentObj);
        GraphicsState savedGs = m_gs;
        std::vector<Operand> savedOperands;
        savedOperands.swap(m_operands);
        std::vector<Operand> savedItems;
        savedItems.swap(m_arrayItems);
        m_gs.ctm = formMatrix.Times(m_gs.ctm);
        m_formPath.push_back(og);
        if (again) ++m_quiet;
        try {
            RunFrame(*data, resources, raw->content.get(), depth, resourcesLost);
        } catch (...) {
            m_formPath.pop_back();
            throw;
        }
        if (again) --m_quiet;
        m_formPath.pop_back();
        m_gs = std::move(savedGs);
        m_operands.swap(savedOperands);
        m_arrayItems.swap(savedItems);
    }

    // Decoded data of a form, decoded once per page however often the form is drawn.
    const std::string* FormData(QPDFObjectHandle xobj) {
        QPDFObjGen og = xobj.getObjGen();
        auto it = m_formData.find(og);
        if (it != m_formData.end()) return it->second.get();
        auto data = std::make_unique<std::string>();
        bool ok = false;
        try {
            ok = Decode(xobj, *data);
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) data.reset();
        const std::string* result = data.get();
        m_formData.emplace(og, std::move(data));
        return result;
    }

    // ---- inline images ----------------------------------------------------------------------
    struct InlineInfo {
        long long width = -1, height = -1, bpc = -1;
        int components = 0;
        bool mask = false;
        bool filtered = false;
        std::string firstFilter;
        long long length = -1;
    };

    // Reads an inline image from BI to EI; false when its end is never found (the rest of
    // the stream is its data).
    bool InlineImage(pdfsyntax::Lexer& lexer, size_t start) {
        const std::string& data = *m_frame->data;
        InlineInfo info;
        std::string key;
        bool sawID = false;
        while (!sawID) {
            const pdfsyntax::Token token = lexer.Next();
            switch (token.kind) {
                case Kind::kEnd:
                    return false;
                case Kind::kKeyword:
                    if (token.text == "ID") {
                        sawID = true;
                    } else if (token.text == "EI") {
                        return true;  // no data at all
                    }
                    break;
                case Kind::kName:
                    if (key.empty()) {
                        key = NameOperand(token);
                    } else {
                        InlineValueName(info, key, NameOperand(token));
                        key.clear();
                    }
                    break;
                case Kind::kInteger:
                case Kind::kReal: {
                    double num = 0;
                    if (!key.empty() && ParseNumber(token.text, num)) {
                        long long n = num >= 0 && num < 1e12 ? static_cast<long long>(num) : -1;
                        if (key == "/W" || key == "/Width") info.width = n;
                        if (key == "/H" || key == "/Height") info.height = n;
                        if (key == "/BPC" || key == "/BitsPerComponent") info.bpc = n;
                        if (key == "/L" || key == "/Length") info.length = n;
                    }
                    key.clear();
                    break;
                }
                case Kind::kBool:
                    if (key == "/IM" || key == "/ImageMask") info.mask = token.text == "true";
                    key.clear();
                    break;
                case Kind::kArrayOpen: {
                    std::vector<std::string> names;
                    const auto end = pdfsyntax::SkipNested(lexer, [&](const pdfsyntax::Token& t) {
                        if (t.kind == Kind::kName) names.push_back(NameOperand(t));
                    });
                    if (end == pdfsyntax::NestEnd::kEnd) return false;
                    InlineValueArray(info, key, names);
                    key.clear();
                    break;
                }
                case Kind::kDictOpen:
                    SkipDict(lexer);
                    key.clear();
                    break;
                default:
                    key.clear();
                    break;
            }
        }
        size_t pos = lexer.Position();
        if (pos < data.size() && IsWhite(static_cast<unsigned char>(data[pos]))) ++pos;
        size_t end = InlineDataEnd(info, pos);
        auto image = Ref<ImageObj>::Adopt(new ImageObj);
        image->matrix = m_gs.ctm;
        image->gstate = CurrentGState();
        if (end == std::string::npos) {
            image->inlineData = data.substr(start);
            Append(Ref<Element>::Adopt(image.Detach()));
            return false;
        }
        // end is the offset just after "EI".
        image->inlineData = data.substr(start, end - start);
        Append(Ref<Element>::Adopt(image.Detach()));
        lexer.Seek(end);
        return true;
    }

    void InlineValueArray(InlineInfo& info, const std::string& key,
                          const std::vector<std::string>& names) {
        if (key == "/F" || key == "/Filter") {
            info.filtered = !names.empty();
            if (!names.empty()) info.firstFilter = names[0];
        } else if ((key == "/CS" || key == "/ColorSpace") && !names.empty()) {
            if (names[0] == "/I" || names[0] == "/Indexed")
                info.components = 1;
            else if (names[0] == "/ICCBased")
                info.components = 0;
            else
                info.components = Components(QPDFObjectHandle::newName(names[0]), 0);
        }
    }

    void InlineValueName(InlineInfo& info, const std::string& key, const std::string& value) {
        if (key == "/F" || key == "/Filter") {
            info.filtered = true;
            info.firstFilter = value;
        } else if (key == "/CS" || key == "/ColorSpace") {
            info.components = Components(QPDFObjectHandle::newName(value), 0);
        }
    }

    // Whether "EI" stands at pos as an operator: after white space (or where the data was
    // computed to end) and before white space, a delimiter or the end.
    bool EIAt(size_t pos) const {
        const std::string& d = *m_frame->data;
        if (pos + 2 > d.size() || d[pos] != 'E' || d[pos + 1] != 'I') return false;
        return pos + 2 == d.size() || IsDelimiter(static_cast<unsigned char>(d[pos + 2]));
    }

    // What follows an EI candidate looks like content: no binary bytes in the next stretch.
    bool TextFollows(size_t pos) const {
        const std::string& d = *m_frame->data;
        size_t end = std::min(d.size(), pos + 64);
        for (size_t i = pos; i < end; ++i) {
            auto c = static_cast<unsigned char>(d[i]);
            if (c > 0x7E || (c < 0x20 && !IsWhite(c))) return false;
        }
        return true;
    }

    // The offset just after the EI that ends an image whose data starts at pos; npos when
    // there is none.
    size_t InlineDataEnd(const InlineInfo& info, size_t pos) const {
        const std::string& d = *m_frame->data;
        auto endAfter = [&](size_t dataEnd) -> size_t {
            size_t p = dataEnd;
            while (p < d.size() && p < dataEnd + 8 && IsWhite(static_cast<unsigned char>(d[p])))
                ++p;
            return EIAt(p) ? p + 2 : std::string::npos;
        };
        // The length the dictionary gives (PDF 2.0), or the one the image's size implies.
        if (info.length >= 0 && static_cast<unsigned long long>(info.length) <= d.size() - pos) {
            size_t e = endAfter(pos + static_cast<size_t>(info.length));
            if (e != std::string::npos) return e;
        }
        if (!info.filtered && info.width > 0 && info.height > 0) {
            int comps = info.mask ? 1 : info.components;
            long long bpc = info.mask ? 1 : info.bpc;
            if (comps > 0 && bpc > 0 && bpc <= 16) {
                unsigned long long rowBits = static_cast<unsigned long long>(info.width) *
                                             static_cast<unsigned long long>(comps) *
                                             static_cast<unsigned long long>(bpc);
                unsigned long long row = (rowBits + 7) / 8;
                if (row > 0 &&
                    static_cast<unsigned long long>(info.height) <= (d.size() - pos) / row) {
                    size_t e = endAfter(pos + static_cast<size_t>(row * info.height));
                    if (e != std::string::npos) return e;
                }
            }
        }
        // ASCII filters end their data with a marker of their own.
        if (info.firstFilter == "/AHx" || info.firstFilter == "/ASCIIHexDecode") {
            size_t gt = d.find('>', pos);
            if (gt != std::string::npos) {
                size_t e = endAfter(gt + 1);
                if (e != std::string::npos) return e;
            }
        } else if (info.firstFilter == "/A85" || info.firstFilter == "/ASCII85Decode") {
            size_t mark = d.find("~>", pos);
            if (mark != std::string::npos) {
                size_t e = endAfter(mark + 2);
                if (e != std::string::npos) return e;
            }
        }
        // Otherwise the first EI between white space that is followed by content.
        for (size_t p = pos; p + 2 <= d.size(); ++p) {
            p = d.find("EI", p);
            if (p == std::string::npos) break;
            bool before = p > pos && IsWhite(static_cast<unsigned char>(d[p - 1]));
            bool after = p + 2 == d.size() || IsWhite(static_cast<unsigned char>(d[p + 2]));
            if (before && after && TextFollows(p + 2)) return p + 2;
        }
        return std::string::npos;
    }

    detail::CosDocImpl* m_doc;
    FontProvider& m_fonts;
    Budget m_budget;
    GraphicsState m_gs;
    std::vector<GraphicsState> m_gsStack;
    std::vector<ContainerEntry> m_containers;
    Frame* m_frame = nullptr;
    ContentObj* m_root = nullptr;
    std::vector<Operand> m_operands;
    std::vector<Operand> m_arrayItems;
    std::vector<FontSlot> m_fontCache;
    std::map<QPDFObjGen, int> m_fontIndex;
    std::vector<std::pair<QPDFObjectHandle, int>> m_directFonts;
    std::vector<std::pair<QPDFObjectHandle, Ref<>>> m_extGStates;
    std::vector<QPDFObjGen> m_formPath;
    std::map<QPDFObjGen, std::unique_ptr<std::string>> m_formData;
    ContentWarnings m_warnings;
    ListedObjects m_listed;  // for content outside a document
    int m_quiet = 0;         // above 0 while a form is walked again: its warnings counted already
};

// Every operator once; words not here are unknown operators. BI is the walk's own (the image
// data follows it), ID and EI stand only inside it.
const OperatorDecl Interpreter::kOperators[] = {
    // Graphics state.
    {"q", "", &Interpreter::OpSave},
    {"Q", "", &Interpreter::OpRestore},
    {"cm", "nnnnnn", &Interpreter::OpConcat},
    {"w", "n", &Interpreter::OpLineWidth},
    {"J", "n", &Interpreter::OpNothing},
    {"j", "n", &Interpreter::OpNothing},
    {"M", "n", &Interpreter::OpNothing},
    {"d", "an", &Interpreter::OpNothing},
    {"ri", "/", &Interpreter::OpNothing},
    {"i", "n", &Interpreter::OpNothing},
    {"gs", "/", &Interpreter::OpExtGState},
    // Colour.
    {"g", "n", &Interpreter::OpGrayFill},
    {"G", "n", &Interpreter::OpGrayStroke},
    {"rg", "nnn", &Interpreter::OpRGBFill},
    {"RG", "nnn", &Interpreter::OpRGBStroke},
    {"k", "nnnn", &Interpreter::OpCMYKFill},
    {"K", "nnnn", &Interpreter::OpCMYKStroke},
    {"cs", "/", &Interpreter::OpSpaceFill},
    {"CS", "/", &Interpreter::OpSpaceStroke},
    {"sc", "...", &Interpreter::OpColorFill},
    {"SC", "...", &Interpreter::OpColorStroke},
    {"scn", "...", &Interpreter::OpColorNFill},
    {"SCN", "...", &Interpreter::OpColorNStroke},
    // Paths: construction, painting, clipping (not modelled: the path is painted or ended next).
    {"m", "nn", &Interpreter::OpMoveTo},
    {"l", "nn", &Interpreter::OpLineTo},
    {"c", "nnnnnn", &Interpreter::OpCurveTo},
    {"v", "nnnn", &Interpreter::OpCurveToV},
    {"y", "nnnn", &Interpreter::OpCurveToY},
    {"h", "", &Interpreter::OpClosePath},
    {"re", "nnnn", &Interpreter::OpRect},
    {"S", "", &Interpreter::OpStroke},
    {"s", "", &Interpreter::OpCloseStroke},
    {"f", "", &Interpreter::OpFill},
    {"F", "", &Interpreter::OpFill},
    {"f*", "", &Interpreter::OpEOFill},
    {"B", "", &Interpreter::OpFillStroke},
    {"B*", "", &Interpreter::OpEOFillStroke},
    {"b", "", &Interpreter::OpCloseFillStroke},
    {"b*", "", &Interpreter::OpCloseEOFillStroke},
    {"n", "", &Interpreter::OpEndPath},
    {"W", "", &Interpreter::OpNothing},
    {"W*", "", &Interpreter::OpNothing},
    // Text.
    {"BT", "", &Interpreter::OpBeginText},
    {"ET", "", &Interpreter::OpEndText},
    {"Tc", "n", &Interpreter::OpCharSpacing},
    {"Tw", "n", &Interpreter::OpWordSpacing},
    {"Tz", "n", &Interpreter::OpHScale},
    {"TL", "n", &Interpreter::OpLeading},
    {"Tf", "/n", &Interpreter::OpFont},
    {"Tr", "n", &Interpreter::OpNothing},
    {"Ts", "n", &Interpreter::OpRise},
    {"Td", "nn", &Interpreter::OpMoveText},
    {"TD", "nn", &Interpreter::OpMoveTextLeading},
    {"Tm", "nnnnnn", &Interpreter::OpTextMatrix},
    {"T*", "", &Interpreter::OpNextLine},
    {"Tj", "s", &Interpreter::OpShow},
    {"'", "s", &Interpreter::OpNextLineShow},
    {"\"", "nns", &Interpreter::OpSpacingShow},
    {"TJ", "a", &Interpreter::OpShowArray},
    // Type 3 glyph procedures.
    {"d0", "nn", &Interpreter::OpNothing},
    {"d1", "nnnnnn", &Interpreter::OpNothing},
    // XObjects, shadings, marked content, compatibility sections.
    {"Do", "/", &Interpreter::OpXObject},
    {"sh", "/", &Interpreter::OpShading},
    {"MP", "/", &Interpreter::OpNothing},
    {"DP", "/*", &Interpreter::OpMarkedPoint},
    {"BMC", "/", &Interpreter::OpBeginMarked},
    {"BDC", "/*", &Interpreter::OpBeginMarkedProps},
    {"EMC", "", &Interpreter::OpEndMarked},
    {"BX", "", &Interpreter::OpBeginCompat},
    {"EX", "", &Interpreter::OpEndCompat},
};

const OperatorDecl* Interpreter::Lookup(std::string_view word) {
    static const OperatorIndex index(kOperators);
    return index.Find(word);
}

}  // namespace

FontProvider& HostFonts() {
    static HostFontProvider provider;
    return provider;
}

ReadResult ReadContentData(const std::string& data, QPDFObjectHandle resources, const Matrix& ctm,
                           detail::CosDocImpl* doc, FontProvider& fonts, uint64_t maxOperators) {
    Interpreter interpreter(doc, fonts, maxOperators);
    return interpreter.Run(data, resources, ctm);
}

ReadResult ReadStreamContent(QPDFObjectHandle stream, QPDFObjectHandle resources, const Matrix& ctm,
                             detail::CosDocImpl* doc, FontProvider& fonts, bool useStreamMatrix,
                             uint64_t maxOperators) {
    std::string data;
    if (!Decode(stream, data)) {
        ReadResult result;
        result.content = Ref<ContentObj>::Adopt(new ContentObj);
        result.status = ReadStatus::kUnreadable;
        return result;
    }
    QPDFObjectHandle dict = stream.getDict();
    if (!resources.isDictionary()) resources = dict.getKey("/Resources");
    Matrix m = ctm;
    if (useStreamMatrix) m = MatrixOf(dict.getKey("/Matrix")).Times(ctm);
    return ReadContentData(data, resources, m, doc, fonts, maxOperators);
}

namespace {

// The resources a page has or inherits, and whether a /Resources on the way up the page tree
// could not be read: what it held is lost, whatever the page inherits instead.
QPDFObjectHandle PageResources(QPDFObjectHandle page, detail::CosDocImpl* doc, bool* lost) {
    ListedObjects outside;
    ListedObjects& listed = ListedOf(doc, outside);
    *lost = false;
    QPDFObjectHandle node = page;
    for (int i = 0; i < limits::Current().maxInheritDepth && node.isDictionary(); ++i) {
        // As qpdf inherits: the first entry that is not null, whatever it is.
        QPDFObjectHandle own = node.getKey("/Resources");
        if (!own.isNull()) return own;
        if (Unreadable(own, listed)) *lost = true;
        node = node.getKey("/Parent");
    }
    return QPDFObjectHandle();
}

}  // namespace

ReadResult ReadPageContent(QPDFObjectHandle page, detail::CosDocImpl* doc, FontProvider& fonts) {
    bool resourcesLost = false;
    QPDFObjectHandle resources = PageResources(page, doc, &resourcesLost);
    QPDFObjectHandle contents = page.getKey("/Contents");
    std::vector<QPDFObjectHandle> streams;
    if (contents.isArray()) {
        streams = contents.getArrayAsVector();
    } else if (!contents.isNull()) {
        streams.push_back(contents);
    }
    std::string data;
    ReadResult unreadable;
    unreadable.content = Ref<ContentObj>::Adopt(new ContentObj);
    unreadable.status = ReadStatus::kUnreadable;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].isNull()) continue;
        std::string part;
        if (!Decode(streams[i], part)) return unreadable;
        if (!data.empty()) data += '\n';
        data += part;
        if (data.size() >= limits::Current().maxDecodedStreamBytes) return unreadable;
    }
    Interpreter interpreter(doc, fonts, kPageOperatorBudget);
    return interpreter.Run(data, resources, Matrix{}, resourcesLost);
}

}  // namespace host::pde
