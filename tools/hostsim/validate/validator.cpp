#include "validator.h"

#include <windows.h>

#include <cstdio>
#include <map>

#include "child_end.h"
#include "child_run.h"
#include "child_wire.h"
#include "owner/unique_file.h"
#include "progress_block.h"
#include "report.h"
#include "win32/program_folder.h"
#include "win32/utf8.h"

namespace hostsim {

namespace {

std::string TemporaryFile() {
    wchar_t folder[MAX_PATH] = {};
    wchar_t path[MAX_PATH] = {};
    // With 0 as its number GetTempFileNameW also creates the file, which reserves the name and
    // lets RunValidation open it with TRUNCATE_EXISTING. An empty result means that no file could
    // be made.
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"hsv", 0, path) == 0)
        return {};
    return win32::Utf8(path);
}

uint32_t ClockSeed() {
    // Different from run to run and from process to process; any value will do.
    uint64_t mixed = static_cast<uint64_t>(CounterNow()) ^ (uint64_t{GetCurrentProcessId()} << 32);
    mixed ^= mixed >> 33;
    mixed *= 0xFF51AFD7ED558CCDull;
    mixed ^= mixed >> 33;
    return static_cast<uint32_t>(mixed % 1000000000u);
}

// The verdicts of the checks of a run as they come, in any order, each told to `onCheck` as soon
// as every check before it in the table has one.
class Verdicts {
public:
    Verdicts(std::vector<CheckReport>& checks,
             const std::function<void(const CheckReport&)>& onCheck)
        : checks_(checks), onCheck_(onCheck), known_(checks.size(), false) {}

    // The check at `position` of the run.
    size_t CheckAt(size_t position) const { return checks_[position].check; }

    void Record(size_t position, CheckOutcome outcome) {
        checks_[position].outcome = std::move(outcome);
        known_[position] = true;
        while (told_ < checks_.size() && known_[told_]) onCheck_(checks_[told_++]);
    }
    // The verdict of check `check` of AllChecks(); one the run does not have is passed over.
    void RecordCheck(size_t check, CheckOutcome outcome) {
        for (size_t position = 0; position < checks_.size(); ++position)
            if (checks_[position].check == check) return Record(position, std::move(outcome));
    }
    // The first position from `from` on without a verdict; the number of checks when none.
    size_t FirstUnknown(size_t from) const {
        while (from < checks_.size() && known_[from]) ++from;
        return from;
    }
    // Every check still without a verdict is not run, for `why`.
    void NotRunAll(const std::string& why) {
        for (size_t position = 0; position < checks_.size(); ++position)
            if (!known_[position]) Record(position, NotRun(why));
    }

private:
    std::vector<CheckReport>& checks_;
    const std::function<void(const CheckReport&)>& onCheck_;
    std::vector<bool> known_;
    size_t told_ = 0;  // checks told to onCheck_
};

}  // namespace

size_t ValidationReport::Count(Verdict verdict) const {
    size_t count = 0;
    for (const CheckReport& check : checks) count += check.outcome.verdict == verdict ? 1 : 0;
    return count;
}

int ValidationReport::ExitStatus() const {
    // A file that is no 32-bit DLL is not a plug-in to check at all; one that is and does not
    // load has failed a check.
    if (!cannotRun.empty()) return 2;
    // Check 0 is file.format, so its failure means there was no plug-in to check and gives 2, not
    // the 1 of a failed check.
    for (const CheckReport& check : checks)
        if (check.check == 0 && check.outcome.verdict == Verdict::Fail) return 2;
    // A check that did not run counts against 0 just as a failed one does: nine passes and one
    // NotRun give 1.
    return Count(Verdict::Pass) == checks.size() ? 0 : 1;
}

