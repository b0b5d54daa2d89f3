// The validator's report for people, a table that grows as the checks end, and for build
// pipelines, the same as JSON and as JUnit XML.
#pragma once

#include <string>

#include "validator.h"

namespace hostsim {

// The lines above the table: what is checked, how far, with which seed; then the column heads.
// The JSON report's layout, which grows by one when a member changes meaning or goes.
constexpr int ReportSchemaVersion = 2;

// The lines above the table: what is checked (as named, and the full path when it differs), how
// far, with which seed; then the column heads.
std::string ReportHeading(const std::string& pluginPath, const std::string& fullPath,
                          const Strictness& settings, uint32_t seed, size_t checks);
// One check: its name, PASS, FAIL or NOT RUN, its time and its rule, and below them what was seen.
std::string ReportRow(const CheckReport& report);
// The last line.
std::string ReportSummary(const ValidationReport& report);
std::string ReportJson(const ValidationReport& report);
// JUnit XML: one test suite, a test case a check; a failed check carries a failure with its rule
// and what was seen, one not run is skipped with why.
std::string ReportJunit(const ValidationReport& report);

// "PASS", "FAIL", "NOT RUN"
const char* VerdictName(Verdict verdict);

}  // namespace hostsim
