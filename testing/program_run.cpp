/*
 * Starts programs for the tests and gathers what they leave behind, with small helpers for
 * folders, files and lines of text. Both public runners go through one function, which starts the
 * child, waits for it within the time-out and then collects its two streams. Failures are reported
 * in the returned values: an unfinished run, or an empty file.
 */
#include "program_run.h"

#include <utility>

#include "win32/child_process.h"
#include "file_bytes/file_bytes.h"
#include "win32/program_folder.h"

namespace {

ProgramRun Run(std::string_view fileName, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const std::string& folder,
               DWORD timeoutMs) {
    ProgramRun run;
    auto child = win32::ChildProcess::Start(win32::PathBeside(fileName), arguments,
                                            {.captureOutput = true}, environment, folder);
    if (!child) {
        run.errors = child.error();
        return run;
    }
    if (const auto code = child->WaitForExit(timeoutMs)) {
        run.finished = true;
        run.exitCode = *code;
    } else {
        // A child that outlasts the time-out is stopped before its streams are collected below;
        // `finished` stays false and `exitCode` 0.
        child->Terminate();
    }
    run.output = child->Output();
    run.errors = child->Errors();
    return run;
}

}  // namespace

ProgramRun RunProgram(std::string_view fileName, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, DWORD timeoutMs) {
    return Run(fileName, arguments, environment, {}, timeoutMs);
}

ProgramRun RunProgramIn(const std::string& folder, std::string_view fileName,
                        const std::vector<std::string>& arguments, DWORD timeoutMs) {
    return Run(fileName, arguments, {}, folder, timeoutMs);
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder + "\\" + name;
}

std::string FreshFolder(const std::string& name) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps test programs that run at the same time apart. GetTempPathA ends its
    // path with a backslash, so none is added.
    const std::string folder =
        std::string(temp) + "test-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    // Fails when the folder is already there, which is fine: the loop below deletes the files left
    // in it.
    CreateDirectoryA(folder.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((folder + "\\" + found.cFileName).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return folder;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    auto bytes = file_bytes::Load(path);
    return bytes ? std::move(*bytes) : std::vector<uint8_t>();
}

std::string ReadFileText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Empty lines are kept and every CR is dropped: "a\r\n\nb" gives "a", "" and "b".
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
    // Keeps a last line that has no LF; text that ends with one gains no extra empty line.
    if (!line.empty()) lines.push_back(line);
    return lines;
}
