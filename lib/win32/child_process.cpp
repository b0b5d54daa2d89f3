#include "child_process.h"

#include "system_message.h"
#include "utf8.h"

#include <cstring>
#include <utility>

namespace win32 {

using result::Failure;

namespace {

// A temporary file for one of the child's streams: the child writes through a handle of its own
// that always appends, we read through ours, and the file goes when the last handle closes.
struct CaptureFile {
    UniqueHandle reader;
    UniqueHandle childWriter;  // inheritable; ours to close once the child has started
};

result::Result<CaptureFile> CreateCaptureFile() {
    char folder[MAX_PATH];
    char path[MAX_PATH];
    if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "vdr", 0, path) == 0)
        return Failure("cannot name a file for the child's output");
    constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    UniqueHandle reader(CreateFileA(path, GENERIC_READ | DELETE, shareAll, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!reader) return Failure("cannot create " + std::string(path));
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    UniqueHandle writer(CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE, shareAll, &inheritable,
                                    OPEN_EXISTING, 0, nullptr));
    if (!writer) return Failure("cannot open " + std::string(path) + " for the child");
    return CaptureFile{std::move(reader), std::move(writer)};
}

std::string ReadWholeFile(HANDLE file) {
    if (file == nullptr) return {};
    std::string text;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
        text.append(chunk, read);
    return text;
}

// Our environment with `settings` (NAME=VALUE) laid over it, as the block CreateProcess takes:
// NUL-ended strings, then one more NUL.
std::string EnvironmentWith(const std::vector<std::string>& settings) {
    auto nameOf = [](std::string_view setting) {
        // A leading '=' belongs to the name (Windows keeps "=C:" style entries).
        return setting.substr(0, setting.find('=', 1));
    };
    std::string block;
    if (char* current = GetEnvironmentStringsA()) {
        for (const char* entry = current; *entry != '\0'; entry += std::strlen(entry) + 1) {
            const std::string_view name = nameOf(entry);
            bool replaced = false;
            for (const std::string& setting : settings)
                replaced = replaced || nameOf(setting) == name;
            if (!replaced) block.append(entry).push_back('\0');
        }
        FreeEnvironmentStringsA(current);
    }
    for (const std::string& setting : settings) block.append(setting).push_back('\0');
    block.push_back('\0');
    return block;
}

}  // namespace

std::string QuoteArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(argument);
    // Backslashes count only before a quote: double them there, and before the closing quote.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

result::Result<ChildProcess> ChildProcess::Start(const std::string& program,
                                                 const std::vector<std::string>& arguments,
                                                 StartOptions options,
                                                 const std::vector<std::string>& settings,
                                                 const std::string& startFolder) {
    std::string commandLine = QuoteArgument(program);
    for (const std::string& argument : arguments) {
        commandLine.push_back(' ');
        commandLine.append(QuoteArgument(argument));
    }

    ChildProcess child;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The child's ends of its streams: closed here once it has started (or failed to).
    UniqueHandle input;
    CaptureFile output;
    CaptureFile errors;
    if (options.captureOutput) {
        auto outputFile = CreateCaptureFile();
        if (!outputFile) return Failure(outputFile.error());
        auto errorsFile = CreateCaptureFile();
        if (!errorsFile) return Failure(errorsFile.error());
        output = std::move(*outputFile);
        errors = std::move(*errorsFile);
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        input.reset(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, 0, nullptr));
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.get();
        startup.hStdOutput = output.childWriter.get();
        startup.hStdError = errors.childWriter.get();
    }
    const std::string folder =
        startFolder.empty() ? program.substr(0, program.find_last_of("\\/")) : startFolder;
    std::string environment;
    if (!settings.empty()) environment = EnvironmentWith(settings);
    PROCESS_INFORMATION started{};
    // The wide call, so that names outside the ANSI code page reach the child whole; the
    // environment block stays in the ANSI code page, as GetEnvironmentStringsA gave it.
    std::wstring wideCommandLine = win32::Wide(commandLine);
    const BOOL ok = CreateProcessW(win32::Wide(program).c_str(), wideCommandLine.data(), nullptr,
                                   nullptr, options.captureOutput ? TRUE : FALSE, 0,
                                   environment.empty() ? nullptr : environment.data(),
                                   win32::Wide(folder).c_str(), &startup, &started);
    if (!ok) {
        return Failure("cannot start " + program + ": " + SystemErrorText(GetLastError()));
    }
    const UniqueHandle thread(started.hThread);
    child.process_.reset(started.hProcess);
    child.processId_ = started.dwProcessId;
    child.output_ = std::move(output.reader);
    child.errors_ = std::move(errors.reader);
    return child;
}

ChildProcess::~ChildProcess() { Terminate(); }

bool ChildProcess::Running() const {
    return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> ChildProcess::WaitForExit(DWORD timeoutMs) {
    if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

void ChildProcess::Terminate() {
    if (!Running()) return;
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 5000);
}

std::string ChildProcess::Output() const { return ReadWholeFile(output_.get()); }
std::string ChildProcess::Errors() const { return ReadWholeFile(errors_.get()); }

}  // namespace win32
