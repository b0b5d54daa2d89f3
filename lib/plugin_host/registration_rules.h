// The rules a registration keeps, in one list for hostsim's player and its validator: each rule
// says when a host can judge it, what follows when it is broken (the player refuses to play, the
// validator's check "entry.registration" fails, or either goes on), and the line that says how
// it was broken. The player judges the rules at the "rvis" call (its answer to it), before it
// plays and for each new build it watches; the validator in its check of the registration.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host_call.h"
#include "plugin/host_interface.h"

namespace plugin_host {

class Host;

// What a host knows of a registration when it judges it.
struct SeenRegistration {
    // The calls of the host procedure during the entry's "init"; the first is the registration.
    std::vector<HostCall> calls;
    bool handlerInCode = false;  // the registered handler lies in the library's executable code
    std::string handlerPlace;    // where it lies, as the validator names it ("tintvis.dll+0x1A20")
    ResultCode initAnswer = ResultOk;  // what the entry's "init" answered
};

// What `host` saw during its latest entry "init", which answered `initAnswer`; without the
// handler's place, which only the validator names.
SeenRegistration SeenBy(const Host& host, ResultCode initAnswer);

// When a rule can be judged: a later stage needs more than the earlier ones.
enum class RuleStage {
    Call,     // on what the call of the host procedure brought: the host's answer to "rvis"
    Library,  // once the host knows where in the library the handler lies
    Answer,   // once the entry's "init" has answered
};

// What the player does with a registration that breaks the rule.
enum class ForPlayer {
    Plays,          // not the player's rule: it plays all the same
    Refuses,        // it cannot use the registration and does not play (hostsim ends with 2)
    RefusesAnswer,  // the plug-in refused its own "init" and it does not play (hostsim ends with 1)
};

// What the validator's check "entry.registration" does when the rule is broken.
enum class ForValidator {
    Ignores,  // not the check's rule (another check, or none, looks at it)
    Fails,    // the check fails, with the rule's line among what it saw
};

// Who reads the lines: the player and the validator word some of them in their own way.
enum class Judge { Player, Validator };

struct RegistrationRule {
    const char* name;  // what the rule asks for, for people and tests: "one call", "a record"
    RuleStage stage;
    ForPlayer player;
    ForValidator validator;
    // The line that says how `seen` breaks the rule, as `judge` words it; nothing when it keeps
    // the rule, or when what the rule looks at is not there (the fields of a record that did not
    // come): the rule that asks for that is broken instead.
    std::optional<std::string> (*broken)(const SeenRegistration& seen, Judge judge);
};

// Every rule, in the order in which their lines are written.
const std::vector<RegistrationRule>& RegistrationRules();

struct BrokenRule {
    const RegistrationRule* rule;
    std::string line;
};

// The rules of `judge` (those whose consequence for it is not to go on) that `seen` breaks, in
// the list's order, looking at the stages up to `last` only. The validator takes every one; the
// player only those of the first stage that has any, as it looks no further than a stage that
// failed (where a handler lies, in a registration it cannot use). Empty: usable.
std::vector<BrokenRule> BrokenRules(const SeenRegistration& seen, Judge judge,
                                    RuleStage last = RuleStage::Answer);

}  // namespace plugin_host
