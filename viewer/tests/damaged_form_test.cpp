// blockpeek.exe with a damaged or faulty form description: the real program, copied with its
// "TFORM1" resource replaced, must not crash but show one message box that says what is wrong
// and where, and end with exit code 0 once the box is closed.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "win32/unique_handle.h"
#include "vcl/form_stream_writer.h"
#include "vcl/form_text_parser.h"
#include "testing/test_helpers.h"
#include "window_driver/window_query.h"

namespace {

// The Windows resource functions take a numeric type in the pointer value itself, so this pointer
// must never be dereferenced. It is an LPCSTR to suit the A functions called below.
const auto RcData = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(10));  // RT_RCDATA

using window_driver::TopLevelWindows;

// `found` carries the address of the caller's WORD.
BOOL CALLBACK NoteLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found) {
    *reinterpret_cast<WORD*>(found) = language;
    // Returning FALSE ends the enumeration, so the first language found is the one kept.
    return FALSE;
}

// A copy of the shipped program with its form description replaced by `description`.
class ProgramCopy {
public:
    // Any step that fails leaves ready_ false and throws nothing, so a caller has to ask ready()
    // before starting the copy.
    ProgramCopy(const std::string& tag, const std::vector<std::uint8_t>& description) {
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        path_ = std::string(folder) + "blockpeek_" + tag + ".exe";
        title_ = "blockpeek_" + tag;
        // FALSE lets the copy overwrite a file of the same name left in the temporary folder.
        if (!CopyFileA("blockpeek.exe", path_.c_str(), FALSE)) return;

        // A resource is identified by type, name and language together. Writing under another
        // language would add a second TFORM1 beside the original instead of replacing it, so the
        // original's language is looked up first.
        WORD language = 0;
        const win32::UniqueModule original(
            LoadLibraryExA("blockpeek.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE));
        if (original) {
            EnumResourceLanguagesA(original.get(), RcData, "TFORM1", NoteLanguage,
                                   reinterpret_cast<LONG_PTR>(&language));
        }
        HANDLE update = BeginUpdateResourceA(path_.c_str(), FALSE);
        if (update == nullptr) return;
        // UpdateResourceA takes a non-const pointer, hence the copy. An empty description passes
        // null and size 0, which deletes the resource.
        std::vector<std::uint8_t> data = description;
        const BOOL replaced =
            UpdateResourceA(update, RcData, "TFORM1", language,
                            data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
        // EndUpdateResourceA stands first in the condition so that it runs even after a failed
        // replacement, when TRUE discards the changes. The copy is ready only if both calls
        // succeeded.
        ready_ = EndUpdateResourceA(update, replaced ? FALSE : TRUE) && replaced;
    }
    // Windows refuses to delete the file of a running program, so the process must have ended by
    // now.
    ~ProgramCopy() { DeleteFileA(path_.c_str()); }

    bool ready() const { return ready_; }
    const std::string& path() const { return path_; }
    // The application's title: the program file's name without its extension.
    const std::string& title() const { return title_; }

private:
    std::string path_;
    std::string title_;
    bool ready_ = false;
};

std::vector<std::uint8_t> Convert(const std::string& text) {
    return vcl::WriteFormStream(vcl::ParseTextForm(text));
}

// The viewer's own description with one change.
std::string ViewerFormWith(const std::string& extraEditProperty,
                           const std::string& extraComponent) {
    // The first insert lands among Edit1's properties and the second between two whole components,
    // so each must be empty or consist of complete lines ending in a newline. With both empty the
    // form is valid.
    return "object Form1: TForm1\n"
           "  Left = 201\n"
           "  Top = 170\n"
           "  Width = 783\n"
           "  Height = 540\n"
           "  Caption = 'Form1'\n"
           "  object Edit1: TEdit\n"
           "    Left = 112\n"
           "    Top = 112\n"
           "    Width = 121\n"
           "    Height = 21\n"
           "    TabOrder = 0\n"
           "    Text = 'Edit1'\n" +
           extraEditProperty +
           "  end\n"
           "  object Button1: TButton\n"
           "    Caption = 'Button1'\n"
           "    OnClick = Button1Click\n"
           "  end\n" +
           extraComponent +
           "  object Memo1: TMemo\n"
           "    Lines.Strings = (\n"
           "      'Memo1')\n"
           "  end\n"
           "end\n";
}

// The name also becomes part of the copy's file name and of the expected box title, so it must be
// unique and fit for a file name.
struct DamagedFormCase {
    const char* name;
    std::vector<std::uint8_t> description;
    std::vector<const char*> messageParts;  // each must appear in the box's text
};

void PrintTo(const DamagedFormCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
std::vector<DamagedFormCase> DamagedFormCases() {
    const std::vector<std::uint8_t> good = Convert(ViewerFormWith("", ""));
    // Sixty bytes go beyond the signature, the names and the first property name, which take 22
    // bytes, so reading starts well and runs out later.
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 60);
    std::vector<std::uint8_t> wrongSignature = good;
    wrongSignature[3] = '1';
    // The value of Form1.Left, the first property, begins right after its name.
    const std::string header = "TPF0\x06" "TForm1\x05" "Form1\x04" "Left";
    // The header is 4 + 7 + 6 + 5 = 22 bytes long, which puts the value's type byte at offset 22,
    // the offset the message must name. Its literal is split because the F of Form1 would
    // otherwise be read as part of the hex escape.
    std::vector<std::uint8_t> unknownType(header.begin(), header.end());
    unknownType.push_back(0x63);
    // The + 1 skips the type byte that 0x63 replaces, so the rest of the stream keeps its offsets.
    unknownType.insert(unknownType.end(), good.begin() + static_cast<std::ptrdiff_t>(header.size() + 1), good.end());
    return {
        {"Truncated", truncated, {"Error reading TFORM1", "truncated", "offset"}},
        {"WrongSignature", wrongSignature, {"Error reading TFORM1", "signature TPF0"}},
        {"UnknownTypeByte", unknownType,
         {"Error reading TFORM1", "unknown value type 0x63", "offset 22", "Form1.Left"}},
        {"UnknownProperty", Convert(ViewerFormWith("    Bogus = 1\n", "")),
         {"Error reading TFORM1", "unknown property Bogus", "Edit1"}},
        {"UnknownClass", Convert(ViewerFormWith("", "  object List1: TListBox\n  end\n")),
         {"Error reading TFORM1", "unknown component class TListBox", "List1"}},
        {"UnknownHandler",
         Convert(ViewerFormWith("", "  object Button2: TButton\n    OnClick = Button2Click\n  end\n")),
         {"Error reading TFORM1", "unknown event handler Button2Click", "Button2.OnClick"}},
    };
}
// clang-format on

class DamagedViewerForm : public testing::TestWithParam<DamagedFormCase> {};

TEST_P(DamagedViewerForm, ShowsOneBoxSayingWhatAndEndsWithExitCodeZero) {
    const DamagedFormCase& c = GetParam();
    // Declared before the process handles and therefore destroyed after them, once the program has
    // ended.
    ProgramCopy program(c.name, c.description);
    ASSERT_TRUE(program.ready()) << "cannot make " << program.path();

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessA wants a writable command line, and the quotes keep a path with spaces in one
    // piece.
    std::string commandLine = "\"" + program.path() + "\"";
    ASSERT_TRUE(CreateProcessA(program.path().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                               0, nullptr, nullptr, &startup, &process));
    const win32::UniqueHandle thread(process.hThread);
    const win32::UniqueHandle processHandle(process.hProcess);

    // Waits (up to a bound that only a hung program reaches) for the box.
    HWND box = nullptr;
    // Up to 300 rounds of 50 ms, about 15 seconds. The wait on the process is both the pause
    // between looks and the way out if the program ends without a box.
    for (int i = 0; i < 300 && box == nullptr; ++i) {
        for (HWND window : TopLevelWindows(process.dwProcessId)) {
            // "#32770" is the system's window class for dialogs, message boxes included.
            if (window_driver::ClassName(window) == "#32770") box = window;
        }
        if (box == nullptr && WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    if (box != nullptr) {
        EXPECT_EQ(window_driver::WindowTitle(box), program.title());
        std::string text;
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            // A message box's icon is a Static too, but without text, so the search goes on until
            // one yields some.
            if (window_driver::ClassName(child) == "Static" && text.empty())
                text = window_driver::WindowTitle(child);
        }
        for (const char* part : c.messageParts) {
            EXPECT_NE(text.find(part), std::string::npos)
                << "'" << part << "' missing from: " << text;
        }
        // Only the box: no form was left standing.
        for (HWND window : TopLevelWindows(process.dwProcessId)) {
            EXPECT_EQ(window_driver::ClassName(window), "#32770");
        }
        // Posted, not sent, so the test does not block while the box closes.
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else {
        ADD_FAILURE() << "no message box appeared";
    }

    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        // Exit code 99 makes the check below fail as well.
        TerminateProcess(process.hProcess, 99);
        ADD_FAILURE() << "the program did not end after its box was closed";
    }
    // Starts at 1 so that a failed query cannot pass for exit code 0.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
}

INSTANTIATE_TEST_SUITE_P(Startup, DamagedViewerForm, testing::ValuesIn(DamagedFormCases()),
                         test_helpers::CaseName);

}  // namespace
