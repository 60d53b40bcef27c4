// Measures the host's "ExtractsAs" service on one document, the way a report asks it: for every
// font of the document its program's state (the first question reads the font and its program
// with FreeType), then the extracted text and glyph presence of every code of a simple font and
// of the codes 0..FFFF of a composite one (more than any report draws). Prints the time of the
// first questions (loading), of the rest, the fonts and programs read, and the peak memory
// before and after.
// Usage: bench_extracts_as FILE.pdf
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "internal.h"

namespace {

using bench::Clock;
using bench::PeakRssKiB;
using bench::Seconds;

bool Collect(host::PDFont font, host::PDFontFlags*, void* data) {
    static_cast<std::vector<host::PDFont>*>(data)->push_back(font);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bench_extracts_as FILE.pdf\n";
        return 1;
    }
    try {
        bench::SilentUi ui;
        host::HostConfig config;
        config.ui = &ui;
        host::Host app(config);
        auto* core =
            static_cast<host::CoreTable*>(host::LookupTable("Core", host::MakeVersion(5, 0)));
        auto* model =
            static_cast<host::PDModelTable*>(host::LookupTable("PDModel", host::MakeVersion(6, 0)));
        auto* table = static_cast<host::ExtractsAsTable*>(
            host::LookupTable("ExtractsAs", host::MakeVersion(1, 0)));
        if (!core || !model || !table) throw std::runtime_error("the host lacks a table");
        host::PDDoc doc = host::OpenPDDoc(argv[1], nullptr);
        std::vector<host::PDFont> fonts;
        model->PDDocEnumFonts(doc, 0, model->PDDocGetNumPages(doc) - 1, Collect, &fonts, nullptr,
                              nullptr);
        const long peakBefore = PeakRssKiB();
        int programs = 0, loading = 0;
        long long programBytes = 0;
        const auto start = Clock::now();
        for (host::PDFont font : fonts) {
            host::FontProgramInfo info;
            try {
                table->GetFontProgramInfo(model->PDFontGetCosObj(font), &info);
            } catch (const host::Error& e) {
                std::cerr << "program not read: " << e.what() << "\n";
            }
            programs += info.kind != host::kProgramNone;
            loading += info.loads;
            programBytes += info.decodedBytes;
        }
        const auto loaded = Clock::now();
        long long questions = 0;
        for (host::PDFont font : fonts) {
            host::CosObj obj = model->PDFontGetCosObj(font);
            bool composite =
                std::string(core->AtomGetString(model->PDFontGetSubtype(font))) == "Type0";
            const host::ASUns32 end = composite ? 0x10000 : 0x100;
            for (host::ASUns32 code = 0; code < end; ++code) {
                host::ExtractedText text;
                table->ExtractCode(obj, code, composite ? 2 : 1, true, &text);
                (void)table->HasGlyph(obj, code, composite ? 2 : 1);
                ++questions;
            }
        }
        const auto done = Clock::now();
        std::printf("%s: %zu fonts, %d programs (%d load, %.1f MB decoded)\n", argv[1],
                    fonts.size(), programs, loading, programBytes / 1048576.0);
        std::printf("  reading fonts and programs %.3f s; %lld codes asked in %.3f s\n",
                    Seconds(loaded - start), questions, Seconds(done - loaded));
        std::printf("  peak memory %ld KiB before, %ld KiB after\n", peakBefore, PeakRssKiB());
        host::ClosePDDoc(doc);
    } catch (const std::exception& e) {
        std::cerr << "bench_extracts_as: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
