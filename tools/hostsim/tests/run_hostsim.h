// Runs the shipped hostsim.exe (beside the test program) as a user would, with its output
// caught in files, and gives back its exit status and what it printed.
#pragma once

#include <string>
#include <vector>

struct HostsimRun {
    bool finished = false;  // false: it did not end within the time-out and was stopped
    unsigned long exitCode = 0;
    std::string output;
    std::string errors;
};

HostsimRun RunHostsim(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});

// The folder of the running test program, which holds hostsim.exe, the plug-ins and fixtures.
std::string BinFolder();

// A fresh, empty folder for one test's files, under the system's temporary folder.
std::string FreshFolder(const std::string& name);

// folder\name
std::string Joined(const std::string& folder, const std::string& name);

std::vector<std::string> Lines(const std::string& text);
