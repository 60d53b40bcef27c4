/*
 * Converts between fixed-point client values and the double-based model, checks handles before
 * they are cast, and lays out and measures text. Text is added in two steps: FontIndex and
 * GStateIndex give slot numbers in the text object, then InsertRun takes those numbers, splits the
 * bytes into codes and places each character. Runs, characters and bytes refer to each other by
 * index, so an insertion has to renumber what follows it. CharQuad later turns a stored character
 * back into page geometry. Text objects share one process-wide pool of character vectors, guarded
 * by a mutex.
 */
#include "pde/pde_model.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace host::pde {

Matrix FromFixed(const ASFixedMatrix& m) {
    return {FixedToFloat(m.a), FixedToFloat(m.b), FixedToFloat(m.c),
            FixedToFloat(m.d), FixedToFloat(m.h), FixedToFloat(m.v)};
}

ASFixedMatrix ToFixed(const Matrix& m) {
    return {FloatToFixed(m.a), FloatToFixed(m.b), FloatToFixed(m.c),
            FloatToFixed(m.d), FloatToFixed(m.e), FloatToFixed(m.f)};
}

namespace {

// A null space keeps the default family, gray. All four components are copied whatever the family,
// so two gray colours that differ only in an unused component do not compare equal in
// GState::SameAs.
Color ColorOf(const PDEColorSpec& colorSpec) {
    Color c;
    if (colorSpec.space) {
        auto* cs = AsColorSpace(colorSpec.space);
        c.family = cs->family;
    }
    for (int i = 0; i < 4; ++i)
        c.value[static_cast<size_t>(i)] = FixedToFloat(colorSpec.value.color[i]);
    return c;
}

}  // namespace

GState FromPDEGraphicState(const PDEGraphicState* state) {
    GState gs;
    if (!state) return gs;
    gs.fill = ColorOf(state->fillColorSpec);
    gs.stroke = ColorOf(state->strokeColorSpec);
    gs.lineWidth = FixedToFloat(state->lineWidth);
    // The state takes a reference of its own, so the caller may release its ExtGState handle once
    // this returns.
    if (state->extGState) gs.extGState = Ref<>::Share(AsExtGState(state->extGState));
    return gs;
}

detail::PDEObjectImpl* Check(PDEObject obj) {
    if (!obj) throw Error(errBadObject, "null page-content object");
    return obj;
}

namespace {
// The static_cast relies on the type tag, which is const and set at construction, so a wrong kind
// has to be refused before the cast.
template <typename T>
T* As(PDEObject obj, PDEType type) {
    if (Check(obj)->type != type) throw Error(errBadObjectType);
    return static_cast<T*>(obj);
}
}  // namespace

TextObj* AsText(PDEObject obj) { return As<TextObj>(obj, kPDEText); }
ContentObj* AsContent(PDEObject obj) { return As<ContentObj>(obj, kPDEContent); }
ColorSpaceObj* AsColorSpace(PDEObject obj) { return As<ColorSpaceObj>(obj, kPDEColorSpace); }
ExtGStateObj* AsExtGState(PDEObject obj) { return As<ExtGStateObj>(obj, kPDEExtGState); }

Element* AsElement(PDEObject obj) {
    switch (Check(obj)->type) {
        case kPDEContent:
        case kPDEFont:
        case kPDEColorSpace:
        case kPDEExtGState:
            throw Error(errBadObjectType);
        default:
            return static_cast<Element*>(obj);
    }
}

uint32_t TextObj::FontIndex(PDEFont font, const std::shared_ptr<LoadedFont>& loaded) {
    // Searches from the newest slot, since text tends to go on in the font used last. Fonts are
    // matched by handle, so two handles made from one dictionary get two slots.
    for (size_t i = fonts.size(); i-- > 0;) {
        if (fonts[i].font.get() == font) return static_cast<uint32_t>(i);
    }
    fonts.push_back({Ref<>::Share(font), loaded});
    return static_cast<uint32_t>(fonts.size() - 1);
}

uint32_t TextObj::GStateIndex(const GState& gs) {
    // Only the last state is compared, which keeps the call cheap. States that alternate A, B, A
    // therefore take three slots.
    if (!gstates.empty() && gstates.back().SameAs(gs))
        return static_cast<uint32_t>(gstates.size() - 1);
    gstates.push_back(gs);
    return static_cast<uint32_t>(gstates.size() - 1);
}

namespace {

// Character vectors of text objects that were released, kept for the next ones: a page's
// text object grows to thousands of characters, and growing a fresh vector for every page
// costs more than the interpretation itself. The pool lives until the process ends (a text
// object may be released during static destruction).
struct CharPool {
    static constexpr size_t kMaxVectors = 8;
    // Counts capacity, not used length. 16 MiB holds 524288 characters of 32 bytes, over all
    // pooled vectors together.
    static constexpr size_t kMaxBytes = size_t{16} << 20;
    std::mutex mutex;
    std::vector<std::vector<TextChar>> vectors;
    size_t bytes = 0;
};

CharPool& Pool() {
    static CharPool* pool = new CharPool;
    return *pool;
}

}  // namespace

TextObj::TextObj() : Element(kPDEText) {
    CharPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.vectors.empty()) {
        chars = std::move(pool.vectors.back());
        pool.vectors.pop_back();
        // Pooled vectors were cleared but keep their capacity, so this takes off the same amount
        // that the destructor added.
        pool.bytes -= chars.capacity() * sizeof(TextChar);
    }
}

