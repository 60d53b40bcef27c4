// Arbitrary bytes as the decoded text of a ToUnicode CMap: bfchar and bfrange sections, single
// destinations counted up and destination arrays. The map built is read back whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PluginLimits.h"
#include "UnicodeSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    SetPluginLimits(PluginLimits::Low());
    // Decoded streams reach the parser with a zero byte behind their data.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    CToUnicodeSection section(text.data(), static_cast<int>(size));
    CIndexToUnicodeMap* map = section.GetBFCharMap();
    if (map == nullptr) return 0;
    volatile size_t total = 0;
    for (const auto& [code, entry] : map->Entries()) {
        int length = 0;
        const char* value = map->GetUnicodeValue(code, length);
        for (int i = 0; i < length; ++i) total = total + static_cast<unsigned char>(value[i]);
    }
    return 0;
}
