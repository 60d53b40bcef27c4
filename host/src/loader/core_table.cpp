// The "Core" table: exceptions, atoms, host memory and the table registry.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "internal.h"

namespace host {

namespace {

// Serves the plug-ins' basic needs by handing atoms and table requests on to the loader's
// registries, memory to the C heap, and error queries to the exception currently being handled.
class CoreTableHost final : public CoreTable {
public:
    // Works only while a handler is running: current_exception is null elsewhere, giving
    // errNoError. Rethrowing is how the stored exception's type is recovered.
    ASInt32 GetExceptionErrorCode() override {
        std::exception_ptr current = std::current_exception();
        if (!current) return errNoError;
        try {
            std::rethrow_exception(current);
        } catch (const Error& e) {
            return e.Code();
        } catch (...) {
            return errGeneral;
        }
    }

    char* GetErrorString(ASInt32 code, char* buf, size_t bufSize) override {
        if (!buf || bufSize == 0) return buf;
        // Cuts text that doesn't fit and still terminates it: a bufSize of 5 keeps four
        // characters.
        std::snprintf(buf, bufSize, "%s", ErrorText(code));
        return buf;
    }

    ASAtom AtomFromString(const char* str) override { return Intern(str); }
    const char* AtomGetString(ASAtom atom) override { return AtomName(atom); }

    void* Malloc(size_t size) override {
        // malloc(0) may return null, which would be mistaken for exhausted memory.
        void* p = std::malloc(size ? size : 1);
        if (!p) throw Error(errOutOfMemory);
        return p;
    }
    void Free(void* ptr) override { std::free(ptr); }

    void* AcquireTable(const char* name, ASUns32 version) override {
        return LookupTable(name, version);
    }
};

}  // namespace

CoreTable& CoreTableImpl() {
    static CoreTableHost table;
    return table;
}

}  // namespace host
