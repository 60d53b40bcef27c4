// Arbitrary content-stream bytes through the content interpreter, over resources that hold a
// simple font, a Type3 font whose glyphs draw with the font itself, composite fonts with
// two-byte and mixed-width codes, forms (one drawing itself) and an image.
#include <cstddef>
#include <cstdint>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "internal.h"
#include "low_limits.h"
#include "pd/pd_internal.h"
#include "pde/interpreter.h"

namespace {

// Built once and used by every input: the document that owns the indirect objects, and the
// resource dictionary the content looks its names up in.
struct Resources {
    host::PDDoc doc = nullptr;
    QPDFObjectHandle dict;
};

// Parses one object and gives it an object number, so that several dictionaries can refer to the
// same object; text that does not parse throws.
QPDFObjectHandle Indirect(QPDF& pdf, const std::string& text) {
    return pdf.makeIndirectObject(QPDFObjectHandle::parse(text));
}

// The entries of dict are copied key by key into the stream's own dictionary, so what qpdf set
// there, such as /Length, stays.
QPDFObjectHandle Stream(QPDF& pdf, const std::string& dict, const std::string& data) {
    QPDFObjectHandle s = QPDFObjectHandle::newStream(&pdf, data);
    QPDFObjectHandle d = QPDFObjectHandle::parse(dict);
    for (const std::string& key : d.getKeys()) s.getDict().replaceKey(key, d.getKey(key));
    return s;
}

// The static is filled by the first call only. Later inputs run over the same document and
// dictionaries, so a change made to them during one input would still be there for the next.
Resources& Shared() {
    static Resources r = [] {
        fuzz::StartLowLimitsHost();  // before the document: it reads the host's bounds
        Resources out;
        out.doc = host::NewPDDoc();
        QPDF& pdf = host::pd::QpdfOf(out.doc);
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", Indirect(pdf,
                                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                         "/Encoding /WinAnsiEncoding >>"));

        // Codes 97 and 98, "a" and "b", select the glyph procedures /a and /b, 500 and 600 units
        // wide.
        QPDFObjectHandle t3 = Indirect(
            pdf,
            "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] "
            "/FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 97 /LastChar 98 /Widths [500 600] "
            "/Encoding << /Type /Encoding /Differences [97 /a /b] >> >>");
        QPDFObjectHandle procs = QPDFObjectHandle::newDictionary();
        procs.replaceKey("/a", Stream(pdf, "<< >>", "500 0 0 0 500 700 d1 0 0 500 700 re f"));
        // Showing "b" runs this procedure, which shows "ab" in the same font and so reaches /b
        // again: recursion only the interpreter can end.
        procs.replaceKey("/b", Stream(pdf, "<< >>", "600 0 d0 BT /T3 12 Tf (ab) Tj ET"));
        t3.replaceKey("/CharProcs", procs);
        QPDFObjectHandle t3Fonts = QPDFObjectHandle::newDictionary();
        t3Fonts.replaceKey("/T3", t3);
        QPDFObjectHandle t3Res = QPDFObjectHandle::newDictionary();
        t3Res.replaceKey("/Font", t3Fonts);
        // The font is now reachable from its own resources. It has to be an indirect object, since
        // a direct one would contain itself.
        t3.replaceKey("/Resources", t3Res);
        fonts.replaceKey("/F2", t3);

        // In /W, CID 1 is 500 wide, CID 2 is 600 and CIDs 10 to 20 are 700; the others take /DW,
        // 1000.
        fonts.replaceKey("/F3",
                         Indirect(pdf,
                                  "<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding "
                                  "/Identity-H /DescendantFonts [<< /Type /Font /Subtype "
                                  "/CIDFontType2 /BaseFont /Wide /CIDSystemInfo << /Registry "
                                  "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 "
                                  "/W [1 [500 600] 10 20 700] >>] >>"));
        // Codes here are one or two bytes long and the writing is vertical: /W2 gives CID 1 an
        // advance of -1000 and the origin offset (500, 880).
        fonts.replaceKey("/F4",
                         Indirect(pdf,
                                  "<< /Type /Font /Subtype /Type0 /BaseFont /Mixed /Encoding "
                                  "/90ms-RKSJ-V /DescendantFonts [<< /Type /Font /Subtype "
                                  "/CIDFontType0 /BaseFont /Mixed /CIDSystemInfo << /Registry "
                                  "(Adobe) /Ordering (Japan1) /Supplement 2 >> /W2 [1 [-1000 500 "
                                  "880]] >>] >>"));

        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        // Without /Resources of its own, this form's /F1 and /Fm2 are defined only in the
        // dictionary of whoever draws it.
        QPDFObjectHandle form = Stream(
            pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [2 0 0 2 5 5] >>",
            "BT /F1 10 Tf (form) Tj ET /Fm2 Do");
        QPDFObjectHandle self = Stream(pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>",
                                       "/Fm2 Do BT /F3 1 Tf <0001> Tj ET");
        QPDFObjectHandle selfRes = QPDFObjectHandle::newDictionary();
        // The handle shares the dictionary, so the entries added below show up here too, and /Fm2
        // finds itself.
        selfRes.replaceKey("/XObject", xobjects);
        selfRes.replaceKey("/Font", fonts);
        self.getDict().replaceKey("/Resources", selfRes);
        xobjects.replaceKey("/Fm1", form);
        xobjects.replaceKey("/Fm2", self);
        // Four bytes for 2 by 2 samples of 8 bits; the length is explicit because the first byte
        // is zero and would end a C string.
        xobjects.replaceKey("/Im1", Stream(pdf,
                                           "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                           "/ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                                           std::string("\x00\x40\x80\xff", 4)));

        out.dict = QPDFObjectHandle::newDictionary();
        out.dict.replaceKey("/Font", fonts);
        out.dict.replaceKey("/XObject", xobjects);
        out.dict.replaceKey("/ExtGState",
                            QPDFObjectHandle::parse("<< /GS1 << /Font [null 9] /CA 0.5 >> >>"));
        // Puts the indirect font in place of the parsed null, so that /GS1 and /F1 name the same
        // object.
        out.dict.getKey("/ExtGState")
            .getKey("/GS1")
            .getKey("/Font")
            .setArrayItem(0, fonts.getKey("/F1"));
        out.dict.replaceKey(
            "/ColorSpace",
            QPDFObjectHandle::parse("<< /CS1 [/Indexed /DeviceRGB 1 <000000ffffff>] >>"));
        return out;
    }();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Resources& r = Shared();
    // Drops the warnings left from the input before, so they do not pile up over a long run.
    fuzz::StartLowLimitsHost().TakeWarnings();
    std::string content(reinterpret_cast<const char*>(data), size);
    // Nothing is caught here, so an exception that leaves the interpreter ends the run as a crash.
    host::pde::ReadContentData(content, r.dict, host::pde::Matrix{}, &host::pd::DocOf(r.doc).cos);
    return 0;
}
