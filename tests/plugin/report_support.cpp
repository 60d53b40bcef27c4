/*
 * Builds a report document through the plugin's own report builder, saves it and reads the file
 * back with qpdf, so that tests can check what its pages show. Saved pages go through one
 * recorder, which follows the fill colour and collects texts and operators; each query parses the
 * page afresh and returns one part of that recording. The remaining document helpers work on the
 * open report through the host's function tables, which have to be imported before a report is
 * made.
 */
#include "report_support.h"

#include <gtest/gtest.h>

#include <qpdf/QPDFPageObjectHelper.hh>

#include "fixtures/pdf_builder.h"

namespace reporttest {

ReportDoc::ReportDoc() {
    m_builder.InitializeGlyphalyzer();
    m_doc = m_builder.CreateGlyphPDF("sample.pdf", nullptr);
}

ReportDoc::~ReportDoc() {
    if (m_doc != nullptr) {
        // An exception leaving a destructor would end the whole test program, so a failing close
        // is swallowed.
        try {
            gPDModelHFT->PDDocClose(m_doc);
        } catch (...) {
        }
    }
}

std::shared_ptr<QPDF> ReportDoc::SaveAndRead(host::Host& host, const std::string& tag) {
    const std::string path = fixtures::TempDir(tag) + "/report.pdf";
    host.SaveDocument(m_doc, path);
    // qpdf reads objects from the file as they are asked for, so the file has to stay in place
    // while the returned document is in use.
    auto pdf = std::make_shared<QPDF>();
    pdf->processFile(path.c_str());
    return pdf;
}

ReportGlobals::ReportGlobals() {
    // The earlier values are overwritten without being deleted, so only one ReportGlobals may live
    // at a time.
    pGeneralInfo = new CGeneralInfo;
    pOrvaneLogo = new CLogo;
}

ReportGlobals::~ReportGlobals() {
    delete pGeneralInfo;
    pGeneralInfo = nullptr;
    delete pOrvaneLogo;
    // NewFontPage tests this pointer, so pages added after this point get no logo instead of using
    // a deleted one.
    pOrvaneLogo = nullptr;
}

CosObj StandardFontDict(PDDoc doc, const char* baseFont) {
    CosDoc cosDoc = gPDModelHFT->PDDocGetCosDoc(doc);
    // The dictionary is an indirect object of the document, while the names put into it are
    // direct.
    CosObj font = gCosHFT->CosNewDict(cosDoc, true, 4);
    auto name = [&](const char* value) {
        return gCosHFT->CosNewName(cosDoc, false, gCoreHFT->AtomFromString(value));
    };
    gCosHFT->CosDictPut(font, "Type", name("Font"));
    gCosHFT->CosDictPut(font, "Subtype", name("Type1"));
    gCosHFT->CosDictPut(font, "BaseFont", name(baseFont));
    gCosHFT->CosDictPut(font, "Encoding", name("WinAnsiEncoding"));
    return font;
}

namespace {

class ContentRecorder : public QPDFObjectHandle::ParserCallbacks {
public:
    void handleObject(QPDFObjectHandle obj) override {
        // Operands come before their operator in a content stream, so they are gathered until the
        // operator arrives.
        if (!obj.isOperator()) {
            operands.push_back(obj);
            return;
        }
        const std::string op = obj.getOperatorValue();
        std::string line;
        for (auto& operand : operands) line += operand.unparse() + " ";
        operators.push_back(line + op);
        // Three operands are taken as red, green and blue; a grey or four-component colour leaves
        // the recorded one as it was.
        if ((op == "rg" || op == "sc" || op == "scn") && operands.size() == 3) {
            r = operands[0].getNumericValue();
            g = operands[1].getNumericValue();
            b = operands[2].getNumericValue();
        } else if (op == "Tj" || op == "'" || op == "\"") {
            // The string is the last operand: the double-quote operator has two spacing numbers
            // before it.
            if (!operands.empty() && operands.back().isString()) {
                texts.push_back({operands.back().getStringValue(), r, g, b});
            }
        } else if (op == "TJ" && !operands.empty() && operands.back().isArray()) {
            std::string bytes;
            for (auto& item : operands.back().aitems()) {
                // The numbers between the strings only shift glyphs, so [(Gl) -20 (yph)] TJ is
                // recorded as "Glyph".
                if (item.isString()) bytes += item.getStringValue();
            }
            texts.push_back({bytes, r, g, b});
        } else if (op == "q") {
            saved.push_back({r, g, b});
        } else if (op == "Q" && !saved.empty()) {
            r = saved.back()[0];
            g = saved.back()[1];
            b = saved.back()[2];
            saved.pop_back();
        }
        // Without this the next operator would see old operands, and the count of three for a
        // colour would fail.
        operands.clear();
    }
    void handleEOF() override {}

