// Basic value types shared by the host and its plug-ins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace host {

using ASInt16 = int16_t;
using ASUns16 = uint16_t;
using ASInt32 = int32_t;
using ASUns32 = uint32_t;
using ASBool = bool;

// 16.16 fixed point; 65536 is 1.0.
using ASFixed = int32_t;
constexpr ASFixed fixedOne = 0x10000;
constexpr ASFixed fixedZero = 0;
constexpr ASFixed fixedNegativeInfinity = static_cast<ASFixed>(0x80000000u);

struct ASFixedPoint {
    ASFixed h = 0;
    ASFixed v = 0;
};

struct ASFixedRect {
    ASFixed left = 0;
    ASFixed top = 0;
    ASFixed right = 0;
    ASFixed bottom = 0;
};

struct ASFixedMatrix {
    ASFixed a = 0;
    ASFixed b = 0;
    ASFixed c = 0;
    ASFixed d = 0;
    ASFixed h = 0;
    ASFixed v = 0;
};

// The four corners of a glyph on the page.
struct ASFixedQuad {
    ASFixedPoint tl;
    ASFixedPoint tr;
    ASFixedPoint bl;
    ASFixedPoint br;
};

// Conversions are saturating: a float outside the 16.16 range clamps instead of overflowing.
// Rounding is half away from zero. FloatToFixed is inline because the content scan converts
// every character's matrix; a call of the mathematics library's round per number was a tenth
// of the scan. FixedToFloat stays out of line: inlined into the host's matrix conversion, GCC 12
// vectorised it and dropped the rounding to float of two of the six numbers, which moved text in
// reports by 1/65536.
inline ASFixed FloatToFixed(double value) {
    if (value != value) return 0;  // NaN
    const double scaled = value * 65536.0;
    // Exactly where rounding would reach the limits.
    if (!(scaled < 2147483646.5)) return INT32_MAX;
    if (!(scaled > -2147483647.5)) return INT32_MIN;
    // Inside the range the truncation and the fraction are exact.
    int64_t whole = static_cast<int64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    if (fraction >= 0.5) ++whole;
    if (fraction <= -0.5) --whole;
    return static_cast<ASFixed>(whole);
}
float FixedToFloat(ASFixed value);

// Interned names; 0 is the null atom.
using ASAtom = uint16_t;
constexpr ASAtom ASAtomNull = 0;

// Table versions are major * 65536 + minor.
constexpr ASUns32 MakeVersion(ASUns32 major, ASUns32 minor) { return (major << 16) | minor; }

// Error codes carried by host::Error. Texts come from ErrorText(). The type is not called
// ErrorCode: that name belongs to the plug-in's font error states, and the plug-in sees the
// host namespace through a using-directive.
enum HostErrorCode : ASInt32 {
    errNoError = 0,
    errGeneral = 1,
    errBadParameter = 2,
    errOutOfMemory = 3,
    errFileOpen = 4,  // file missing or not readable
    errFileRead = 5,
    errFileWrite = 6,
    errNotPDF = 7,          // not a PDF at all
    errDamagedPDF = 8,      // damaged beyond repair
    errNeedPassword = 9,    // encrypted, password wrong or missing
    errBadObjectType = 10,  // an object of another type than the operation needs
    errBadObject = 11,      // null or invalid handle
    errBadContent = 12,     // content stream cannot be read
    errNoSuchPage = 13,
    errNoSuchFont = 14,
    errLimitExceeded = 15,  // a safety bound was reached
    errNotSupported = 16,
    errWriteRefused = 17,  // the host refused edited page content
    errNoPages = 18,       // the page tree holds no page
    errLastErrorCode
};

const char* ErrorText(ASInt32 code);

// What every failing host operation throws. qpdf's exceptions never escape the host.
class Error : public std::exception {
public:
    explicit Error(ASInt32 code, std::string detail = {});
    ~Error() override;
    ASInt32 Code() const { return m_code; }
    const std::string& Detail() const { return m_detail; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    ASInt32 m_code;
    std::string m_detail;
    std::string m_what;
};

}  // namespace host
