// Starting a program of ours as a child process, with its output caught in files, and waiting
// for its end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "program_folder.h"
#include "result/result.h"
#include "unique_handle.h"

namespace win32 {

// One argument quoted for CreateProcess's command line, so that the child's argv gets it back.
std::string QuoteArgument(std::string_view argument);

class ChildProcess {
public:
    struct StartOptions {
        bool captureOutput = false;  // stdout and stderr into files, read with Output()/Errors()
    };

    // Starts `program` (a full path) with `arguments`, all UTF-8, in the program's own folder (or
    // in `folder`, when given), with our environment and the NAME=VALUE settings of
    // `environment` laid over it; why not, when it cannot be started.
    static result::Result<ChildProcess> Start(const std::string& program,
                                              const std::vector<std::string>& arguments,
                                              StartOptions options,
                                              const std::vector<std::string>& environment = {},
                                              const std::string& folder = {});

    ChildProcess(ChildProcess&& other) noexcept = default;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is terminated: a test that fails half-way leaves nothing behind.
    ~ChildProcess();

    HANDLE Process() const { return process_.get(); }
    DWORD ProcessId() const { return processId_; }
    bool Running() const;
    // The exit code, or nothing if the child has not ended within `timeoutMs`.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs);
    void Terminate();

    // What the child wrote so far (complete once it has ended).
    std::string Output() const;
    std::string Errors() const;

private:
    ChildProcess() = default;

    UniqueHandle process_;
    DWORD processId_ = 0;
    UniqueHandle output_;
    UniqueHandle errors_;
};

}  // namespace win32
