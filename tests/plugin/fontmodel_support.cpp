/*
 * Builds one-page PDF documents in memory, writes them to a temporary directory and opens them in
 * the test host, so that font models are made from dictionaries the host itself has read. Fonts
 * and their objects are added first; Open() then writes and opens the file, and later additions do
 * not reach it. AddFont() and Font() meet through the resource name, F1, F2 and so on.
 */
#include "fontmodel_support.h"

#include <gtest/gtest.h>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include "PIMain.h"
#include "fixtures/pdf_builder.h"

namespace fmtest {

FontDocument::FontDocument() : m_pdf(fixtures::NewDocument()) {
    m_fonts = QPDFObjectHandle::newDictionary();
    auto resources = QPDFObjectHandle::newDictionary();
    // The handle shares its dictionary with m_fonts, so fonts added later still land in the page's
    // resources.
    resources.replaceKey("/Font", m_fonts);
    fixtures::AddPage(*m_pdf, "", resources);
}

std::string FontDocument::AddFont(const std::string& dict) {
    std::string name = "F" + std::to_string(++m_count);
    m_fonts.replaceKey("/" + name,
                       m_pdf->makeIndirectObject(QPDFObjectHandle::parse(m_pdf.get(), dict)));
    return name;
}

std::string FontDocument::Stream(const std::string& data, const std::string& dictBody) {
    auto stream = QPDFObjectHandle::newStream(m_pdf.get());
    auto dict = QPDFObjectHandle::parse(m_pdf.get(), "<< " + dictBody + " >>");
    // The data is stored as given; the filter merely declares how it is already encoded.
    stream.replaceStreamData(data, dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
    for (const auto& key : dict.getKeys())
        if (key != "/Filter" && key != "/DecodeParms")
            stream.getDict().replaceKey(key, dict.getKey(key));
    return stream.unparse();
}

std::string FontDocument::Object(const std::string& text) {
    return m_pdf->makeIndirectObject(QPDFObjectHandle::parse(m_pdf.get(), text)).unparse();
}

std::string FontDocument::Write(const std::string& tag) {
    return fixtures::WriteAsStored(*m_pdf, fixtures::TempDir("fontmodel") + "/" + tag + ".pdf");
}

std::string Deflate(const std::string& data) {
    Pl_Buffer buffer("deflated");
    Pl_Flate flate("deflate", &buffer, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // Flushes the compressor; the buffer can be taken only after this.
    flate.finish();
    auto bytes = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

OpenedDocument::OpenedDocument(fixtures::PluginHost& host, const std::string& path) : m_host(host) {
    AVDoc view = host.Host().OpenActiveDocument(path, "", 0);
    m_doc = gAcroViewHFT->AVDocGetPDDoc(view);
}

OpenedDocument::~OpenedDocument() { m_host.Host().CloseActiveDocument(); }

CosObj OpenedDocument::Font(const std::string& name) const {
    PDPage page = gPDModelHFT->PDDocAcquirePage(m_doc, 0);
    CosObj pageDict = gPDModelHFT->PDPageGetCosObj(page);
    gPDModelHFT->PDPageRelease(page);
    CosObj fonts = gCosHFT->CosDictGet(gCosHFT->CosDictGet(pageDict, "Resources"), "Font");
    return gCosHFT->CosDictGet(fonts, name.c_str());
}

std::unique_ptr<CFontInfo> OpenedDocument::Model(const std::string& name) const {
    auto model = std::make_unique<CFontInfo>(Font(name), nullptr);
    // The result is dropped, so a font that fails to activate is returned too.
    model->Activate();
    return model;
}

void FontModelTest::SetUp() {
    m_host = std::make_unique<fixtures::PluginHost>();
    ASSERT_TRUE(m_host->ImportTables());
}

OpenedDocument& FontModelTest::Open(FontDocument& doc) {
    // Closes the old document first. Assignment alone would open the new one before destroying the
    // old, whose destructor closes whichever document is active.
    m_opened.reset();
    std::string tag = testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterised tests have a slash in their name, which would read as a directory in the path.
    for (char& c : tag)
        if (c == '/') c = '_';
    m_opened = std::make_unique<OpenedDocument>(*m_host, doc.Write(tag));
    return *m_opened;
}

}  // namespace fmtest
