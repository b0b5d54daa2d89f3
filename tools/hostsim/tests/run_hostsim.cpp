/*
 * Runs hostsim.exe as a child process with its two output streams sent to files, waits for it, and
 * reads the files back once it has ended. Files let the child print any amount without the parent
 * having to read meanwhile. Runs in one process share the output folder, which is emptied at the
 * start of each, and pass variables through the process's own environment, so they must follow one
 * another and not overlap.
 */
#include "run_hostsim.h"

#include <windows.h>

#include <cstdio>

namespace {

std::string Quote(const std::string& argument) {
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the pending backslashes are doubled and one more escapes the quote: one
        // backslash and a quote become three backslashes and a quote. Before other characters they
        // stay as they were.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Doubled because the closing quote follows; otherwise the last backslash would escape it.
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

// A file that cannot be opened reads as empty text. Binary mode keeps carriage returns, which
// Lines drops.
std::string ReadWhole(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

HANDLE InheritableFile(const std::string& path) {
    // TRUE makes the handle inheritable; without it the child could not write to the file.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::string Joined(const std::string& folder, const std::string& name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).append(1, '\\').append(name);
    return path;
}

std::string BinFolder() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/"));
}

// The process id keeps test programs running at the same time apart. Within one process the same
// name gives the same folder, with its files deleted but its subfolders left.
std::string FreshFolder(const std::string& name) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "hostsim-test-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + found.cFileName).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return folder;
}

// Empty lines are kept, and a last line without a line break counts too: "a\r\n\nb" gives "a", ""
// and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

HostsimRun RunHostsim(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    const std::string folder = FreshFolder("output");
    const std::string outPath = Joined(folder, "out.txt"), errPath = Joined(folder, "err.txt");
    const std::string program = Joined(BinFolder(), "hostsim.exe");
    std::string commandLine = Quote(program);
    for (const std::string& argument : arguments) commandLine.append(1, ' ').append(Quote(argument));

    // The child gets a copy of this process's environment, so the variables must be set before it
    // starts. The first equals sign splits name from value: A=b=c sets A to b=c.
    for (const std::string& assignment : environment) {
        const size_t equals = assignment.find('=');
        SetEnvironmentVariableA(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str());
    }
    HostsimRun run;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = InheritableFile(outPath);
    startup.hStdError = InheritableFile(errPath);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        BinFolder().c_str(), &startup, &process);
    // The child holds its own copies by now. These are closed, and the variables removed, before
    // the early return, so a failed start leaves neither behind.
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    for (const std::string& assignment : environment)
        SetEnvironmentVariableA(assignment.substr(0, assignment.find('=')).c_str(), nullptr);
    if (!started) {
        run.errors = "could not start " + program;
        return run;
    }
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
        run.finished = true;
        GetExitCodeProcess(process.hProcess, &run.exitCode);
    } else {
        // Termination is asynchronous, so the wait lets the process end before its output is read.
        // The 99 is not stored in the run; finished tells the caller of the timeout.
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 10000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.output = ReadWhole(outPath);
    run.errors = ReadWhole(errPath);
    return run;
}
