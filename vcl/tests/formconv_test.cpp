// formconv.exe, the converter the build runs, started as a child process: its exit status, its
// messages, and what it leaves in the output file. The build takes the output as current when it
// exists, so it exists only after a conversion that succeeded, and then holds a stream that reads
// back as the form.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "win32/child_process.h"
#include "win32/program_folder.h"
#include "vcl/form_stream_reader.h"
#include "vcl/form_stream_writer.h"
#include "vcl/form_text_parser.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct RunResult {
    std::optional<DWORD> exitCode;  // nothing: it did not end in time
    std::string errors;
};

// A folder of its own for each test, removed afterwards.
class Formconv : public testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
        folder_ = fs::path(temp) / ("formconv_test_" + std::to_string(GetCurrentProcessId()) + "_" +
                                    testing::UnitTest::GetInstance()->current_test_info()->name());
        // Parameterised names hold a '/'.
        std::string name = folder_.filename().string();
        for (char& c : name) c = (c == '/' ? '_' : c);
        folder_ = folder_.parent_path() / name;
        fs::remove_all(folder_);
        ASSERT_TRUE(fs::create_directories(folder_));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path input() const { return folder_ / "form.dfm"; }
    fs::path output() const { return folder_ / "form.bin"; }

    static RunResult Convert(const std::vector<std::string>& arguments) {
        auto child = win32::ChildProcess::Start(win32::PathBeside("formconv.exe"), arguments,
                                                {.captureOutput = true})
                         .value();
        RunResult run;
        run.exitCode = child.WaitForExit(60000);
        run.errors = child.Errors();
        return run;
    }
    RunResult Convert() const { return Convert({input().string(), output().string()}); }

    // Nothing but the input, and the output when there is one, is left in the folder.
    std::vector<std::string> FilesLeft() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path folder_;
};

struct RunCase {
    const char* name;
    std::optional<std::string> text;  // the input file; nothing: there is none
    bool earlierOutput;               // an output of an earlier run is there
    DWORD exitCode;
    const char* message;  // part of standard error (nullptr: it stays empty)
};

// Names the case in test listings instead of dumping its text.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

const char* const Form =
    "object Form1: TForm1\n"
    "  Left = 201\n"
    "  Caption = 'Form1'\n"
    "  Font.Style = []\n"
    "  object Button1: TButton\n"
    "    Caption = 'Button1'\n"
    "    OnClick = Button1Click\n"
    "  end\n"
    "end\n";

const char* const FormWithFloatsAndCollections =
    "object StatusForm: TForm\n"
    "  Scale = 0.5\n"
    "  Limit = 1000.000000000000000000\n"
    "  Ratios = (1E15 -1.5E-3)\n"
    "  object StatusBar1: TStatusBar\n"
    "    Panels = <\n"
    "      item\n"
    "        Text = 'Ready'\n"
    "        Width = 50\n"
    "      end\n"
    "      item [1]\n"
    "      end>\n"
    "    Empty = <>\n"
    "  end\n"
    "end\n";

std::string Nested(int levels, const char* header) {
    std::string text;
    for (int level = 1; level <= levels; ++level) {
        text += std::string(static_cast<std::size_t>(2 * (level - 1)), ' ') + "object C" +
                std::to_string(level) + ": TX" + (level == levels ? header : "") + "\n";
    }
    for (int level = levels; level >= 1; --level) {
        text += std::string(static_cast<std::size_t>(2 * (level - 1)), ' ') + "end\n";
    }
    return text;
}

class FormconvRuns : public Formconv, public testing::WithParamInterface<RunCase> {};

