// A set of page numbers (0-based) kept as ascending runs of consecutive pages. The scan notes
// every page a code is shown on; a code shown on all pages of a long document is one run
// instead of thousands of numbers, for each of the font's codes.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class CPageSet {
public:
    // Notes a page. Pages usually arrive in ascending order, which costs nothing but a compare;
    // any other order is kept sorted too.
    void Add(int page);
    // Every page of other as well.
    void Merge(const CPageSet& other);

    bool empty() const { return m_runs.empty(); }
    // How many pages.
    size_t size() const;
    // Calls f(page) for each page, ascending.
    template <class F>
    void ForEach(F&& f) const {
        for (const auto& [first, last] : m_runs)
            for (long long page = first; page <= last; ++page) f(static_cast<int>(page));
    }
    std::vector<int> ToVector() const;

    friend bool operator==(const CPageSet& set, const std::vector<int>& pages) {
        return set.ToVector() == pages;
    }

private:
    std::vector<std::pair<int, int>> m_runs;  // [first, last], ascending, apart by at least 2
};
