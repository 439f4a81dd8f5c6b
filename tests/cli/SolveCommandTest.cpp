/*
 * Checks the command-line solver both in-process, through SolveCommand with string streams, and as
 * a started program whose output is read through a pipe. One table of example files and expected
 * answers drives the in-process runs, the check of the files' bytes and the runs of the program,
 * so a changed example needs its new answer there. The fixture writes small task files into a
 * folder of its own and removes it after the test. Other tests call the argument parser and the
 * text helpers directly. Expected output is UTF-8 with LF line ends, while the example files are
 * Windows-1251 with CR LF.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "CliTestSupport.h"
#include "SolveCommand.h"

namespace salesman {
namespace {

using namespace salesman::test_support;  // NOLINT(google-build-using-namespace)

namespace fs = std::filesystem;

const fs::path kExamples = SALESMAN_EXAMPLES_DIR;

// Expected on standard output together with status 2 and an empty error stream: having no round
// trip is an answer, not a failure.
const char* const kNoRoundTrip =
    "Решение не найдено, так как не возможно построить ни одного маршрута, проходящего через "
    "все населенные пункты.\n";

// The examples with the answers worked out by hand and by a separate enumeration.
struct Example {
    // Relative to kExamples.
    const char* file;
    // 0 when a round trip is found, 2 when there is none.
    int status;
    // The whole standard output: the towns in visiting order, a rule and the total. The return to
    // the first town is counted in the total but not listed.
    const char* out;
};

// In worked-example.dzk the legs are 1 -> 2 = 10, 1 -> 3 = 15, 2 -> 1 = 12, 2 -> 3 = 20 and 3 -> 2
// = 20, and 3 -> 1 is missing. The order 1, 2, 3 therefore cannot be closed, and 1, 3, 2 gives 15
// + 20 + 12 = 47.
const Example kExampleAnswers[] = {
    {"worked-example.dzk", 0, "Город №1\nГород №3\nГород №2\n__________\n47\n"},
    {"moscow-region-6.dzk", 0,
     "Москва\nСергиев Посад\nДмитров\nКлин\nТверь\nЗвенигород\n__________\n527\n"},
    {"volga-9-one-way.dzk", 0,
     "Тверь\nУглич\nЯрославль\nЧебоксары\nКазань\nСаратов\nСамара\nНижний Новгород\nКострома\n"
     "__________\n3908\n"},
    {"siberia-11-missing-roads.dzk", 0,
     "Новосибирск\nТомск\nКемерово\nКрасноярск\nИркутск\nАбакан\nНовокузнецк\nБийск\n"
     "Горно-Алтайск\nБарнаул\nОмск\n__________\n5840\n"},
    {"no-round-trip-5.dzk", 2, kNoRoundTrip},
};

TEST(SolveCommandTest, SolvesTheExamples) {
    for (const auto& e : kExampleAnswers) {
        // The empty string means no option and is not passed on. Both modes must print the same
        // text, so they have to agree on the route as well as on its length.
        for (const char* mode : {"--exhaustive", ""}) {
            std::vector<std::string> args{(kExamples / e.file).string()};
            if (*mode != '\0') args.insert(args.begin(), mode);
            const Outcome o = Solve(args);
            EXPECT_EQ(o.status, e.status) << e.file << " " << mode;
            EXPECT_EQ(o.out, e.out) << e.file << " " << mode;
            EXPECT_EQ(o.err, "") << e.file << " " << mode;
        }
    }
}

// Without the broken stream these files end with 0 and 2, so the test shows that a failed write
// replaces either status with 1.
TEST(SolveCommandTest, OutputThatCannotBeWrittenIsAnError) {
    for (const char* file : {"worked-example.dzk", "no-round-trip-5.dzk"}) {
        std::ostream broken(nullptr);  // every write fails, as on a full disk
        std::ostringstream err;
        EXPECT_EQ(SolveCommand({(kExamples / file).string()}, broken, err), 1) << file;
        EXPECT_EQ(err.str(), "Не удалось вывести результат.\n") << file;
    }
}

// Binary mode keeps the CR bytes that the tests look for. A file that cannot be opened gives an
// empty string, so callers must check for that themselves.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ExampleFilesTest, AreWindows1251WithCrLf) {
    // The worked example of the file format, line by line, in Windows-1251.
    const std::string gorod = "\xC3\xEE\xF0\xEE\xE4";  // "Город"
    // The literal is split after \xB9 because a hex escape takes in all the hex digits that
    // follow: written together, the 1 would become part of the escape.
    const std::string name1 = gorod +
                              " \xB9"
                              "1";
    const std::string name2 = gorod +
                              " \xB9"
                              "2";
    const std::string name3 = gorod +
                              " \xB9"
                              "3";
    // The count, the corner text and the column names come first, then one block for each row: its
    // name and its legs to towns 1, 2 and 3. The empty line in the last block is the missing leg 3
    // -> 1.
    const std::string lines[] = {"3",  gorod + "\xE0", name1, name2, name3, name1,
                                 "0",  "10",           "15",  name2, "12",  "0",
                                 "20", name3,          "",    "20",  "0"};
    std::string worked;
    for (const auto& line : lines) worked += line + "\r\n";
    // The 17 lines hold 68 bytes and their ends another 34, which makes 102. A slip in the
    // literals above shows up here, before the file is compared.
    ASSERT_EQ(worked.size(), 102U);
    EXPECT_EQ(ReadBytes(kExamples / "worked-example.dzk"), worked);

    for (const auto& e : kExampleAnswers) {
        const std::string bytes = ReadBytes(kExamples / e.file);
        ASSERT_FALSE(bytes.empty()) << e.file;
        EXPECT_TRUE(bytes.ends_with("\r\n")) << e.file;
        // Each LF must follow a CR; a CR on its own is not looked for. The test i > 0 has to come
        // first, since i - 1 would wrap around at the first byte.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << e.file << " @" << i;
            }
        }
    }
}

// Gives each test an empty place for its task files, so that names such as "missing.dzk" are sure
// not to exist there.
class SolveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep tests that run at the same time in separate
        // processes from deleting each other's files.
        dir_ = fs::temp_directory_path() /
               ("salesman-cli-" + std::to_string(::getpid()) + "-" + info->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode writes the line ends just as given, which matters because the tests mix LF and
    // CR LF. The temporary stream is closed at the end of its statement, so the bytes are in the
    // file before the path is handed to the solver.
    std::string Write(const std::string& name, std::string_view bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path dir_;
};

TEST_F(SolveFileTest, ResultsAndErrors) {
    // Two towns named A and B, lines ended by LF alone; 1 -> 2 is 7, 2 -> 1 is "$10".
    const std::string twoTowns = Write("two.dzk", "2\n\nA\nB\nA\n0\n7\nB\n$10\n0\n");
    // Town 2 cannot be left.
    const std::string stuck =
        Write("stuck.dzk", "2\r\n\r\nA\r\nB\r\nA\r\n0\r\n7\r\nB\r\n\r\n0\r\n");
    // Two bad cells: (1, 2) is read before (2, 1).
    const std::string bad =
        Write("bad.dzk", "2\r\n\r\nA\r\nB\r\nA\r\n0\r\nten\r\nB\r\n7 \r\n0\r\n");
    const std::string empty = Write("empty.dzk", "");
    const std::string notCount = Write("count.dzk", "3a\r\n");

    // "$10" is read as hexadecimal 16, so two.dzk gives 7 + 16 = 23. The last three rows tell
    // apart a missing file in an existing folder, a missing folder and a folder given in place of
    // a file.
    const struct {
        std::string file;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {twoTowns, 0, "A\nB\n__________\n23\n", ""},
        {stuck, 2, kNoRoundTrip, ""},
        {empty, 2, kNoRoundTrip, ""},  // a file without a count holds no towns
        {bad, 1, "", "'ten' is not a valid integer value.\n"},
        {notCount, 1, "", "Invalid numeric input.\n"},
        {(dir_ / "missing.dzk").string(), 1, "", "File not found.\n"},
        {(dir_ / "no-folder" / "x.dzk").string(), 1, "", "Invalid filename.\n"},
        {dir_.string(), 1, "", "File access denied.\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = Solve({c.file});
        EXPECT_EQ(o.status, c.status) << c.file;
        EXPECT_EQ(o.out, c.out) << c.file;
        EXPECT_EQ(o.err, c.err) << c.file;
    }
}

TEST_F(SolveFileTest, Json) {
    // The first name holds quotes, a backslash and Windows-1251 letters, so it needs both escaping
    // and conversion to UTF-8. The legs -5 and 2 add up to -3, which shows that negative lengths
    // are allowed.
    const std::string names =
        Write("names.dzk",
              "2\r\n\r\n\"Q\" \\ \xC3\xEE\xF0\xEE\xE4\r\nB\r\nA\r\n0\r\n-5\r\nB\r\n2\r\n0\r\n");
    Outcome o = Solve({"--json", names});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    // The time and the node count differ between runs, so only their form is checked. A proven
    // result has a lower bound equal to its total, here -3.
    const std::regex found(R"(\{"found": true, "total": -3, "route": \[1, 2\], )"
                           R"("names": \["\\"Q\\" \\\\ Город", "B"\], "seconds": \d+\.\d{6}, )"
                           R"("proven": true, "lowerBound": -3, "nodes": \d+\}\n)");
    EXPECT_TRUE(std::regex_match(o.out, found)) << o.out;

    // The single cell of this one-town table is empty, so the town has no leg to itself and there
    // is no round trip. The options follow the file name here, which is accepted too.
    o = Solve({Write("none.dzk", "1\r\n\r\nA\r\nA\r\n\r\n"), "--json", "--exhaustive"});
    EXPECT_EQ(o.status, 2);
    const std::regex none(
        R"(\{"found": false, "total": null, "route": \[\], "names": \[\], "seconds": \d+\.\d{6}\}\n)");
    EXPECT_TRUE(std::regex_match(o.out, none)) << o.out;
}

TEST(SolveCommandTest, BadArgumentsGiveTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--json"},
        {"--fast-please", "a.dzk"},
        {"-x", "a.dzk"},
        {"a.dzk", "b.dzk"},
        {"--", "a.dzk", "b.dzk"},
    };
    for (const auto& args : cases) {
        const Outcome o = Solve(args);
        EXPECT_EQ(o.status, 1) << testing::PrintToString(args);
        EXPECT_EQ(o.out, "") << testing::PrintToString(args);
        // The usage is searched for, not compared with the whole text, so a message about the
        // particular mistake may stand beside it.
        EXPECT_NE(o.err.find(SolveUsage()), std::string::npos) << testing::PrintToString(args);
    }

    // Usage that was asked for is a success and goes to standard output; after a mistake it goes
    // to the error stream.
    const Outcome help = Solve({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, SolveUsage());

    // After "--" a name that starts with "-" is a file name.
    const Outcome dashed = Solve({"--", "-no-such-file.dzk"});
    EXPECT_EQ(dashed.status, 1);
    EXPECT_EQ(dashed.err, "File not found.\n");
}

TEST(SolveCommandTest, OptionsSelectTheMode) {
    const ParsedArguments plain = ParseSolveArguments({"f.dzk"});
    // Stops the test when parsing failed, because the lines below dereference the options.
    ASSERT_TRUE(plain.options);
    EXPECT_EQ(plain.options->method, SearchMethod::kAuto);
    EXPECT_FALSE(plain.options->json);
    EXPECT_EQ(plain.options->file, "f.dzk");

    const ParsedArguments both = ParseSolveArguments({"--json", "f.dzk", "--exhaustive"});
    ASSERT_TRUE(both.options);
    EXPECT_EQ(both.options->method, SearchMethod::kExhaustive);
    EXPECT_TRUE(both.options->json);
}

// The full stop is added only when the last character sorts after '.'. The last byte of the
// Cyrillic message is above 0x7F, so comparing it as a signed char would wrongly leave the stop
// off.
TEST(SolveCommandTest, ErrorMessagesEndLikeTheErrorBox) {
    const std::pair<std::string, std::string> cases[] = {
        {"File not found", "File not found."},
        {"I/O error 5", "I/O error 5."},
        {"'x' is not a valid integer value", "'x' is not a valid integer value."},
        {"Слишком много городов", "Слишком много городов."},
        {"Already a sentence.", "Already a sentence."},
        {"Question?", "Question?."},  // '?' sorts after '.'
        {"Wow!", "Wow!"},             // '!' and ')' sort before it
        {"(see above)", "(see above)"},
        {"Ends in a dash -", "Ends in a dash -"},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) EXPECT_EQ(WithFullStop(message), shown);
}

TEST(SolveCommandTest, LineEndsAndJsonStrings) {
    // Only the pair CR LF becomes LF. A CR on its own stays, and so does LF CR, where the order is
    // reversed.
    EXPECT_EQ(ToLfLineEnds("a\r\nb\r\n\r\nc"), "a\nb\n\nc");
    EXPECT_EQ(ToLfLineEnds("lone\rCR\n\r"), "lone\rCR\n\r");

    const std::pair<std::string_view, std::string_view> cases[] = {
        {"plain", R"("plain")"},
        {"\"quoted\" back\\slash", R"("\"quoted\" back\\slash")"},
        {"tab\tline\nreturn\r", R"("tab\tline\nreturn\r")"},
        {std::string_view("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
        {"Город №1 €", "\"Город №1 €\""},
        {"\xF0\x9F\x9A\x97", "\"\xF0\x9F\x9A\x97\""},  // four-byte sequence kept
        {"a\xFF"
         "b",
         R"("a\ufffdb")"},                            // not UTF-8
        {"\xD0", R"("\ufffd")"},                      // cut short
        {"\xC0\x80", R"("\ufffd\ufffd")"},            // overlong
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},  // a surrogate
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json) << json;
}

// The installed program, run as a user would.
TEST(SolveExecutableTest, SolvesTheExamples) {
    for (const auto& e : kExampleAnswers) {
        // The error stream is merged into the pipe, so the comparison with the expected output
        // also fails if anything is printed there.
        const std::string command = std::string("'") + SALESMAN_SOLVE_EXE + "' '" +
                                    (kExamples / e.file).string() + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        std::array<char, 4096> buffer{};
        // The pipe is read to its end before pclose, so the program cannot block on a full pipe
        // while it is being waited for.
        while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
            out.append(buffer.data(), got);
        }
        const int status = ::pclose(pipe);
        // The exit status has a meaning only after a normal exit; a program ended by a signal
        // fails here.
        ASSERT_TRUE(WIFEXITED(status)) << e.file;
        EXPECT_EQ(WEXITSTATUS(status), e.status) << e.file;
        EXPECT_EQ(out, e.out) << e.file;
    }
    // Without arguments the program must report the error in its own exit status, just as
    // SolveCommand does.
    const int status =
        std::system((std::string("'") + SALESMAN_SOLVE_EXE + "' >/dev/null 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace salesman
