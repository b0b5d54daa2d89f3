/*
 * Words what a call left different in the processor, from a snapshot before it and one after it.
 * ProcessorChanges goes through the saved registers, the direction flag, the x87 control word, the
 * depth of the x87 stack and MXCSR, and each of these that differs gives one entry: the part, what
 * was left there beside the old value, and what that means for the host. The helpers turn the bit
 * fields into words. Nothing is restored here and no state is kept between calls.
 */
#include "processor_changes.h"

#include "text_format/text_format.h"

namespace hostsim {

using text_format::Hex;
using text_format::Joined;

namespace {

// The exceptions that the x87 control word and MXCSR mask, from their lowest mask bit up.
const char* const exceptionNames[] = {"invalid operation", "denormal operand", "division by zero",
                                      "overflow",          "underflow",        "precision"};

// The x87 control word and MXCSR encode rounding alike, so one function serves both once the
// caller has shifted the field down. Higher bits are masked off here, and 3 falls through to the
// last return.
const char* Rounding(uint32_t mode) {
    switch (mode & 3) {
        case 0:
            return "rounding to nearest";
        case 1:
            return "rounding down";
        case 2:
            return "rounding up";
    }
    return "rounding toward zero";
}

// Takes the control word already shifted by 8: 0x027F becomes 2, double precision. The value left
// over, 1, is the reserved one.
const char* Precision(uint32_t control) {
    switch (control & 3) {
        case 0:
            return "single precision (24 bits)";
        case 2:
            return "double precision (53 bits)";
        case 3:
            return "extended precision (64 bits)";
    }
    return "a precision the processor reserves";
}

// The exceptions whose masks, six bits from `lowest` on, went from set to clear and from clear
// to set.
void MaskChanges(uint32_t before, uint32_t after, int lowest, std::vector<std::string>& said) {
    std::vector<std::string> unmasked;
    std::vector<std::string> masked;
    for (int i = 0; i < 6; ++i) {
        // A set bit keeps its exception silent, so a cleared one means that it now traps. Bit
        // `lowest` + i goes with exceptionNames[i]: the x87 word going from 0x037F to 0x037B loses
        // bit 2, MXCSR going from 0x1F80 to 0x1D80 loses bit 9 = 7 + 2, and both read "exceptions
        // unmasked: division by zero".
        const uint32_t bit = 1u << (lowest + i);
        if ((before & bit) && !(after & bit)) unmasked.push_back(exceptionNames[i]);
        if (!(before & bit) && (after & bit)) masked.push_back(exceptionNames[i]);
    }
    if (!unmasked.empty()) said.push_back("exceptions unmasked: " + Joined(unmasked));
    if (!masked.empty()) said.push_back("exceptions masked: " + Joined(masked));
}

std::string FpuControlMeaning(uint32_t before, uint32_t after) {
    std::vector<std::string> said;
    // Precision is in bits 8 and 9, rounding in bits 10 and 11, the masks in the lowest six. From
    // 0x027F to 0x0E7F only the rounding differs, so the text is "rounding toward zero".
    if (((before >> 8) & 3) != ((after >> 8) & 3)) said.push_back(Precision(after >> 8));
    if (((before >> 10) & 3) != ((after >> 10) & 3)) said.push_back(Rounding(after >> 10));
    MaskChanges(before, after, 0, said);
    // Reached when only bits outside those three fields differ, so that the meaning is never
    // empty.
    if (said.empty()) said.push_back("bits that the host's floating-point code does not expect");
    return Joined(said);
}

// The bits of MXCSR that set how it computes; the six below them are flags that any SSE
// instruction may raise.
constexpr uint32_t MxcsrControls = 0xFFC0;

std::string MxcsrMeaning(uint32_t before, uint32_t after) {
    std::vector<std::string> said;
    // Names the state after the call: 0x1F80 to 0x9F80 gives "flush to zero", the way back "flush
    // to zero off".
    const auto onOff = [&](uint32_t bit, const char* name) {
        if ((before & bit) != (after & bit))
            said.push_back(std::string(name) + ((after & bit) ? "" : " off"));
    };
    onOff(0x8000, "flush to zero");
    onOff(0x0040, "denormals are zero");
    if (((before >> 13) & 3) != ((after >> 13) & 3)) said.push_back(Rounding(after >> 13));
    // With this, bits 6 to 15 are covered, just those of MxcsrControls, so a difference that the
    // caller found there always gets words and needs no fallback.
    MaskChanges(before, after, 7, said);
    return Joined(said);
}

std::string Values(int count) {
    if (count == 0) return "empty";
    return std::to_string(count) + (count == 1 ? " value" : " values");
}

}  // namespace

std::vector<ProcessorChange> ProcessorChanges(const plugin_host::ProcessorState& before,
                                              const plugin_host::ProcessorState& after) {
    std::vector<ProcessorChange> changes;
    const struct {
        const char* name;
        uint32_t before, after;
    } registers[] = {{"EBX", before.ebx, after.ebx},
                     {"ESI", before.esi, after.esi},
                     {"EDI", before.edi, after.edi},
                     {"EBP", before.ebp, after.ebp}};
    std::vector<std::string> overwritten;
    // All overwritten registers share one entry, so its explanation comes in a singular and a
    // plural form.
    for (const auto& r : registers)
        if (r.before != r.after)
            overwritten.push_back(std::string(r.name) + " " + Hex(r.after) + " (was " +
                                  Hex(r.before) + ")");
    if (!overwritten.empty())
        changes.push_back({ProcessorPart::Registers, "left " + Joined(overwritten),
                           overwritten.size() == 1
                               ? "a register of the caller's, which a function saves before it "
                                 "uses it and restores before it returns"
                               : "registers of the caller's, which a function saves before it "
                                 "uses them and restores before it returns"});
    // Only this bit is compared; the arithmetic flags may differ after any call.
    if ((before.flags & plugin_host::EflagsDirection) !=
        (after.flags & plugin_host::EflagsDirection))
        changes.push_back(
            {ProcessorPart::DirectionFlag,
             (after.flags & plugin_host::EflagsDirection)
                 ? "left the direction flag set (was clear)"
                 : "left the direction flag clear (was set)",
             "the host's string instructions (memcpy, memset and the like) would run backwards"});
    // The control word has 16 bits; what the snapshot holds above them must not count as a change.
    const uint32_t controlBefore = before.fpuControl & 0xFFFF;
    const uint32_t controlAfter = after.fpuControl & 0xFFFF;
    if (controlBefore != controlAfter)
        changes.push_back({ProcessorPart::FpuControl,
                           "left the x87 control word " + Hex(controlAfter, 4) + " (was " +
                               Hex(controlBefore, 4) + ")",
                           FpuControlMeaning(controlBefore, controlAfter)});
    // Depths are compared, not the tag words, so tags that differ at the same depth give no entry.
    // One value left on an empty stack reads "left 1 value on the x87 stack (was empty)".
    const int depthBefore = plugin_host::FpuStackDepth(before.fpuTags);
    const int depthAfter = plugin_host::FpuStackDepth(after.fpuTags);
    if (depthAfter != depthBefore)
        changes.push_back({ProcessorPart::FpuStack,
                           "left " +
                               (depthAfter == 0 ? std::string("the x87 stack empty")
                                                : Values(depthAfter) + " on the x87 stack") +
                               " (was " + Values(depthBefore) + ")",
                           "a function of the protocol answers in EAX and returns with the x87 "
                           "stack empty; what it leaves there overflows the host's "
                           "floating-point code"});
    // The status flags are masked out of the comparison, though the text shows the whole values:
    // 0x1F80 to 0x1FA0 is only an inexact result and gives no entry.
    if ((before.mxcsr & MxcsrControls) != (after.mxcsr & MxcsrControls))
        changes.push_back(
            {ProcessorPart::Mxcsr,
             "left MXCSR " + Hex(after.mxcsr, 4) + " (was " + Hex(before.mxcsr, 4) + ")",
             MxcsrMeaning(before.mxcsr, after.mxcsr)});
    return changes;
}

}  // namespace hostsim
