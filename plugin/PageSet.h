// A set of page numbers (0-based). The scan notes every page a code is shown on, for each of a
// font's codes, so on a long document the sets are what the run's own memory goes to. A set
// keeps ascending runs of consecutive pages (a code shown on all pages is one run) until one
// bit per page of its span takes less room, which is what a common code scattered over
// thousands of pages needs. Copies share one store until either is changed, so a report can
// hand the scan's sets on without doubling them. A set of one run (a code of a font used on a
// page or a few pages in a row) keeps it without a store: a document of thousands of fonts
// has tens of thousands of such sets, and a store costs some 130 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CPageSet {
public:
    // Notes a page. Pages usually arrive in ascending order, which costs nothing but a compare;
    // any other order is kept sorted too.
    void Add(int page);
    // Every page of other as well.
    void Merge(const CPageSet& other);
    // Gives back the room kept for pages still to come; for when no more will.
    void Compact();

    bool empty() const { return !m_rep && m_last < m_first; }
    // How many pages.
    size_t size() const;
    // Calls f(page) for each page, ascending.
    template <class F>
    void ForEach(F&& f) const {
        ForEachRun([&](long long first, long long last) {
            for (long long page = first; page <= last; ++page) f(static_cast<int>(page));
        });
    }
    std::vector<int> ToVector() const;

    friend bool operator==(const CPageSet& set, const std::vector<int>& pages) {
        return set.ToVector() == pages;
    }

private:
    using Run = std::pair<int, int>;  // [first, last]
    struct Rep {
        // One of the two forms: runs while bits is empty, else the bits.
        std::vector<Run> runs;       // ascending, apart by at least 2
        std::vector<uint64_t> bits;  // bit b of word w: page 64 * (firstWord + w) + b
        long long firstWord = 0;     // pages of the bits form are never negative
        size_t bitRuns = 0;          // runs the bits form, to tell when runs take less room
        int lastAdded = 0;           // a page of the set; repeating it costs one compare
    };

    // Calls f(first, last) for each run, ascending.
    template <class F>
    void ForEachRun(F&& f) const {
        if (!m_rep) {
            if (m_first <= m_last) f(m_first, m_last);
            return;
        }
        if (m_rep->bits.empty()) {
            for (const auto& [first, last] : m_rep->runs) f(first, last);
            return;
        }
        ForEachBitRun(*m_rep, f);
    }
    template <class F>
    static void ForEachBitRun(const Rep& rep, F&& f);

    static void AddToRuns(Rep& rep, int page);
    // Sets a page's bit; false when the bits would then take more room than runs would.
    static bool AddToBits(Rep& rep, int page);
    // Moves runs to the bits form when that takes less room, and back.
    static void ToBits(Rep& rep);
    static void ToRuns(Rep& rep);
    static void MergeBits(Rep& rep, const Rep& other);

    // The store, unshared, made when missing; the set's run without a store moves into it.
    Rep& Mutable();
    // Notes a page in the run without a store; false when it does not join the run.
    bool AddToRun(int page);

    std::shared_ptr<Rep> m_rep;  // null: the pages are m_first..m_last (none when empty)
    int m_first = 0;
    int m_last = -1;
};

template <class F>
void CPageSet::ForEachBitRun(const Rep& rep, F&& f) {
    long long start = -1;  // first page of the run being read
    const long long base = rep.firstWord * 64;
    for (size_t w = 0; w < rep.bits.size(); ++w) {
        uint64_t word = rep.bits[w];
        if (start < 0 && word == 0) continue;
        if (start >= 0 && word == ~uint64_t{0}) continue;
        for (int b = 0; b < 64; ++b) {
            const bool set = (word >> b) & 1;
            const long long page = base + static_cast<long long>(w) * 64 + b;
            if (set && start < 0) {
                start = page;
            } else if (!set && start >= 0) {
                f(start, page - 1);
                start = -1;
            }
        }
    }
    if (start >= 0) f(start, base + static_cast<long long>(rep.bits.size()) * 64 - 1);
}
