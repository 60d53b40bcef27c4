/*
 * Turns a CID of one of four Adobe collections into Unicode by indexing a table parsed from a text
 * file. CollectionOf picks the collection, and CollectionUnicode looks the CID up, the first
 * lookup in a collection loading its file. Tables are shared by all threads and stay unchanged
 * once loaded.
 */
#include "font/collections.h"

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "host_limits.h"

#ifndef GLYPHALYZER_CID_TO_UNICODE_DIR
#define GLYPHALYZER_CID_TO_UNICODE_DIR "/usr/share/poppler/cidToUnicode"
#endif

namespace host::font {

namespace {

// Indexed by the Collection value, so the order must follow the enum.
constexpr const char* kFileNames[] = {"", "Adobe-Japan1", "Adobe-GB1", "Adobe-CNS1",
                                      "Adobe-Korea1"};

// One hexadecimal Unicode value per line, the line number (from 0) being the CID. Lines
// that are no such value give 0.
std::vector<uint32_t> ReadTable(const char* name) {
    std::vector<uint32_t> table;
    std::ifstream in(std::string(GLYPHALYZER_CID_TO_UNICODE_DIR) + "/" + name);
    std::string line;
    while (table.size() <= limits::kMaxCid && std::getline(in, line)) {
        uint32_t value = 0;
        // Eight hex digits just fit 32 bits; a longer line may wrap value, but ok is already
        // false.
        bool ok = !line.empty() && line.size() <= 8;
        for (char c : line) {
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) {
                // A trailing carriage return is tolerated: "3042\r" still gives 0x3042.
                ok = ok && (c == '\r' || c == ' ');
                continue;
            }
            value = value * 16 + static_cast<uint32_t>(d);
        }
        bool scalar = value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        // Bad lines still take a slot, or every later CID would shift.
        table.push_back(ok && scalar ? value : 0);
    }
    return table;
}

const std::vector<uint32_t>& Table(Collection c) {
    static std::once_flag once[5];
    static std::vector<uint32_t> tables[5];
    auto i = static_cast<size_t>(c);
    // Concurrent first callers wait here. An unreadable file leaves an empty table, which is not
    // retried.
    std::call_once(once[i], [i] {
        if (i != 0) tables[i] = ReadTable(kFileNames[i]);
    });
    return tables[i];
}

}  // namespace

Collection CollectionOf(std::string_view registry, std::string_view ordering) {
    if (registry != "Adobe") return Collection::None;
    if (ordering == "Japan1") return Collection::Japan1;
    if (ordering == "GB1") return Collection::GB1;
    if (ordering == "CNS1") return Collection::CNS1;
    if (ordering == "Korea1") return Collection::Korea1;
    if (ordering == "Identity" || ordering == "UCS") return Collection::Identity;
    return Collection::None;
}

uint32_t CollectionUnicode(Collection collection, uint32_t cid) {
    // Identity is 5, past the end of Table's five-element arrays, so it must return here.
    if (collection == Collection::None || collection == Collection::Identity) return 0;
    const std::vector<uint32_t>& table = Table(collection);
    return cid < table.size() ? table[cid] : 0;
}

}  // namespace host::font
