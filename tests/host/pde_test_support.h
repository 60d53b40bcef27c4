// Shared pieces of the page-content tests: fonts with simple, known metrics, and a flat view of
// interpreted content (its structure and its characters).
#pragma once

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "pde/interpreter.h"

namespace pdetest {

using host::pde::ContentObj;
using host::pde::Matrix;

// Every code advances 500/1000 em, ascends 800 and descends 200. "Simple" has one-byte
// codes, "Wide" two-byte codes (like Identity-H), "Vert" two-byte codes written vertically.
class FakeLoadedFont : public host::LoadedFont {
public:
    // The code length is 1 or 2 in these tests; it alone decides IsMultiByte, CodeLength and
    // UsesWordSpacing, so a font made with 2 changes all three together.
    FakeLoadedFont(int codeLength, bool vertical)
        : m_codeLength(codeLength), m_vertical(vertical) {}
    bool IsMultiByte() const override { return m_codeLength > 1; }
    bool IsType3() const override { return false; }
    bool IsVertical() const override { return m_vertical; }
    // The result is capped at the bytes left, so a string cut inside a code still ends: with
    // two-byte codes and one byte left this gives 1, and for an empty rest 0.
    int CodeLength(const unsigned char*, size_t len) const override {
        return static_cast<int>(std::min<size_t>(len, static_cast<size_t>(m_codeLength)));
    }
    double Advance(uint32_t) const override { return 500; }
    double Ascent() const override { return 800; }
    double Descent() const override { return -200; }
    // PDF applies word spacing to the single-byte code 32 and not to multi-byte codes, so the
    // two-byte fonts answer false.
    bool UsesWordSpacing() const override { return m_codeLength == 1; }
    // The handle is uninitialized, so code under test that gets this font must not look up keys in
    // it.
    QPDFObjectHandle Dict() const override { return {}; }

private:
    int m_codeLength;
    bool m_vertical;
};

// Carries nothing but the type tag, which is enough to make a slot's font non-null; it must not be
// cast to a fuller font type.
struct FakePDEFont : host::detail::PDEObjectImpl {
    FakePDEFont() : PDEObjectImpl(host::kPDEFont) {}
};

class FakeFonts : public host::pde::FontProvider {
public:
    // Picks the font by /BaseFont alone. A missing or non-name /BaseFont and an unknown name both
    // give an empty slot, with neither loaded nor font set.
    host::pde::FontSlot Load(QPDFObjectHandle dict, host::detail::CosDocImpl*) override {
        // Counted before the checks, so refused dictionaries and repeated loads of the same
        // dictionary count too.
        ++loads;
        QPDFObjectHandle base = dict.getKey("/BaseFont");
        if (!base.isName()) return {};
        std::string name = base.getName();
        host::pde::FontSlot slot;
        if (name == "/Simple") {
            slot.loaded = std::make_shared<FakeLoadedFont>(1, false);
        } else if (name == "/Wide") {
            slot.loaded = std::make_shared<FakeLoadedFont>(2, false);
        } else if (name == "/Vert") {
            slot.loaded = std::make_shared<FakeLoadedFont>(2, true);
        } else {
            return {};
        }
        slot.font = host::pde::Ref<>::Adopt(new FakePDEFont);
        return slot;
    }
    int loads = 0;
};

// A font dictionary the fake provider knows by its /BaseFont.
inline QPDFObjectHandle FakeFontDict(QPDF& pdf, const std::string& baseFont) {
    // The name is pasted in after a slash, so it is passed without one: "Wide" becomes /BaseFont
    // /Wide. Being indirect, the font is shared by reference wherever the handle is put.
    return pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont + " >>"));
}

// The characters of a content in walk order (forms and containers entered).
struct Glyph {
    std::string bytes;
    Matrix trm;
};

// Appends to out without clearing it, depth first, so nested glyphs land between those of the
// elements around their form or container. Null content adds nothing, which covers a form without
// content.
inline void CollectGlyphs(const ContentObj* content, std::vector<Glyph>& out) {
    if (!content) return;
    for (const auto& elem : content->elems) {
        switch (elem->type) {
            case host::kPDEText: {
                const auto& text = static_cast<const host::pde::TextObj&>(*elem);
                // Characters are ranges into the text's one byte string, so a glyph of a two-byte
                // font gets a two-byte string.
                for (const auto& ch : text.chars)
                    out.push_back(
                        {text.bytes.substr(ch.byteOffset, ch.byteCount), text.CharMatrix(ch)});
                break;
            }
            case host::kPDEForm:
                CollectGlyphs(static_cast<const host::pde::FormObj&>(*elem).content.get(), out);
                break;
            case host::kPDEContainer:
                CollectGlyphs(static_cast<const host::pde::ContainerObj&>(*elem).content.get(),
                              out);
                break;
            default:
                break;
        }
    }
}

// The structure of a content: "text(AB)", "path", "image", "inline", "form[...]", "form-",
// "mc/P[...]", one entry per element, nested contents in brackets.
inline std::string Outline(const ContentObj* content) {
    std::string out;
    // The content is dereferenced at once and must not be null; the form case below checks before
    // it recurses and writes "form-" instead.
    for (const auto& elem : content->elems) {
        if (!out.empty()) out += ' ';
        switch (elem->type) {
            case host::kPDEText: {
                const auto& text = static_cast<const host::pde::TextObj&>(*elem);
                out += "text(";
                // Runs are joined without a mark: "Hello" and " World" give text(Hello World), so
                // the number of runs has to be checked separately.
                for (const auto& run : text.runs) {
                    for (uint32_t i = 0; i < run.byteCount; ++i) {
                        unsigned char c =
                            static_cast<unsigned char>(text.bytes[run.byteOffset + i]);
                        // Printable ASCII stays and other bytes become a dot, so the two-byte code
                        // 0x30 0x42 shows as "0B". The unsigned type keeps bytes from 0x80 up from
                        // comparing as negative.
                        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
                    }
                }
                out += ")";
                break;
            }
            case host::kPDEPath:
                out += "path";
                break;
            case host::kPDEImage:
                out += QPDFObjectHandle(static_cast<const host::pde::ImageObj&>(*elem).xobject)
                               .isStream()
                           ? "image"
                           : "inline";
                break;
            case host::kPDEForm: {
                const auto& form = static_cast<const host::pde::FormObj&>(*elem);
                out += form.content ? "form[" + Outline(form.content.get()) + "]" : "form-";
                break;
            }
            case host::kPDEContainer: {
                const auto& mc = static_cast<const host::pde::ContainerObj&>(*elem);
                // No slash is added here: the tag brings its own, as in "mc/P[...]".
                out += "mc" + mc.tag + "[" + Outline(mc.content.get()) + "]";
                break;
            }
            default:
                out += "other";
                break;
        }
    }
    return out;
}

inline void ExpectMatrixNear(const Matrix& actual, const Matrix& expected,
                             const std::string& what) {
    const double a[6] = {actual.a, actual.b, actual.c, actual.d, actual.e, actual.f};
    const double e[6] = {expected.a, expected.b, expected.c, expected.d, expected.e, expected.f};
    // EXPECT_NEAR does not stop at the first mismatch, so one failure reports all wrong entries,
    // numbered 0 to 5 for a to f.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(a[i], e[i], 1e-3) << what << " entry " << i;
}

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned so that c >> 4 stays within 0 to 15; a negative char would
    // index before the digits. Bytes 0x30 0x42 give "3042".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace pdetest
