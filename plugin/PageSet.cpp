#include "PageSet.h"

#include <algorithm>

void CPageSet::Add(int page) {
    if (!m_runs.empty() && page >= m_runs.back().first) {
        std::pair<int, int>& last = m_runs.back();
        if (page <= last.second) return;
        if (page == last.second + 1) {
            last.second = page;
            return;
        }
        m_runs.emplace_back(page, page);
        return;
    }
    if (m_runs.empty()) {
        m_runs.emplace_back(page, page);
        return;
    }
    CPageSet single;
    single.m_runs.emplace_back(page, page);
    Merge(single);
}

void CPageSet::Merge(const CPageSet& other) {
    if (other.m_runs.empty()) return;
    std::vector<std::pair<int, int>> all;
    all.reserve(m_runs.size() + other.m_runs.size());
    std::merge(m_runs.begin(), m_runs.end(), other.m_runs.begin(), other.m_runs.end(),
               std::back_inserter(all));
    std::vector<std::pair<int, int>> joined;
    joined.reserve(all.size());
    for (const auto& run : all) {
        // Runs that overlap or touch become one; computed in 64 bits so that INT_MAX cannot wrap.
        if (!joined.empty() &&
            static_cast<long long>(run.first) <= static_cast<long long>(joined.back().second) + 1) {
            joined.back().second = std::max(joined.back().second, run.second);
        } else {
            joined.push_back(run);
        }
    }
    m_runs = std::move(joined);
}

size_t CPageSet::size() const {
    size_t n = 0;
    for (const auto& [first, last] : m_runs) n += static_cast<size_t>(last - first) + 1;
    return n;
}

std::vector<int> CPageSet::ToVector() const {
    std::vector<int> pages;
    pages.reserve(size());
    ForEach([&](int page) { pages.push_back(page); });
    return pages;
}
