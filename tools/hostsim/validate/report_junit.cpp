// The validator's report as JUnit XML, which build pipelines read natively: one test suite for
// the plug-in, one test case a check (its class the check's group, "file" of "file.format"), a
// failure for a failed check with the rule and what was seen, a skip with why for one not run,
// and the check's notes, whatever its verdict, as the test case's output ("note: ..." a line).
#include <cstdio>

#include "check_table.h"
#include "report.h"

namespace hostsim {
namespace {

// `text` for an attribute or an element of XML 1.0: the five reserved characters as entities;
// the control characters that XML 1.0 cannot carry at all (all below 0x20 but tab, line feed and
// carriage return) as blanks.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'
                           ? ' '
                           : c;
        }
    }
    return out;
}

std::string Attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + Escaped(value) + "\"";
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

}  // namespace

std::string ReportJunit(const ValidationReport& report) {
    const std::string tests = std::to_string(report.checks.size());
    const std::string failures = std::to_string(report.Count(Verdict::Fail));
    const std::string skipped = std::to_string(report.Count(Verdict::NotRun));
    const std::string counts = Attribute("tests", tests) + Attribute("failures", failures) +
                               Attribute("errors", "0") + Attribute("skipped", skipped) +
                               Attribute("time", SecondsText(report.seconds));
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites" + Attribute("name", "hostsim --validate") + counts + ">\n";
    xml += "  <testsuite" + Attribute("name", "hostsim --validate " + report.pluginPath) + counts +
           ">\n";
    xml += "    <properties>\n";
    const std::pair<const char*, std::string> properties[] = {
        {"plugin", report.pluginPath},
        {"pluginPath", report.pluginFullPath},
        {"strictness", std::to_string(report.settings.level)},
        {"seed", std::to_string(report.seed)},
        {"exitStatus", std::to_string(report.ExitStatus())},
    };
    for (const auto& [name, value] : properties)
        xml += "      <property" + Attribute("name", name) + Attribute("value", value) + "/>\n";
    xml += "    </properties>\n";
    for (const CheckReport& check : report.checks) {
        const CheckRow& row = AllChecks()[check.check];
        const std::string name = row.name;
        xml += "    <testcase" + Attribute("classname", name.substr(0, name.find('.'))) +
               Attribute("name", name) +
               Attribute("time", SecondsText(check.outcome.milliseconds / 1000)) + ">";
        switch (check.outcome.verdict) {
            case Verdict::Pass:
                break;
            case Verdict::Fail:
                xml += "\n      <failure" + Attribute("message", check.outcome.seen) +
                       Attribute("type", "FAIL") + ">" +
                       Escaped(std::string("rule: ") + row.rule + "\nseen: " + check.outcome.seen) +
                       "</failure>\n    ";
                break;
            case Verdict::NotRun:
                xml += "\n      <skipped" + Attribute("message", check.outcome.seen) + "/>\n    ";
                break;
        }
        // Advice, which changes no verdict: the output of the test case, a line a note.
        if (!check.outcome.notes.empty()) {
            std::string notes;
            for (const std::string& note : check.outcome.notes) notes += "note: " + note + "\n";
            if (check.outcome.verdict == Verdict::Pass) xml += "\n    ";
            xml += "  <system-out>" + Escaped(notes) + "</system-out>\n    ";
        }
        xml += "</testcase>\n";
    }
    xml += "  </testsuite>\n</testsuites>\n";
    return xml;
}

}  // namespace hostsim
