// The input file of a document as qpdf reads it.
#pragma once

#include <memory>
#include <qpdf/InputSource.hh>
#include <string>

namespace host::pd {

// Opens `path` for qpdf. qpdf reads an object a hundred bytes at a time and seeks between
// objects; through stdio every seek is a system call and throws the buffer away. This source
// keeps a window of the file in memory and serves reads and seeks inside it without calling
// the system; what it returns is byte for byte what stdio would.
// Throws std::runtime_error when the file cannot be opened.
std::shared_ptr<InputSource> OpenFileSource(const std::string& path);

}  // namespace host::pd
