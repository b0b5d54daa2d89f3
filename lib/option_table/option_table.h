// A command line driven by one table of options: the parser looks each argument up in the table,
// and the usage text lists the options from the same table, in its order, so that an option is
// written in one place.
//
//   const option_table::Option<Settings> Table[] = {
//       {"--fast", nullptr, "send the frames as fast as they go", TakeFast},
//       {"--out", "FILE", "write the result to FILE", TakeOut},
//   };
//   const auto parsed = option_table::Parse(Table, arguments, settings, TakeOther);
//   text += option_table::OptionList(Table, 19);
//
// Each program keeps what is its own: what a value means (its takers), what an argument outside
// the table is (`other`), the checks that look at the options together, and the text around the
// list of options.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "result/result.h"

namespace option_table {

// What an option carries that only its program reads (none by default).
struct NoTag {};

template <typename Target, typename Tag = NoTag>
struct Option {
    // Takes the option (and its value, empty for an option without one) into `target`, or says
    // what is wrong with it.
    using Taker = result::Result<void> (*)(Target& target, const Option& option,
                                           const std::string& value);

    const char* name;
    const char* value = nullptr;  // the value's name in the usage text; nullptr: it takes none
    const char* help = nullptr;   // its lines in the usage text, '\n' between; nullptr: not listed
    Taker take = nullptr;
    Tag tag{};
    const char* alias = nullptr;  // another spelling, shown nowhere
    const char* needs = nullptr;  // what the value is said to be when it is missing: "a value"
    bool repeats = false;         // may be given again, for another field
    bool alone = false;           // only with no other argument (a command such as --stop)
};

// The option of `table` named or aliased `name`; nullptr when there is none.
template <typename Target, typename Tag, std::size_t Count>
const Option<Target, Tag>* Find(const Option<Target, Tag> (&table)[Count], std::string_view name) {
    for (const Option<Target, Tag>& option : table)
        if (name == option.name || (option.alias && name == option.alias)) return &option;
    return nullptr;
}

// The refusals that every table's parse words the same way.
result::Failure<std::string> NeedsValue(const char* name, const char* needs);
result::Failure<std::string> StandsAlone(std::string_view argument);
result::Failure<std::string> UnknownOption(std::string_view argument);

// Takes `arguments` into `target` in their order: an option of the table (with the argument
// after it as its value, when it takes one) through its taker, every other argument through
// `other`. `taken`, when given, hears of each option once its taker has accepted it. The first
// refusal ends the parse and is the answer.
template <typename Target, typename Tag, std::size_t Count>
result::Result<void> Parse(const Option<Target, Tag> (&table)[Count],
                           std::span<const std::string_view> arguments, Target& target,
                           result::Result<void> (*other)(Target& target, std::string_view argument),
                           void (*taken)(Target& target,
                                         const Option<Target, Tag>& option) = nullptr) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const Option<Target, Tag>* option = Find(table, argument);
        if (!option) {
            if (auto accepted = other(target, argument); !accepted) return accepted;
            continue;
        }
        if (option->alone && arguments.size() != 1) return StandsAlone(argument);
        std::string value;
        if (option->value) {
            if (i + 1 == arguments.size()) return NeedsValue(option->name, option->needs);
            value = arguments[++i];
        }
        if (auto accepted = option->take(target, *option, value); !accepted) return accepted;
        if (taken) taken(target, *option);
    }
    return {};
}

// One entry of the list of options: "  NAME VALUE", then its help from `helpColumn` on (one
// blank at the least), each further line of the help indented to the same column.
std::string OptionEntry(const char* name, const char* value, const char* help,
                        std::size_t helpColumn);

// The list of the options of `table` that have help, one entry after another.
template <typename Target, typename Tag, std::size_t Count>
std::string OptionList(const Option<Target, Tag> (&table)[Count], std::size_t helpColumn) {
    std::string text;
    for (const Option<Target, Tag>& option : table)
        if (option.help) text += OptionEntry(option.name, option.value, option.help, helpColumn);
    return text;
}

}  // namespace option_table
