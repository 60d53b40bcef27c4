// Arbitrary text through the delimited-token cutter, driven the ways the font model drives it
// (marker-bounded sections, a fixed range, moves of the position) with delimiters of one and
// several bytes. Every walk must end: a walk that takes more steps than the text has bytes has
// stopped moving forward, and the target aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "StreamParser.h"

namespace {

struct Delimiters {
    const char* open;
    const char* close;
};
const Delimiters kDelimiters[] = {{"<", ">"}, {"/", "/"},       {"[", "]"},
                                  {"(", ")"}, {"begin", "end"}, {"<<", ">>"}};
const char* const kMarkers[][2] = {{"beginbfchar", "endbfchar"},
                                   {"beginbfrange", "endbfrange"},
                                   {"begincodespacerange", "endcodespacerange"},
                                   {"<", ">"}};

// Takes every token of the current range; false when the walk does not end.
bool TakeAll(CStreamParser& parser, size_t bound) {
    for (size_t steps = 0;; ++steps) {
        if (steps > bound) return false;
        char* token = nullptr;
        int length = parser.GetNextToken(&token);
        if (length == 0) return true;
        parser.FreeTokenBuffer(token);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t mode = data[0];
    const Delimiters& d = kDelimiters[data[1] % (sizeof kDelimiters / sizeof kDelimiters[0])];
    // The parser reads a buffer followed by a zero byte, as decoded streams are given to it.
    std::vector<char> text(data + 2, data + size);
    const int length = static_cast<int>(text.size());
    text.push_back(0);
    const size_t bound = text.size() + 4;

    CStreamParser parser;
    parser.SetStreamBuffer(text.data(), length);
    switch (mode % 3) {
        case 0: {  // sections between markers, one after the other
            const auto& m = kMarkers[(mode / 3) % 4];
            size_t sections = 0;
            while (parser.SetLimitations(m[0], m[1], d.open, d.close) == 0) {
                if (++sections > bound || !TakeAll(parser, bound)) std::abort();
            }
            break;
        }
        case 1: {  // a fixed range given by the first bytes
            int from = length > 0 ? (mode / 3) % (length + 1) : 0;
            int to = length > 0 ? data[1] % (length + 2) : 0;
            if (parser.SetLimitations(from, to, d.open, d.close) == 0 && !TakeAll(parser, bound))
                std::abort();
            break;
        }
        default: {  // the position moved by hand between tokens, as a bfrange array is skipped
            if (parser.SetLimitations(0, length, d.open, d.close) != 0) break;
            for (int i = 0; i < 4; ++i) {
                parser.SetCurrentPos(static_cast<int>(data[2 + i % (size - 2)]) % (length + 4) - 2);
                if (!TakeAll(parser, bound)) std::abort();
            }
            break;
        }
    }
    return 0;
}
