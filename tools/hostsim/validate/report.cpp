#include "report.h"

#include <cstdio>

#include "check_table.h"
#include "json_writer.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Grouped;

namespace {

constexpr size_t NameWidth = 27;
constexpr size_t VerdictWidth = 8;
constexpr size_t TimeWidth = 10;
// 27 + 8 + 10 = 45, which leaves 118 - 45 = 73 characters a line for the text.
constexpr size_t TextColumn = NameWidth + VerdictWidth + TimeWidth;
constexpr size_t LineWidth = 118;

std::string Padded(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string Time(double milliseconds) {
    char text[32];
    // 12.34 becomes "12.3 ms" and 1500 becomes "1.50 s".
    if (milliseconds < 1000)
        std::snprintf(text, sizeof text, "%.1f ms", milliseconds);
    else
        std::snprintf(text, sizeof text, "%.2f s", milliseconds / 1000);
    return text;
}

// `text` broken between words into lines that end by LineWidth, the first after `firstPrefix`,
// the others indented to TextColumn.
std::string Wrapped(const std::string& firstPrefix, const std::string& text) {
    std::string out = firstPrefix;
    size_t column = firstPrefix.size();
    size_t at = 0;
    // Tells whether the line has a word of the text yet; the prefix does not count. The first word
    // therefore follows the prefix without an extra space, and a word too long for any line is put
    // out whole instead of leaving an empty line before it.
    bool lineEmpty = true;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        const std::string word =
            text.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? text.size() : space + 1;
        // Two spaces in a row give an empty word; dropping it makes them one.
        if (word.empty()) continue;
        // The 1 is the space before the word. At column 110 a word of 7 characters still fits,
        // ending at 118, and one of 8 moves to the next line.
        if (!lineEmpty && column + 1 + word.size() > LineWidth) {
            out += "\n" + std::string(TextColumn, ' ');
            column = TextColumn;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out + "\n";
}

// Joins the names with commas in the order of the report; empty when no check has that verdict.
std::string NamesOf(const ValidationReport& report, Verdict verdict) {
    std::string names;
    for (const CheckReport& check : report.checks)
        if (check.outcome.verdict == verdict)
            names += (names.empty() ? "" : ", ") + std::string(AllChecks()[check.check].name);
    return names;
}

// "; 2 notes (file.load, handler.own-threads)": the notes of the checks that have any, or nothing.
std::string NotesOf(const ValidationReport& report) {
    size_t count = 0;
    std::string names;
    for (const CheckReport& check : report.checks) {
        if (check.outcome.notes.empty()) continue;
        count += check.outcome.notes.size();
        names += (names.empty() ? "" : ", ") + std::string(AllChecks()[check.check].name);
    }
    if (count == 0) return {};
    return "; " + std::to_string(count) + (count == 1 ? " note (" : " notes (") + names + ")";
}

}  // namespace

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Pass:
            return "PASS";
        case Verdict::Fail:
            return "FAIL";
        case Verdict::NotRun:
            break;
    }
    // Serves NotRun and also any value outside the enumeration.
    return "NOT RUN";
}

std::string ReportHeading(const std::string& pluginPath, const std::string& fullPath,
                          const Strictness& settings, uint32_t seed, size_t checks) {
    std::string heading = "hostsim --validate: " + pluginPath;
    if (!fullPath.empty() && fullPath != pluginPath) heading += " (" + fullPath + ")";
    char text[256];
    // The string from Grouped is a temporary that lives until the end of this statement, so its
    // c_str() is valid throughout the call.
    std::snprintf(text, sizeof text,
                  "\nstrictness %d of %d: %u checks, a soak of %s frames, seed %u (--seed %u "
                  "replays it)\n\n",
                  settings.level, HighestStrictness, static_cast<unsigned>(checks),
                  Grouped(settings.soakFrames).c_str(), static_cast<unsigned>(seed),
                  static_cast<unsigned>(seed));
    heading += text;
    heading += Padded("check", NameWidth) + Padded("result", VerdictWidth);
    // Four spaces, "time" and two more fill the 10 columns, so the head ends where the
    // right-aligned times of the rows end.
    heading += std::string(TimeWidth - 6, ' ') + "time  rule, and what was seen\n";
    return heading;
}

