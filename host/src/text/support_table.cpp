// The "AcroSupport" table: host text, host encodings, files and paths, configuration.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "text/text_internal.h"

namespace host {

namespace {

// Backs the table of calls through which plug-ins handle text objects, paths, files and
// configuration. A text object holds UTF-32 code points; setters decode into them and getters
// encode out of them through the converters in `text`, so no call translates one byte encoding
// straight into another. Most failures are thrown as Error, while opening a file and asking for a
// special folder report through their return value. The file-system object below is shared, and
// the calls that take a file-system argument ignore it. AcroSupportTableImpl at the end hands out
// the single table instance.
detail::ASFileSysImpl gDefaultFileSys;

// Counts units before the first one whose bytes are all zero. The data must end in such a unit, as
// nothing else stops the scan. With unit 2, the bytes 41 00 00 00 give 1: the zero inside the
// first unit does not end the text. Reading byte by byte puts no alignment demand on the caller.
size_t UnitsUntilZero(const void* p, size_t unit) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    size_t n = 0;
    for (;;) {
        bool zero = true;
        for (size_t k = 0; k < unit; ++k) zero = zero && bytes[n * unit + k] == 0;
        if (zero) return n;
        ++n;
    }
}

// The width serves both as the scan step in ASTextSetUnicode and as the terminator length in
// ASTextGetUnicodeCopy, so a new format needs a case here as well as in Decode and Encode.
size_t UnitSize(ASUnicodeFormat format) {
    switch (format) {
        case kUTF8:
            return 1;
        case kUTF16HostEndian:
        case kUTF16BigEndian:
            return 2;
        case kUTF32HostEndian:
            return 4;
    }
    throw Error(errBadParameter, "unknown Unicode format");
}

// The 16-bit value 1 is stored as 00 01 on a big-endian machine and as 01 00 on a little-endian
// one, so the first byte decides.
bool HostIsBigEndian() {
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

// Unicode of byteLen bytes in a format; a leading byte-order mark is dropped.
std::u32string Decode(const void* data, ASUnicodeFormat format, size_t byteLen) {
    const std::string_view bytes(static_cast<const char*>(data), byteLen);
    switch (format) {
        case kUTF8: {
            std::u32string chars = text::FromUTF8(bytes);
            // Just one mark goes; a second U+FEFF stays in the text as a character.
            if (!chars.empty() && chars[0] == 0xFEFF) chars.erase(0, 1);
            return chars;
        }
        case kUTF16BigEndian:
        case kUTF16HostEndian: {
            // The format alone sets the byte order. A mark that reads as U+FFFE does not switch it
            // and is kept as a character.
            std::u32string chars =
                text::FromUTF16(bytes, format == kUTF16BigEndian || HostIsBigEndian());
            if (!chars.empty() && chars[0] == 0xFEFF) chars.erase(0, 1);
            return chars;
        }
        case kUTF32HostEndian: {
            // Bytes that do not fill a whole unit are dropped: 10 bytes give 2 characters. The
            // memcpy also copes with data that is not aligned for char32_t.
            std::u32string chars(byteLen / 4, U'\0');
            std::memcpy(chars.data(), data, chars.size() * 4);
            for (auto& c : chars) {
                // Surrogates and values above U+10FFFF become U+FFFD, matching what the UTF-8 and
                // UTF-16 decoders do with bad input.
                if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
            }
            if (!chars.empty() && chars[0] == 0xFEFF) chars.erase(0, 1);
            return chars;
        }
    }
    throw Error(errBadParameter, "unknown Unicode format");
}

// Writes neither a byte-order mark nor a terminator; HostCopy adds the terminator for callers that
// need one.
std::string Encode(const std::u32string& chars, ASUnicodeFormat format) {
    switch (format) {
        case kUTF8:
            return text::ToUTF8(chars);
        case kUTF16BigEndian:
            return text::ToUTF16(chars, true);
        case kUTF16HostEndian:
            return text::ToUTF16(chars, HostIsBigEndian());
        case kUTF32HostEndian: {
            std::string out(chars.size() * 4, '\0');
            std::memcpy(out.data(), chars.data(), out.size());
            return out;
        }
    }
    throw Error(errBadParameter, "unknown Unicode format");
}

// Turns a null handle into an Error before it is dereferenced. Other bad pointers are not
// detected.
detail::ASTextImpl& TextOf(ASText text) {
    if (!text) throw Error(errBadParameter, "no text object");
    return *text;
}

// Only the success of each conversion counts; the byte is discarded. Empty text fits.
bool FitsCp1252(const std::u32string& chars) {
    unsigned char b = 0;
    for (char32_t c : chars) {
        if (!text::UnicodeToCp1252(c, b)) return false;
    }
    return true;
}

// The copy comes from malloc, so its receiver must release it with free, not delete. The
// terminator is as wide as the caller's unit, for instance 2 bytes for UTF-16, and is written even
// when the text is empty.
char* HostCopy(const std::string& bytes, size_t terminatorBytes) {
    char* copy = static_cast<char*>(std::malloc(bytes.size() + terminatorBytes));
    if (!copy) throw Error(errOutOfMemory);
    std::memcpy(copy, bytes.data(), bytes.size());
    std::memset(copy + bytes.size(), 0, terminatorBytes);
    return copy;
}

detail::ASPathImpl& PathOf(ASPathName path) {
    if (!path) throw Error(errBadParameter, "no path");
    return *path;
}

detail::ASFileImpl& FileOf(ASFile file) {
    if (!file) throw Error(errBadParameter, "no file");
    return *file;
}

// Opens the file on first use and keeps the descriptor in the object, so later reads carry on from
// the same file offset. A failed open leaves the descriptor negative, and the next call tries
// again.
int OpenForReading(detail::ASFileImpl& f) {
    if (f.fd >= 0) return f.fd;
    f.fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.fd < 0) throw Error(errFileOpen, f.path + ": " + std::strerror(errno));
    return f.fd;
}

// Keeps no state of its own. Texts, paths and files leave as raw pointers that the caller gives
// back through the matching destroy, release or close call.
class AcroSupportTableImplClass final : public AcroSupportTable {
public:
    ASText ASTextNew() override { return new detail::ASTextImpl; }

