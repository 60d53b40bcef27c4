// The byte length of a code for writing it back in its font.
#include "font/font_api.h"

namespace host {

ASInt32 PDFEditReadTable::PDEFontGetCodeLength(PDEFont font, ASUns32 code) {
    std::shared_ptr<LoadedFont> loaded = font::PDEFontLoaded(font);
    if (!loaded || !loaded->IsMultiByte()) return 1;
    // Try the shortest form first: the code's n big-endian bytes, followed by padding so that
    // the font's code space (not the buffer's end) decides how many bytes it reads.
    for (int n = 1; n <= 4; ++n) {
        if (n < 4 && (code >> (8 * n)) != 0) continue;
        unsigned char bytes[8] = {};
        for (int i = 0; i < n; ++i) {
            bytes[i] = static_cast<unsigned char>(code >> (8 * (n - 1 - i)));
        }
        if (loaded->CodeLength(bytes, sizeof bytes) == n) return n;
    }
    return code > 0xFFFF ? 4 : 2;
}

}  // namespace host
