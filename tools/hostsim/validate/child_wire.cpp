#include "child_wire.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "win32/utf8.h"

namespace hostsim {

using result::Failure;

namespace {

// Tabs and line ends would break the line format: they become blanks.
std::string OneField(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find(separator, at);
        fields.push_back(text.substr(at, end - at));
        if (end == std::string::npos) return fields;
        at = end + 1;
    }
}

// Decimal digits only, no sign, no blank, and no more than a uint64_t holds.
bool ParseNumber(const std::string& text, uint64_t& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 20)
        return false;
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

// One to eight hexadecimal digits.
bool ParseCode(const std::string& text, uint32_t& code) {
    if (text.empty() || text.size() > 8 ||
        text.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
        return false;
    code = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

result::Result<HungMessage> ParseHungMessage(const std::string& item) {
    const std::vector<std::string> parts = Split(item, ':');
    if (parts.size() != 3) return Failure("\"" + item + "\" is not target:code:check");
    uint64_t target = 0;
    uint32_t code = 0;
    uint64_t check = 0;
    if (!ParseNumber(parts[0], target) || target < static_cast<uint64_t>(MessageTarget::Entry) ||
        target > static_cast<uint64_t>(MessageTarget::Handler))
        return Failure("\"" + item + "\": no target of a message (2 or 3): " + parts[0]);
    if (!ParseCode(parts[1], code))
        return Failure("\"" + item + "\": no code in hexadecimal: " + parts[1]);
    if (!ParseNumber(parts[2], check) || check >= AllChecks().size())
        return Failure("\"" + item + "\": no check: " + parts[2]);
    return HungMessage{static_cast<MessageTarget>(target), code, static_cast<size_t>(check)};
}

}  // namespace

std::string HungMessagesText(const std::vector<HungMessage>& hung) {
    if (hung.empty()) return "none";
    std::string text;
    for (const HungMessage& message : hung) {
        char item[48];
        std::snprintf(item, sizeof item, "%u:%08X:%u", static_cast<unsigned>(message.target),
                      static_cast<unsigned>(message.code), static_cast<unsigned>(message.check));
        if (!text.empty()) text += ',';
        text += item;
    }
    return text;
}

result::Result<std::vector<HungMessage>> ParseHungMessages(const std::string& text) {
    std::vector<HungMessage> hung;
    if (text == "none") return hung;
    for (const std::string& item : Split(text, ',')) {
        auto message = ParseHungMessage(item);
        if (!message) return Failure(std::move(message).error());
        hung.push_back(*message);
    }
    return hung;
}

std::vector<std::string> ChildCommandLine(const ChildArguments& arguments) {
    return {ValidateChildArgument,
            "--strictness",
            std::to_string(arguments.strictness),
            "--seed",
            std::to_string(arguments.seed),
            "--first",
            std::to_string(arguments.first),
            "--progress",
            arguments.progressName,
            "--results",
            arguments.resultsPath,
            "--hung",
            HungMessagesText(arguments.hung),
            arguments.pluginPath};
}

result::Result<ChildArguments> ParseChildArguments(const std::vector<std::string>& arguments) {
    ChildArguments parsed;
    if (arguments.size() != 13)
        return Failure("12 arguments and the plug-in, not " + std::to_string(arguments.size()));
    uint64_t strictness = 0;
    uint64_t first = 0;
    for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
        const std::string& name = arguments[i];
        const std::string& value = arguments[i + 1];
        if (name == "--strictness" && ParseNumber(value, strictness)) continue;
        if (name == "--seed" && ParseNumber(value, parsed.seed)) continue;
        if (name == "--first" && ParseNumber(value, first)) continue;
        if (name == "--hung") {
            if (auto hung = ParseHungMessages(value)) {
                parsed.hung = std::move(*hung);
                continue;
            }
        }
        if (name == "--progress") {
            parsed.progressName = value;
            continue;
        }
        if (name == "--results") {
            parsed.resultsPath = value;
            continue;
        }
        return Failure("not understood: " + name + " " + value);
    }
    if (strictness < LowestStrictness || strictness > HighestStrictness)
        return Failure("no strictness from 1 to 10: " + std::to_string(strictness));
    parsed.strictness = static_cast<int>(strictness);
    parsed.first = static_cast<size_t>(first);
    parsed.pluginPath = arguments.back();
    return parsed;
}

std::string ResultLine(size_t check, const CheckOutcome& outcome) {
    const char* verdict = outcome.verdict == Verdict::Pass   ? "PASS"
                          : outcome.verdict == Verdict::Fail ? "FAIL"
                                                             : "NOTRUN";
    char milliseconds[32];
    std::snprintf(milliseconds, sizeof milliseconds, "%.3f", outcome.milliseconds);
    return "result\t" + std::to_string(check) + "\t" + verdict + "\t" + milliseconds + "\t" +
           OneField(outcome.seen) + "\n";
}

std::string NoteLine(size_t check, const std::string& note) {
    return "note\t" + std::to_string(check) + "\t" + OneField(note) + "\n";
}

std::string OutcomeLines(size_t check, const CheckOutcome& outcome) {
    std::string lines;
    for (const std::string& note : outcome.notes) lines += NoteLine(check, note);
    return lines + ResultLine(check, outcome);
}

std::string CannotLoadLine(const std::string& why) {
    return "cannot-load\t" + OneField(why) + "\n";
}

std::string DoneLine() { return "done\n"; }

result::Result<ChildLine> ParseChildLine(const std::string& line) {
    const std::vector<std::string> fields = Split(line, '\t');
    const std::string count =
        std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields");
    ChildLine parsed;
    if (fields[0] == "cannot-load") {
        if (fields.size() != 2) return Failure("a cannot-load line of " + count + ", not 2");
        parsed.kind = ChildLine::Kind::CannotLoad;
        parsed.why = fields[1];
        return parsed;
    }
    if (fields[0] == "done") {
        if (fields.size() != 1) return Failure("a done line of " + count + ", not 1");
        parsed.kind = ChildLine::Kind::Done;
        return parsed;
    }
    uint64_t check = 0;
    if (fields[0] == "note") {
        if (fields.size() != 3) return Failure("a note line of " + count + ", not 3");
        if (!ParseNumber(fields[1], check) || check >= AllChecks().size())
            return Failure("a note of no check: " + fields[1]);
        parsed.kind = ChildLine::Kind::Note;
        parsed.check = static_cast<size_t>(check);
        parsed.why = fields[2];
        return parsed;
    }
    if (fields[0] != "result") return Failure("no line of the child's: \"" + line + "\"");
    if (fields.size() != 5) return Failure("a result line of " + count + ", not 5");
    if (!ParseNumber(fields[1], check) || check >= AllChecks().size())
        return Failure("a result of no check: " + fields[1]);
    parsed.check = static_cast<size_t>(check);
    if (fields[2] == "PASS")
        parsed.outcome.verdict = Verdict::Pass;
    else if (fields[2] == "FAIL")
        parsed.outcome.verdict = Verdict::Fail;
    else if (fields[2] == "NOTRUN")
        parsed.outcome.verdict = Verdict::NotRun;
    else
        return Failure("a result of no verdict: " + fields[2]);
    char* end = nullptr;
    parsed.outcome.milliseconds = std::strtod(fields[3].c_str(), &end);
    if (fields[3].empty() || *end != '\0')
        return Failure("a result of no time in milliseconds: " + fields[3]);
    parsed.outcome.seen = fields[4];
    return parsed;
}

ResultsWriter::ResultsWriter(const std::string& path)
    : file_(CreateFileW(win32::Wide(path).c_str(), FILE_APPEND_DATA,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, 0, nullptr)) {}

void ResultsWriter::Write(const std::string& line) const {
    DWORD written = 0;
    WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::vector<ChildLine> ResultsReader::NewLines() {
    std::vector<ChildLine> lines;
    const win32::UniqueHandle file(
        CreateFileW(win32::Wide(path_).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    0, nullptr));
    if (!file) return lines;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(read_);
    SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN);
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) {
        pending_.append(chunk, read);
        read_ += read;
    }
    for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (auto parsed = ParseChildLine(line)) lines.push_back(std::move(*parsed));
    }
    return lines;
}

}  // namespace hostsim