TEST_P(FormconvRuns, ExitStatusMessageAndOutputFile) {
    const RunCase& c = GetParam();
    if (c.text) WriteFile(input(), *c.text);
    if (c.earlierOutput) WriteFile(output(), "an output of an earlier run");

    const RunResult run = Convert();
    ASSERT_EQ(run.exitCode, std::optional<DWORD>(c.exitCode)) << run.errors;

    if (c.exitCode == 0) {
        EXPECT_EQ(run.errors, "");
        ASSERT_TRUE(fs::exists(output()));
        const std::string written = ReadFile(output());
        const vcl::FormObject parsed = vcl::ParseTextForm(*c.text);
        const std::vector<std::uint8_t> expected = vcl::WriteFormStream(parsed);
        EXPECT_EQ(written, std::string(expected.begin(), expected.end()));
        EXPECT_EQ(vcl::ReadFormStream(
                      {reinterpret_cast<const std::uint8_t*>(written.data()), written.size()}),
                  parsed);
        EXPECT_EQ(FilesLeft(), (std::vector<std::string>{"form.bin", "form.dfm"}));
    } else {
        EXPECT_FALSE(fs::exists(output())) << "a failed run left an output behind";
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        // The message names the file (the input, or the output when that is what failed).
        EXPECT_NE(run.errors.find(input().string()), std::string::npos) << run.errors;
        EXPECT_EQ(FilesLeft(),
                  c.text ? std::vector<std::string>{"form.dfm"} : std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formconv, FormconvRuns,
    testing::ValuesIn(std::vector<RunCase>{
        {"PlainForm", Form, false, 0, nullptr},
        {"ReplacesAnEarlierOutput", Form, true, 0, nullptr},
        {"FloatsAndCollections", FormWithFloatsAndCollections, true, 0, nullptr},
        {"SyntaxError", "object A: TX\n  Left 1\nend\n", true, 1,
         ": line 2, column 8: expected '='"},
        // Once written and then refused by the reader: the class name's length byte read as a
        // prefix.
        {"ClassNameOf240", "object A: T" + std::string(239, 'x') + "\nend\n", true, 1,
         ": line 1, column 11: a class name of 240 characters"},
        // Once written and then refused by the reader: the position counted as level 65.
        {"ChildPositionAtLevel64", Nested(64, " [1]"), true, 1,
         ": line 64, column 142: nesting deeper than 64 levels"},
        {"NameOf256", "object A: TX\n  " + std::string(256, 'p') + " = 1\nend\n", true, 1,
         ": line 2, column 3: a property name of 256 characters"},
        {"ByteOrderMark", "\xEF\xBB\xBFobject A: TX\nend\n", true, 1,
         ": line 1, column 1: the text begins with a UTF-8 byte order mark"},
        {"BinaryForm",
         "TPF0\x02TX\x01"
         "A\0\0"s,
         true, 1, ": line 1, column 1: this is a binary form"},
        {"NulByte", "object A: TX\n  Left = \0\nend\n"s, true, 1,
         ": line 2, column 10: expected a value, found byte 0x00"},
        {"MissingInnerEnd",
         "object Form1: TForm1\n  object Button1: TButton\n    Caption = 'OK'\nend\n", true, 1,
         ": line 5, column 1: object Button1 (begun at line 2, column 3) is not closed"},
        {"LoneCrLineEnds", "object A: TX\r  Top = 1\r  Left 1\rend\r", true, 1,
         ": line 3, column 8: expected '='"},
        {"NoInput", std::nullopt, true, 1, "formconv: cannot read "},
        {"NoInputSaysWhy", std::nullopt, true, 1, ": No such file or directory"},
    }),
    [](const testing::TestParamInfo<RunCase>& param) { return param.param.name; });

TEST_F(Formconv, WrongUsageExitsWithTwoAndTouchesNothing) {
    WriteFile(input(), Form);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{},
          {input().string()},
          {input().string(), output().string(), "extra"}}) {
        const RunResult run = Convert(arguments);
        EXPECT_EQ(run.exitCode, std::optional<DWORD>(2u));
        EXPECT_NE(run.errors.find("usage: formconv TEXTFORM OUTPUT"), std::string::npos)
            << run.errors;
    }
    EXPECT_EQ(FilesLeft(), std::vector<std::string>{"form.dfm"});
}

TEST_F(Formconv, OutputThatCannotBeWrittenFailsAndLeavesNothing) {
    WriteFile(input(), Form);
    const fs::path unreachable = folder_ / "no such folder" / "form.bin";
    const RunResult run = Convert({input().string(), unreachable.string()});
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(1u));
    // The file it could not make, and the system's reason.
    EXPECT_EQ(run.errors, "formconv: cannot write " + unreachable.string() +
                              ".tmp: No such file or directory\r\n");
    EXPECT_EQ(FilesLeft(), std::vector<std::string>{"form.dfm"});
}

// The viewer's own form, as the build converts it.
TEST_F(Formconv, ConvertsTheViewersForm) {
    const fs::path form = fs::path(win32::ProgramFolder()) / VIEWER_FORM_FROM_PROGRAMS;
    ASSERT_TRUE(fs::exists(form)) << form.string();
    const RunResult run = Convert({form.string(), output().string()});
    ASSERT_EQ(run.exitCode, std::optional<DWORD>(0u)) << run.errors;
    const std::string written = ReadFile(output());
    const vcl::FormObject read = vcl::ReadFormStream(
        {reinterpret_cast<const std::uint8_t*>(written.data()), written.size()});
    EXPECT_EQ(read, vcl::ParseTextForm(ReadFile(form)));
    EXPECT_EQ(read.className, "TForm1");
}

}  // namespace
