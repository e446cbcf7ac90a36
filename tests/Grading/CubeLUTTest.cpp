/*
 * Checks how .cube text becomes a colour table, which inputs are refused with which error, and how
 * a table is written out again. A case goes in as text, through a temporary file or straight to
 * the parser, and comes back as a variant holding either a table or an error. A table carries two
 * sets of floats: the working one with four floats per entry, alpha being 1, and the source one
 * with three, which keeps a 65-edge cube whole while the working one is resampled to 64.
 * One-dimensional tables and input ranges are folded into the cube, so their expected values come
 * from small reference interpolators written here, apart from the code under test. Collected
 * sample files and ffmpeg serve as outside references.
 */
#include "Grading/CubeLUT.h"

#include "GradingFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <random>
#include <sys/stat.h>

using grading::cubeText;
using grading::entry;
using grading::writeFile;
using testsupport::testdataPath;

namespace {

// Takes the text through a real file, so the bytes pass the file reading as well as the parsing.
// The directory is deleted on return, so the result must not need its file afterwards.
CubeLUTResult loadText(const std::string& text) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("look.cube"));
    EXPECT_TRUE(writeFile(path, QByteArray::fromStdString(text)));
    return CubeLUT::load(path);
}

// The identity cube of edge 2, red changing fastest. Its rows are six characters long with their
// line end, so substr(6) drops the first row and substr(12) the first two; other spacing here
// would break the cases that put in their own rows.
const std::string twoCube = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

// Cases alter at most the values of entries 0 and 1 and leave the identity in the other six, so
// one loop can check edge, byte counts and the white corner for them all.
TEST(CubeLUT, ReadsTheTextRules) {
    struct Case {
        const char* name;
        std::string text;
        std::array<float, 3> firstEntry;  // expected entry 0
        std::array<float, 3> secondEntry; // expected entry 1
    };
    // The two cases with repeated size lines show that the last valid one counts: 3 gives way to
    // 2, which fits the eight rows, while "two" is no number and leaves the earlier 2 standing.
    const Case cases[] = {
        {"plain", "LUT_3D_SIZE 2\n" + twoCube, {0, 0, 0}, {1, 0, 0}},
        {"lower-case size keyword", "lut_3d_size 2\n" + twoCube, {0, 0, 0}, {1, 0, 0}},
        {"3DLUTSIZE keyword", "3DLUTSIZE 2\n" + twoCube, {0, 0, 0}, {1, 0, 0}},
        {"sign on the size", "LUT_3D_SIZE +2\n" + twoCube, {0, 0, 0}, {1, 0, 0}},
        {"a later size line wins", "LUT_3D_SIZE 3\nLUT_3D_SIZE 2\n" + twoCube, {0, 0, 0}, {1, 0, 0}},
        {"a bad later size line keeps the earlier",
         "LUT_3D_SIZE 2\nLUT_3D_SIZE two\n" + twoCube,
         {0, 0, 0},
         {1, 0, 0}},
        {"commas", "LUT_3D_SIZE 2\n0.1,0.2,0.3\n" + twoCube.substr(6), {0.1f, 0.2f, 0.3f}, {1, 0, 0}},
        {"trailing comment words dropped",
         "LUT_3D_SIZE 2\n0.1 0.2 0.3 # warm\n" + twoCube.substr(6),
         {0.1f, 0.2f, 0.3f},
         {1, 0, 0}},
        {"title, unit domain, other keywords, comments, tabs and blank lines skipped",
         "TITLE \"1 2 3\"\n# 9 9 9\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\nLUT_IN_VIDEO_RANGE\n\n\tLUT_3D_SIZE "
         "2 \n" +
             twoCube,
         {0, 0, 0},
         {1, 0, 0}},
        {"scientific notation, signs and bare points",
         "LUT_3D_SIZE 2\n1e-1 +0.5 -.25\n1. 0 0\n" + twoCube.substr(12),
         {0.1f, 0.5f, -0.25f},
         {1, 0, 0}},
        {"byte-order mark", "\xEF\xBB\xBFLUT_3D_SIZE 2\n" + twoCube, {0, 0, 0}, {1, 0, 0}},
        {"CR line ends",
         "LUT_3D_SIZE 2\r0 0 0\r1 0 0\r0 1 0\r1 1 0\r0 0 1\r1 0 1\r0 1 1\r1 1 1",
         {0, 0, 0},
         {1, 0, 0}},
        {"CR LF line ends",
         "LUT_3D_SIZE 2\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n1 1 0\r\n0 0 1\r\n1 0 1\r\n0 1 1\r\n1 1 1\r\n",
         {0, 0, 0},
         {1, 0, 0}},
        {"Unicode line separators",
         "LUT_3D_SIZE 2\xE2\x80\xA8"
         "0.5 0.5 0.5\xC2\x85"
         "1 0 0\n" +
             twoCube.substr(12),
         {0.5f, 0.5f, 0.5f},
         {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CubeLUTResult result = loadText(c.text);
        const auto* lut = std::get_if<CubeLUT>(&result);
        // get_if gives null when the variant holds an error. The assertion must stop the test
        // here, because the lines below dereference the pointer.
        ASSERT_NE(lut, nullptr);
        EXPECT_EQ(lut->size, 2);
        // Both sizes are in bytes: 8 entries × 4 floats × 4 bytes = 128 here, and 8 × 3 × 4 = 96
        // for the source table, which has no alpha.
        EXPECT_EQ(lut->data.size(), 128);
        EXPECT_EQ(lut->sourceSize, 2);
        EXPECT_EQ(lut->sourceData.size(), 8 * 3 * 4);
        const auto first = entry(*lut, 0);
        const auto second = entry(*lut, 1);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_FLOAT_EQ(first[std::size_t(ch)], c.firstEntry[std::size_t(ch)]) << ch;
            EXPECT_FLOAT_EQ(second[std::size_t(ch)], c.secondEntry[std::size_t(ch)]) << ch;
        }
        // The last entry is white in every case, alpha is 1 everywhere.
        EXPECT_FLOAT_EQ(entry(*lut, 7)[0], 1.0f);
        EXPECT_FLOAT_EQ(entry(*lut, 7)[2], 1.0f);
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(entry(*lut, i)[3], 1.0f);
        }
    }
}

