/*
 * Records pages in the cheapest of three shapes: a single run held in the object itself, a sorted
 * list of runs, or a bitmap of 64-page words. Add and Merge move a set between the shapes as the
 * number of runs and the span of words change. While a store exists, the run in the object stays
 * empty, so the pages live in one place. Stores may be shared between copies, so Add and the
 * bitmap merge get theirs through Mutable, and the general merge builds a new one. Readers go
 * through the runs in ascending order, whichever shape holds them.
 */
#include "PageSet.h"

#include <algorithm>
#include <iterator>

namespace {

long long WordOf(long long page) { return page / 64; }

bool BitSet(const std::vector<uint64_t>& bits, long long firstWord, long long page) {
    // Division truncates, so page -1 would land in word 0 and its shift count would be negative;
    // it has to be turned away first.
    if (page < 0) return false;
    const long long w = WordOf(page) - firstWord;
    if (w < 0 || w >= static_cast<long long>(bits.size())) return false;
    return (bits[static_cast<size_t>(w)] >> (page % 64)) & 1;
}

// How many runs of set bits the words hold.
size_t CountRuns(const std::vector<uint64_t>& bits) {
    size_t runs = 0;
    uint64_t carry = 0;  // the previous word's last bit
    for (uint64_t word : bits) {
        // Keeps only the set bits whose lower neighbour is clear, one for each run. Bits 0, 1, 2,
        // 4 and 5 leave bits 0 and 4, so two runs; the carry keeps a run that crosses into the
        // next word from counting twice.
        runs += static_cast<size_t>(__builtin_popcountll(word & ~((word << 1) | carry)));
        carry = word >> 63;
    }
    return runs;
}

// Whether one bit per page from the runs' first page to their last takes less room than the
// runs themselves.
bool BitsSmaller(const std::vector<std::pair<int, int>>& runs) {
    // Negative pages have no bit, so a set holding one stays with runs. The runs ascend, so the
    // first one tells.
    if (runs.empty() || runs.front().first < 0) return false;
    const long long words = WordOf(runs.back().second) - WordOf(runs.front().first) + 1;
    // A run is two ints and takes as much room as one 64-bit word, so the counts compare directly.
    return static_cast<long long>(runs.size()) > words;
}

}  // namespace

CPageSet::Rep& CPageSet::Mutable() {
    if (!m_rep) {
        m_rep = std::make_shared<Rep>();
        if (m_first <= m_last) {
            m_rep->runs.emplace_back(m_first, m_last);
            m_rep->lastAdded = m_last;
        }
        m_first = 0;
        m_last = -1;
    } else if (m_rep.use_count() > 1) {
        // Another set shares this store: change a copy, so that the other set keeps its pages.
        m_rep = std::make_shared<Rep>(*m_rep);
    }
    return *m_rep;
}

bool CPageSet::AddToRun(int page) {
    // Widened so that the neighbour tests below cannot overflow at either end of int.
    const long long p = page;
    if (m_last < m_first) {
        m_first = m_last = page;
        return true;
    }
    if (p >= m_first && p <= m_last) return true;
    if (p == static_cast<long long>(m_last) + 1) {
        m_last = page;
        return true;
    }
    if (p == static_cast<long long>(m_first) - 1) {
        m_first = page;
        return true;
    }
    return false;
}

void CPageSet::Add(int page) {
    if (!m_rep && AddToRun(page)) return;
    // Tested before Mutable, so that repeating a page does not copy a shared store.
    if (m_rep && page == m_rep->lastAdded) return;
    Rep& rep = Mutable();
    if (rep.bits.empty()) {
        AddToRuns(rep, page);
    } else if (!AddToBits(rep, page)) {
        // AddToBits refuses before it changes anything, so the bits still hold the whole set here.
        ToRuns(rep);
        AddToRuns(rep, page);
    }
    rep.lastAdded = page;
}

