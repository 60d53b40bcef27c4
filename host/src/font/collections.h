// The CID-to-Unicode tables of Adobe's character collections (Japan1, GB1, CNS1, Korea1), read
// from poppler-data's cidToUnicode folder once per process, on first use.
#pragma once

#include <cstdint>
#include <string_view>

namespace host::font {

enum class Collection { None, Japan1, GB1, CNS1, Korea1, Identity };

// The collection of a /CIDSystemInfo's Registry and Ordering: one of the four with a table,
// Identity for Adobe-Identity and Adobe-UCS (whose CIDs extractors take as Unicode), else None.
Collection CollectionOf(std::string_view registry, std::string_view ordering);

// Unicode of a CID of the collection; 0 when the table has none (also for CIDs past its end,
// when the table cannot be read, and for Identity and None, which have no table).
uint32_t CollectionUnicode(Collection collection, uint32_t cid);

}  // namespace host::font