// Whatever shortcut the reader takes, a number reads as the nearest float, as from_chars gives it.
TEST(CubeLUT, NumbersReadAsTheNearestFloat) {
    // Hand-picked forms that a shortcut could get wrong: more digits than a float holds, exponents
    // in both letter cases, a missing digit before or after the point, 3.4e38 just under the
    // largest float, and 1e-39, which is below the smallest normal one.
    std::vector<std::string> pieces{"0",           "-0",       "1",         "0.155022", "0.9999999",
                                    "1.0000001",   "12345678", "1234567.5", "0.000001", "0.00000001",
                                    "8.68552e-05", "1E-10",    "1e-11",     "3.4e38",   "1e-39",
                                    "123.456e-3",  "-.5",      "5.",        "6.391472", "0.1234567891234"};
    // The fixed seed repeats the same texts from run to run, so a failure can be reproduced.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-2.0f, 7.0f);
    char text[64];
    for (int i = 0; i < 3000; ++i) {
        const float value = unit(random);
        // Precision runs through 0 … 9 while every third number is scientific. As 3 and 10 share
        // no factor, each precision meets both formats within 30 steps: i = 0 is scientific with
        // no decimals, i = 10 fixed with none.
        const int precision = i % 10;
        const auto end =
            std::to_chars(text, text + sizeof text, value,
                          i % 3 == 0 ? std::chars_format::scientific : std::chars_format::fixed, precision);
        // to_chars writes no terminating zero, so the string is built from the start and end
        // pointers.
        pieces.emplace_back(text, end.ptr);
    }
    for (const std::string& piece : pieces) {
        float expected = 0;
        // from_chars is the reference. It takes no leading plus sign, so a piece such as "+1"
        // could not be added to the list.
        const auto parsed = std::from_chars(piece.data(), piece.data() + piece.size(), expected);
        ASSERT_EQ(parsed.ec, std::errc()) << piece;
        // The piece becomes red of entry 0, and the seven rows left of the identity complete the
        // cube, so a failure can only come from this number.
        const CubeLUTResult result = CubeLUT::parse("LUT_3D_SIZE 2\n" + piece + " 0 0\n" + twoCube.substr(6));
        const auto* lut = std::get_if<CubeLUT>(&result);
        ASSERT_NE(lut, nullptr) << piece;
        // Equality is exact on purpose, since a tolerance would hide an error in the last bit. -0
        // and 0 compare equal, so the sign of a zero goes unchecked.
        ASSERT_EQ(entry(*lut, 0)[0], expected) << piece;
    }
}

