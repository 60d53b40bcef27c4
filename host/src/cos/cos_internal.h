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
// limits::Current().maxDecodedStreamBytes are kept; a larger stream is cut there with a warning.
// A stream whose filters qpdf cannot apply, or that fails while decoding, gives no data and
// *ok = false (when ok is given). Never throws for broken data; qpdf's warnings go to
// RecordWarning.
std::string StreamData(QPDFObjectHandle stream, bool decoded, bool* ok = nullptr);

// Moves the warnings qpdf has collected for a document into the host's warning list.
void DrainWarnings(QPDF& qpdf);

// Makes null, with a warning each, the objects of a document just opened from the file at path
// that would cost qpdf too much to build (see Limits::maxObjectElements): an object of more
// elements than the bound, and an object stream that decodes to the stream cap or holds more
// elements than the bound (all objects in it read as null then). Call it before any object is
// read.
void NullOversizedObjects(QPDF& qpdf, const std::string& path);

// "/Key" for "Key"; a key that already starts with '/' is kept.
std::string NameKey(const char* key);

// The dictionary of a dictionary or a stream; throws errBadObjectType for anything else.
QPDFObjectHandle DictOf(const CosObj& obj);

}  // namespace cos
}  // namespace host
