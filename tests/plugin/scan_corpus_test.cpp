// The scan over the real-world corpus: every file scans without a crash, and single-page mode
// never counts more fonts used on a page than the page's resources and annotation appearances
// hold (pdffonts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PIMain.h"
#include "fixtures/plugin_host.h"
#include "scan_support.h"

namespace {

namespace fs = std::filesystem;

// Pages of each file compared in single-page mode.
constexpr int kPagesCompared = 3;

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    if (!fs::is_directory(GLYPHALYZER_CORPUS_DIR, ec)) return files;
    for (auto& entry : fs::directory_iterator(GLYPHALYZER_CORPUS_DIR, ec))
        if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Number of fonts pdffonts lists for one page (1-based), or -1 when it fails.
int PdffontsCount(const std::string& path, int page) {
    std::string command = "pdffonts -f " + std::to_string(page) + " -l " + std::to_string(page) +
                          " '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    int lines = 0;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe))
        if (std::strchr(buffer, '\n')) ++lines;
    int status = pclose(pipe);
    if (status != 0 || lines < 2) return -1;
    return lines - 2;  // two header lines
}

TEST(CorpusScan, EveryFileScansAndSinglePageCountsStayWithinThePageFonts) {
    auto files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << GLYPHALYZER_CORPUS_DIR;
    fixtures::PluginHost host;
    ASSERT_TRUE(host.ImportTables());
    int scanned = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path);
        int pages = 0;
        try {
            AVDoc view = host.Host().OpenActiveDocument(path, "", 0);
            pages = gPDModelHFT->PDDocGetNumPages(gAcroViewHFT->AVDocGetPDDoc(view));
            host.Host().CloseActiveDocument();
        } catch (const host::Error&) {
            continue;  // unreadable or password-protected: nothing to scan
        }
        scantest::ScanDocument(host, path);
        ++scanned;
        for (int page = 0; page < std::min(pages, kPagesCompared); ++page) {
            auto withFields = scantest::ScanDocument(host, path, page, true);
            int listed = PdffontsCount(path, page + 1);
            if (listed < 0) continue;
            // pdffonts lists the fonts of the page's resources and annotation appearances; a
            // form field's font comes from the form's own resources and may be on no page, so
            // the comparison leaves the fields out (the scan without the form component).
            FormsTable* forms = gFormsHFT;
            gFormsHFT = nullptr;
            auto out = scantest::ScanDocument(host, path, page, true);
            gFormsHFT = forms;
            EXPECT_LE(out.fontsInUse, listed) << "page " << page + 1;
            EXPECT_GE(withFields.fontsInUse, out.fontsInUse) << "page " << page + 1;
        }
    }
    EXPECT_GT(scanned, 0);
}

}  // namespace