TEST(CubeLUT, RejectsBadFilesWithTheirError) {
    std::string missingOne = cubeText(33, grading::identity(33));
    // Starting the search at size − 2 steps over the final line end and finds the one before the
    // last row; erasing from just after it removes exactly that row and leaves the rest properly
    // ended.
    missingOne.erase(missingOne.rfind('\n', missingOne.size() - 2) + 1);
    std::string utf16;
    {
        // With the byte-order mark the text begins with the bytes FF FE, neither of which can
        // occur in UTF-8.
        const QByteArray encoded = QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)
                                       .encode(QString::fromStdString("LUT_3D_SIZE 2\n" + twoCube));
        utf16 = encoded.toStdString();
    }
    std::string binary;
    for (int i = 0; i < 4096; ++i) {
        // 7919 is odd, so 256 steps in a row give each byte value once, and 4096 steps give each
        // 16 times. The data is binary yet the same on each run.
        binary.push_back(char((i * 7919 + 13) % 256));
    }
    // A size counts only if it is a whole number of at least 2. Without one, the missing size is
    // reported whether or not rows follow, and an edge of 1 is refused even with its single row
    // present.
    const std::pair<const char*, std::string> missingSize[] = {
        {"empty", ""},
        {"no size line", twoCube},
        {"size 1 alone", "LUT_3D_SIZE 1\n"},
        {"size 1", "LUT_3D_SIZE 1\n0 0 0\n"},
        {"size 0", "LUT_3D_SIZE 0\n" + twoCube},
        {"size -5", "LUT_3D_SIZE -5\n" + twoCube},
        {"size not an integer", "LUT_3D_SIZE 2.0\n" + twoCube},
        {"size word", "LUT_3D_SIZE two\n" + twoCube},
        {"1D size 1 alone", "LUT_1D_SIZE 1\n0 0 0\n"},
    };
    // Huge sizes must end as missing rows, not as a wrapped count or a vast allocation: 3000000³
    // is 2.7 × 10¹⁹, beyond 64 bits, and 100000³ fits 64 bits but not 32. The last case needs 2
    // shaper rows and 8 cube rows, 10 together, and has 8.
    const std::pair<const char*, std::string> incomplete[] = {
        {"one data line missing", missingOne},
        {"size 100000", "LUT_3D_SIZE 100000\n" + twoCube},
        {"size whose cube overflows", "LUT_3D_SIZE 9223372036854775807\n" + twoCube},
        {"size 3000000", "LUT_3D_SIZE 3000000\n" + twoCube},
        {"1D rows missing", "LUT_1D_SIZE 4\n0 0 0\n1 1 1\n"},
        {"shaper takes rows from the cube", "LUT_1D_SIZE 2\nLUT_3D_SIZE 2\n" + twoCube},
    };
    // A size line that does not fit its data would shift every colour if the first rows were taken.
    const std::pair<const char*, std::string> tooManyRows[] = {
        {"size 16 with 17³ rows", cubeText(17, grading::identity(17)).replace(0, 14, "LUT_3D_SIZE 16")},
        {"one extra row", "LUT_3D_SIZE 2\n" + twoCube + "0.5 0.5 0.5\n"},
    };
    // A row is exactly three finite numbers. The word "warm" is refused here, though it was
    // dropped when it followed a # in the accepted cases. The two-number case still has eight good
    // rows after it, so the bad row is reported and not skipped.
    const std::pair<const char*, std::string> badRows[] = {
        {"NaN row", "LUT_3D_SIZE 2\nnan nan nan\n" + twoCube.substr(6)},
        {"infinity in a row", "LUT_3D_SIZE 2\n0.2 inf 0.3\n" + twoCube.substr(6)},
        {"two numbers", "LUT_3D_SIZE 2\n0.5 0.5\n" + twoCube},
        {"four numbers", "LUT_3D_SIZE 2\n0.1 0.2 0.3 0.4\n" + twoCube.substr(6)},
        {"a word after the numbers", "LUT_3D_SIZE 2\n0.1 0.2 0.3 warm\n" + twoCube.substr(6)},
    };
    // The maximum must lie above the minimum in each channel, and equal ends are refused too: the
    // first case fails on green, whose range is 0 … 0. NaN fails as well, and a 1D range is held
    // to the same rule as a 3D one.
    const std::pair<const char*, std::string> badDomains[] = {
        {"maximum below the minimum", "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 0 1\nLUT_3D_SIZE 2\n" + twoCube},
        {"two values", "LUT_3D_SIZE 2\nDOMAIN_MAX 2 2\n" + twoCube},
        {"empty range", "LUT_3D_SIZE 2\nLUT_3D_INPUT_RANGE 1 1\n" + twoCube},
        {"range of NaN", "LUT_1D_SIZE 2\nLUT_1D_INPUT_RANGE nan 1\n0 0 0\n1 1 1\n"},
    };
    // Bytes that are not valid UTF-8 spoil the whole file, even inside a title that would
    // otherwise be skipped or after the last row needed. C0 AF spells a slash in two bytes where
    // one is required, and E2 80 begins a three-byte letter that never ends.
    const std::pair<const char*, std::string> unreadable[] = {
        {"UTF-16", utf16},
        {"binary", binary},
        {"latin-1", "TITLE \"caf\xE9\"\nLUT_3D_SIZE 2\n" + twoCube},
        {"overlong UTF-8", "TITLE \"\xC0\xAF\"\nLUT_3D_SIZE 2\n" + twoCube},
        {"truncated multi-byte letter at the end", "LUT_3D_SIZE 2\n" + twoCube + "\xE2\x80"},
    };
    // An assertion that fails in here leaves the lambda, not the test: the rest of that group is
    // skipped, and the groups after it still run.
    auto check = [](const auto& cases, LUTParseError expected) {
        for (const auto& [name, text] : cases) {
            SCOPED_TRACE(name);
            const CubeLUTResult result = loadText(text);
            ASSERT_TRUE(std::holds_alternative<LUTParseError>(result));
            EXPECT_EQ(std::get<LUTParseError>(result), expected);
        }
    };
    check(missingSize, LUTParseError::missingSize);
    check(incomplete, LUTParseError::incomplete);
    check(tooManyRows, LUTParseError::tooManyRows);
    check(badRows, LUTParseError::badRow);
    check(badDomains, LUTParseError::badDomain);
    check(unreadable, LUTParseError::unreadable);

    // These sentences are compared word for word, so a change of wording has to be made here too.
    EXPECT_EQ(message(LUTParseError::unreadable), QStringLiteral("The LUT file could not be read."));
    EXPECT_EQ(message(LUTParseError::missingSize), QStringLiteral("The LUT has no valid 3D size."));
    EXPECT_EQ(message(LUTParseError::incomplete), QStringLiteral("The LUT data is incomplete."));
}

// Opening a pipe that has no writer normally waits for one, and /dev/zero has no end, so a plain
// open and read of the whole file would hang the test instead of failing it. The absent file and
// the directory must give the same error.
TEST(CubeLUT, FilesThatCannotBeReadFailWithoutBlocking) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.cube"));
    // mkfifo takes a native path, hence encodeName. Mode 0600 lets the owner read the pipe, so the
    // refusal is not a matter of permissions.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path :
         {dir.filePath(QStringLiteral("absent.cube")), dir.path(), fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        const CubeLUTResult result = CubeLUT::load(path);
        ASSERT_TRUE(std::holds_alternative<LUTParseError>(result));
        EXPECT_EQ(std::get<LUTParseError>(result), LUTParseError::unreadable);
    }
}

