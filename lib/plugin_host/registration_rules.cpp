/*
 * Judges a registration against a table of rules and words a line for each broken one. SeenBy
 * gathers the calls the host recorded and the answer to "init"; BrokenRules walks the table in
 * order, passes over the rules that are not the judge's, and calls the others' functions. These
 * read what was seen through First, Record and Whole, each of which asks for more than the one
 * before, so something that did not come is told by the rule that asks for it and not again by the
 * rules on its fields. The table must stay sorted by stage, because BrokenRules stops at the first
 * row beyond the stages it may look at.
 */
#include "registration_rules.h"

#include <cstddef>
#include <cstdio>

#include "answer_text.h"
#include "plugin_host.h"
#include "registration_report.h"
#include "text_format/text_format.h"

namespace plugin_host {

using text_format::Hex;

namespace {

using Line = std::optional<std::string>;

// The pointer leads into `seen.calls` and holds only as long as that vector is left unchanged;
// Record and Whole hand on pointers with the same limit.
const HostCall* First(const SeenRegistration& seen) {
    return seen.calls.empty() ? nullptr : &seen.calls.front();
}

// The first call's record, when it brought one.
const RegistrationMessage* Record(const SeenRegistration& seen) {
    const HostCall* first = First(seen);
    // The flag decides, not the contents: a call has a message member even when no record came
    // with it.
    return first && first->hadRecord ? &first->message : nullptr;
}

// The record, when it is as long as the layout: only then are its fields the registration's.
const VisualRegistration* Whole(const SeenRegistration& seen) {
    const RegistrationMessage* record = Record(seen);
    // The size must match exactly. A longer record gives null just as a shorter one does, and
    // OtherSize is then the rule that speaks.
    return record && record->header.recordSize == sizeof(RegistrationMessage)
               ? &record->registration
               : nullptr;
}

// Widening to 64 bits lets byte, 16-bit and size_t values go through one unsigned conversion.
std::string Number(uint64_t value) { return std::to_string(value); }

Line NoCall(const SeenRegistration& seen, Judge judge) {
    // With no calls at all, the other rules of the Call stage stay silent, so this is the one line
    // that stage gives.
    if (!seen.calls.empty()) return std::nullopt;
    if (judge == Judge::Validator)
        return "no registration: the entry's \"init\" did not call the host procedure";
    return "the plug-in sent no registration: it did not call the host procedure during \"init\"";
}

// Counts the calls and nothing else. The rules on code, record and fields look at the first call,
// so a second one is told here even when the first is faultless.
Line MoreCalls(const SeenRegistration& seen, Judge) {
    if (seen.calls.size() <= 1) return std::nullopt;
    return "the plug-in called the host procedure " + Number(seen.calls.size()) +
           " times during \"init\"; the protocol has exactly one \"rvis\"";
}

Line OtherCode(const SeenRegistration& seen, Judge) {
    const HostCall* first = First(seen);
    // Without a call there is no code to compare; NoCall has told that already.
    if (!first || first->code == CodeRvis) return std::nullopt;
    return "the plug-in called the host procedure with " + QuotedCode(first->code) + " (" +
           Hex(first->code) + ") instead of \"rvis\"";
}

Line NoRecord(const SeenRegistration& seen, Judge) {
    const HostCall* first = First(seen);
    if (!first || first->hadRecord) return std::nullopt;
    return "the registration came without a record";
}

Line OtherSize(const SeenRegistration& seen, Judge) {
    const RegistrationMessage* record = Record(seen);
    // The header is enough for this rule, so it works from Record; Whole would give null in just
    // the case it has to report.
    if (!record || record->header.recordSize == sizeof(RegistrationMessage)) return std::nullopt;
    return "the registration record says it is " + Number(record->header.recordSize) +
           " bytes; the layout has " + Number(sizeof(RegistrationMessage));
}

Line OtherNumbers(const SeenRegistration& seen, Judge) {
    const RegistrationMessage* record = Record(seen);
    // One differing number is enough to break the rule, but the line shows both, so that the pair
    // can be compared with the layout's.
    if (!record || (record->header.majorNumber == RegistrationMajorNumber &&
                    record->header.minorNumber == RegistrationMinorNumber))
        return std::nullopt;
    return "the registration header carries the numbers " + Number(record->header.majorNumber) +
           " and " + Number(record->header.minorNumber) + "; the layout has " +
           Number(RegistrationMajorNumber) + " and " + Number(RegistrationMinorNumber);
}

Line NameTooLong(const SeenRegistration& seen, Judge) {
    const RegistrationMessage* record = Record(seen);
    // Judged from Record, so a length that does not fit is told even when the record's size is
    // wrong as well. With a field of 63 bytes, 63 passes and 64 is broken.
    if (!record || record->registration.displayNameLength <= DisplayNameCapacity)
        return std::nullopt;
    return "the display name length " + Number(record->registration.displayNameLength) +
           " does not fit the " + Number(DisplayNameCapacity) + " bytes of its field";
}

Line NoHandler(const SeenRegistration& seen, Judge) {
    const VisualRegistration* r = Whole(seen);
    // Only a null address is this rule's; an address that points somewhere wrong is left to
    // HandlerOutside.
    if (!r || r->visualHandler != nullptr) return std::nullopt;
    return "the registration carries no handler address";
}

Line EmptyName(const SeenRegistration& seen, Judge) {
    const VisualRegistration* r = Whole(seen);
    if (!r || r->displayNameLength != 0) return std::nullopt;
    return "the display name is empty";
}

// Characters of 8 bits: any byte but the control characters (below 32, and 127) and NUL.
Line ControlCharacter(const SeenRegistration& seen, Judge) {
    const VisualRegistration* r = Whole(seen);
    if (!r) return std::nullopt;
    const size_t length = r->displayNameLength;
    // Both bounds are needed: the length byte can be larger than the field, and the loop must not
    // read behind it. NameTooLong reports such a length.
    for (size_t i = 0; i < length && i < DisplayNameCapacity; ++i) {
        const auto c = static_cast<unsigned char>(r->displayName[i]);
        // The unsigned value matters: bytes from 0x80 up count as characters here, while as a
        // signed char they would be negative and fall below 0x20.
        if (c >= 0x20 && c != 0x7F) continue;
        char text[128];
        // NUL has its own wording, with the name's length, to show that it lies inside the name
        // and is not padding behind it. Positions count from 1, so i = 4 is character 5, and only
        // the first such byte is told.
        if (c == 0)
            std::snprintf(text, sizeof text,
                          "the display name holds a NUL (0x00) at character %u of the name, within "
                          "its length of %u",
                          static_cast<unsigned>(i + 1), static_cast<unsigned>(length));
        else
            std::snprintf(text, sizeof text,
                          "the display name holds the control character 0x%02X at character %u of "
                          "the name",
                          static_cast<unsigned>(c), static_cast<unsigned>(i + 1));
        return std::string(text);
    }
    return std::nullopt;
}

Line BytesBehindName(const SeenRegistration& seen, Judge) {
    const VisualRegistration* r = Whole(seen);
    if (!r) return std::nullopt;
    // Starts at the first byte the name does not use. A length of 63 or more leaves nothing to
    // look at, so the loop does not run. The position in the line counts from 0 at the start of
    // the record, header included, as in a dump of the whole message.
    for (size_t i = r->displayNameLength; i < DisplayNameCapacity; ++i)
        if (r->displayName[i] != 0)
            return "the bytes behind the display name are not all zero (the first at byte " +
                   Number(offsetof(RegistrationMessage, registration) +
                          offsetof(VisualRegistration, displayName) + i) +
                   " of the record)";
    return std::nullopt;
}

// The value is unsigned, so the upper limit is the only one to check: 2 passes, 3 gives a line.
Line CountLine(const char* name, uint32_t value) {
    if (value <= RenderChannels) return std::nullopt;
    return std::string(name) + " is " + Number(value) +
           "; the render record carries two channels, so a count is 0, 1 or 2";
}

Line CountA(const SeenRegistration& seen, Judge) {
    const VisualRegistration* r = Whole(seen);
    return r ? CountLine("countA", r->countA) : std::nullopt;
}

Line CountB(const SeenRegistration& seen, Judge) {
    const VisualRegistration* r = Whole(seen);
    return r ? CountLine("countB", r->countB) : std::nullopt;
}

Line ExtentsLine(const char* pair, uint16_t least, uint16_t most) {
    // A most of 0 is broken even when the least is 0 too; 40000 is broken because it exceeds
    // 0x7FFF, which is 32767; and 200 to 100 is broken by its order.
    if (most != 0 && most <= 0x7FFF && least <= most) return std::nullopt;
    return std::string("the extents ") + pair + " run from " + Number(least) + " to " +
           Number(most) + "; an extent is 1 to 32767, the least not above the most";
}

Line ExtentsA(const SeenRegistration& seen, Judge) {
    const VisualRegistration* r = Whole(seen);
    return r ? ExtentsLine("A", r->minExtentA, r->maxExtentA) : std::nullopt;
}

Line ExtentsB(const SeenRegistration& seen, Judge) {
    const VisualRegistration* r = Whole(seen);
    return r ? ExtentsLine("B", r->minExtentB, r->maxExtentB) : std::nullopt;
}

Line ZeroWords(const SeenRegistration& seen, Judge) {
    const VisualRegistration* r = Whole(seen);
    // One nonzero word breaks the rule, and the line lists all three in order, so "0, 7, 0" shows
    // which one it was.
    if (!r || (r->zeroWordA == 0 && r->zeroWordB == 0 && r->zeroWordC == 0)) return std::nullopt;
    return "the zero words hold " + Number(r->zeroWordA) + ", " + Number(r->zeroWordB) + ", " +
           Number(r->zeroWordC);
}

Line ReservedBytes(const SeenRegistration& seen, Judge) {
    const VisualRegistration* r = Whole(seen);
    if (!r || (r->reserved[0] == 0 && r->reserved[1] == 0)) return std::nullopt;
    return "the reserved bytes are not zero";
}

// A host calls no code but the library's.
Line HandlerOutside(const SeenRegistration& seen, Judge judge) {
    const VisualRegistration* r = Whole(seen);
    // A null handler is NoHandler's to tell. `handlerInCode` starts out false, so a caller that
    // has not yet looked the address up must judge with `last` at RuleStage::Call, or this rule
    // counts as broken.
    if (!r || r->visualHandler == nullptr || seen.handlerInCode) return std::nullopt;
    // Only the validator's wording uses `handlerPlace`, since SeenBy leaves it empty.
    if (judge == Judge::Validator)
        return "the handler address " + seen.handlerPlace + " does not lie in the DLL's code";
    return "the registered handler address does not lie in the plug-in's code";
}

// The entry's "init" passes on the host's answer to "rvis", which is 0 for a registration the
// host takes.
Line InitRefused(const SeenRegistration& seen, Judge) {
    // Looks at the answer alone, whether or not there was a call. A plug-in that never registers
    // and also refuses "init" breaks this rule too, but the player has stopped at the Call stage
    // by then.
    if (seen.initAnswer == ResultOk) return std::nullopt;
    return "the plug-in answered the entry \"init\" with " + AnswerText(seen.initAnswer);
}

// Short names for the enumerators, so that each row of the table fits on one line.
constexpr RuleStage Call = RuleStage::Call;
constexpr RuleStage Library = RuleStage::Library;
constexpr RuleStage Answer = RuleStage::Answer;
constexpr ForPlayer Plays = ForPlayer::Plays;
constexpr ForPlayer Refuses = ForPlayer::Refuses;
constexpr ForPlayer RefusesAnswer = ForPlayer::RefusesAnswer;
constexpr ForValidator Ignores = ForValidator::Ignores;
constexpr ForValidator Fails = ForValidator::Fails;

}  // namespace

SeenRegistration SeenBy(const Host& host, ResultCode initAnswer) {
    SeenRegistration seen;
    seen.calls = host.EntryInitCalls();
    // front() needs a call to be there. The address is looked up whatever the record's size, which
    // does no harm: HandlerOutside asks Whole first and ignores the result for a record of another
    // size.
    if (!seen.calls.empty())
        seen.handlerInCode = host.InModuleCode(
            reinterpret_cast<const void*>(seen.calls.front().message.registration.visualHandler));
    seen.initAnswer = initAnswer;
    return seen;
}

// The list is built once, at the first call, and lives until the program ends, so the rule
// pointers in BrokenRule stay valid. A new row belongs among those of its stage, at the place
// where its line should appear.
const std::vector<RegistrationRule>& RegistrationRules() {
    // Stage by stage, as BrokenRules reads them. How many calls there were is the validator's
    // check "entry.init"'s business, and so is what "init" answers: it sees whether the entry
    // passes on each answer of the host.
    // clang-format off
    static const std::vector<RegistrationRule> rules = {
        //  name                          stage    player         validator  broken by
        {"a call",                        Call,    Refuses,       Fails,     NoCall},
        {"one call",                      Call,    Refuses,       Ignores,   MoreCalls},
        {"the code \"rvis\"",             Call,    Refuses,       Fails,     OtherCode},
        {"a record",                      Call,    Refuses,       Fails,     NoRecord},
        {"the record's size",             Call,    Refuses,       Fails,     OtherSize},
        {"the header's numbers",          Call,    Refuses,       Fails,     OtherNumbers},
        {"a name length that fits",       Call,    Refuses,       Fails,     NameTooLong},
        {"a handler",                     Call,    Refuses,       Fails,     NoHandler},
        {"a name",                        Call,    Plays,         Fails,     EmptyName},
        {"characters in the name",        Call,    Plays,         Fails,     ControlCharacter},
        {"zeros behind the name",         Call,    Plays,         Fails,     BytesBehindName},
        {"countA of the channels",        Call,    Plays,         Fails,     CountA},
        {"countB of the channels",        Call,    Plays,         Fails,     CountB},
        {"extents A",                     Call,    Plays,         Fails,     ExtentsA},
        {"extents B",                     Call,    Plays,         Fails,     ExtentsB},
        {"zero words",                    Call,    Plays,         Fails,     ZeroWords},
        {"zero reserved bytes",           Call,    Plays,         Fails,     ReservedBytes},
        {"a handler in the library",      Library, Refuses,       Fails,     HandlerOutside},
        {"\"init\" answered 0",           Answer,  RefusesAnswer, Ignores,   InitRefused},
    };
    // clang-format on
    return rules;
}

// For a player who sees two calls, the first with a null handler, MoreCalls and NoHandler both
// give a line, as they share the Call stage; the walk then ends at the first Library row.
std::vector<BrokenRule> BrokenRules(const SeenRegistration& seen, Judge judge, RuleStage last) {
    std::vector<BrokenRule> broken;
    std::optional<RuleStage> failed;  // the player's first stage with a broken rule
    for (const RegistrationRule& rule : RegistrationRules()) {
        // Relies on the enumerators of RuleStage rising in the order of the table's rows: the
        // first row past `last`, or past the stage that failed, means that no later row is wanted
        // either.
        if (rule.stage > last || (failed && rule.stage != *failed)) break;
        // Each judge has its own column: "one call" stops the player, while the validator's check
        // passes over it.
        const bool applies = judge == Judge::Player ? rule.player != ForPlayer::Plays
                                                    : rule.validator != ForValidator::Ignores;
        if (!applies) continue;
        if (Line line = rule.broken(seen, judge)) {
            broken.push_back({&rule, std::move(*line)});
            // Set for the player only, so the validator goes on through all stages up to `last`.
            if (judge == Judge::Player) failed = rule.stage;
        }
    }
    return broken;
}

}  // namespace plugin_host
