// The "Forms" table: the field behind a widget, its default appearance and its value.

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <set>
#include <vector>

#include "cos/cos_internal.h"
#include "host_limits.h"

namespace host {

namespace {

// Unwraps a handle and throws errBadObjectType for anything but a dictionary, so the table's
// methods can look up keys in the result.
QPDFObjectHandle FieldDict(const CosObj& obj) {
    QPDFObjectHandle d = Unwrap(obj);
    if (!d.isDictionary()) throw Error(errBadObjectType, "field dictionary expected");
    return d;
}

// The value of key in the field or the nearest ancestor that has it; the walk up the
// /Parent chain stops at a repeated dictionary or after a bounded number of steps.
QPDFObjectHandle Inherited(QPDFObjectHandle field, const char* key) {
    std::set<QPDFObjGen> seen;
    for (int step = 0; step < limits::Current().maxParentChain && field.isDictionary(); ++step) {
        // Only indirect dictionaries have an object number to remember. Direct ones all share the
        // same empty one and would look like repeats, so for them just the step bound ends the
        // walk.
        if (field.isIndirect() && !seen.insert(field.getObjGen()).second) break;
        // qpdf reports a key whose value is null as absent, so the walk goes on to the parent.
        if (field.hasKey(key)) return field.getKey(key);
        field = field.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

bool IsNumber(const QPDFTokenizer::Token& t) {
    return t.getType() == QPDFTokenizer::tt_integer || t.getType() == QPDFTokenizer::tt_real;
}

// Text that std::stod cannot convert, or whose value is out of range, counts as 0 instead of
// ending the parse.
double Number(const QPDFTokenizer::Token& t) {
    try {
        return std::stod(t.getValue());
    } catch (const std::exception&) {
        return 0;
    }
}

// Reads the last "/Name size Tf" and "a b c d e f Tm" of a default appearance string.
void ParseDA(const std::string& da, AFDefaultAppearance* out) {
    // The identity stays in place unless a complete Tm follows.
    out->textMatrix = ASFixedMatrix{fixedOne, 0, 0, fixedOne, 0, 0};
    auto input = std::make_shared<BufferInputSource>("default appearance", da);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    std::vector<QPDFTokenizer::Token> operands;
    // Each token consumes input, so the string's length bounds the loop.
    for (size_t guard = 0; guard <= da.size() + 1; ++guard) {
        // The last argument lets malformed input come back as a bad token instead of an exception;
        // it then waits as an operand like any other non-word.
        QPDFTokenizer::Token t = tokenizer.readToken(input, "default appearance", true);
        const auto type = t.getType();
        if (type == QPDFTokenizer::tt_eof) break;
        if (type != QPDFTokenizer::tt_word) {
            // Operands are read from the end and Tm needs the most, six, so dropping the oldest
            // beyond 16 loses nothing.
            if (operands.size() >= 16) operands.erase(operands.begin());
            operands.push_back(t);
            continue;
        }
        const std::string& op = t.getValue();
        const size_t n = operands.size();
        // For "0 g /Helv 12 Tf", the word g clears the 0, leaving /Helv and 12: the font name
        // becomes Helv and the size 12. A later valid Tf overwrites both.
        if (op == "Tf" && n >= 2 && operands[n - 2].getType() == QPDFTokenizer::tt_name &&
            IsNumber(operands[n - 1])) {
            std::string name = operands[n - 2].getValue();
            if (!name.empty() && name[0] == '/') name.erase(0, 1);
            out->fontName = Intern(name.c_str());
            out->fontSize = FloatToFixed(Number(operands[n - 1]));
        } else if (op == "Tm" && n >= 6) {
            ASFixed m[6];
            bool ok = true;
            for (size_t i = 0; i < 6 && ok; ++i) {
                ok = IsNumber(operands[n - 6 + i]);
                if (ok) m[i] = FloatToFixed(Number(operands[n - 6 + i]));
            }
            // The matrix is replaced whole or not at all: one operand that is not a number leaves
            // the previous one.
            if (ok) out->textMatrix = ASFixedMatrix{m[0], m[1], m[2], m[3], m[4], m[5]};
        }
        // Every word ends its operand run, whether its operator was recognised or not.
        operands.clear();
    }
}

class FormsTableImplClass final : public FormsTable {
public:
    // A widget with its own /FT or /T is taken as the field itself; otherwise its direct /Parent
    // is, and without a parent dictionary the widget is returned.
    CosObj AFFieldFromWidget(const CosObj& widget) override {
        QPDFObjectHandle w = FieldDict(widget);
        if (w.hasKey("/FT") || w.hasKey("/T")) return widget;
        QPDFObjectHandle parent = w.getKey("/Parent");
        return parent.isDictionary() ? WrapCos(parent, CosDocOf(widget)) : widget;
    }

    // Looks along the parent chain first, then in the document's /AcroForm. Without a string in
    // either, the record is reset and the result is false.
    bool AFFieldGetDefaultAppearance(const CosObj& field, AFDefaultAppearance* da) override {
        if (!da) throw Error(errBadParameter, "no appearance record");
        QPDFObjectHandle f = FieldDict(field);
        return Translate(errBadObject, [&] {
            QPDFObjectHandle value = Inherited(f, "/DA");
            if (!value.isString()) {
                CosDoc doc = CosDocOf(field);
                QPDF* q = doc && doc->qpdf ? doc->qpdf.get() : f.getOwningQPDF();
                if (q) value = q->getRoot().getKey("/AcroForm").getKey("/DA");
            }
            *da = AFDefaultAppearance{};
            if (!value.isString()) return false;
            ParseDA(value.getStringValue(), da);
            return true;
        });
    }

    // The value may come from an ancestor; when none has one, an empty CosObj is returned.
    CosObj AFFieldGetValue(const CosObj& field) override {
        QPDFObjectHandle f = FieldDict(field);
        QPDFObjectHandle value = Inherited(f, "/V");
        return value.isNull() ? CosObj() : WrapCos(value, CosDocOf(field));
    }
};

}  // namespace

FormsTable& FormsTableImpl() {
    static FormsTableImplClass table;
    return table;
}

}  // namespace host
