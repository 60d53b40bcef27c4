// Runs the document scan the way the report command does and summarises the store by font name,
// for the scan tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ContentEnumerator.h"
#include "fixtures/plugin_host.h"

namespace scantest {

struct FontUsage {
    std::map<int, int> codes;
    float minSize = -1.0f;
    float maxSize = -1.0f;
    TextOrientation orientation = TextOrientationUndefined;
};

struct ScanOutcome {
    int result = 0;
    unsigned short accessed = 0;
    std::vector<int> inaccessible;
    std::map<std::string, FontUsage> fonts;      // by BaseFont
    std::vector<std::string> recordOrder;        // BaseFont of each record, in record order
    std::map<std::string, std::string> remarks;  // BaseFont -> remark of fontSourceTable
    size_t fontsInDocument = 0;                  // fontArray's size
    int fontsInUse = 0;                          // fonts of fontArray with a usage record
};

// The /BaseFont of a font dictionary ("" when none).
std::string FontName(const CosObj& fontDict);

// Fills fontArray with the host's enumeration of the document's fonts.
void EnumerateFonts(PDDoc doc);

// Opens the file as the active document shown at `page`, fills fontArray, clears
// fontSourceTable, scans (single-page mode when asked) and closes the document again.
ScanOutcome ScanDocument(fixtures::PluginHost& host, const std::string& path, int page = 0,
                         bool singlePage = false);

}  // namespace scantest
