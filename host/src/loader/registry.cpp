// The registry of the host's function tables: each table by name with the version it serves.
// A request is answered when the registered version is at least the one asked for.
#include <cstring>

#include "internal.h"

namespace host {

namespace {

struct TableEntry {
    const char* name;
    ASUns32 version;
    void* (*get)();
};

// Tables that carry nothing our plug-ins call, served so that set-up can import them by name.
EmptyTable& Empty(int which) {
    static EmptyTable tables[6];
    return tables[which];
}

template <typename T, T& (*Accessor)()>
void* Get() {
    return static_cast<void*>(&Accessor());
}

template <int N>
void* GetEmpty() {
    return static_cast<void*>(&Empty(N));
}

const TableEntry kTables[] = {
    {"Core", MakeVersion(5, 0), Get<CoreTable, CoreTableImpl>},
    {"AcroSupport", MakeVersion(8, 0), Get<AcroSupportTable, AcroSupportTableImpl>},
    {"Cos", MakeVersion(6, 0), Get<CosTable, CosTableImpl>},
    {"PDModel", MakeVersion(6, 0), Get<PDModelTable, PDModelTableImpl>},
    {"PDFEditWrite", MakeVersion(6, 0), Get<PDFEditWriteTable, PDFEditWriteTableImpl>},
    {"PDFEditRead", MakeVersion(6, 0), Get<PDFEditReadTable, PDFEditReadTableImpl>},
    {"PagePDEContent", MakeVersion(6, 0), Get<PagePDEContentTable, PagePDEContentTableImpl>},
    {"AcroView", MakeVersion(6, 0), Get<AcroViewTable, AcroViewTableImpl>},
    {"PDSWrite", MakeVersion(6, 0), GetEmpty<0>},
    {"PDSRead", MakeVersion(6, 0), GetEmpty<1>},
    {"ASExtra", MakeVersion(6, 0), GetEmpty<2>},
    {"PDMetadata", MakeVersion(6, 0), GetEmpty<3>},
    {"AcroColorHFT", MakeVersion(6, 0), GetEmpty<4>},
    {"PDSysFont", MakeVersion(4, 0), Get<PDSysFontTable, PDSysFontTableImpl>},
    {"Macintosh", MakeVersion(2, 2), GetEmpty<5>},
    {"Forms", MakeVersion(1, 2), Get<FormsTable, FormsTableImpl>},
    {"RunRequest", MakeVersion(1, 1), Get<RunRequestTable, RunRequestTableImpl>},
    {"ExtractsAs", MakeVersion(1, 0), Get<ExtractsAsTable, ExtractsAsTableImpl>},
    {"ContentWarnings", MakeVersion(1, 1), Get<ContentWarningsTable, ContentWarningsTableImpl>},
    {"UnreadParts", MakeVersion(1, 0), Get<UnreadPartsTable, UnreadPartsTableImpl>},
};

}  // namespace

void* LookupTable(const char* name, ASUns32 version) {
    if (!name) return nullptr;
    for (const TableEntry& t : kTables) {
        if (std::strcmp(t.name, name) != 0) continue;
        if (t.version < version) return nullptr;
        if (CurrentConfig().omittedTables.count(name)) return nullptr;
        return t.get();
    }
    return nullptr;
}

}  // namespace host
