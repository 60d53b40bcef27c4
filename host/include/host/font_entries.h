// Readers of font dictionary entries that the host (over qpdf objects) and the plug-in (over
// the Cos table) both read: one walk per entry, so the two cannot disagree on what an entry
// says. Nothing here calls the host; each side passes how it reads an object:
//
//   struct Access {
//       using Obj = ...;
//       // An integer or real object, with its value (a real too long for a double reads as
//       // an infinity: that is still a number, larger than every bound).
//       bool Number(const Obj& obj, double* value) const;
//       bool Integer(const Obj& obj, long long* value) const;  // an integer object, not a real
//       bool IsArray(const Obj& obj) const;
//       size_t Length(const Obj& array) const;
//       Obj Item(const Obj& array, size_t index) const;
//       Obj Key(const Obj& dict, const char* key) const;  // key without the slash; null if absent
//   };
//
// What a number then counts as is the caller's (the host keeps exact widths for text
// positions, the report keeps the 16-bit integer widths it prints); the walk, the CIDs and the
// bounds are the same on both sides.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace host::entries {

// The integer value of a number as the Cos layer gives it for a real: truncated towards zero
// and saturated to 32 bits (0 for a NaN).
inline int32_t IntegerValue(double v) {
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// A CID given as a number is its integer part (towards zero), on both sides: -0.5 is CID 0
// and a range from 2.5 to 2.2 is CID 2. False when it is negative; a value beyond every CID
// stays as it is, for the bound to cut.
inline bool CidValue(double v, double* cid) {
    if (std::isnan(v)) return false;
    v = std::trunc(v);
    if (v < 0) return false;
    *cid = v + 0.0;  // -0.5 is CID 0, not -0
    return true;
}

// The CID an object gives; false also when it is not a number.
template <class Access>
bool CidOf(const Access& access, const typename Access::Obj& obj, double* cid) {
    double v = 0;
    return access.Number(obj, &v) && CidValue(v, cid);
}

// FirstChar and LastChar of a simple font: each only when it is an integer object (a real
// such as 32.0 does not count), else 0 and 255.
struct CodeRange {
    long long first = 0;
    long long last = 255;
};

template <class Access>
CodeRange ReadCodeRange(const Access& access, const typename Access::Obj& fontDict) {
    CodeRange range;
    long long v = 0;
    if (access.Integer(access.Key(fontDict, "FirstChar"), &v)) range.first = v;
    if (access.Integer(access.Key(fontDict, "LastChar"), &v)) range.last = v;
    return range;
}

// A box array [llx lly urx ury] (FontBBox): its first four elements, each a number or not;
// elements beyond the fourth are not read. `count` is how many of the four the array has.
struct Box {
    size_t count = 0;
    std::array<double, 4> value{};
    std::array<bool, 4> number{};

    // All four given and finite: a box the host can place glyphs with.
    bool Complete() const {
        if (count < 4) return false;
        for (size_t i = 0; i < 4; ++i) {
            if (!number[i] || !std::isfinite(value[i])) return false;
        }
        return true;
    }
    bool Finite(size_t i) const { return i < count && number[i] && std::isfinite(value[i]); }
};

template <class Access>
Box ReadBox(const Access& access, const typename Access::Obj& box) {
    Box out;
    if (!access.IsArray(box)) return out;
    out.count = std::min<size_t>(access.Length(box), 4);
    for (size_t i = 0; i < out.count; ++i) {
        out.number[i] = access.Number(access.Item(box, i), &out.value[i]);
    }
    return out;
}

// The bounds of one walk over a W array.
struct WidthBounds {
    size_t elements;  // array elements read at most, nested ones included
    double maxCid;    // CIDs above it are cut off (and the sink told so)
};

// Walks a CID font's W array: entries `c [w1 w2 ...]` and `c_first c_last w`, in order (a
// later entry overrides an earlier one where they overlap; the sink stores in this order).
// An entry the array ends in the middle of, or whose CIDs are not numbers or are negative,
// gives nothing. The sink:
//
//   bool Open();                            // false: its own bound is spent, the walk ends
//   void Cut();                             // an entry reached beyond maxCid
//   void List(uint32_t first, uint32_t count);           // `c [...]`, count cut to maxCid
//   void ListWidth(uint32_t cid, const double* width);    // each of them; null: not a number
//   void Range(uint32_t first, uint32_t last, double w);  // last cut to maxCid; it may lie
//                                                         // below first (then no CID has w)
template <class Access, class Sink>
void ReadCidWidths(const Access& access, const typename Access::Obj& w, WidthBounds bounds,
                   Sink& sink) {
    using Obj = typename Access::Obj;
    if (!access.IsArray(w)) return;
    const size_t n = access.Length(w);
    size_t budget = bounds.elements;
    for (size_t i = 0; i + 1 < n && budget > 0 && sink.Open();) {
        const Obj a = access.Item(w, i);
        const Obj b = access.Item(w, i + 1);
        double first = 0;
        const bool firstOk = CidOf(access, a, &first);
        if (access.IsArray(b)) {
            i += 2;
            budget -= std::min<size_t>(budget, 2);
            double count = firstOk ? static_cast<double>(access.Length(b)) : 0;
            if (count == 0) continue;
            if (first + count - 1 > bounds.maxCid) {
                sink.Cut();
                count = std::max(0.0, bounds.maxCid + 1 - first);
                if (count == 0) continue;
            }
            const auto cid = static_cast<uint32_t>(first);
            const auto m = static_cast<uint32_t>(count);
            sink.List(cid, m);
            for (uint32_t j = 0; j < m && budget > 0 && sink.Open(); ++j, --budget) {
                double width = 0;
                const bool number = access.Number(access.Item(b, j), &width);
                sink.ListWidth(cid + j, number ? &width : nullptr);
            }
            continue;
        }
        if (i + 2 >= n) break;
        const Obj c = access.Item(w, i + 2);
        i += 3;
        budget -= std::min<size_t>(budget, 3);
        double lastValue = 0, width = 0, last = 0;
        if (!firstOk || !access.Number(b, &lastValue) || !access.Number(c, &width)) continue;
        if (first > bounds.maxCid) {
            sink.Cut();
            continue;
        }
        if (!CidValue(lastValue, &last)) continue;
        if (last > bounds.maxCid) {
            sink.Cut();
            last = bounds.maxCid;
        }
        sink.Range(static_cast<uint32_t>(first), static_cast<uint32_t>(last), width);
    }
}

}  // namespace host::entries
