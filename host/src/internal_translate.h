// Exception translation: qpdf and the standard library throw their own types; the plug-ins only
// ever see host::Error.
#pragma once

#include <qpdf/QPDFExc.hh>

#include <new>
#include <stdexcept>

namespace host {

template <typename F>
auto Translate(ASInt32 code, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const Error&) {
        throw;
    } catch (const QPDFExc& e) {
        throw Error(code, e.what());
    } catch (const std::bad_alloc&) {
        throw Error(errOutOfMemory);
    } catch (const std::exception& e) {
        throw Error(code, e.what());
    }
}

}  // namespace host