void CPageSet::AddToRuns(Rep& rep, int page) {
    std::vector<Run>& runs = rep.runs;
    const long long p = page;
    if (runs.empty() || p > static_cast<long long>(runs.back().second) + 1) {
        runs.emplace_back(page, page);  // the usual case: a page after every other
        if (BitsSmaller(runs)) ToBits(rep);
        return;
    }
    // The first run that holds the page or ends right before it.
    auto it = std::lower_bound(runs.begin(), runs.end(), p, [](const Run& run, long long q) {
        return static_cast<long long>(run.second) + 1 < q;
    });
    if (it->first <= p) {
        if (p <= it->second) return;
        it->second = page;  // right after the run
        auto next = std::next(it);
        // The page may have filled the only gap: 4 added to [1,3] and [5,8] leaves [1,8].
        if (next != runs.end() && static_cast<long long>(next->first) == p + 1) {
            it->second = next->second;
            runs.erase(next);
        }
        return;
    }
    // The run before this one ends at least two pages below, or the search would have stopped
    // there, so only this run can be joined.
    if (static_cast<long long>(it->first) == p + 1) {
        it->first = page;  // right before the run
        return;
    }
    runs.insert(it, Run(page, page));
    if (BitsSmaller(runs)) ToBits(rep);
}

bool CPageSet::AddToBits(Rep& rep, int page) {
    if (page < 0) return false;
    const long long word = WordOf(page);
    const long long lo = rep.firstWord;
    const long long hi = lo + static_cast<long long>(rep.bits.size()) - 1;
    if (word < lo || word > hi) {
        // A far page would leave the bits mostly empty: runs then take less room.
        const long long words = std::max(hi, word) - std::min(lo, word) + 1;
        // The bits may take up to twice the room of the runs before they are given up, so a set
        // near the limit does not switch back and forth. With two runs in word 0, a page in word 5
        // makes 6 words and is accepted; one in word 10 makes 11 and is refused.
        if (words > 2 * static_cast<long long>(rep.bitRuns + 1)) return false;
        if (word < lo) {
            rep.bits.insert(rep.bits.begin(), static_cast<size_t>(lo - word), 0);
            rep.firstWord = word;
        } else {
            rep.bits.resize(static_cast<size_t>(words));
        }
    }
    // Taken only after the bits have grown, since growing can move them.
    uint64_t& bits = rep.bits[static_cast<size_t>(word - rep.firstWord)];
    const uint64_t mask = uint64_t{1} << (page % 64);
    if (bits & mask) return true;
    const bool before = BitSet(rep.bits, rep.firstWord, static_cast<long long>(page) - 1);
    const bool after = BitSet(rep.bits, rep.firstWord, static_cast<long long>(page) + 1);
    bits |= mask;
    // A page between two runs joins them; next to one, extends it; alone, starts one.
    rep.bitRuns = rep.bitRuns + 1 - static_cast<size_t>(before) - static_cast<size_t>(after);
    return true;
}

void CPageSet::ToBits(Rep& rep) {
    // Needs at least one run and no negative page, which BitsSmaller has checked for its callers.
    rep.firstWord = WordOf(rep.runs.front().first);
    const long long words = WordOf(rep.runs.back().second) - rep.firstWord + 1;
    rep.bits.assign(static_cast<size_t>(words), 0);
    for (const auto& [first, last] : rep.runs) {
        for (long long page = first; page <= last; ++page) {
            rep.bits[static_cast<size_t>(WordOf(page) - rep.firstWord)] |= uint64_t{1}
                                                                           << (page % 64);
        }
    }
    rep.bitRuns = rep.runs.size();
    // Assigning a fresh vector frees the old storage, which clear() would keep.
    rep.runs = std::vector<Run>();
}

void CPageSet::ToRuns(Rep& rep) {
    std::vector<Run> runs;
    runs.reserve(rep.bitRuns);
    ForEachBitRun(rep, [&](long long first, long long last) {
        runs.emplace_back(static_cast<int>(first), static_cast<int>(last));
    });
    rep.runs = std::move(runs);
    rep.bits = std::vector<uint64_t>();
    rep.bitRuns = 0;
}

