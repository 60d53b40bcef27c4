// Every safety bound of the host in one place. Input PDFs are hostile: each loop, recursion and
// allocation that a document controls is bounded by one of these, and each value says why it is
// what it is. Areas append their own section; nobody rewrites another area's values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::limits {

// ---------------------------------------------------------------------------------------
// Low-level objects (host/src/cos)
// ---------------------------------------------------------------------------------------

// Decoded bytes kept of one stream. Font programs, images and content streams of real
// documents stay far below it; it keeps a decompression bomb from taking the process's memory.
// Page content reaching it counts as unreadable (host/src/pde).
constexpr size_t kMaxDecodedStreamBytes = size_t{64} << 20;

// ---------------------------------------------------------------------------------------
// Page content (host/src/pde)
// ---------------------------------------------------------------------------------------

// Bytes tokenized for one page, forms included, each time a form is drawn. A small form drawn
// a million times would otherwise cost as much as a gigabyte of content; 256 MiB is four
// maximal streams, far beyond any real page.
constexpr uint64_t kMaxPageContentBytes = uint64_t{256} << 20;

// Operators executed for one page, forms included. Text-heavy pages run some 10^4 to 10^5
// operators; ten million is a second or two of work, after which the page is given up.
constexpr uint64_t kMaxPageOperators = 10'000'000;

// Elements and text characters recorded for one page. Each costs some 80 bytes; two million
// bound the page's model to a few hundred megabytes while dense pages hold some 10^4.
constexpr uint64_t kMaxPageItems = 2'000'000;

// Nesting of forms and marked-content containers. Real documents nest a handful of levels;
// 32 keeps the interpreter's recursion (one frame per form) far from the stack's limit.
constexpr int kMaxContentNesting = 32;

// Saved graphics states (q without Q) of one content stream. Generators that never close
// their q reach a few hundred; deeper saves are counted but not stored.
constexpr size_t kMaxGraphicsStateDepth = 256;

// Operands waiting for their operator. No operator takes more than the 33 of scn with a
// 32-component DeviceN colour; a longer run is garbage and is dropped.
constexpr size_t kMaxOperands = 64;

}  // namespace host::limits
