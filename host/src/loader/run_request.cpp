// The "RunRequest" table: the program's request to the command it runs, from its configuration,
// and what the command could not do of it.
#include "loader/host_impl.h"

namespace host {

namespace {

class RunRequestTableImplClass final : public RunRequestTable {
public:
    const char* GetDataPath() override {
        const std::string& path = CurrentConfig().dataPath;
        return path.empty() ? nullptr : path.c_str();
    }
    bool IsDocumentWanted() override { return CurrentConfig().documentWanted; }
    void DataNotWritten(const char* why) override {
        CurrentHost().dataNotWritten = why && *why ? why : "cannot be written";
    }
};

}  // namespace

RunRequestTable& RunRequestTableImpl() {
    static RunRequestTableImplClass table;
    return table;
}

}  // namespace host
