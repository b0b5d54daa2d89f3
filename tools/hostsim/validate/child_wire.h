// What the validator and its child process say to each other, both ends in one place: the
// child's command line (hostsim.exe started again with the hidden argument --validate-child), the
// lines the child appends to its results file as each check ends, and the exit codes by which
// the child says how it ended by itself. The progress block (progress_block.h) carries the rest,
// what the child was doing when it ended otherwise.
//
// Results file, one line per event, fields between tabs, '\n' at the end:
//   result <TAB> check <TAB> verdict <TAB> milliseconds <TAB> seen
//       check: position in AllChecks(), decimal; verdict: PASS, FAIL or NOTRUN;
//       milliseconds: decimal with a point ("12.500"); seen: the rest of the line
//   note <TAB> check <TAB> text
//       a note of the check's outcome (CheckOutcome::notes), each before the check's result
//   cannot-load <TAB> why      the DLL cannot be loaded, and why: nothing more will come
//   done                       every check ran
// Tabs and line ends inside `seen`, `text` and `why` become blanks on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "check_table.h"
#include "progress_block.h"
#include "result/result.h"
#include "win32/unique_handle.h"

namespace hostsim {

constexpr char ValidateChildArgument[] = "--validate-child";

// How the child ends by itself. A plug-in does not produce these by accident: they are neither the
// small numbers of exit() and abort() nor the 0xC0000000 and up of an exception.
constexpr unsigned long ChildFinished = 0x48560000;    // every check ran; the "done" line says so
constexpr unsigned long ChildCannotLoad = 0x48560001;  // the DLL cannot be loaded; a line says why
constexpr unsigned long ChildBadArguments = 0x48560002;  // its arguments, its block or its file
constexpr unsigned long ChildPluginEnded = 0x48560003;   // the plug-in ended the checks' thread
// The checks so far have their results, but the plug-in left the process short of GDI handles:
// the next check is to run in a fresh process.
constexpr unsigned long ChildWantsFreshProcess = 0x48560004;

// The child's arguments after --validate-child, in this order, each option with its value:
//   --strictness N --seed N --first N --progress NAME --results PATH --hung LIST  PLUGIN
struct ChildArguments {
    std::string pluginPath;
    int strictness = DefaultStrictness;
    uint64_t seed = 0;
    size_t first = 0;          // position in ChecksAt(strictness) of the first check to run
    std::string progressName;  // of the shared progress block
    std::string resultsPath;   // the results file, appended to
    std::vector<HungMessage> hung;
};

// The child's command line after the program, --validate-child first.
std::vector<std::string> ChildCommandLine(const ChildArguments& arguments);
// The arguments after --validate-child, or which of them does not fit.
result::Result<ChildArguments> ParseChildArguments(const std::vector<std::string>& arguments);

// The value of --hung: "none", or "target:code:check" for each message, commas between; target
// a MessageTarget (2 the entry, 3 the handler) and check a position in AllChecks(), in decimal,
// the code in 8 hexadecimal digits.
std::string HungMessagesText(const std::vector<HungMessage>& hung);
result::Result<std::vector<HungMessage>> ParseHungMessages(const std::string& text);

// A line of the results file: a check's outcome or a note of it, why the DLL could not be
// loaded, or the end.
struct ChildLine {
    enum class Kind { Result, Note, CannotLoad, Done };
    Kind kind = Kind::Result;
    size_t check = 0;      // position in AllChecks(), for a result and a note
    CheckOutcome outcome;  // for a result, without its notes (they come in lines of their own)
    std::string why;       // for a DLL that cannot be loaded; a note's text
};

// The lines, each with its '\n'.
std::string ResultLine(size_t check, const CheckOutcome& outcome);
std::string NoteLine(size_t check, const std::string& note);
// The outcome of a check as the child writes it: a line for each of its notes, then its result.
std::string OutcomeLines(size_t check, const CheckOutcome& outcome);
std::string CannotLoadLine(const std::string& why);
std::string DoneLine();
// A line without its '\n', or why it is none the child writes.
result::Result<ChildLine> ParseChildLine(const std::string& line);

// The child's end of the results file: appends, and shares it with the parent reading it.
class ResultsWriter {
public:
    explicit ResultsWriter(const std::string& path);
    bool IsOpen() const { return static_cast<bool>(file_); }
    void Write(const std::string& line) const;

private:
    win32::UniqueHandle file_;
};

// The parent's end: the lines the child has finished since the last look. A line the child is
// still writing waits for its '\n'; one that is no line of the child's is passed over.
class ResultsReader {
public:
    explicit ResultsReader(std::string path) : path_(std::move(path)) {}
    std::vector<ChildLine> NewLines();

private:
    std::string path_;
    size_t read_ = 0;      // bytes of the file read so far
    std::string pending_;  // those of them after the last whole line
};

}  // namespace hostsim