    ASText ASTextFromUnicode(const void* text, ASUnicodeFormat format) override {
        ASText t = ASTextNew();
        try {
            ASTextSetUnicode(t, text, format);
        } catch (...) {
            // An unknown format makes ASTextSetUnicode throw, and the bare pointer has no other
            // owner that would free it.
            delete t;
            throw;
        }
        return t;
    }

    ASText ASTextFromSizedUnicode(const void* text, ASUnicodeFormat format,
                                  ASInt32 byteLen) override {
        // A negative length means that the text ends at a zero unit, so the scanning version takes
        // over.
        if (byteLen < 0) return ASTextFromUnicode(text, format);
        auto t = std::make_unique<detail::ASTextImpl>();
        // With null data or length 0 the text stays empty and the format is not checked.
        if (text && byteLen > 0) t->chars = Decode(text, format, static_cast<size_t>(byteLen));
        return t.release();
    }

    ASText ASTextFromPDText(const char* bytes, ASInt32 len) override {
        auto t = std::make_unique<detail::ASTextImpl>();
        if (bytes) {
            // A negative length is measured up to the first zero byte. UTF-16 text therefore needs
            // its real length: FE FF 00 41 would measure 2 and lose its letter.
            const size_t n = len < 0 ? std::strlen(bytes) : static_cast<size_t>(len);
            t->chars = text::FromPDText(std::string_view(bytes, n));
        }
        return t.release();
    }

    ASText ASTextFromEncoded(const char* bytes, ASInt32 len, ASHostEncoding enc) override {
        auto t = std::make_unique<detail::ASTextImpl>();
        if (!bytes) return t.release();
        const size_t n = len < 0 ? std::strlen(bytes) : static_cast<size_t>(len);
        if (enc == kHostEncodingUCS2) {
            // Read as big-endian, matching what ASTextGetEncoded writes. A leading byte-order mark
            // is not removed here.
            t->chars = text::FromUTF16(std::string_view(bytes, n), true);
        } else {
            // Every encoding other than UCS2 is read as Windows-1252.
            for (size_t i = 0; i < n; ++i) {
                t->chars.push_back(text::Cp1252ToUnicode(static_cast<unsigned char>(bytes[i])));
            }
        }
        return t.release();
    }

    void ASTextSetUnicode(ASText text, const void* unicode, ASUnicodeFormat format) override {
        auto& t = TextOf(text);
        if (!unicode) {
            t.chars.clear();
            return;
        }
        const size_t unit = UnitSize(format);
        // Decode wants bytes, not units: two UTF-16 letters count 2 units, hence 4 bytes. The old
        // characters are replaced only once decoding has succeeded, so an Error leaves the text as
        // it was.
        t.chars = Decode(unicode, format, UnitsUntilZero(unicode, unit) * unit);
    }

    void ASTextDestroy(ASText text) override { delete text; }

    void* ASTextGetUnicodeCopy(ASText text, ASUnicodeFormat format) override {
        return HostCopy(Encode(TextOf(text).chars, format), UnitSize(format));
    }

