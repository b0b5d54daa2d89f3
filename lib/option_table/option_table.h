// A command line driven by one table of options: the parser looks each argument up in the table,
// and the usage text lists the options from the same table, in its order, so that an option is
// written in one place.
//
//   const option_table::Option<Settings> Table[] = {
//       {"--fast", nullptr, "send the frames as fast as they go", TakeFast},
//       {"--out", "FILE", "write the result to FILE", TakeOut},
//   };
//   const auto parsed = option_table::Parse(Table, arguments, settings, TakeOther);
//   text += option_table::OptionList(Table);
//
// The list gives every option of the table a line: its name, its other spellings and its value
// ("  --help, -h, /?", "  --audio FILE"), then its help in one column for all, wrapped to end by
// the 80th column.
//
// Each program keeps what is its own: what a value means (its takers), what an argument outside
// the table is (`other`), the checks that look at the options together, and the text around the
// list of options.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    const char* help = nullptr;   // what it does, for the usage text (wrapped there; '\n' breaks)
    Taker take = nullptr;
    Tag tag{};
    const char* aliases = nullptr;  // other spellings, blank-separated ("-h /?"); nullptr: none
    const char* needs = nullptr;    // what the value is said to be when it is missing: "a value"
    bool repeats = false;           // may be given again, for another field
    bool alone = false;             // only with no other argument (a command such as --stop)
    bool wins = false;  // taken alone whatever else is given, and the rest left (--help)
};

// Whether `name` is one of the blank-separated spellings in `aliases` (which may be nullptr).
bool IsAlias(const char* aliases, std::string_view name);

// The option of `table` named or aliased `name`; nullptr when there is none.
template <typename Target, typename Tag, std::size_t Count>
const Option<Target, Tag>* Find(const Option<Target, Tag> (&table)[Count], std::string_view name) {
    for (const Option<Target, Tag>& option : table)
        if (name == option.name || IsAlias(option.aliases, name)) return &option;
    return nullptr;
}

// The refusals that every table's parse words the same way.
result::Failure<std::string> NeedsValue(const char* name, const char* needs);
result::Failure<std::string> StandsAlone(std::string_view argument);
result::Failure<std::string> UnknownOption(std::string_view argument);

// The first option of `arguments` that wins (--help), where it stands as an option rather than
// as the value of the option before it; nullptr when there is none.
template <typename Target, typename Tag, std::size_t Count>
const Option<Target, Tag>* Winner(const Option<Target, Tag> (&table)[Count],
                                  std::span<const std::string_view> arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Option<Target, Tag>* option = Find(table, arguments[i]);
        if (option && option->wins) return option;
        if (option && option->value) ++i;
    }
    return nullptr;
}

// Takes `arguments` into `target` in their order: an option of the table (with the argument
// after it as its value, when it takes one) through its taker, every other argument through
// `other`. `taken`, when given, hears of each option once its taker has accepted it. The first
// refusal ends the parse and is the answer. An option that wins, given anywhere, is taken alone
// and nothing else is looked at, so that `--help` answers the same whatever stands beside it.
template <typename Target, typename Tag, std::size_t Count>
result::Result<void> Parse(const Option<Target, Tag> (&table)[Count],
                           std::span<const std::string_view> arguments, Target& target,
                           result::Result<void> (*other)(Target& target, std::string_view argument),
                           void (*taken)(Target& target,
                                         const Option<Target, Tag>& option) = nullptr) {
    if (const Option<Target, Tag>* winner = Winner(table, arguments)) {
        if (auto accepted = winner->take(target, *winner, ""); !accepted) return accepted;
        if (taken) taken(target, *winner);
        return {};
    }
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

// The widest that a line of the usage text may be, as a console of 80 columns shows it.
inline constexpr std::size_t UsageWidth = 80;
// The help of an option begins no further right than this; a longer head has a line of its own.
inline constexpr std::size_t MostHelpColumn = 32;

// What the list shows of an option before its help: its name, its other spellings and the name
// of its value ("--help, -h, /?", "--audio FILE").
std::string Head(const char* name, const char* aliases, const char* value);

// The heads of every option of `table`, in its order.
template <typename Target, typename Tag, std::size_t Count>
std::vector<std::string> Heads(const Option<Target, Tag> (&table)[Count]) {
    std::vector<std::string> heads;
    for (const Option<Target, Tag>& option : table)
        heads.push_back(Head(option.name, option.aliases, option.value));
    return heads;
}

// The column where the help of every option begins: two blanks past the longest head (after
// its indent of two), but no further than MostHelpColumn.
std::size_t HelpColumn(const std::vector<std::string>& heads);

// One entry of the list: "  HEAD", then `help` from `helpColumn` on, wrapped between words to end
// by UsageWidth and at each '\n', every further line indented to the same column. A head that
// reaches the column has its help start on the next line.
std::string OptionEntry(const std::string& head, const char* help, std::size_t helpColumn);

// The list of every option of `table`, one entry after another, their help in one column.
template <typename Target, typename Tag, std::size_t Count>
std::string OptionList(const Option<Target, Tag> (&table)[Count]) {
    const std::vector<std::string> heads = Heads(table);
    const std::size_t column = HelpColumn(heads);
    std::string text;
    for (std::size_t i = 0; i < Count; ++i) text += OptionEntry(heads[i], table[i].help, column);
    return text;
}

}  // namespace option_table
