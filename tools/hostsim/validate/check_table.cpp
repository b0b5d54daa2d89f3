/*
 * Keeps the validator's checks and the workloads of each strictness as two constant arrays, and
 * answers questions about them. A check is known by its position in the first array: CheckIndex
 * turns a name into that position, ChecksAt picks the positions a strictness runs, and AllChecks
 * gives the rows to look them up in. Because the order of the rows is also the order of running,
 * moving a row changes both its position and what has happened in the process before it. The small
 * functions between build the outcome that a check returns through its row's function pointer.
 */
#include "check_table.h"

#include "checks.h"

namespace hostsim {
namespace {

// From cheap to thorough. The first must stay file.format, which finds whether the file is a DLL
// to look into; the checks up to file.load work from the file, and file.load loads it for the
// checks after it. The comment above each group of rows names the file of their functions.
const CheckRow checks[] = {
    // checks_file.cpp
    {"file.format", 1,
     "The file is a DLL for 32-bit x86 Windows (PE32, i386), the only kind a 32-bit host can "
     "load.",
     false, CheckFileFormat},
    {"file.imports", 1,
     "Every DLL it imports is part of the system, so that the plug-in works as one file on any "
     "machine.",
     false, CheckFileImports},
    {"file.load", 1,
     "Windows loads the DLL: every DLL it needs is found, and its entry point, if it has one, "
     "agrees and returns.",
     false, CheckFileLoad},
    {"file.export", 1,
     "The DLL exports JukoraPluginMain by name, the host's one way in, and no other function.",
     false, CheckFileExport},
    // checks_entry.cpp
    {"entry.init", 1,
     "The entry's \"init\" calls the host procedure exactly once, with \"rvis\" and a record, and "
     "answers whatever the host answered.",
     false, CheckEntryInit},
    {"entry.registration", 1,
     "The registration fits its record: header 10, 5 and 124 bytes; a name of 1 to 63 characters "
     "of 8 bits, none a control character or NUL, with zeros behind; counts of at most 2; extents "
     "of 1 to 32767, the least not "
     "above the most; zero words and reserved bytes zero; a handler inside the DLL's code.",
     false, CheckEntryRegistration},
    // checks_convention.cpp
    {"entry.convention", 1,
     "The entry and the handler it registers are __cdecl: each returns with its arguments still "
     "on the stack, for the host to take off.",
     false, CheckEntryConvention},
    // checks_entry.cpp
    {"entry.other-codes", 2,
     "The entry answers every code but \"init\" and \"clr \" with -4 (unhandled), without calling "
     "the host.",
     false, CheckEntryOtherCodes},
    {"entry.clear", 2,
     "The entry's \"clr \" answers 0 (ok) whenever it comes, reads no record and calls nothing.",
     false, CheckEntryClear},
    {"entry.repeat", 6,
     "A second \"init\" of the entry registers the same again, and the instances made before it "
     "go on working.",
     false, CheckEntryRepeat},
    // checks_handler.cpp
    {"handler.instances", 2,
     "The handler's \"init\" answers 0 with a new instance reference each time; \"clr \" answers "
     "0, also with no instance.",
     false, CheckHandlerInstances},
    {"handler.answers", 2,
     "Every message of the protocol gets its defined answer (0, and -4 for \"vevt\"), with a "
     "target window and without one.",
     false, CheckHandlerAnswers},
    {"handler.unknown-codes", 3,
     "Codes the protocol does not have are answered -4 (unhandled) and draw nothing.", false,
     CheckHandlerUnknownCodes},
    {"handler.target", 3,
     "The plug-in draws only inside the rectangle of the window it was given, through device "
     "contexts of that window alone (not the screen's, nor another window's), and nothing before "
     "\"show\", after \"hide\" or without a window.",
     false, CheckHandlerTarget},
    {"handler.no-host-calls", 3,
     "The handler never calls the host procedure; only the entry's \"init\" does.", false,
     CheckHandlerNoHostCalls},
    // checks_records.cpp
    {"handler.records", 3,
     "The host's records are the host's: the plug-in reads no byte past a record's end, writes "
     "into none that it only reads (the instance reference of \"init\" is its to write), and "
     "uses none after its message has been answered.",
     false, CheckHandlerRecords},
    // checks_threads.cpp
    {"handler.own-threads", 3,
     "No thread of the plug-in's own takes a device context of a window or calls the host "
     "procedure: painting is done on the host's thread within the host's message, and the host "
     "is called by the entry's \"init\" alone.",
     false, CheckHandlerOwnThreads},
    // checks_resources.cpp
    {"resources.heap", 1,
     "After \"init\", no message allocates heap memory: the others work in place, over a soak of "
     "playback.",
     false, CheckResourcesHeap},
    {"resources.instance-memory", 1,
     "\"clr \" gives back every block of heap memory that its \"init\" took.", false,
     CheckResourcesInstanceMemory},
    {"resources.gdi", 1,
     "Every device context is released before the call that took it returns, and every GDI object "
     "is deleted by \"clr \" at the latest, over a soak of playback.",
     false, CheckResourcesGdi},
    // checks_cost.cpp
    {"cost.frame-budget", 4,
     "A \"vrnd\" that paints fits the host's frame budget of 16.7 ms (60 frames a second), 99 "
     "times in 100.",
     false, CheckCostFrameBudget},
    // checks_robust.cpp
    {"robust.two-instances", 5,
     "Two instances painting two windows share nothing: messages to one draw nothing in the "
     "other's window, and one goes on after the other's \"clr \".",
     false, CheckRobustTwoInstances},
    // checks_independence.cpp
    {"robust.independent", 5,
     "Instances are independent: each answers and draws as a fresh instance does given the same "
     "messages alone, whatever the others are sent in between.",
     true, CheckRobustIndependentInstances},
    // checks_robust.cpp
    {"robust.random-messages", 5,
     "Valid messages in any order, to up to three instances at once, cause no crash and get only "
     "the protocol's answers (0, or -4 for a code it does not handle).",
     true, CheckRobustRandomMessages},
    {"robust.no-memory", 7,
     "When an allocation of the handler's \"init\" fails (each in turn, as when memory runs "
     "out), \"init\" answers -108 (no memory) and writes no reference, or makes do and gives an "
     "instance that works; and the plug-in works again once memory is back.",
     false, CheckRobustNoMemory},
    {"robust.many-instances", 9,
     "Sixty-four instances can live at once, each with its own reference.", false,
     CheckRobustManyInstances},
    // checks_host.cpp: after the checks that send messages, so that they tell what the plug-in
    // did to the host's world around those too.
    {"host.window", 3,
     "After every message the host's window is as the host left it: its procedure, styles, text, "
     "user data, class background, parent, place and visibility; no child window, timer, hook or "
     "mouse capture of the plug-in's; not invalidated on every frame, and painted only during a "
     "message, never with BeginPaint.",
     false, CheckHostWindow},
    {"host.process", 3,
     "After every check the host's thread and process are as the host left them: the current "
     "folder, the environment, the priorities of the thread and the process, the thread's COM "
     "apartment, the error modes, the unhandled-exception filter, and no message such as WM_QUIT "
     "left in its queue; what it writes to standard output and error is noted.",
     false, CheckHostProcess},
    // checks_processor.cpp: after the others, whose calls it tells of too.
    {"cpu.preserved", 1,
     "Every call of the entry and the handler returns with EBX, ESI, EDI and EBP as it found "
     "them, the direction flag clear, the x87 control word unchanged and its stack empty, and "
     "the control bits of MXCSR unchanged.",
     false, CheckCpuPreserved},
    // Last whatever the strictness: it unloads the DLL.
    {"robust.unload", 2,
     "Every thread the plug-in starts has ended by the last \"clr \", and after the entry's "
     "\"clr \" the DLL unloads: its detach returns, and none of its code runs afterwards.",
     false, CheckRobustUnload},
};

// Per level: the frames of the soaks, the timed frames, the random messages, the instance cycles.
// clang-format off
const Strictness levels[] = {
    {1,  200,         200,          500,             10},
    {2,  500,         500,          1000,            20},
    {3,  1000,        1000,         2000,            30},
    {4,  2000,        2000,         5000,            50},
    {5,  5000,        3000,         10000,           60},
    {6,  10000,       5000,         20000,           80},
    {7,  20000,       8000,         40000,           100},
    {8,  35000,       10000,        80000,           150},
    {9,  60000,       15000,        120000,          200},
    {10, 100000,      20000,        200000,          300},
};
// clang-format on
static_assert(std::size(levels) == HighestStrictness - LowestStrictness + 1);

}  // namespace

// Only the verdict and the line are set: the time stays 0 and the notes stay empty, as
// CheckOutcome's constructor leaves them. Advice on a check that passed goes on afterwards,
// through WithNote, so that `seen` remains one line.
CheckOutcome Passed(std::string seen) { return {Verdict::Pass, std::move(seen)}; }

// Built as Passed is, with the other verdict. `seen` is the outcome's one line of explanation, so
// it has to tell what broke the rule.
CheckOutcome Failed(std::string seen) { return {Verdict::Fail, std::move(seen)}; }

// The reason goes into `seen`, the field that holds the observation for the other verdicts. A
// default CheckOutcome has this verdict too, but with an empty line; going through here is what
// gives the reader a reason, as WithoutHandler does for a plug-in with no handler.
CheckOutcome NotRun(std::string why) { return {Verdict::NotRun, std::move(why)}; }

// Takes the outcome by value, so a temporary is moved in and a named outcome of the caller's stays
// as it was: the result has to be used. Calls can be nested, and the notes keep the order in which
// they were added: WithNote(WithNote(Passed("x"), "a"), "b") passes with the notes "a" and "b".
CheckOutcome WithNote(CheckOutcome outcome, std::string note) {
    outcome.notes.push_back(std::move(note));
    // Returning a parameter taken by value moves it, so the strings and the notes are not copied
    // again.
    return outcome;
}

// Level 5 reads levels[4]: 5000 soak frames, 3000 timed frames, 10000 random messages and 60
// instance cycles. The level is not tested here, so the caller must have kept it within 1 to 10.
// The static_assert on the array checks only how many rows there are, not their order: the row for
// level n has to stay at place n - 1, whatever its first column says.
Strictness StrictnessAt(int level) { return levels[level - LowestStrictness]; }

// A view of the constant array, not a copy: it stays valid as long as the program runs, and so do
// the name and rule pointers in its rows. Positions from CheckIndex and ChecksAt index this span
// directly.
std::span<const CheckRow> AllChecks() { return checks; }

// A linear search, ample for a table of 30 rows. If two rows had the same name, only the first
// would ever be found, so names must be unique.
size_t CheckIndex(std::string_view name) {
    // Compares the characters, not the pointers, and the whole name with its case: "file.load"
    // gives 2, while "file" or "File.Load" matches no row.
    for (size_t i = 0; i < std::size(checks); ++i)
        if (name == checks[i].name) return i;
    // One past the last position, 30 with the present rows. It is no valid index, so a caller must
    // compare it with AllChecks().size() before looking up a row.
    return std::size(checks);
}

// The positions come out in ascending order, so running them in turn keeps the order of the table.
// Strictness 1 gives 0 to 6, 17 to 19 and 28. The default of 5 leaves out only entry.repeat,
// robust.no-memory and robust.many-instances, whose levels are 6, 7 and 9. Strictness 8 picks the
// same checks as 7 and differs only in the workloads that StrictnessAt gives.
std::vector<size_t> ChecksAt(int strictness) {
    std::vector<size_t> chosen;
    // A row's level is a lower bound, so a higher strictness never drops a check that a lower one
    // ran. A strictness below 1 would give an empty list, and one above 10 the whole table.
    for (size_t i = 0; i < std::size(checks); ++i)
        if (checks[i].level <= strictness) chosen.push_back(i);
    return chosen;
}

}  // namespace hostsim
