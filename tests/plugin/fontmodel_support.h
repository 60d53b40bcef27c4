// Documents whose one page holds the fonts under test, and the font model built from them
// through the host, for the font-model tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "FontInfo.h"
#include "fixtures/plugin_host.h"

namespace fmtest {

class FontDocument {
public:
    FontDocument();

    QPDF& Pdf() { return *m_pdf; }
    // Adds a font given in PDF syntax (indirect objects as "n 0 R") to the page's resources;
    // returns its resource name.
    std::string AddFont(const std::string& dict);
    // The font added under that resource name.
    QPDFObjectHandle FontObject(const std::string& name) { return m_fonts.getKey("/" + name); }
    // An indirect stream holding data as it is, with the keys of dictBody (e.g. a /Filter
    // that the data is already encoded with). Its text is "n 0 R".
    std::string Stream(const std::string& data, const std::string& dictBody = "");
    // An indirect object parsed from PDF syntax; its text is "n 0 R".
    std::string Object(const std::string& text);
    // Writes the document without touching stream data.
    std::string Write(const std::string& tag);

private:
    std::shared_ptr<QPDF> m_pdf;
    QPDFObjectHandle m_fonts;
    int m_count = 0;
};

// Data compressed with the Flate filter.
std::string Deflate(const std::string& data);

// A document opened in the host as the active document, for as long as the object lives.
class OpenedDocument {
public:
    OpenedDocument(fixtures::PluginHost& host, const std::string& path);
    ~OpenedDocument();

    PDDoc Doc() const { return m_doc; }
    // The font dictionary of the page's resources under that name.
    CosObj Font(const std::string& name) const;
    // The model of that font, activated.
    std::unique_ptr<CFontInfo> Model(const std::string& name) const;

private:
    fixtures::PluginHost& m_host;
    PDDoc m_doc = nullptr;
};

// The test's host with the plug-in's tables imported.
class FontModelTest : public testing::Test {
protected:
    void SetUp() override;

    // Writes the document and opens it; the model of every font then comes from Open().
    OpenedDocument& Open(FontDocument& doc);

    std::unique_ptr<fixtures::PluginHost> m_host;
    std::unique_ptr<OpenedDocument> m_opened;
};

}  // namespace fmtest
