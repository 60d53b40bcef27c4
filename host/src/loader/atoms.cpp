// Interned names. Atoms are 16-bit: the space holds 65535 names (0 is the null atom) and is
// never recycled, so running out is an error rather than a wrap onto older names.
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "internal.h"

namespace host {

namespace {

struct AtomTable {
    std::mutex mutex;
    std::unordered_map<std::string, ASAtom> byName;
    std::deque<std::string> names{std::string()};  // index 0: the null atom
};

AtomTable& Atoms() {
    static AtomTable* table = new AtomTable;  // outlives every static that may still intern
    return *table;
}

}  // namespace

ASAtom Intern(const char* str) {
    if (!str) throw Error(errBadParameter, "null atom name");
    AtomTable& t = Atoms();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.byName.find(str);
    if (it != t.byName.end()) return it->second;
    if (t.names.size() > 0xFFFF) throw Error(errLimitExceeded, "too many atoms");
    const auto atom = static_cast<ASAtom>(t.names.size());
    t.names.emplace_back(str);
    t.byName.emplace(t.names.back(), atom);
    return atom;
}

const char* AtomName(ASAtom atom) {
    AtomTable& t = Atoms();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (atom >= t.names.size()) return "";
    return t.names[atom].c_str();
}

}  // namespace host