// Each channel depends on one axis with its own step and start, so swapped axes or channels give
// wrong numbers. Entry (1, 2, 3) lies at 1 + 2 × 5 + 3 × 25 = 86 and must read 0.1, 0.52, 0.4.
TEST(CubeLUT, TheLayoutIsRedFastest) {
    const int n = 5;
    auto f = [](int r, int g, int b) {
        return std::array<float, 3>{r * 0.1f, g * 0.01f + 0.5f, 1.0f - b * 0.2f};
    };
    const CubeLUTResult result = loadText(cubeText(n, f));
    const auto* lut = std::get_if<CubeLUT>(&result);
    ASSERT_NE(lut, nullptr);
    // entries() counts floats, four for each entry, where data.size() elsewhere counts bytes.
    ASSERT_EQ(lut->entries().size(), std::size_t(n * n * n * 4));
    for (int b = 0; b < n; ++b) {
        for (int g = 0; g < n; ++g) {
            for (int r = 0; r < n; ++r) {
                const auto e = entry(*lut, std::size_t(r + g * n + b * n * n));
                const auto want = f(r, g, b);
                ASSERT_NEAR(e[0], want[0], 1e-6f);
                ASSERT_NEAR(e[1], want[1], 1e-6f);
                ASSERT_NEAR(e[2], want[2], 1e-6f);
            }
        }
    }
}

TEST(CubeLUT, LargerCubesAreResampledTo64AndKeptWholeAsRead) {
    // An affine table survives trilinear resampling exactly, so every resampled entry is known; the three
    // channels differ so that a swapped axis shows.
    const int n = 65;
    auto f = [](int r, int g, int b) {
        return std::array<float, 3>{r / 64.0f, 0.5f * g / 64.0f + 0.1f, 1.0f - b / 64.0f};
    };
    const CubeLUTResult result = loadText(cubeText(n, f));
    const auto* lut = std::get_if<CubeLUT>(&result);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->size, 64);
    EXPECT_EQ(lut->data.size(), 64 * 64 * 64 * 16);
    EXPECT_EQ(lut->sourceSize, 65);
    ASSERT_EQ(lut->sourceEntries().size(), std::size_t(n * n * n * 3));
    // Spot check of the source layout, three floats per entry: entry (1, 2, 3) is number 1 + 130 +
    // 12675 = 12806, and + 1 picks green, 0.5 × 2 / 64 + 0.1 = 0.115625.
    EXPECT_FLOAT_EQ(lut->sourceEntries()[3 * (1 + 2 * n + 3 * n * n) + 1], f(1, 2, 3)[1]);

    const auto src = lut->sourceEntries();
    const std::size_t lastSource = std::size_t(n * n * n - 1);
    // The first and last entries fall exactly on source entries, so they must be equal bit for
    // bit; black and white may not drift through interpolation.
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(entry(*lut, 0)[std::size_t(ch)], src[std::size_t(ch)]);
        EXPECT_EQ(entry(*lut, 64 * 64 * 64 - 1)[std::size_t(ch)], src[lastSource * 3 + std::size_t(ch)]);
    }
    double worst = 0;
    for (int b = 0; b < 64; ++b) {
        for (int g = 0; g < 64; ++g) {
            for (int r = 0; r < 64; ++r) {
                const auto e = entry(*lut, std::size_t(r + g * 64 + b * 64 * 64));
                // Point r of the 64 stands for input r / 63, and this table returns its input on
                // red. Point 21 lies at source position 21.33, a third of the way from 21 / 64 to
                // 22 / 64, which is 1 / 3 = 21 / 63.
                worst = std::max({worst, std::abs(e[0] - r / 63.0), std::abs(e[1] - (0.5 * g / 63.0 + 0.1)),
                                  std::abs(e[2] - (1.0 - b / 63.0))});
            }
        }
    }
    EXPECT_LT(worst, 2e-6);
}

// Rows of numbers as a plain reader sees them, for checking the 1D tables by hand.
std::vector<std::array<float, 3>> numericRows(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<std::array<float, 3>> rows;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // simplified() turns tabs and runs of blanks into single spaces and trims a CR, so the
        // split gives whole words.
        const QList<QByteArray> words = line.simplified().split(' ');
        bool ok0 = false;
        bool ok1 = false;
        bool ok2 = false;
        if (words.size() >= 3) {
            const std::array<float, 3> row{words[0].toFloat(&ok0), words[1].toFloat(&ok1),
                                           words[2].toFloat(&ok2)};
            // Keyword lines fail on their first word, so "DOMAIN_MAX 1 2 3" is no row. Words after
            // the third are ignored, which lets a trailing comment through.
            if (ok0 && ok1 && ok2) {
                rows.push_back(row);
            }
        }
    }
    return rows;
}

// An input range, per channel.
struct Range {
    // The defaults are the unit range, so a case with no range in its file can leave this as {}.
    std::array<float, 3> min{0, 0, 0};
    std::array<float, 3> max{1, 1, 1};

    // Where x lies in the range, as 0 … 1, with inputs outside held at the ends. Over −1 … 3, an
    // input of 0 gives 1 / 4. The maximum must be above the minimum, or the division fails.
    float position(float x, int channel) const {
        const auto c = std::size_t(channel);
        return std::clamp((x - min[c]) / (max[c] - min[c]), 0.0f, 1.0f);
    }
};