ValidationReport RunValidation(const ValidationOptions& options, const std::string& program,
                               const std::function<void(const CheckReport&)>& onCheck) {
    const int64_t started = CounterNow();
    ValidationReport report;
    report.pluginPath = options.pluginPath;
    report.pluginFullPath =
        options.pluginFullPath.empty() ? options.pluginPath : options.pluginFullPath;
    report.settings = StrictnessAt(options.strictness);
    report.seed = options.seed ? *options.seed : ClockSeed();
    report.timeoutSeconds = options.timeoutSeconds;
    for (const size_t check : ChecksAt(options.strictness))
        report.checks.push_back({check, NotRun("not reached")});
    Verdicts verdicts(report.checks, onCheck);

    const std::string resultsPath = TemporaryFile();
    const std::string progressName = "hostsim-validate-" + std::to_string(GetCurrentProcessId()) +
                                     "-" + std::to_string(static_cast<unsigned long long>(started));
    SharedProgress progress;
    const auto shared = progress.Create(progressName);
    if (resultsPath.empty() || !shared) {
        report.cannotRun =
            shared ? std::string("no temporary file for their results") : shared.error();
        verdicts.NotRunAll(report.cannotRun);
        return report;
    }
    std::vector<HungMessage> hung;
    // The notes of each check whose result has not come yet, by its position in AllChecks().
    std::map<size_t, std::vector<std::string>> notes;

    // One child after another, each from the first check without a verdict, until every check
    // has one or the run cannot go on.
    size_t first = 0;
    while (report.cannotLoad.empty() && report.cannotRun.empty() && first < report.checks.size()) {
        const ChildArguments arguments{
            report.pluginFullPath, options.strictness, report.seed, first,
            progressName,          resultsPath,        hung};
        bool done = false;
        const auto end = RunChild(program, arguments, *progress.Block(), options.timeoutSeconds,
                                  [&](const ChildLine& line) {
                                      if (line.kind == ChildLine::Kind::CannotLoad) {
                                          report.cannotLoad = line.why;
                                      } else if (line.kind == ChildLine::Kind::Done) {
                                          done = true;
                                      } else if (line.kind == ChildLine::Kind::Note) {
                                          notes[line.check].push_back(line.why);
                                      } else {
                                          CheckOutcome outcome = line.outcome;
                                          outcome.notes = std::move(notes[line.check]);
                                          notes.erase(line.check);
                                          verdicts.RecordCheck(line.check, std::move(outcome));
                                      }
                                  });
        if (!end) {
            report.cannotRun = end.error();
            break;
        }
        if (done || !report.cannotLoad.empty()) break;
        // The first check of this child's run without a verdict is the one it ended in.
        const size_t ended = verdicts.FirstUnknown(first);
        if (ended == report.checks.size()) break;
        const EndJudgement judgement =
            JudgeEnd(*progress.Block(), *end, verdicts.CheckAt(ended), ended != first, report.seed);
        if (judgement.failed) verdicts.Record(ended, *judgement.failed);
        switch (judgement.next) {
            case EndJudgement::Next::CannotRun:
                report.cannotRun = judgement.why;
                break;
            case EndJudgement::Next::CannotLoad:
                report.cannotLoad = judgement.why;
                break;
            case EndJudgement::Next::FreshProcess:
                first = ended;
                break;
            case EndJudgement::Next::NextCheck:
                if (judgement.hung) hung.push_back(*judgement.hung);
                first = ended + 1;
                break;
        }
    }
    if (!report.cannotLoad.empty())
        verdicts.NotRunAll("the DLL cannot be loaded");
    else if (!report.cannotRun.empty())
        verdicts.NotRunAll("the checks could not run");
    DeleteFileW(win32::Wide(resultsPath).c_str());
    report.seconds = MillisecondsSince(started) / 1000.0;
    return report;
}

namespace {

// The file of a report, opened before the checks run so that one that cannot be written is known
// before, not after.
result::Result<owner::UniqueFile> OpenReport(const std::string& path) {
    // No path means no report was asked for. That is a success with an empty file, which Validate
    // later tests before it writes.
    if (path.empty()) return owner::UniqueFile();
    owner::UniqueFile file(win32::OpenFile(path, "wb"));
    if (!file) return result::Failure("cannot write the report " + path);
    return file;
}

result::Result<void> WriteReport(owner::UniqueFile& file, const std::string& text,
                                 const std::string& path) {
    bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    // CloseWritten stands first so that the file is closed even after a short write. Its result
    // counts as well, because buffered text may reach the disk only on closing.
    written = owner::CloseWritten(file) && written;
    if (!written) return result::Failure("cannot write the report " + path);
    return {};
}

}  // namespace

result::Result<int> Validate(const ValidationOptions& options) {
    auto json = OpenReport(options.reportPath);
    if (!json) return result::Failure(json.error());
    auto junit = OpenReport(options.junitPath);
    if (!junit) return result::Failure(junit.error());
    ValidationOptions seeded = options;
    // Settled here and not left to RunValidation, so that the heading printed before the run shows
    // the very seed that the checks use.
    if (!seeded.seed) seeded.seed = ClockSeed();
    std::fputs(
        ReportHeading(options.pluginPath, options.pluginFullPath, StrictnessAt(options.strictness),
                      *seeded.seed, ChecksAt(options.strictness).size())
            .c_str(),
        stdout);
    std::fflush(stdout);
    const ValidationReport report =
        RunValidation(seeded, win32::Utf8(win32::ProgramPathWide()), [](const CheckReport& check) {
            std::fputs(ReportRow(check).c_str(), stdout);
            // Flushed row by row, so that progress can be followed even where stdout is a pipe.
            std::fflush(stdout);
        });
    std::fputs("\n", stdout);
    std::fputs(ReportSummary(report).c_str(), stdout);
    std::fflush(stdout);
    if (*json) {
        if (auto written = WriteReport(*json, ReportJson(report), options.reportPath); !written)
            return result::Failure(std::move(written).error());
    }
    if (*junit) {
        if (auto written = WriteReport(*junit, ReportJunit(report), options.junitPath); !written)
            return result::Failure(std::move(written).error());
    }
    // Reached only when the reports that were asked for are written; a report that fails is
    // returned as an error in place of the checks' status.
    return report.ExitStatus();
}

}  // namespace hostsim
