// The windowed file source must read exactly as qpdf's own file source: qpdf's parser and its
// recovery rely on the positions and last offsets after every read, seek and line search.
#include "pd/file_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <qpdf/FileInputSource.hh>
#include <random>
#include <string>

namespace {

// Generates files of letters and scattered line ends, opens each through both OpenFileSource and
// qpdf's FileInputSource, and puts the pair through the same operations. One seeded generator
// picks the operations and their arguments, so both sources take the same walk on every run. What
// an operation returns is compared on the spot, position and last offset at the end of the step,
// and a failure names the file size and step. A second test covers refused seeks and a missing
// file.
std::string MakeFile(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string data(size, '\0');
    for (char& c : data) {
        // About six characters in a hundred are line ends. CR and LF are drawn separately, so lone
        // ones, CR LF pairs and longer runs can turn up.
        const unsigned r = rng() % 100;
        c = r < 3 ? '\r' : r < 6 ? '\n' : static_cast<char>('a' + r % 26);
    }
    // A long stretch without line ends makes the line search cross windows.
    if (size > 150000) data.replace(70000, 80000, 80000, 'x');
    const auto path = std::filesystem::temp_directory_path() /
                      ("file_source_test_" + std::to_string(seed) + ".bin");
    // The temporary stream closes at the end of this statement, so the data is written out before
    // the path is handed to a reader.
    std::ofstream(path, std::ios::binary) << data;
    return path.string();
}

struct Pair {
    std::shared_ptr<InputSource> ours;
    FileInputSource theirs;
    explicit Pair(const std::string& path)
        : ours(host::pd::OpenFileSource(path)), theirs(path.c_str()) {}

    // A failed ASSERT_EQ leaves only this helper, not the test that called it, which is why the
    // walk asks HasFatalFailure after each step.
    void ExpectSame(const std::string& step) {
        ASSERT_EQ(ours->tell(), theirs.tell()) << step;
        ASSERT_EQ(ours->getLastOffset(), theirs.getLastOffset()) << step;
    }
    void Read(size_t length, const std::string& step) {
        std::string a(length, '\0'), b(length, '\0');
        const size_t na = ours->read(a.data(), length);
        const size_t nb = theirs.read(b.data(), length);
        ASSERT_EQ(na, nb) << step;
        // Only the bytes reported as read are compared, since near the end of the file the count
        // falls short of length.
        ASSERT_EQ(a.substr(0, na), b.substr(0, nb)) << step;
        ExpectSame(step);
    }
};

TEST(WindowedFileSource, ReadsAsQpdfsFileSourceAlongRandomWalks) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{5000}, size_t{65536}, size_t{300000}}) {
        const std::string path = MakeFile(size, static_cast<unsigned>(size));
        Pair p(path);
        std::mt19937 rng(7);
        const qpdf_offset_t end = static_cast<qpdf_offset_t>(size);
        for (int i = 0; i < 4000; ++i) {
            const std::string step = "size " + std::to_string(size) + " step " + std::to_string(i);
            switch (rng() % 8) {
                case 0: {
                    // The target may lie up to 99 bytes past the end, so the sources must also
                    // agree on positions where nothing can be read.
                    const qpdf_offset_t to = static_cast<qpdf_offset_t>(rng() % (size + 100));
                    p.ours->seek(to, SEEK_SET);
                    p.theirs.seek(to, SEEK_SET);
                    break;
                }
                case 1: {
                    // Capped at the current position so that the target cannot be negative: at
                    // 120, a draw of 250 becomes 120 and lands on 0.
                    const qpdf_offset_t back =
                        std::min<qpdf_offset_t>(p.theirs.tell(), rng() % 300);
                    p.ours->seek(-back, SEEK_CUR);
                    p.theirs.seek(-back, SEEK_CUR);
                    break;
                }
                case 2: {
                    const qpdf_offset_t back = std::min<qpdf_offset_t>(end, rng() % 2000);
                    p.ours->seek(-back, SEEK_END);
                    p.theirs.seek(-back, SEEK_END);
                    break;
                }
                case 3:
                    ASSERT_EQ(p.ours->findAndSkipNextEOL(), p.theirs.findAndSkipNextEOL()) << step;
                    break;
                case 4: {
                    // qpdf puts back only the character it has just read.
                    char a = 0, b = 0;
                    const size_t na = p.ours->read(&a, 1), nb = p.theirs.read(&b, 1);
                    ASSERT_EQ(na, nb) << step;
                    // At the end of the file nothing was read, so there is no character to put
                    // back.
                    if (na == 1) {
                        ASSERT_EQ(a, b) << step;
                        p.ours->unreadCh(a);
                        p.theirs.unreadCh(b);
                    }
                    break;
                }
                case 5: {
                    // The tokenizer's way: fastTell, a few fastReads, fastUnread.
                    ASSERT_EQ(p.ours->fastTell(), p.theirs.fastTell()) << step;
                    const int n = static_cast<int>(rng() % 300);
                    bool read = false;
                    for (int k = 0; k < n; ++k) {
                        char a = 0, b = 0;
                        const bool ra = p.ours->fastRead(a), rb = p.theirs.fastRead(b);
                        ASSERT_EQ(ra, rb) << step;
                        ASSERT_EQ(a, b) << step;
                        read = read || ra;
                    }
                    // A character may be given back only if at least one fastRead succeeded; n can
                    // be 0, and the file can already be at its end.
                    const bool back = read && rng() % 2 == 0;
                    p.ours->fastUnread(back);
                    p.theirs.fastUnread(back);
                    break;
                }
                default: {
                    // Draws 6 and 7 both land here, so about a quarter of the steps are block
                    // reads. 200000 exceeds every file but the largest, so elsewhere that read
                    // comes up short.
                    static const size_t kLengths[] = {1, 20, 128, 10240, 70000, 200000};
                    p.Read(kLengths[rng() % 6], step);
                    break;
                }
            }
            // The rewind precedes the comparison, so in these steps the position compared is the
            // one after it.
            if (rng() % 50 == 0) {
                p.ours->rewind();
                p.theirs.rewind();
            }
            p.ExpectSame(step);
            if (HasFatalFailure()) return;
        }
        std::filesystem::remove(path);
    }
}

TEST(WindowedFileSource, RefusesANegativeOffsetAndAMissingFile) {
    const std::string path = MakeFile(100, 1);
    auto source = host::pd::OpenFileSource(path);
    EXPECT_THROW(source->seek(-1, SEEK_SET), std::runtime_error);
    // In a file of 100 bytes this target is 100 - 101 = -1, just before the start.
    EXPECT_THROW(source->seek(-101, SEEK_END), std::runtime_error);
    // A refused seek must leave the position where it was.
    EXPECT_EQ(source->tell(), 0);
    EXPECT_THROW(host::pd::OpenFileSource(path + ".missing"), std::runtime_error);
    std::filesystem::remove(path);
}

}  // namespace
