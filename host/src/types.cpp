/*
 * Turns fixed-point numbers into floats and error codes into readable messages, and builds the
 * Error exception on top of those messages. An Error composes its full text once, in the
 * constructor, from the code's standard sentence and an optional detail.
 */
#include "host/types.h"

#include <cmath>

namespace host {

// Dividing by a double keeps the fraction that integer division would drop: 98304 / 65536.0 gives
// 1.5.
float FixedToFloat(ASFixed value) { return static_cast<float>(value / 65536.0); }

const char* ErrorText(ASInt32 code) {
    switch (code) {
        case errNoError:
            return "No error";
        case errGeneral:
            return "An internal error occurred";
        case errBadParameter:
            return "Bad parameter";
        case errOutOfMemory:
            return "Out of memory";
        case errFileOpen:
            return "The file cannot be opened";
        case errFileRead:
            return "The file cannot be read";
        case errFileWrite:
            return "The file cannot be written";
        case errNotPDF:
            return "The file is not a PDF document";
        case errDamagedPDF:
            return "The PDF document is damaged and cannot be repaired";
        case errNeedPassword:
            return "The PDF document needs a password";
        case errBadObjectType:
            return "A PDF object has an unexpected type";
        case errBadObject:
            return "Invalid object";
        case errBadContent:
            return "The page content cannot be read";
        case errNoSuchPage:
            return "No such page";
        case errNoSuchFont:
            return "No such font";
        case errLimitExceeded:
            return "A safety limit was exceeded";
        case errNotSupported:
            return "Not supported";
        case errWriteRefused:
            return "The edited page content was refused";
        case errNoPages:
            return "The PDF document has no pages";
        // Codes without a case still get a text, so the result is never null.
        default:
            return "Unknown error";
    }
}

Error::Error(ASInt32 code, std::string detail) : m_code(code), m_detail(std::move(detail)) {
    m_what = ErrorText(code);
    // Reads m_detail because the parameter was moved from above. Code errNoSuchPage with detail
    // "the document has 3 pages" gives "No such page: the document has 3 pages".
    if (!m_detail.empty()) m_what += ": " + m_detail;
}

Error::~Error() = default;

}  // namespace host