    char* ASTextGetPDTextCopy(ASText text, ASInt32* len) override {
        const std::string bytes = text::ToPDText(TextOf(text).chars);
        if (len) *len = static_cast<ASInt32>(bytes.size());
        // Two zero bytes, because the result may be UTF-16. In that case it can also hold zero
        // bytes inside, so a caller needs the length, which leaves the terminator out.
        return HostCopy(bytes, 2);
    }

    // A preference for UCS2 is granted as it stands. Otherwise one character outside Windows-1252
    // is enough to choose UCS2, and empty text gives Roman.
    ASHostEncoding ASTextGetBestEncoding(ASText text, ASHostEncoding preferred) override {
        const auto& chars = TextOf(text).chars;
        if (preferred == kHostEncodingUCS2) return kHostEncodingUCS2;
        return FitsCp1252(chars) ? kHostEncodingRoman : kHostEncodingUCS2;
    }

    // The result points into the text object's own buffer. It lasts until the next call of this
    // method on the same text or until the text is destroyed, and the caller must not free it.
    const char* ASTextGetEncoded(ASText text, ASHostEncoding enc, ASInt32* len) override {
        auto& t = TextOf(text);
        std::string bytes;
        size_t terminator = 1;
        if (enc == kHostEncodingUCS2) {
            bytes = text::ToUTF16(t.chars, true);
            terminator = 2;
        } else {
            bytes.reserve(t.chars.size());
            for (char32_t c : t.chars) {
                unsigned char b = '?';
                if (!text::UnicodeToCp1252(c, b)) b = '?';
                bytes.push_back(static_cast<char>(b));
            }
        }
        if (len) *len = static_cast<ASInt32>(bytes.size());
        // c_str() supplies one zero byte, so UTF-16 needs just one more. The length was stored
        // before this, so the padding is not counted: "A" gives 00 41 with length 2, followed by
        // two zeros.
        bytes.append(terminator - 1, '\0');
        t.encoded = std::move(bytes);
        return t.encoded.c_str();
    }

    // Not a full inverse of ASScriptToHostEncoding: the East Asian scripts map to UCS2, which
    // comes back as unknown.
    ASScript ASScriptFromHostEncoding(ASHostEncoding enc) override {
        return enc == kHostEncodingRoman ? kASRomanScript : kASDontKnowScript;
    }

    ASHostEncoding ASScriptToHostEncoding(ASScript script) override {
        switch (script) {
            case kASJapaneseScript:
            case kASTraditionalChineseScript:
            case kASKoreanScript:
            case kASSimplifiedChineseScript:
                return kHostEncodingUCS2;
            default:
                return kHostEncodingRoman;
        }
    }

    ASFileSys ASGetDefaultFileSys() override { return &gDefaultFileSys; }

    ASPathName ASFileSysCreatePathName(ASFileSys, ASAtom pathKind, const void* data,
                                       const void*) override {
        if (!data) throw Error(errBadParameter, "no path data");
        // The name of the atom decides how the untyped data is read: a zero-terminated string or a
        // folder with a tail. The wrong kind would make the casts below misread memory.
        const std::string kind = AtomName(pathKind);
        if (kind == "Cstring") return text::NewPath(static_cast<const char*>(data));
        if (kind == "FolderPathNameWithASText") {
            const auto* folderPath = static_cast<const ASFolderPathWithASText*>(data);
            std::string path = PathOf(folderPath->base).path;
            std::string tail = text::UTF8Of(folderPath->tail);
            while (!tail.empty() && tail.front() == '/') tail.erase(0, 1);
            // One slash joins the parts, whichever side brought it: "/a/" with "//b" gives "/a/b",
            // as does "/a" with "b". An empty tail returns the base unchanged, with no slash
            // added.
            if (!tail.empty()) {
                if (path.empty() || path.back() != '/') path += '/';
                path += tail;
            }
            return text::NewPath(std::move(path));
        }
        throw Error(errBadParameter, "unknown path kind \"" + kind + "\"");
    }

    void ASFileSysReleasePath(ASFileSys, ASPathName path) override { delete path; }

    char* ASFileSysDisplayStringFromPath(ASFileSys, ASPathName path) override {
        return HostCopy(PathOf(path).path, 1);
    }

