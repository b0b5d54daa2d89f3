// Running a program of ours to its end as a user would from a console: the program beside the
// test program, its output caught, its exit status kept. Built on ChildProcess, the one way the
// tests start programs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ProgramRun {
    bool finished = false;  // false: it did not end within the time-out and was stopped
    unsigned long exitCode = 0;
    std::string output;
    std::string errors;
};

// Runs `fileName` from the test program's folder with `arguments` and NAME=VALUE `environment`
// settings, and waits for its end (at most `timeoutMs`). A program that cannot be started gives
// a run that did not finish, with the reason in `errors`.
ProgramRun RunProgram(std::string_view fileName, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {}, DWORD timeoutMs = 120000);
// The same with another current folder than the program's own (UTF-8).
ProgramRun RunProgramIn(const std::string& folder, std::string_view fileName,
                        const std::vector<std::string>& arguments, DWORD timeoutMs = 120000);

// A fresh, empty folder for one test's files, under the system's temporary folder.
std::string FreshFolder(const std::string& name);

// folder\name
std::string Joined(const std::string& folder, const std::string& name);

// The whole of a file, as bytes or as text; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);

// The lines of a program's output, without their CR LF or LF.
std::vector<std::string> Lines(const std::string& text);
