// The floor of the content scan: the time to decode every content stream of a document (page
// contents and form XObjects) and to cut it into tokens, with no operator executed. The scan
// phase of bench_report is measured against it.
// Usage: bench_tokenize FILE.pdf [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <string>
#include <vector>

#include "pd/file_source.h"
#include "syntax/lexer.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<QPDFObjectHandle> ContentStreams(QPDF& q) {
    std::vector<QPDFObjectHandle> streams;
    for (auto& page : QPDFPageDocumentHelper(q).getAllPages()) {
        for (auto& s : page.getPageContents()) streams.push_back(s);
    }
    for (auto& obj : q.getAllObjects()) {
        if (obj.isStream() && obj.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
            streams.push_back(obj);
    }
    return streams;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_tokenize FILE.pdf [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    double best = 1e30, bestDecode = 1e30, bestLex = 1e30;
    size_t tokens = 0, bytes = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        // Read as the program reads it (the same input source).
        QPDF q;
        q.processInputSource(host::pd::OpenFileSource(argv[1]));
        std::vector<QPDFObjectHandle> streams = ContentStreams(q);
        double decode = 0, lex = 0;
        tokens = bytes = 0;
        for (auto& s : streams) {
            const auto d0 = Clock::now();
            std::string data;
            try {
                auto buffer = s.getStreamData(qpdf_dl_generalized);
                data.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
            } catch (const std::exception&) {
                continue;
            }
            decode += std::chrono::duration<double>(Clock::now() - d0).count();
            bytes += data.size();
            const auto l0 = Clock::now();
            pdfsyntax::Lexer lexer(data);
            for (auto t = lexer.Next(); t.kind != pdfsyntax::Kind::kEnd; t = lexer.Next()) ++tokens;
            lex += std::chrono::duration<double>(Clock::now() - l0).count();
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        bestDecode = std::min(bestDecode, decode);
        bestLex = std::min(bestLex, lex);
    }
    std::printf(
        "open+decode+tokenize %.3f s  (decoding %.3f s, tokenizing %.3f s; %zu bytes, "
        "%zu tokens)\n",
        best, bestDecode, bestLex, bytes, tokens);
    return 0;
}