std::string ReportRow(const CheckReport& report) {
    const CheckRow& row = AllChecks()[report.check];
    std::string time = Time(report.outcome.milliseconds);
    time = std::string(TimeWidth - 2 - std::min(time.size(), TimeWidth - 2), ' ') + time + "  ";
    const std::string prefix = Padded(row.name, NameWidth) +
                               Padded(VerdictName(report.outcome.verdict), VerdictWidth) + time;
    const char* label = report.outcome.verdict == Verdict::NotRun ? "why: " : "seen: ";
    std::string text = Wrapped(prefix, row.rule) +
                       Wrapped(std::string(TextColumn, ' '), label + report.outcome.seen);
    for (const std::string& note : report.outcome.notes)
        text += Wrapped(std::string(TextColumn, ' '), "note: " + note);
    return text;
}

std::string ReportSummary(const ValidationReport& report) {
    const size_t total = report.checks.size();
    const size_t passed = report.Count(Verdict::Pass);
    const size_t failed = report.Count(Verdict::Fail);
    const size_t notRun = report.Count(Verdict::NotRun);
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", report.seconds);
    const std::string where =
        " at strictness " + std::to_string(report.settings.level) + " in " + time;
    std::string line = "summary: ";
    const std::string cannot = "the DLL cannot be loaded";
    if (report.cannotLoad.rfind(cannot, 0) == 0)
        line += report.cannotLoad + "; ";  // it says so itself
    else if (!report.cannotLoad.empty())
        line += cannot + " (" + report.cannotLoad + "); ";
    if (!report.cannotRun.empty()) line += "the checks could not run (" + report.cannotRun + "); ";
    if (passed == total)
        return line + "all " + std::to_string(total) + " checks passed" + where + NotesOf(report) +
               "\n";
    line += std::to_string(passed) + " of " + std::to_string(total) + " checks passed";
    if (failed != 0)
        line += ", " + std::to_string(failed) + " failed (" + NamesOf(report, Verdict::Fail) + ")";
    if (notRun != 0) line += ", " + std::to_string(notRun) + " not run";
    return line + where + NotesOf(report) + "\n";
}

std::string ReportJson(const ValidationReport& report) {
    JsonWriter json;
    json.BeginObject();
    json.Key("schemaVersion").Integer(ReportSchemaVersion);
    json.Key("tool").String("hostsim --validate");
    json.Key("plugin").String(report.pluginPath);
    json.Key("pluginPath").String(report.pluginFullPath);
    json.Key("strictness").Integer(report.settings.level);
    json.Key("timeoutSeconds").Number(report.timeoutSeconds, 1);
    json.Key("soakFrames").Integer(static_cast<int64_t>(report.settings.soakFrames));
    json.Key("seed").Integer(report.seed);
    json.Key("checks").BeginArray();
    for (const CheckReport& check : report.checks) {
        const CheckRow& row = AllChecks()[check.check];
        json.BeginObject();
        json.Key("name").String(row.name);
        json.Key("level").Integer(row.level);
        json.Key("rule").String(row.rule);
        json.Key("result").String(VerdictName(check.outcome.verdict));
        json.Key("seen").String(check.outcome.seen);
        json.Key("notes").BeginArray();
        for (const std::string& note : check.outcome.notes) json.String(note);
        json.EndArray();
        json.Key("milliseconds").Number(check.outcome.milliseconds, 3);
        json.EndObject();
    }
    json.EndArray();
    json.Key("passed").Integer(static_cast<int64_t>(report.Count(Verdict::Pass)));
    json.Key("failed").Integer(static_cast<int64_t>(report.Count(Verdict::Fail)));
    json.Key("notRun").Integer(static_cast<int64_t>(report.Count(Verdict::NotRun)));
    for (const auto& [key, why] :
         {std::pair{"cannotLoad", &report.cannotLoad}, std::pair{"cannotRun", &report.cannotRun}}) {
        if (why->empty())
            json.Key(key).Null();
        else
            json.Key(key).String(*why);
    }
    json.Key("seconds").Number(report.seconds, 2);
    json.Key("exitStatus").Integer(report.ExitStatus());
    json.EndObject();
    return json.Text();
}

}  // namespace hostsim
