// Host text, paths and files as the other host areas use them (host/src/text).
#pragma once

#include <string>
#include <string_view>

#include "internal.h"

namespace host {

namespace detail {

// Unicode code points; the encoded form is kept for ASTextGetEncoded's answer.
struct ASTextImpl {
    std::u32string chars;
    std::string encoded;
};

struct ASPathImpl {
    std::string path;  // UTF-8 bytes of a POSIX path
};

struct ASFileImpl {
    std::string path;
    int fd = -1;              // opened on the first read
    bool ownedByDoc = false;  // PDDocGetFile's handle: ASFileClose leaves it to the document
};

struct ASFileSysImpl {};

}  // namespace detail

namespace text {

std::u32string FromUTF8(std::string_view utf8);  // malformed bytes become U+FFFD
std::string ToUTF8(std::u32string_view chars);
// PDF text string bytes: UTF-16BE with FE FF, UTF-16LE with FF FE, UTF-8 with EF BB BF,
// else PDFDocEncoding.
std::u32string FromPDText(std::string_view bytes);
// PDFDocEncoding when every character has a code there, else UTF-16BE with FE FF.
std::string ToPDText(std::u32string_view chars);
std::string ToUTF16BE(std::u32string_view chars);                  // no byte-order mark
std::u32string FromUTF16(std::string_view bytes, bool bigEndian);  // no mark expected
std::string ToUTF16(std::u32string_view chars, bool bigEndian);
// Single-byte encodings: false when the character has no code.
char32_t PdfDocToUnicode(unsigned char b);
bool UnicodeToPdfDoc(char32_t c, unsigned char& out);
char32_t Cp1252ToUnicode(unsigned char b);
bool UnicodeToCp1252(char32_t c, unsigned char& out);

// UTF-8 of a host text object ("" for null) and replacing its content.
std::string UTF8Of(ASText text);
void SetUTF8(ASText text, std::string_view utf8);

ASPathName NewPath(std::string path);
// The file handle a document gives out for its file (PDDocGetFile); freed with FreeFile.
ASFile NewDocFile(const std::string& path);
void FreeFile(ASFile file);

}  // namespace text
}  // namespace host