    // Reports failure by its return value, and once both pointers are known to be present the
    // output is null unless the open succeeds.
    ASInt32 ASFileSysOpenFile(ASFileSys, ASPathName path, ASInt32 mode, ASFile* outFile) override {
        if (!outFile || !path) return errBadParameter;
        *outFile = nullptr;
        // Plug-ins only read files through the host; writing goes through SavePDDoc.
        if (mode & (ASFILE_WRITE | ASFILE_CREATE)) return errNotSupported;
        const int fd = ::open(path->path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errFileOpen;
        struct stat st {};
        // A directory can be opened read-only too, so the type is checked on the descriptor, which
        // refers to the very file that was opened.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return errFileOpen;
        }
        auto* file = new detail::ASFileImpl;
        file->path = path->path;
        file->fd = fd;
        *outFile = file;
        return 0;
    }

    void ASFileClose(ASFile file) override {
        // A file marked ownedByDoc ignores a plug-in's close, since the document still uses it.
        // FreeFile does not look at that mark.
        if (!file || file->ownedByDoc) return;
        text::FreeFile(file);
    }

    int64_t ASFileGetEOF(ASFile file) override {
        auto& f = FileOf(file);
        struct stat st {};
        // An open file is measured through its descriptor, so the size belongs to the file being
        // read even if the path now names another. An unopened one is measured without opening it.
        const int rc = f.fd >= 0 ? ::fstat(f.fd, &st) : ::stat(f.path.c_str(), &st);
        if (rc != 0) throw Error(errFileRead, f.path + ": " + std::strerror(errno));
        return static_cast<int64_t>(st.st_size);
    }

    // Loops over short reads, so a result below a positive count means that the end of the file
    // was reached. A null buffer or a count of 0 or less returns 0 without opening anything.
    ASInt32 ASFileRead(ASFile file, char* buf, ASInt32 count) override {
        auto& f = FileOf(file);
        if (!buf || count <= 0) return 0;
        const int fd = OpenForReading(f);
        ASInt32 done = 0;
        while (done < count) {
            const ssize_t n = ::read(fd, buf + done, static_cast<size_t>(count - done));
            if (n < 0) {
                // A signal that interrupts the read is no failure; the same range is tried again.
                if (errno == EINTR) continue;
                throw Error(errFileRead, f.path + ": " + std::strerror(errno));
            }
            if (n == 0) break;
            done += static_cast<ASInt32>(n);
        }
        return done;
    }

    ASPathName ASFileAcquirePathName(ASFile file) override {
        return text::NewPath(FileOf(file).path);
    }

    ASFileSys ASFileGetFileSys(ASFile) override { return &gDefaultFileSys; }

    void ASFileSysGetNameFromPathAsASText(ASFileSys, ASPathName path, ASText out) override {
        std::string p = PathOf(path).path;
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        const size_t slash = p.rfind('/');
        // "/a/b/" has lost its last slash by now and gives "b". The size test keeps the root, "/",
        // from becoming empty.
        if (slash != std::string::npos && p.size() > 1) p.erase(0, slash + 1);
        text::SetUTF8(out, p);
    }

    ASInt32 ASFileSysGetSpecialFolder(ASInt32, ASInt32, bool, ASPathName* outPath) override {
        // This host has no special folders; plug-ins find their files beside their module.
        if (outPath) *outPath = nullptr;
        return errNotSupported;
    }

    // Keys are matched exactly, case included; a null or unknown key gives nullptr.
    const char* ASGetConfiguration(const char* key) override {
        if (key && std::strcmp(key, "Product") == 0) return CurrentConfig().product.c_str();
        // The profile of the bounds ("Default", "Low"), so that a plug-in chooses its own to
        // match the host's.
        if (key && std::strcmp(key, "Limits") == 0) return CurrentConfig().limits.profile.c_str();
        return nullptr;
    }
};

}  // namespace

namespace text {

// Null counts as empty text here, whereas SetUTF8 throws on it.
std::string UTF8Of(ASText text) { return text ? ToUTF8(text->chars) : std::string(); }

void SetUTF8(ASText text, std::string_view utf8) { TextOf(text).chars = FromUTF8(utf8); }

ASPathName NewPath(std::string path) {
    auto* p = new detail::ASPathImpl;
    p->path = std::move(path);
    return p;
}

// Only records the path. As ASFileClose passes over such a file, its owner has to release it with
// FreeFile.
ASFile NewDocFile(const std::string& path) {
    auto* f = new detail::ASFileImpl;
    f->path = path;
    f->ownedByDoc = true;
    return f;
}

void FreeFile(ASFile file) {
    if (!file) return;
    if (file->fd >= 0) ::close(file->fd);
    delete file;
}

}  // namespace text

AcroSupportTable& AcroSupportTableImpl() {
    // Built on the first call and shared by all later ones; the language makes that first
    // construction safe across threads.
    static AcroSupportTableImplClass table;
    return table;
}

}  // namespace host
