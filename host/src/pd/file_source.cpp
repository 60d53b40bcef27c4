#include "pd/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <qpdf/QPDFExc.hh>
#include <stdexcept>
#include <vector>

namespace host::pd {

namespace {

class WindowedFileSource : public InputSource {
public:
    WindowedFileSource(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}
    ~WindowedFileSource() override { ::close(m_fd); }
    WindowedFileSource(const WindowedFileSource&) = delete;
    WindowedFileSource& operator=(const WindowedFileSource&) = delete;

    const std::string& getName() const override { return m_name; }
    qpdf_offset_t tell() override { return m_pos; }
    void rewind() override { seek(0, SEEK_SET); }

    void seek(qpdf_offset_t offset, int whence) override {
        qpdf_offset_t base = 0;
        if (whence == SEEK_CUR) base = m_pos;
        if (whence == SEEK_END) base = FileSize();
        // Offsets come from the file; one near the type's limit must not wrap.
        if ((offset > 0 && base > kMaxOffset - offset) || base + offset < 0) {
            throw std::runtime_error(m_name + ": seek to " + std::to_string(offset) +
                                     ": Invalid argument");
        }
        m_pos = base + offset;
    }

    // As stdio: a read at the end leaves the position at the end of the file.
    size_t read(char* buffer, size_t length) override {
        last_offset = m_pos;
        size_t done = 0;
        while (done < length) {
            if (InWindow(m_pos)) {
                const size_t at = static_cast<size_t>(m_pos - m_windowStart);
                const size_t n = std::min(length - done, m_windowLength - at);
                std::memcpy(buffer + done, m_window.data() + at, n);
                done += n;
                m_pos += static_cast<qpdf_offset_t>(n);
            } else if (length - done >= kWindowBytes) {
                // A long read (a stream's data) goes straight to the caller's buffer.
                const size_t n = ReadAt(m_pos, buffer + done, length - done);
                if (n == 0) break;
                done += n;
                m_pos += static_cast<qpdf_offset_t>(n);
            } else if (!Fill(m_pos)) {
                break;
            }
        }
        if (done == 0 && length > 0) {
            seek(0, SEEK_END);
            last_offset = m_pos;
        }
        return done;
    }

    // qpdf puts back only the character it has just read: stepping back one byte gives it back.
    void unreadCh(char) override { seek(-1, SEEK_CUR); }

    // The same search as qpdf's file source: past the next CR or LF and every CR and LF after
    // it; the offset of the first of them, or of the end when there is none.
    qpdf_offset_t findAndSkipNextEOL() override {
        char buf[10240];
        while (true) {
            const qpdf_offset_t start = tell();
            const size_t len = this->read(buf, sizeof(buf));
            if (len == 0) return tell();
            const char* cr = static_cast<const char*>(std::memchr(buf, '\r', len));
            const char* lf = static_cast<const char*>(std::memchr(buf, '\n', len));
            const char* p = cr && lf ? std::min(cr, lf) : cr ? cr : lf;
            if (!p) continue;
            const qpdf_offset_t result = start + (p - buf);
            seek(result + 1, SEEK_SET);
            char ch;
            while (this->read(&ch, 1) != 0) {
                if (ch != '\r' && ch != '\n') {
                    unreadCh(ch);
                    break;
                }
            }
            return result;
        }
    }

private:
    static constexpr size_t kWindowBytes = 64 * 1024;
    static constexpr qpdf_offset_t kMaxOffset = std::numeric_limits<qpdf_offset_t>::max();

    bool InWindow(qpdf_offset_t pos) const {
        return pos >= m_windowStart &&
               pos - m_windowStart < static_cast<qpdf_offset_t>(m_windowLength);
    }

    // Reads the window around `pos`; false at or past the end of the file.
    bool Fill(qpdf_offset_t pos) {
        m_window.resize(kWindowBytes);
        // Aligned starts let a reader that steps back a little stay in the window.
        const qpdf_offset_t start = pos - pos % 4096;
        m_windowStart = start;
        m_windowLength = 0;
        m_windowLength = ReadAt(start, m_window.data(), kWindowBytes);
        return InWindow(pos);
    }

    size_t ReadAt(qpdf_offset_t pos, char* out, size_t length) {
        size_t got = 0;
        while (got < length) {
            const ssize_t n = ::pread(m_fd, out + got, length - got,
                                      static_cast<off_t>(pos + static_cast<qpdf_offset_t>(got)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                throw QPDFExc(qpdf_e_system, m_name, "", last_offset,
                              std::string("read ") + std::to_string(length) +
                                  " bytes: " + std::strerror(errno));
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        return got;
    }

    qpdf_offset_t FileSize() const {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) {
            throw std::runtime_error(m_name + ": " + std::strerror(errno));
        }
        return static_cast<qpdf_offset_t>(st.st_size);
    }

    int m_fd;
    std::string m_name;
    qpdf_offset_t m_pos = 0;
    std::vector<char> m_window;
    qpdf_offset_t m_windowStart = 0;
    size_t m_windowLength = 0;
};

}  // namespace

std::shared_ptr<InputSource> OpenFileSource(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
    return std::make_shared<WindowedFileSource>(fd, path);
}

}  // namespace host::pd