    std::vector<QPDFObjectHandle> operands;
    std::vector<std::string> operators;
    std::vector<ShownText> texts;
    std::vector<std::vector<double>> saved;
    // Black is the fill colour a PDF page starts with.
    double r = 0, g = 0, b = 0;
};

ContentRecorder Record(QPDFObjectHandle page) {
    ContentRecorder recorder;
    // Forms are not entered: a Do is recorded as an operator, but the text inside the form is not.
    QPDFPageObjectHelper(page).parseContents(&recorder);
    return recorder;
}

}  // namespace

std::vector<ShownText> ShownTexts(QPDFObjectHandle page) { return Record(page).texts; }

std::string PageText(QPDFObjectHandle page) {
    std::string text;
    for (const auto& shown : ShownTexts(page)) text += shown.bytes;
    return text;
}

std::string RedText(QPDFObjectHandle page) {
    std::string text;
    for (const auto& shown : ShownTexts(page))
        if (shown.r == 1 && shown.g == 0 && shown.b == 0) text += shown.bytes;
    return text;
}

std::vector<std::string> Operators(QPDFObjectHandle page) { return Record(page).operators; }

PDPage NewFontPage(PDDoc doc) {
    const ASInt32 count = gPDModelHFT->PDDocGetNumPages(doc);
    // The new page goes after the page with this index, so count - 1 appends it. The rectangle is
    // given as left, top, right, bottom.
    PDPage page = gPDModelHFT->PDDocCreatePage(
        doc, count - 1, ASFixedRect{0, FloatToFixed(792), FloatToFixed(595), 0});
    if (pOrvaneLogo != nullptr) pOrvaneLogo->InsertLogo(doc, page, 1);
    return page;
}

int AddFontPage(PDDoc doc) {
    PDPage page = NewFontPage(doc);
    const int index = gPDModelHFT->PDPageGetNumber(page);
    gPDModelHFT->PDPageRelease(page);
    return index;
}

CosObj PageCosObj(PDDoc doc, int index) {
    PDPage page = gPDModelHFT->PDDocAcquirePage(doc, index);
    CosObj obj = gPDModelHFT->PDPageGetCosObj(page);
    gPDModelHFT->PDPageRelease(page);
    return obj;
}

std::vector<PDEType> ElementTypes(PDDoc doc, int index) {
    PDPage page = gPDModelHFT->PDDocAcquirePage(doc, index);
    PDEContent content = gPagePDEContentHFT->PDPageAcquirePDEContent(page, gExtensionID);
    std::vector<PDEType> types;
    const ASInt32 n = gPDFEditReadHFT->PDEContentGetNumElems(content);
    // Only the top level is listed; a container or form counts as one element, whatever it holds.
    for (ASInt32 i = 0; i < n; ++i) {
        types.push_back(
            gPDFEditReadHFT->PDEObjectGetType(gPDFEditReadHFT->PDEContentGetElem(content, i)));
    }
    gPagePDEContentHFT->PDPageReleasePDEContent(page, gExtensionID);
    gPDModelHFT->PDPageRelease(page);
    return types;
}

std::vector<Outline> Children(QPDFObjectHandle parent) {
    std::vector<Outline> out;
    // Stops a /Next chain that loops back on itself.
    int guard = 0;
    for (auto item = parent.getKey("/First"); item.isDictionary() && guard < 10000;
         item = item.getKey("/Next"), ++guard)
        out.push_back({item.getKey("/Title").getUTF8Value(), item});
    return out;
}

QPDFObjGen DestinationPage(QPDFObjectHandle item) {
    auto dest = item.hasKey("/Dest") ? item.getKey("/Dest") : item.getKey("/A").getKey("/D");
    // A named destination is no array and so gives the empty result, as a missing one does.
    if (!dest.isArray() || dest.getArrayNItems() < 1) return {};
    return dest.getArrayItem(0).getObjGen();
}

std::string PluginFolder() { return std::string(GLYPHALYZER_PLUGIN_DIR) + "/"; }

}  // namespace reporttest
