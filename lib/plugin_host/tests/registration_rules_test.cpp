// The one list of the registration's rules: each faulty registration against the line that the
// player and the validator write for it and against what follows (the player refuses to play, the
// validator's check fails), and the stages at which the player stops looking.
#include "plugin_host/registration_rules.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "sound_registration.h"
#include "testing/test_helpers.h"

namespace {

using plugin_host::BrokenRule;
using plugin_host::BrokenRules;
using plugin_host::ForPlayer;
using plugin_host::ForValidator;
using plugin_host::HostCall;
using plugin_host::Judge;
using plugin_host::RegistrationRule;
using plugin_host::RegistrationRules;
using plugin_host::RuleStage;
using plugin_host::SeenRegistration;

// A sound registration as the player and the validator see it: one call, its handler in the
// library's code, "init" answered 0.
SeenRegistration SoundSeen() {
    // initAnswer keeps the value that SeenRegistration starts with. The case "sound" depends on
    // that value being accepted as an answer of 0.
    SeenRegistration seen;
    seen.calls = {plugin_host_test::SoundRegistration()};
    seen.handlerInCode = true;
    seen.handlerPlace = "tintvis.dll+0x1A20";
    return seen;
}

// The reference points into the vector, so it must not be used once the calls are cleared or the
// vector has grown, and on an empty list front() is undefined. A case that clears the calls
// therefore touches nothing else afterwards.
HostCall& First(SeenRegistration& seen) { return seen.calls.front(); }
VisualRegistration& Fields(SeenRegistration& seen) { return First(seen).message.registration; }

// The record cut where the host's copy of it ends: at `size` bytes, zeros behind.
void CutRecordAt(SeenRegistration& seen, uint32_t size) {
    // The size that the host noted and the size that the header states are set together, so the
    // two agree and differ from the layout alone. Cut at HandlerOffset, the record loses its
    // handler as well, yet its case expects just the line about the size: a record that is not
    // whole has its fields left unread.
    HostCall& call = First(seen);
    call.recordSize = call.message.header.recordSize = size;
    // The subtraction below is unsigned. Without this test a size above the layout's would wrap
    // round to a huge count and memset would write far past the message.
    if (size < sizeof call.message)
        std::memset(reinterpret_cast<uint8_t*>(&call.message) + size, 0,
                    sizeof call.message - size);
}

// Drops the pointer to the rule and keeps the order, so comparing the result with a list checks
// the wording, the number of lines and their sequence at once.
std::vector<std::string> Lines(const std::vector<BrokenRule>& broken) {
    std::vector<std::string> lines;
    for (const BrokenRule& rule : broken) lines.push_back(rule.line);
    return lines;
}

// Gives a pointer into the rules' own list, not a copy, because the tests compare it with
// BrokenRule::rule by address. That works as long as RegistrationRules() hands out the same list
// on each call. An unknown name gives null.
const RegistrationRule* RuleNamed(const std::string& name) {
    for (const RegistrationRule& rule : RegistrationRules())
        if (rule.name == name) return &rule;
    return nullptr;
}

std::string Number(uint64_t value) { return std::to_string(value); }

// Where the layout puts what the lines name.
constexpr uint32_t RecordSize = sizeof(RegistrationMessage);
// These offsets come from the structs, so the cases that use them follow a change of the layout.
// ComplaintCases further down writes its numbers out instead and has to be edited by hand.
constexpr uint32_t FieldsOffset = offsetof(RegistrationMessage, registration);
// Counted from the start of the whole record: the place of the fields within the message plus the
// place of the handler within the fields.
constexpr uint32_t HandlerOffset = FieldsOffset + offsetof(VisualRegistration, visualHandler);
// The last byte is the start of the name plus 62 for a field of 63 bytes. Bytes of the record are
// counted from 0, but the lines count characters of the name from 1: a tab in displayName[3] is
// reported at character 4.
constexpr uint32_t LastNameByte =
    FieldsOffset + offsetof(VisualRegistration, displayName) + DisplayNameCapacity - 1;
const std::string TheLayoutsNumbers =
    Number(RegistrationMajorNumber) + " and " + Number(RegistrationMinorNumber);
// The wording fixes the limit at two while the cases count from RenderChannels, so a change of
// that constant needs this text changed with it.
const std::string ChannelCounts =
    "; the render record carries two channels, so a count is 0, 1 or 2";
const std::string ExtentRange = "; an extent is 1 to 32767, the least not above the most";

// One row of the table: a change to a sound registration and what both judges make of it. The
// change must break one rule and no other, since the test expects exactly one line from each judge
// that objects. Where a change would disturb a second rule, the row repairs that too.
struct RuleCase {
    const char* name;
    const char* rule;  // the rule that the registration breaks; null: it breaks none
    // Works in place on a fresh registration from SoundSeen(), so a row may rely on the sound
    // values, such as the ten-character name and extents from 64 to 32767, and cannot affect
    // another row.
    std::function<void(SeenRegistration&)> bend;
    // RefusesAnswer is kept apart from Refuses: it belongs to the rows in which the registration
    // itself is sound and "init" answered something other than 0.
    ForPlayer player;
    // Ignores stands in the rows for a second call and for the answer to "init", which the player
    // refuses and the validator passes over. In a row without a rule neither this nor the player's
    // column is compared.
    ForValidator validator;
    std::string playerLine;     // what the player writes; empty when it plays
    std::string validatorLine;  // what the check says it saw; empty when it ignores the rule
};

// gtest finds this by the type of its argument, so it has to stay in the same namespace as
// RuleCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

// Built on the first call and then shared by the parameterized test and the check that each rule
// has a case. The strings it uses are defined higher up in this file, so they are initialized
// before anything below that might call it.
const std::vector<RuleCase>& RuleCases() {
    static const std::vector<RuleCase> cases = {
        // Registrations that keep every rule, at the edges of what the layout allows.
        {"sound", nullptr, [](SeenRegistration&) {}, ForPlayer::Plays, ForValidator::Ignores, "",
         ""},
        {"name fills its field", nullptr,
         [](SeenRegistration& s) {
             // A length of 63 in a field of 63 bytes leaves no room for a terminating NUL. The
             // whole field is filled because the zeros behind the ten characters of the sound name
             // would otherwise fall within the length and count as NULs in the name.
             Fields(s).displayNameLength = DisplayNameCapacity;
             std::memset(Fields(s).displayName, 'x', DisplayNameCapacity);
         },
         ForPlayer::Plays, ForValidator::Ignores, "", ""},
        {"name of one character", nullptr,
         [](SeenRegistration& s) {
             // With the length cut from 10 to 1, the other nine letters would be left over behind
             // the name and break "zeros behind the name", so the remaining 62 bytes are cleared.
             Fields(s).displayNameLength = 1;
             std::memset(Fields(s).displayName + 1, 0, DisplayNameCapacity - 1);
         },
         ForPlayer::Plays, ForValidator::Ignores, "", ""},
        {"name of bytes above 127", nullptr,
         [](SeenRegistration& s) { Fields(s).displayName[3] = static_cast<char>(0xE9); },
         ForPlayer::Plays, ForValidator::Ignores, "", ""},
        {"counts of none and one", nullptr,
         [](SeenRegistration& s) {
             // Both values lie below the 2 and 2 of the sound record, so with "sound" the rows
             // cover 0, 1 and 2.
             Fields(s).countA = 0;
             Fields(s).countB = 1;
         },
         ForPlayer::Plays, ForValidator::Ignores, "", ""},
        {"extents of one", nullptr,
         [](SeenRegistration& s) {
             // Least and most are equal here, the narrowest range that is allowed. The extents B
             // get the widest one, 1 to 32767, as their upper end keeps its sound value.
             Fields(s).minExtentA = Fields(s).maxExtentA = 1;
             Fields(s).minExtentB = 1;
         },
         ForPlayer::Plays, ForValidator::Ignores, "", ""},

        // What the call brought.
        {"no call of the host", "a call", [](SeenRegistration& s) { s.calls.clear(); },
         ForPlayer::Refuses, ForValidator::Fails,
         "the plug-in sent no registration: it did not call the host procedure during \"init\"",
         "no registration: the entry's \"init\" did not call the host procedure"},
        {"two calls", "one call", [](SeenRegistration& s) { s.calls.push_back(First(s)); },
         ForPlayer::Refuses, ForValidator::Ignores,
         "the plug-in called the host procedure 2 times during \"init\"; the protocol has "
         "exactly one \"rvis\"",
         ""},
        {"another code", "the code \"rvis\"", [](SeenRegistration& s) { First(s).code = CodeVevt; },
         ForPlayer::Refuses, ForValidator::Fails,
         "the plug-in called the host procedure with \"vevt\" (0x76657674) instead of \"rvis\"",
         "the plug-in called the host procedure with \"vevt\" (0x76657674) instead of \"rvis\""},
        {"no record", "a record",
         [](SeenRegistration& s) {
             // An empty message also has a wrong size, wrong numbers and no handler. That a single
             // line is expected shows that the rules about the contents must stay silent when
             // there is no record.
             First(s).hadRecord = false;
             First(s).recordSize = 0;
             First(s).message = {};
         },
         ForPlayer::Refuses, ForValidator::Fails, "the registration came without a record",
         "the registration came without a record"},
        {"record ends before the handler", "the record's size",
         [](SeenRegistration& s) { CutRecordAt(s, HandlerOffset); }, ForPlayer::Refuses,
         ForValidator::Fails,
         "the registration record says it is " + Number(HandlerOffset) + " bytes; the layout has " +
             Number(RecordSize),
         "the registration record says it is " + Number(HandlerOffset) + " bytes; the layout has " +
             Number(RecordSize)},
        {"record longer than the layout", "the record's size",
         [](SeenRegistration& s) { First(s).message.header.recordSize = RecordSize + 4; },
         ForPlayer::Refuses, ForValidator::Fails,
         "the registration record says it is " + Number(RecordSize + 4) +
             " bytes; the layout has " + Number(RecordSize),
         "the registration record says it is " + Number(RecordSize + 4) +
             " bytes; the layout has " + Number(RecordSize)},
        {"major number", "the header's numbers",
         [](SeenRegistration& s) { First(s).message.header.majorNumber -= 1; }, ForPlayer::Refuses,
         ForValidator::Fails,
         "the registration header carries the numbers " + Number(RegistrationMajorNumber - 1) +
             " and " + Number(RegistrationMinorNumber) + "; the layout has " + TheLayoutsNumbers,
         "the registration header carries the numbers " + Number(RegistrationMajorNumber - 1) +
             " and " + Number(RegistrationMinorNumber) + "; the layout has " + TheLayoutsNumbers},
        {"minor number", "the header's numbers",
         [](SeenRegistration& s) { First(s).message.header.minorNumber += 1; }, ForPlayer::Refuses,
         ForValidator::Fails,
         "the registration header carries the numbers " + Number(RegistrationMajorNumber) +
             " and " + Number(RegistrationMinorNumber + 1) + "; the layout has " +
             TheLayoutsNumbers,
         "the registration header carries the numbers " + Number(RegistrationMajorNumber) +
             " and " + Number(RegistrationMinorNumber + 1) + "; the layout has " +
             TheLayoutsNumbers},
        {"name longer than its field", "a name length that fits",
         [](SeenRegistration& s) {
             // One more than the field holds. The field is filled so that no NUL stands within the
             // claimed length, which leaves the length as the single fault; nothing may be said
             // about the characters or the padding.
             Fields(s).displayNameLength = DisplayNameCapacity + 1;
             std::memset(Fields(s).displayName, 'x', DisplayNameCapacity);
         },
         ForPlayer::Refuses, ForValidator::Fails,
         "the display name length " + Number(DisplayNameCapacity + 1) + " does not fit the " +
             Number(DisplayNameCapacity) + " bytes of its field",
         "the display name length " + Number(DisplayNameCapacity + 1) + " does not fit the " +
             Number(DisplayNameCapacity) + " bytes of its field"},
        {"no handler", "a handler",
         [](SeenRegistration& s) {
             // A null address lies in no library, so handlerInCode goes false with it. Each judge
             // is still expected to write one line, so the rule about the library has to hold back
             // when there is no handler. This matters above all for the validator, which does not
             // stop after a failing stage.
             Fields(s).visualHandler = nullptr;
             s.handlerInCode = false;
         },
         ForPlayer::Refuses, ForValidator::Fails, "the registration carries no handler address",
         "the registration carries no handler address"},

        // The fields that only the validator looks at.
        {"empty name", "a name",
         [](SeenRegistration& s) {
             // The bytes are cleared along with the length; otherwise the old name would count as
             // padding that is not zero and add a second line for the validator.
             Fields(s).displayNameLength = 0;
             std::memset(Fields(s).displayName, 0, DisplayNameCapacity);
         },
         ForPlayer::Plays, ForValidator::Fails, "", "the display name is empty"},
        {"a tab in the name", "characters in the name",
         [](SeenRegistration& s) { Fields(s).displayName[3] = '\t'; }, ForPlayer::Plays,
         ForValidator::Fails, "",
         "the display name holds the control character 0x09 at character 4 of the name"},
        {"DEL first in the name", "characters in the name",
         [](SeenRegistration& s) { Fields(s).displayName[0] = 0x7F; }, ForPlayer::Plays,
         ForValidator::Fails, "",
         "the display name holds the control character 0x7F at character 1 of the name"},
        {"NUL at the end of the name", "characters in the name",
         [](SeenRegistration& s) { Fields(s).displayName[9] = 0; }, ForPlayer::Plays,
         ForValidator::Fails, "",
         "the display name holds a NUL (0x00) at character 10 of the name, within its length of "
         "10"},
        {"a byte in the last of the name's field", "zeros behind the name",
         [](SeenRegistration& s) { Fields(s).displayName[DisplayNameCapacity - 1] = 'x'; },
         ForPlayer::Plays, ForValidator::Fails, "",
         "the bytes behind the display name are not all zero (the first at byte " +
             Number(LastNameByte) + " of the record)"},
        {"countA above the channels", "countA of the channels",
         [](SeenRegistration& s) { Fields(s).countA = RenderChannels + 1; }, ForPlayer::Plays,
         ForValidator::Fails, "", "countA is " + Number(RenderChannels + 1) + ChannelCounts},
        {"countB above the channels", "countB of the channels",
         [](SeenRegistration& s) { Fields(s).countB = 0xFFFFFFFF; }, ForPlayer::Plays,
         ForValidator::Fails, "", "countB is 4294967295" + ChannelCounts},
        {"extents A up to 0", "extents A", [](SeenRegistration& s) { Fields(s).maxExtentA = 0; },
         ForPlayer::Plays, ForValidator::Fails, "", "the extents A run from 64 to 0" + ExtentRange},
        {"extents A past 32767", "extents A",
         [](SeenRegistration& s) { Fields(s).maxExtentA = 0x8000; }, ForPlayer::Plays,
         ForValidator::Fails, "", "the extents A run from 64 to 32768" + ExtentRange},
        {"extents B the least above the most", "extents B",
         [](SeenRegistration& s) {
             // Both numbers are within 1 to 32767, so it is their order alone that breaks the
             // rule: 100 is above 99.
             Fields(s).minExtentB = 100;
             Fields(s).maxExtentB = 99;
         },
         ForPlayer::Plays, ForValidator::Fails, "",
         "the extents B run from 100 to 99" + ExtentRange},
        {"a zero word not zero", "zero words", [](SeenRegistration& s) { Fields(s).zeroWordC = 7; },
         ForPlayer::Plays, ForValidator::Fails, "", "the zero words hold 0, 0, 7"},
        {"a reserved byte not zero", "zero reserved bytes",
         [](SeenRegistration& s) { Fields(s).reserved[1] = 1; }, ForPlayer::Plays,
         ForValidator::Fails, "", "the reserved bytes are not zero"},

        // Where the handler lies, and what "init" answered.
        {"handler outside the library", "a handler in the library",
         [](SeenRegistration& s) {
             // The flag decides whether the rule is broken. The place is text for the validator's
             // line and has no effect on the player's, which names no address.
             s.handlerInCode = false;
             s.handlerPlace = "0x00401000";
         },
         ForPlayer::Refuses, ForValidator::Fails,
         "the registered handler address does not lie in the plug-in's code",
         "the handler address 0x00401000 does not lie in the DLL's code"},
        {"init refused", "\"init\" answered 0",
         [](SeenRegistration& s) { s.initAnswer = ResultUnhandled; }, ForPlayer::RefusesAnswer,
         ForValidator::Ignores, "the plug-in answered the entry \"init\" with -4 (unhandled)", ""},
        {"init answered a positive number", "\"init\" answered 0",
         [](SeenRegistration& s) { s.initAnswer = 1; }, ForPlayer::RefusesAnswer,
         ForValidator::Ignores, "the plug-in answered the entry \"init\" with 1", ""},
    };
    return cases;
}

class RegistrationRuleCase : public testing::TestWithParam<RuleCase> {};

// Bends one fresh registration and shows it to both judges, so the two results come from the same
// fault. Leaving out the third argument of BrokenRules lets the player go on to the last stage,
// which the rows about the answer to "init" need.
TEST_P(RegistrationRuleCase, BreaksItsRuleWithItsLineAndConsequence) {
    const RuleCase& c = GetParam();
    SeenRegistration seen = SoundSeen();
    c.bend(seen);
    const std::vector<BrokenRule> player = BrokenRules(seen, Judge::Player);
    const std::vector<BrokenRule> validator = BrokenRules(seen, Judge::Validator);
    // Such a row is checked for silence from both judges, and its other columns are not read.
    if (!c.rule) {
        EXPECT_EQ(Lines(player), std::vector<std::string>{});
        EXPECT_EQ(Lines(validator), std::vector<std::string>{});
        return;
    }
    const RegistrationRule* rule = RuleNamed(c.rule);
    // Ends the case on a name that is not in the list, before the null pointer is used below.
    ASSERT_NE(rule, nullptr) << "no rule \"" << c.rule << "\"";
    // Compares the consequences written in the row with those stored in the rule, so changing
    // either one alone fails here.
    EXPECT_EQ(rule->player, c.player);
    EXPECT_EQ(rule->validator, c.validator);

    if (c.player == ForPlayer::Plays) {
        EXPECT_EQ(Lines(player), std::vector<std::string>{});
    } else {
        // An ASSERT, because player[0] in the next check would be undefined on an empty result.
        ASSERT_EQ(Lines(player), std::vector<std::string>{c.playerLine});
        // The same address means that the line came from the rule named in the row, not from
        // another rule with the same wording.
        EXPECT_EQ(player[0].rule, rule);
    }
    if (c.validator == ForValidator::Ignores) {
        EXPECT_EQ(Lines(validator), std::vector<std::string>{});
    } else {
        // The same guard as for the player: exactly one line must be there before its rule is
        // looked at.
        ASSERT_EQ(Lines(validator), std::vector<std::string>{c.validatorLine});
        EXPECT_EQ(validator[0].rule, rule);
    }
}

// gtest needs the name of each case to be unique in the suite and made of letters, digits and
// underscores, so a new row needs a name that is still distinct after CaseName has converted it.
INSTANTIATE_TEST_SUITE_P(EachFault, RegistrationRuleCase, testing::ValuesIn(RuleCases()),
                         test_helpers::CaseName);

// A new rule without a row in RuleCases() fails here, as does one entered in the list behind a
// rule of a later stage. The reverse mistake, a row that names an unknown rule, is caught by
// RuleNamed in the test above.
TEST(RegistrationRules, EachRuleHasACaseAndTheListRunsStageByStage) {
    // Several rows may break the same rule, as the major and the minor number do. The set merges
    // them, so the count below is 1 for a tried rule and 0 for a missed one.
    std::set<std::string> tried;
    for (const RuleCase& c : RuleCases())
        if (c.rule) tried.insert(c.rule);
    RuleStage stage = RuleStage::Call;
    for (const RegistrationRule& rule : RegistrationRules()) {
        EXPECT_EQ(tried.count(rule.name), 1u) << "no case breaks \"" << rule.name << "\"";
        // Each rule is compared with the one before it: equal stages may follow one another, but a
        // step back, such as Call after Library, fails.
        EXPECT_GE(rule.stage, stage) << rule.name;
        stage = rule.stage;
    }
}

// The player writes every line of the first stage that fails and looks no further; the
// validator writes every line it has.
TEST(BrokenRules, ThePlayerStopsAtTheFirstStageThatFails) {
    SeenRegistration seen = SoundSeen();
    // The members are the major number, the minor number and the size, so this breaks two rules of
    // the first stage. The handler and the answer below add a fault to each later stage, and none
    // of those may show up in the player's lines.
    First(seen).message.header = {1, 2, 12};
    seen.handlerInCode = false;
    seen.initAnswer = ResultNoMemory;
    const std::vector<std::string> call = {
        "the registration record says it is 12 bytes; the layout has " + Number(RecordSize),
        "the registration header carries the numbers 1 and 2; the layout has " + TheLayoutsNumbers};
    EXPECT_EQ(Lines(BrokenRules(seen, Judge::Player)), call);
    // The record is not whole: its fields, and so its handler, are not looked at.
    EXPECT_EQ(Lines(BrokenRules(seen, Judge::Validator)), call);

    // Starts again from a sound registration, since the spoiled header would keep both judges at
    // the call.
    seen = SoundSeen();
    seen.handlerInCode = false;
    seen.initAnswer = ResultNoMemory;
    // A fault for the validator alone. The player must leave it out although it belongs to the
    // same registration.
    Fields(seen).reserved[0] = 1;
    EXPECT_EQ(Lines(BrokenRules(seen, Judge::Player)),
              std::vector<std::string>{
                  "the registered handler address does not lie in the plug-in's code"});
    // The list is in parentheses because the preprocessor splits macro arguments at commas even
    // inside braces. The answer to "init" is missing from it because the validator ignores that
    // rule, not because it stopped.
    EXPECT_EQ(Lines(BrokenRules(seen, Judge::Validator)),
              (std::vector<std::string>{
                  "the reserved bytes are not zero",
                  "the handler address tintvis.dll+0x1A20 does not lie in the DLL's code"}));

    // With the handler back in place the player gets as far as the answer, which was wrong all
    // along. The reserved byte is still 1 and still goes unmentioned.
    seen.handlerInCode = true;
    const std::vector<BrokenRule> answer = BrokenRules(seen, Judge::Player);
    ASSERT_EQ(Lines(answer), std::vector<std::string>{
                                 "the plug-in answered the entry \"init\" with -108 (no memory)"});
    EXPECT_EQ(answer[0].rule->player, ForPlayer::RefusesAnswer);
}

// The host answers "rvis" before it knows where the handler lies or what "init" will answer.
TEST(BrokenRules, TheAnswerToRvisLooksAtTheCallAlone) {
    // The third argument used below is the last stage to be looked at. The handler and the answer
    // are both faulty here, so what is reported depends on how far the player may look.
    SeenRegistration seen = SoundSeen();
    seen.handlerInCode = false;
    seen.initAnswer = ResultUnhandled;
    EXPECT_EQ(Lines(BrokenRules(seen, Judge::Player, RuleStage::Call)), std::vector<std::string>{});
    EXPECT_EQ(Lines(BrokenRules(seen, Judge::Player, RuleStage::Library)),
              std::vector<std::string>{
                  "the registered handler address does not lie in the plug-in's code"});
    // Now the call itself is faulty, and the shortest look already finds it.
    First(seen).code = CodeInit;
    EXPECT_EQ(Lines(BrokenRules(seen, Judge::Player, RuleStage::Call)),
              std::vector<std::string>{
                  "the plug-in called the host procedure with \"init\" (0x696E6974) instead of "
                  "\"rvis\""});
}

// The lines that hostsim writes before it refuses a registration whose call or record is
// faulty, each on its own line.
struct ComplaintCase {
    // Unlike RuleCase, a row here covers the player alone and may expect several lines, in the
    // order of the rules. An empty list means that the player plays.
    const char* name;
    std::function<void(SeenRegistration&)> bend;
    std::vector<std::string> complaints;
};

// The layout's numbers are written out here, 124 bytes, 63 for the name, 10 and 5, so a changed
// constant shows up as a failure. The row that sets the length to 63 leaves zeros within the name;
// the player accepts that, and only the validator would object.
const ComplaintCase ComplaintCases[] = {
    {"sound", [](SeenRegistration&) {}, {}},
    {"no call of the host",
     [](SeenRegistration& s) { s.calls.clear(); },
     {"the plug-in sent no registration: it did not call the host procedure during \"init\""}},
    {"two calls",
     [](SeenRegistration& s) { s.calls.push_back(First(s)); },
     {"the plug-in called the host procedure 2 times during \"init\"; the protocol has exactly one "
      "\"rvis\""}},
    {"another code",
     [](SeenRegistration& s) { First(s).code = 0x76657674; },
     {"the plug-in called the host procedure with \"vevt\" (0x76657674) instead of \"rvis\""}},
    {"no record",
     [](SeenRegistration& s) { First(s).hadRecord = false; },
     {"the registration came without a record"}},
    {"record too short",
     [](SeenRegistration& s) { First(s).message.header.recordSize = 120; },
     {"the registration record says it is 120 bytes; the layout has 124"}},
    {"record too long",
     [](SeenRegistration& s) { First(s).message.header.recordSize = 128; },
     {"the registration record says it is 128 bytes; the layout has 124"}},
    {"major number",
     [](SeenRegistration& s) { First(s).message.header.majorNumber = 9; },
     {"the registration header carries the numbers 9 and 5; the layout has 10 and 5"}},
    {"minor number",
     [](SeenRegistration& s) { First(s).message.header.minorNumber = 6; },
     {"the registration header carries the numbers 10 and 6; the layout has 10 and 5"}},
    {"name longer than its field",
     [](SeenRegistration& s) { Fields(s).displayNameLength = 64; },
     {"the display name length 64 does not fit the 63 bytes of its field"}},
    {"name fills its field", [](SeenRegistration& s) { Fields(s).displayNameLength = 63; }, {}},
    {"no handler",
     [](SeenRegistration& s) { Fields(s).visualHandler = nullptr; },
     {"the registration carries no handler address"}},
    {"wrong size and header together",
     [](SeenRegistration& s) {
         // Size and numbers are rules of the same stage, so the first does not hide the second and
         // both lines are expected.
         First(s).message.header = {1, 2, 12};
     },
     {"the registration record says it is 12 bytes; the layout has 124",
      "the registration header carries the numbers 1 and 2; the layout has 10 and 5"}},
};

TEST(BrokenRules, ThePlayerNamesEachFaultOfTheCallOnItsOwnLine) {
    for (const ComplaintCase& c : ComplaintCases) {
        // All rows run in one test, so a failure would not tell which row it came from without
        // this. The check below is an EXPECT, and the loop goes on to the remaining rows.
        SCOPED_TRACE(c.name);
        SeenRegistration seen = SoundSeen();
        c.bend(seen);
        EXPECT_EQ(Lines(BrokenRules(seen, Judge::Player)), c.complaints);
    }
}

}  // namespace
