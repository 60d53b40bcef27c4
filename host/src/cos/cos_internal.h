// Low-level object helpers the other host areas share (host/src/cos).
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "internal.h"

namespace host {

// An opened stream: its whole (bounded) data, read front to back.
struct ASStmRec {
    std::string data;
    size_t pos = 0;
};

namespace cos {

// The data of a stream, decoded (filtered) or as stored (after decryption). At most
// limits::kMaxDecodedStreamBytes are kept; a larger stream is cut there with a warning.
// A stream whose filters qpdf cannot apply, or that fails while decoding, gives no data and
// *ok = false (when ok is given). Never throws for broken data; qpdf's warnings go to
// RecordWarning.
std::string StreamData(QPDFObjectHandle stream, bool decoded, bool* ok = nullptr);

// Moves the warnings qpdf has collected for a document into the host's warning list.
void DrainWarnings(QPDF& qpdf);

// "/Key" for "Key"; a key that already starts with '/' is kept.
std::string NameKey(const char* key);

// The dictionary of a dictionary or a stream; throws errBadObjectType for anything else.
QPDFObjectHandle DictOf(const CosObj& obj);

}  // namespace cos
}  // namespace host