TextObj::~TextObj() {
    size_t size = chars.capacity() * sizeof(TextChar);
    if (size == 0) return;
    CharPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.vectors.size() >= CharPool::kMaxVectors || pool.bytes + size > CharPool::kMaxBytes)
        return;
    chars.clear();
    pool.bytes += size;
    pool.vectors.push_back(std::move(chars));
}

void TextObj::InsertRun(size_t runIndex, const unsigned char* data, size_t len, uint32_t font,
                        uint32_t gstate, const Matrix& trm, bool singleChar) {
    // Offsets and counts are stored in 32 bits. The bound of 2147483647 bytes keeps them, and the
    // character count, which is never above the byte count, from wrapping.
    if (bytes.size() + len > UINT32_MAX / 2) throw Error(errLimitExceeded, "text too long");
    runIndex = std::min(runIndex, runs.size());
    const LoadedFont* loaded = fonts[font].loaded.get();
    const bool vertical = loaded && loaded->IsVertical();

    TextRun run;
    run.SetMatrix(trm);
    run.font = font;
    run.gstate = gstate;
    // The new run takes over the start of the run now at runIndex, or the end of the text when it
    // is appended. Both values must be read before the later runs are shifted.
    run.firstChar =
        runIndex < runs.size() ? runs[runIndex].firstChar : static_cast<uint32_t>(chars.size());
    run.byteOffset =
        runIndex < runs.size() ? runs[runIndex].byteOffset : static_cast<uint32_t>(bytes.size());
    std::vector<TextChar> added;
    double x = trm.e, y = trm.f;
    size_t pos = 0;
    while (pos < len) {
        size_t n = len - pos;
        if (!singleChar && loaded) {
            n = static_cast<size_t>(loaded->CodeLength(data + pos, len - pos));
            // A code length outside the remaining bytes becomes 1, so the loop moves on each time
            // and never reads past the data.
            if (n < 1 || n > len - pos) n = 1;
        }
        uint32_t code = 0;
        // Bytes are joined with the high byte first: 0x81 0x40 gives 0x8140. Bytes after the
        // fourth belong to the character but not to its code.
        for (size_t i = 0; i < n && i < 4; ++i) code = (code << 8) | data[pos + i];
        double w0 = loaded ? loaded->Advance(code) / 1000.0 : 0;
        if (!std::isfinite(w0)) w0 = 0;
        TextChar ch;
        ch.e = x;
        ch.f = y;
        ch.advance = static_cast<float>(w0);
        ch.byteOffset = run.byteOffset + static_cast<uint32_t>(pos);
        ch.byteCount = static_cast<uint32_t>(n);
        ch.run = static_cast<uint32_t>(runIndex);
        added.push_back(ch);
        // The next character starts where this one's advance ends.
        if (vertical) {
            // Vertical text moves down one full em per character, whatever its advance: with the
            // matrix [12 0 0 12 100 700] the second origin is (100, 688).
            x -= trm.c;
            y -= trm.d;
        } else {
            // The font size is already in the matrix: a width of 500 gives w0 = 0.5, and with a =
            // 12 the next origin lies 6 units to the right.
            x += w0 * trm.a;
            y += w0 * trm.b;
        }
        pos += n;
    }
    run.charCount = static_cast<uint32_t>(added.size());
    run.byteCount = static_cast<uint32_t>(len);

    // Later runs and their characters move behind the new one.
    for (size_t i = runIndex; i < runs.size(); ++i) {
        runs[i].firstChar += run.charCount;
        runs[i].byteOffset += run.byteCount;
    }
    // Runs before the insertion point stay as they are. This must happen before the insert below,
    // while run.firstChar still points at the first character to be moved.
    for (size_t i = run.firstChar; i < chars.size(); ++i) {
        chars[i].byteOffset += run.byteCount;
        ++chars[i].run;
    }
    chars.insert(chars.begin() + run.firstChar, added.begin(), added.end());
    bytes.insert(run.byteOffset, reinterpret_cast<const char*>(data), len);
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(runIndex), run);
}

namespace {

ASFixedPoint Point(const Matrix& m, double x, double y) {
    double ox, oy;
    m.Apply(x, y, ox, oy);
    return {FloatToFixed(ox), FloatToFixed(oy)};
}

}  // namespace

// Works in units of the font size and lets the character's matrix scale the box. With an advance
// of 0.5, a descent of -200, an ascent of 800 and the matrix [12 0 0 12 100 700], the quad runs
// from (100, 697.6) to (106, 709.6). Without a loaded font the box runs from -0.2 to 0.8.
void CharQuad(const TextObj& text, const TextChar& ch, ASFixedQuad* quad) {
    const LoadedFont* font = text.fonts[text.RunOf(ch).font].loaded.get();
    double x0 = 0, x1 = ch.advance, y0 = -0.2, y1 = 0.8;
    if (font && font->IsVertical()) {
        // Vertical glyphs hang below their origin, centred on it.
        double w = ch.advance > 0 ? ch.advance : 1.0;
        x0 = -w / 2;
        x1 = w / 2;
        y0 = -1;
        y1 = 0;
    } else if (font) {
        y0 = font->Descent() / 1000.0;
        y1 = font->Ascent() / 1000.0;
    }
    const Matrix m = text.CharMatrix(ch);
    quad->tl = Point(m, x0, y1);
    quad->tr = Point(m, x1, y1);
    quad->bl = Point(m, x0, y0);
    quad->br = Point(m, x1, y0);
}

}  // namespace host::pde