// Linear interpolation in one column of the table, which must not be empty. With 3 rows over 0 …
// 2, x = 0.5 lies at 0.25 × 2 = 0.5, halfway between the first two rows.
float shaperByHand(const std::vector<std::array<float, 3>>& table, const Range& range, float x, int channel) {
    const float p = range.position(x, channel) * float(table.size() - 1);
    const std::size_t i0 = std::size_t(p);
    // At the top of the range p is the last index and there is no next row; the cap makes both
    // rows the same and f is 0.
    const std::size_t i1 = std::min(table.size() - 1, i0 + 1);
    const float f = p - float(i0);
    return table[i0][std::size_t(channel)] +
           f * (table[i1][std::size_t(channel)] - table[i0][std::size_t(channel)]);
}

// Looks one colour up in the cube whose rows start at offset, after those of a 1D table. Sums are
// kept in double so that the reference adds little rounding of its own.
std::array<float, 3> cubeByHand(const std::vector<std::array<float, 3>>& rows, std::size_t offset, int n,
                                const Range& range, std::array<float, 3> in) {
    std::array<double, 3> out{};
    int i0[3];
    double f[3];
    for (int a = 0; a < 3; ++a) {
        const double p = double(range.position(in[std::size_t(a)], a)) * (n - 1);
        // The lower corner stops at n − 2 so that a step up stays inside the cube. With n = 4 an
        // input at the top has p = 3, which becomes corner 2 with weight 1 instead of corner 3.
        i0[a] = std::min(int(p), n - 2);
        f[a] = p - i0[a];
    }
    // Tetrahedral, written out: from the lower corner one step along each axis in the order of its weight.
    int order[3] = {0, 1, 2};
    // Largest weight first. Axes with equal weights may come in either order, because the corner
    // between them then gets weight 0.
    std::sort(order, order + 3, [&](int x, int y) { return f[x] > f[y]; });
    int corner[3] = {i0[0], i0[1], i0[2]};
    double previous = 1;
    auto add = [&](double w) {
        const auto& row = rows[offset + std::size_t(corner[0] + corner[1] * n + corner[2] * n * n)];
        for (int c = 0; c < 3; ++c) {
            out[std::size_t(c)] += w * row[std::size_t(c)];
        }
    };
    for (int step = 0; step < 3; ++step) {
        // A corner's weight is the drop from one sorted fraction to the next, so the four add up
        // to 1. Fractions 0.5, 0.2, 0.8 for red, green, blue step along blue, red, green with
        // weights 0.2, 0.3, 0.3 and, after the loop, 0.2.
        add(previous - f[order[step]]);
        previous = f[order[step]];
        ++corner[order[step]];
    }
    add(previous);
    return {float(out[0]), float(out[1]), float(out[2])};
}

