// Shared set-up of the tests of the object layer, documents, text and form fields: a running
// host (atoms, configuration, warnings) and documents that close themselves.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/pdf_builder.h"
#include "host/app.h"
#include "internal.h"
#include "ui_recorder.h"

namespace costest {

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::HostConfig config = hosttest::ConfigFor(m_ui);
        config.limits = hostLimits;
        m_host = std::make_unique<host::Host>(std::move(config));
    }
    void TearDown() override { m_host.reset(); }
    host::Host& TheHost() { return *m_host; }

    host::CosTable& cos = host::CosTableImpl();
    host::PDModelTable& pd = host::PDModelTableImpl();
    host::AcroSupportTable& as = host::AcroSupportTableImpl();
    // The bounds the host starts with: a fixture of documents built to exhaust them lowers them
    // in its constructor.
    host::Limits hostLimits;

private:
    hosttest::UiRecorder m_ui;
    std::unique_ptr<host::Host> m_host;
};

// A document closed when the holder goes out of scope.
class Doc {
public:
    explicit Doc(host::PDDoc doc) : m_doc(doc) {}
    ~Doc() { host::ClosePDDoc(m_doc); }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
    host::PDDoc get() const { return m_doc; }
    operator host::PDDoc() const { return m_doc; }
    QPDF& qpdf() const { return *m_doc->cos.qpdf; }
    host::CosDoc cos() const { return &m_doc->cos; }
    host::CosObj Wrap(QPDFObjectHandle oh) const { return host::WrapCos(oh, cos()); }

private:
    host::PDDoc m_doc;
};

// The error code a call throws, errNoError when it does not throw.
template <typename F>
host::ASInt32 ErrorOf(F&& f) {
    try {
        f();
    } catch (const host::Error& e) {
        return e.Code();
    }
    return host::errNoError;
}

}  // namespace costest