void CPageSet::MergeBits(Rep& rep, const Rep& other) {
    const long long lo = std::min(rep.firstWord, other.firstWord);
    // One past the last word here, unlike in AddToBits.
    const long long hi = std::max(rep.firstWord + static_cast<long long>(rep.bits.size()),
                                  other.firstWord + static_cast<long long>(other.bits.size()));
    if (lo < rep.firstWord) {
        rep.bits.insert(rep.bits.begin(), static_cast<size_t>(rep.firstWord - lo), 0);
        rep.firstWord = lo;
    }
    rep.bits.resize(static_cast<size_t>(hi - lo));
    const size_t offset = static_cast<size_t>(other.firstWord - lo);
    for (size_t w = 0; w < other.bits.size(); ++w) rep.bits[offset + w] |= other.bits[w];
    // Runs of the two sets can overlap or join anywhere, so they are counted afresh.
    rep.bitRuns = CountRuns(rep.bits);
}

void CPageSet::Merge(const CPageSet& other) {
    if (other.empty() || (other.m_rep && other.m_rep == m_rep)) return;
    if (empty()) {
        *this = other;
        return;
    }
    if (m_rep && other.m_rep && !m_rep->bits.empty() && !other.m_rep->bits.empty()) {
        const long long lo = std::min(m_rep->firstWord, other.m_rep->firstWord);
        const long long hi =
            std::max(m_rep->firstWord + static_cast<long long>(m_rep->bits.size()),
                     other.m_rep->firstWord + static_cast<long long>(other.m_rep->bits.size()));
        // The same factor of two as in AddToBits; two bitmaps lying far apart are merged as runs
        // instead.
        if (hi - lo <= 2 * static_cast<long long>(m_rep->bitRuns + other.m_rep->bitRuns)) {
            const std::shared_ptr<Rep> keep = other.m_rep;  // other may be *this's copy
            MergeBits(Mutable(), *keep);
            return;
        }
    }
    std::vector<Run> all;
    ForEachRun([&](long long first, long long last) {
        all.emplace_back(static_cast<int>(first), static_cast<int>(last));
    });
    const size_t mine = all.size();
    other.ForEachRun([&](long long first, long long last) {
        all.emplace_back(static_cast<int>(first), static_cast<int>(last));
    });
    // Both halves are already ascending, so one merge puts the runs in order by first page.
    std::inplace_merge(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(mine), all.end());
    std::vector<Run> joined;
    joined.reserve(all.size());
    for (const auto& run : all) {
        // Runs that overlap or touch become one; computed in 64 bits so that INT_MAX cannot wrap.
        if (!joined.empty() &&
            static_cast<long long>(run.first) <= static_cast<long long>(joined.back().second) + 1) {
            // The later run may lie wholly inside the earlier one: [3,4] after [1,10] must not
            // shorten it.
            joined.back().second = std::max(joined.back().second, run.second);
        } else {
            joined.push_back(run);
        }
    }
    m_first = 0;
    m_last = -1;
    if (joined.size() == 1) {
        m_rep.reset();
        m_first = joined.front().first;
        m_last = joined.front().second;
        return;
    }
    auto rep = std::make_shared<Rep>();
    // Must be a page of the set, because Add drops a page equal to it; the default 0 could make a
    // new page 0 get lost.
    rep->lastAdded = joined.front().first;
    rep->runs = std::move(joined);
    if (BitsSmaller(rep->runs)) ToBits(*rep);
    m_rep = std::move(rep);
}

void CPageSet::Compact() {
    if (!m_rep) return;
    // Only spare room goes; a store another set shares keeps its pages.
    m_rep->runs.shrink_to_fit();
    m_rep->bits.shrink_to_fit();
}

size_t CPageSet::size() const {
    if (!m_rep) {
        return m_last < m_first ? 0
                                : static_cast<size_t>(static_cast<long long>(m_last) - m_first) + 1;
    }
    size_t n = 0;
    if (!m_rep->bits.empty()) {
        for (uint64_t word : m_rep->bits) n += static_cast<size_t>(__builtin_popcountll(word));
        return n;
    }
    for (const auto& [first, last] : m_rep->runs) n += static_cast<size_t>(last - first) + 1;
    return n;
}

std::vector<int> CPageSet::ToVector() const {
    std::vector<int> pages;
    // Costs a count over the store but spares the vector from growing page by page.
    pages.reserve(size());
    ForEach([&](int page) { pages.push_back(page); });
    return pages;
}