// Each table over the input range its file gives (LUT_1D_INPUT_RANGE, DOMAIN_MAX, LUT_3D_INPUT_RANGE).
TEST(CubeLUT, OneDimensionalTablesAreBakedIntoTheCubeOverTheirRanges) {
    struct Case {
        QString file;
        // Rows of the 1D table, which come first in the file; the cube's rows follow directly.
        int rows1D;
        int size3D; // 0: no 3D table
        Range range1D;
        Range range3D;
    };
    // The last case has a range on both tables. Inputs 0 … 1 over −1 … 3 reach positions 0.25 …
    // 0.5, so of its six 1D rows only the stretch from 1.25 to 2.5 is used.
    const Case cases[] = {
        {"clfutil_sony_tone_1d4096_tabs.cube",
         4096,
         0,
         {{0, 0, 0}, {1.4679964f, 1.4679964f, 1.4679964f}},
         {}},
        {"colour_demo_1d_comments_domain.cube", 3, 0, {{0, 0, 0}, {1, 2, 3}}, {}},
        {"colour_alexa_logc_video_1d16_3d4.cube", 16, 4, {}, {}},
        {"ocio_resolve_1d3d_input_range.cube", 6, 3, {{-1, -1, -1}, {3, 3, 3}}, {{0, 0, 0}, {4, 4, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString path = testdataPath("luts/" + c.file);
        const auto rows = numericRows(path);
        // Guards the indexing below: the 1D rows are copied by count and the cube's rows are read
        // by offset, both without a bounds check.
        ASSERT_GE(rows.size(), std::size_t(c.rows1D + c.size3D * c.size3D * c.size3D));
        const std::vector<std::array<float, 3>> shaper(rows.begin(), rows.begin() + c.rows1D);

        const CubeLUTResult result = CubeLUT::load(path);
        const auto* lut = std::get_if<CubeLUT>(&result);
        ASSERT_NE(lut, nullptr);
        // The edge is 33 whatever the file held, 4096 1D rows or a cube of edge 3 or 4, because
        // the combined result is sampled on a new grid.
        ASSERT_EQ(lut->size, 33);
        ASSERT_EQ(lut->sourceSize, 33);
        for (int b = 0; b < 33; ++b) {
            for (int g = 0; g < 33; ++g) {
                for (int r = 0; r < 33; ++r) {
                    // Each channel goes through its own column, at the grid position of its own
                    // axis.
                    std::array<float, 3> want{shaperByHand(shaper, c.range1D, r / 32.0f, 0),
                                              shaperByHand(shaper, c.range1D, g / 32.0f, 1),
                                              shaperByHand(shaper, c.range1D, b / 32.0f, 2)};
                    // The 1D output is the cube's input, so the cube's range applies to that
                    // output and not to the grid position. Swapping the two steps would give other
                    // colours.
                    if (c.size3D > 0) {
                        want = cubeByHand(rows, std::size_t(c.rows1D), c.size3D, c.range3D, want);
                    }
                    const auto got = entry(*lut, std::size_t(r + g * 33 + b * 33 * 33));
                    for (int ch = 0; ch < 3; ++ch) {
                        ASSERT_NEAR(got[std::size_t(ch)], want[std::size_t(ch)], 2e-5f)
                            << r << ' ' << g << ' ' << b << " channel " << ch;
                    }
                }
            }
        }
    }
}

std::string fileText(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

// The text with `lines` put right after its size line.
std::string withLinesAfterSize(std::string text, const std::string& lines) {
    // The text needs the keyword with a line end somewhere after it. If either is not found, end
    // is npos, end + 1 wraps to 0 and the lines land at the front.
    const std::size_t size = text.find("LUT_3D_SIZE");
    const std::size_t end = text.find('\n', size);
    return text.insert(end + 1, lines);
}

TEST(CubeLUT, ThreeDimensionalInputRangesAreBakedIn) {
    // 2 × identity over red 0 … 2, green 1 … 2, blue 0 … 1: inputs 0 … 1 give red as it is, no green (all
    // below the range) and blue doubled.
    const auto iridas = std::get<CubeLUT>(CubeLUT::load(testdataPath("luts/ocio_iridas_3d_domain.cube")));
    // Red everywhere but blue at the top corner, over 0 … 0.1, the range given before the size line: the
    // top corner's weight is the smallest of the three positions.
    const auto openshot =
        std::get<CubeLUT>(CubeLUT::load(testdataPath("luts/libopenshot_domain_max_0p1_before_size.cube")));
    // Where the range ends inside 0 … 1 the grid takes a point on that end (0.1 = 4/40), so the clamp
    // beyond it lands where OpenColorIO puts it; the other file bends nowhere inside and keeps the usual
    // edge.
    ASSERT_EQ(iridas.sourceSize, CubeLUT::bakedSize);
    // A plain grid of 33 has no point at 0.1, as 0.1 × 32 = 3.2, and would round off the bend
    // there.
    ASSERT_EQ(openshot.sourceSize, 41);
    for (const CubeLUT* lut : {&iridas, &openshot}) {
        const int n = lut->sourceSize;
        for (int b = 0; b < n; ++b) {
            for (int g = 0; g < n; ++g) {
                for (int r = 0; r < n; ++r) {
                    // The grid position is the input colour itself. The index may use the source
                    // edge because 33 and 41 are below 64, where both tables have the same edge.
                    const float x[3] = {r / float(n - 1), g / float(n - 1), b / float(n - 1)};
                    const auto got = entry(*lut, std::size_t(r + g * n + b * n * n));
                    if (lut == &iridas) {
                        ASSERT_NEAR(got[0], x[0], 1e-6f);
                        ASSERT_NEAR(got[1], 0.0f, 1e-6f);
                        ASSERT_NEAR(got[2], 2 * x[2], 1e-6f);
                    } else {
                        // At grid point (2, 10, 4) of 41 the inputs are 0.05, 0.25 and 0.1; the
                        // smallest over 0.1 is 0.5, so red and blue are both 0.5. From 0.1 upwards
                        // on all three axes the colour stays at full blue.
                        const float top = std::min({x[0], x[1], x[2]}) / 0.1f;
                        ASSERT_NEAR(got[0], 1 - std::min(top, 1.0f), 1e-5f) << r << ' ' << g << ' ' << b;
                        ASSERT_NEAR(got[2], std::min(top, 1.0f), 1e-5f) << r << ' ' << g << ' ' << b;
                    }
                }
            }
        }
    }

    // Before or after the size line, as DOMAIN_ or as LUT_3D_INPUT_RANGE: the same table.
    const std::string table = cubeText(5, [](int r, int g, int b) {
        // Red and blue are curved, so reading the table over 0 … 2 instead of 0 … 1 changes more
        // than a scale.
        return std::array<float, 3>{r * r / 16.0f, 0.25f * g + 0.1f * b, 1.0f - b * b / 16.0f};
    });
    // std::get throws if the parser returned an error, which fails the test without a separate
    // check.
    const auto before = std::get<CubeLUT>(CubeLUT::parse("DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\n" + table));
    const auto after = std::get<CubeLUT>(CubeLUT::parse(withLinesAfterSize(table, "DOMAIN_MAX 2 2 2\n")));
    const auto range = std::get<CubeLUT>(CubeLUT::parse("LUT_3D_INPUT_RANGE 0 2\n" + table));
    const auto unit = std::get<CubeLUT>(CubeLUT::parse(table));
    EXPECT_EQ(before.sourceData, after.sourceData);
    EXPECT_EQ(before.sourceData, range.sourceData);
    // Without this the two equalities would also hold for a reader that ignored ranges altogether.
    EXPECT_NE(before.sourceData, unit.sourceData);
}

// ffmpeg honours a range that follows the size line and starts at 0: there the staged cube, which has the
// range baked in, must look the same in ffmpeg.
TEST(CubeLUT, TheStagedCubeAppliesTheRangeAsFFmpegDoesWhereItReadsOne) {
    QTemporaryDir dir;
    const std::string original = fileText(testdataPath("luts/colour_foundry_colour_correct_4.cube"));
    // Three different maxima, so a range applied to the wrong channel shows in the picture.
    const std::string range = "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 1.5 1.25\n";
    const QString direct = dir.filePath(QStringLiteral("after-size.cube"));
    ASSERT_TRUE(writeFile(direct, QByteArray::fromStdString(withLinesAfterSize(original, range))));
    const QString staged = dir.filePath(QStringLiteral("active-lut.cube"));
    // The range stands before the size line here and after it in the direct file; the staged cube
    // has it worked into its entries, so ffmpeg needs no range line to follow.
    ASSERT_TRUE(std::get<CubeLUT>(CubeLUT::parse(range + original)).writeCube(staged));
    const QString ignored = dir.filePath(QStringLiteral("no-range.cube"));
    ASSERT_TRUE(writeFile(ignored, QByteArray::fromStdString(original)));

    // Runs one generated 128 × 72 frame through the given cube and returns its raw RGB bytes. The
    // calls share one output file, which -y overwrites, so the bytes are read into memory before
    // the next call.
    auto apply = [&](const QString& lut) {
        const QString output = dir.filePath(QStringLiteral("out.rgb"));
        const QStringList args{
            "-nostdin",  "-v",       "error",    "-y",
            "-f",        "lavfi",    "-i",       "testsrc2=size=128x72:rate=1",
            "-frames:v", "1",        "-vf",      "lut3d=file=" + lut + ":interp=tetrahedral",
            "-f",        "rawvideo", "-pix_fmt", "rgb24",
            output};
        EXPECT_TRUE(testsupport::runTool(QStringLiteral("ffmpeg"), args));
        QFile raw(output);
        EXPECT_TRUE(raw.open(QIODevice::ReadOnly));
        return raw.readAll();
    };
    // The largest difference between two pictures in 8-bit steps. It walks the shorter length, so
    // a failed run with too few bytes is reported by the size checks without reading past the end.
    auto worstDifference = [](const QByteArray& a, const QByteArray& b) {
        EXPECT_EQ(a.size(), 128 * 72 * 3);
        EXPECT_EQ(a.size(), b.size());
        int worst = 0;
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
            // char may be signed, and a byte of 200 would then read as −56; going through uchar
            // keeps the difference right.
            worst = std::max(worst, std::abs(int(uchar(a[i])) - int(uchar(b[i]))));
        }
        return worst;
    };
    const QByteArray theirs = apply(direct);
    // One step is allowed for rounding to 8 bits. The check after it proves that the range
    // matters: without it, a picture that the range leaves unchanged would pass.
    EXPECT_LE(worstDifference(apply(staged), theirs), 1);
    EXPECT_GT(worstDifference(apply(ignored), theirs), 20) << "the range changes the picture";
}

TEST(CubeLUT, EveryCollectedFileLoadsOrIsRejected) {
    // Edge per file, or the error; the other formats' rows are not rows of three numbers.
    const std::map<QString, std::variant<int, LUTParseError>> expected{
        {"Presetpro-Cinematic.3dl", LUTParseError::badRow},
        {"Presetpro-Cinematic.cube", 32},
        {"arri_logc_to_rec709_davinci3d_33.cube", 33},
        {"blender_filmic_desat65cube.spi3d", LUTParseError::badRow},
        {"clfutil_sony_tone_1d4096_tabs.cube", 33},
        {"colour_alexa_logc_video_1d16_3d4.cube", 33},
        {"colour_demo_1d_comments_domain.cube", 33},
        {"colour_foundry_colour_correct_4.cube", 4},
        {"colour_resolve_3d_with_shaper.cube", 33},
        {"libopenshot_domain_max_0p1_before_size.cube", 41},
        {"nuke_foundry_agx_srgb_32.cube", 32},
        {"obs_original_1d32.cube", 33},
        {"ocio_cinespace_arbitrary.csp", LUTParseError::badRow},
        {"ocio_discreet_mesh_17.3dl", LUTParseError::badRow},
        {"ocio_foundry_crosstalk_17.3dl", LUTParseError::badRow},
        {"ocio_iridas_3d_domain.cube", 33},
        {"ocio_lustre_33x33x33.3dl", LUTParseError::missingSize},
        {"ocio_pandora_3d.m3d", LUTParseError::badRow},
        {"ocio_resolve_1d3d_input_range.cube", 33},
        {"opendrt_rec1886_48_sci.cube", 48},
        {"red_ipp2_log3g10_to_rec709_33.cube", 33},
        {"sonicfield_smpte2084_srgb_grading_33.cube", 33},
    };
    const QStringList files = QDir(testdataPath("luts")).entryList(QDir::Files);
    int seen = 0;
    for (const QString& file : files) {
        if (file.endsWith(QLatin1String(".md"))) {
            continue;
        }
        SCOPED_TRACE(file.toStdString());
        const auto want = expected.find(file);
        // Together with the count after the loop this keeps folder and table in step: a new file
        // without an expectation fails here, and an expected file that has gone leaves seen too
        // small.
        ASSERT_NE(want, expected.end()) << "no expectation for this file";
        ++seen;
        const CubeLUTResult result = CubeLUT::load(testdataPath("luts/" + file));
        if (const int* edge = std::get_if<int>(&want->second)) {
            const auto* lut = std::get_if<CubeLUT>(&result);
            ASSERT_NE(lut, nullptr);
            EXPECT_EQ(lut->size, *edge);
            EXPECT_EQ(lut->data.size(), qsizetype(*edge) * *edge * *edge * 16);
            for (float v : lut->entries()) {
                ASSERT_TRUE(std::isfinite(v));
            }
        } else {
            ASSERT_TRUE(std::holds_alternative<LUTParseError>(result));
            EXPECT_EQ(std::get<LUTParseError>(result), std::get<LUTParseError>(want->second));
        }
    }
    EXPECT_EQ(seen, int(expected.size()));

    // Two exact values read from the files: OpenDRT's scientific notation and the HDR file's values above 1.
    const auto drt = std::get<CubeLUT>(CubeLUT::load(testdataPath("luts/opendrt_rec1886_48_sci.cube")));
    const auto hdr =
        std::get<CubeLUT>(CubeLUT::load(testdataPath("luts/sonicfield_smpte2084_srgb_grading_33.cube")));
    // A value above 6 shows that the reader does not clip entries to 1.
    EXPECT_GT(*std::max_element(hdr.entries().begin(), hdr.entries().end()), 6.0f);
    EXPECT_EQ(entry(drt, 48 * 48 * 48 - 1)[3], 1.0f);
}

// The same file with other line ends or a byte-order mark must give the same bytes in the table,
// so the comparison is exact.
TEST(CubeLUT, DerivedVariantsOfRealFilesReadAsTheOriginal) {
    QFile original(testdataPath("luts/red_ipp2_log3g10_to_rec709_33.cube"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    const CubeLUT reference = std::get<CubeLUT>(CubeLUT::parse(bytes.toStdString()));

    QByteArray crlf = bytes;
    crlf.replace("\n", "\r\n");
    QByteArray crOnly = bytes;
    crOnly.replace('\n', '\r');
    const QByteArray bom = QByteArray("\xEF\xBB\xBF") + bytes;
    for (const QByteArray& variant : {crlf, crOnly, bom}) {
        const CubeLUTResult result = CubeLUT::parse(variant.toStdString());
        const auto* lut = std::get_if<CubeLUT>(&result);
        ASSERT_NE(lut, nullptr);
        EXPECT_EQ(lut->data, reference.data);
    }
    // The cut leaves a valid start of the file with fewer than its 33³ = 35937 rows, and the error
    // must name the missing data rather than a bad row.
    const CubeLUTResult truncated = CubeLUT::parse(bytes.left(500000).toStdString());
    ASSERT_TRUE(std::holds_alternative<LUTParseError>(truncated));
    EXPECT_EQ(std::get<LUTParseError>(truncated), LUTParseError::incomplete);
}

// Files are read in pieces; a line longer than a piece, or a CR LF pair cut between two, changes nothing.
TEST(CubeLUT, ReadsLargeFilesWhateverTheirLineLengths) {
    // A single comment line of 3 MiB.
    std::string longComment = "# " + std::string(3 << 20, 'x') + "\r\n";
    std::string text = longComment + cubeText(33, grading::identity(33));
    // Turns the line ends after the comment into CR LF; the comment already has its own. The extra
    // step passes the LF just written, which would otherwise be found and replaced again without
    // end.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && i > longComment.size()) {
            text.replace(i, 1, "\r\n");
            ++i;
        }
    }
    const CubeLUTResult result = loadText(text);
    const auto* lut = std::get_if<CubeLUT>(&result);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->size, 33);
    EXPECT_EQ(lut->data, std::get<CubeLUT>(CubeLUT::parse(cubeText(33, grading::identity(33)))).data);

    // 2 MiB of FF, a byte that never occurs in UTF-8, after a complete table: having enough rows
    // must not end the check of the text early.
    const CubeLUTResult binaryTail = loadText(text + std::string(2 << 20, '\xff'));
    ASSERT_TRUE(std::holds_alternative<LUTParseError>(binaryTail));
    EXPECT_EQ(std::get<LUTParseError>(binaryTail), LUTParseError::unreadable);
}

TEST(CubeLUT, WritesTheSourceTableAsACleanCubeThatReadsBackExactly) {
    QTemporaryDir dir;
    const QString staged = dir.filePath(QStringLiteral("active-lut.cube"));
    // One file keeps its own cube of edge 48; the other has a 1D table, so its source table is the
    // computed cube of edge 33.
    for (const QString& file : {QStringLiteral("opendrt_rec1886_48_sci.cube"),
                                QStringLiteral("colour_alexa_logc_video_1d16_3d4.cube")}) {
        SCOPED_TRACE(file.toStdString());
        const auto lut = std::get<CubeLUT>(CubeLUT::load(testdataPath("luts/" + file)));
        ASSERT_TRUE(lut.writeCube(staged));
        const auto again = std::get<CubeLUT>(CubeLUT::load(staged));
        EXPECT_EQ(again.sourceSize, lut.sourceSize);
        // Equality in bytes means the numbers are written with enough digits to give back the same
        // float, which can take nine significant ones.
        EXPECT_EQ(again.sourceData, lut.sourceData);
        EXPECT_EQ(again.data, lut.data);
    }
    QFile written(staged);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The path still holds the second file's cube. Its first line is the size, with no title or
    // range before it; the ranges are already in the entries.
    EXPECT_EQ(written.readLine(), QByteArray("LUT_3D_SIZE 33\n"));

    // A folder that does not exist: no file, and the failure is reported.
    const auto lut =
        std::get<CubeLUT>(CubeLUT::load(testdataPath("luts/colour_foundry_colour_correct_4.cube")));
    EXPECT_FALSE(lut.writeCube(dir.filePath(QStringLiteral("missing/active-lut.cube"))));
    // A default-made table has nothing to write: the call reports failure and must not leave an
    // empty file behind.
    EXPECT_FALSE(CubeLUT().writeCube(dir.filePath(QStringLiteral("empty.cube"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("empty.cube"))));
}

} // namespace
