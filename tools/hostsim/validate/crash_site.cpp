#include "crash_site.h"

#include <cstring>

#include "text_format/text_format.h"

namespace hostsim {

using text_format::Hex;

namespace {

// A module's image in this process, read within its bounds only.
struct Image {
    uintptr_t base = 0;
    uint32_t size = 0;

    // `count` objects of T at `rva`, or null when they do not lie in the image.
    template <typename T>
    const T* At(uint32_t rva, uint32_t count = 1) const {
        if (rva > size || count > (size - rva) / sizeof(T)) return nullptr;
        return reinterpret_cast<const T*>(base + rva);
    }
    bool Holds(uintptr_t address) const { return address >= base && address - base < size; }
    const IMAGE_DATA_DIRECTORY* Directory(int which) const {
        const auto* dos = At<IMAGE_DOS_HEADER>(0);
        if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
        const auto* nt = At<IMAGE_NT_HEADERS32>(static_cast<uint32_t>(dos->e_lfanew));
        if (!nt || nt->Signature != IMAGE_NT_SIGNATURE ||
            nt->OptionalHeader.NumberOfRvaAndSizes <= static_cast<DWORD>(which))
            return nullptr;
        return &nt->OptionalHeader.DataDirectory[which];
    }
};

// The image that `address` lies in: its base from the system, its size from its headers.
Image ImageAt(uintptr_t address) {
    MEMORY_BASIC_INFORMATION region{};
    if (address < 0x10000 ||
        !VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region))
        return {};
    if (region.Type != MEM_IMAGE || region.State != MEM_COMMIT || !region.AllocationBase) return {};
    Image image{reinterpret_cast<uintptr_t>(region.AllocationBase), 0x1000};
    const auto* dos = image.At<IMAGE_DOS_HEADER>(0);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 || dos->e_lfanew > 0x0F00)
        return {};
    const auto* nt = image.At<IMAGE_NT_HEADERS32>(static_cast<uint32_t>(dos->e_lfanew));
    if (!nt || nt->Signature != IMAGE_NT_SIGNATURE) return {};
    image.size = nt->OptionalHeader.SizeOfImage;
    return image.Holds(address) ? image : Image{};
}

// Copies the NUL-ended name at `rva` of the image into `to`, cut to fit; empty when it does not
// lie in the image.
template <size_t N>
void CopyName(const Image& image, uint32_t rva, char (&to)[N]) {
    to[0] = '\0';
    const char* name = image.At<char>(rva);
    if (!name) return;
    size_t i = 0;
    for (; i + 1 < N && image.Holds(reinterpret_cast<uintptr_t>(name + i)) && name[i]; ++i)
        to[i] = name[i];
    to[i] = '\0';
}

// The module's own name, from its export table; empty when it has none.
template <size_t N>
void ModuleName(const Image& image, char (&to)[N]) {
    to[0] = '\0';
    const IMAGE_DATA_DIRECTORY* directory = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (!directory || !directory->VirtualAddress) return;
    const auto* exports = image.At<IMAGE_EXPORT_DIRECTORY>(directory->VirtualAddress);
    if (exports) CopyName(image, exports->Name, to);
}

// The module's named export nearest below `address`, or at it: its address, and its name in
// `name`; 0 when there is none (forwarded exports are no code of the module's).
template <size_t N>
uintptr_t NearestExport(const Image& image, uintptr_t address, char (&name)[N]) {
    name[0] = '\0';
    const IMAGE_DATA_DIRECTORY* directory = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (!directory || !directory->VirtualAddress) return 0;
    const auto* exports = image.At<IMAGE_EXPORT_DIRECTORY>(directory->VirtualAddress);
    if (!exports) return 0;
    const auto* names = image.At<DWORD>(exports->AddressOfNames, exports->NumberOfNames);
    const auto* ordinals = image.At<WORD>(exports->AddressOfNameOrdinals, exports->NumberOfNames);
    const auto* functions =
        image.At<DWORD>(exports->AddressOfFunctions, exports->NumberOfFunctions);
    if (!names || !ordinals || !functions) return 0;
    const auto rva = static_cast<uint32_t>(address - image.base);
    uint32_t best = 0;
    DWORD bestName = 0;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        if (ordinals[i] >= exports->NumberOfFunctions) continue;
        const DWORD function = functions[ordinals[i]];
        const bool forwarded = function >= directory->VirtualAddress &&
                               function - directory->VirtualAddress < directory->Size;
        if (function == 0 || forwarded || function > rva || function < best) continue;
        best = function;
        bestName = names[i];
    }
    if (best == 0) return 0;
    CopyName(image, bestName, name);
    return image.base + best;
}

// The length of the call instruction that returns to `address` in `image`, from the bytes
// before it: a direct call (E8 and 4 bytes), or an indirect one (FF /2) through memory or a
// register; 0 when none of them ends there.
int CallLength(const Image& image, uintptr_t address) {
    if (!image.Holds(address) || address - image.base < 0x1000 + 7) return 0;
    const auto* at = reinterpret_cast<const uint8_t*>(address);
    const auto base = [](uint8_t modrm) { return modrm & 7; };
    if (at[-5] == 0xE8) return 5;
    if (at[-6] == 0xFF && at[-5] == 0x15) return 6;                                // [disp32]
    if (at[-6] == 0xFF && (at[-5] & 0xF8) == 0x90 && base(at[-5]) != 4) return 6;  // [reg+disp32]
    if (at[-7] == 0xFF && at[-6] == 0x94) return 7;                                // [SIB+disp32]
    if (at[-3] == 0xFF && (at[-2] & 0xF8) == 0x50 && base(at[-2]) != 4) return 3;  // [reg+disp8]
    if (at[-4] == 0xFF && at[-3] == 0x54) return 4;                                // [SIB+disp8]
    if (at[-3] == 0xFF && at[-2] == 0x14) return 3;                                // [SIB]
    if (at[-2] == 0xFF && (at[-1] & 0xF8) == 0xD0) return 2;                       // a register
    if (at[-2] == 0xFF && (at[-1] & 0xF8) == 0x10 && base(at[-1]) != 4 && base(at[-1]) != 5)
        return 2;  // [reg]
    return 0;
}

// Whether `slot` lies in the module's import address table.
bool InAddressTable(const Image& image, uintptr_t slot) {
    const IMAGE_DATA_DIRECTORY* table = image.Directory(IMAGE_DIRECTORY_ENTRY_IAT);
    return table && table->VirtualAddress && slot >= image.base + table->VirtualAddress &&
           slot - (image.base + table->VirtualAddress) < table->Size;
}

// The slot of the import address table that the call returning to `address` went through: FF 15
// and the slot; E8 to a jump through one (FF 25 and the slot); or FF D0+r through a register
// that a load shortly before took from one (8B 05+8r and the slot, A1 for EAX), as compilers do
// for an import they call more than once. 0 when it is none of these.
uintptr_t ImportSlot(const Image& image, uintptr_t address) {
    const auto* at = reinterpret_cast<const uint8_t*>(address);
    uint32_t slot = 0;
    if (at[-6] == 0xFF && at[-5] == 0x15) {
        std::memcpy(&slot, at - 4, 4);
        return slot;
    }
    if (at[-2] == 0xFF && (at[-1] & 0xF8) == 0xD0) {
        const int reg = at[-1] & 7;
        constexpr int Reach = 96;  // bytes before the call looked through for the load
        for (int back = 8; back <= Reach && address - image.base >= 0x1000 + Reach; ++back) {
            const uint8_t* load = at - back;
            const bool movToReg = load[0] == 0x8B && load[1] == (0x05 | (reg << 3));
            const bool movToEax = reg == 0 && load[1] == 0xA1;  // the slot at load + 2 as well
            if (!movToReg && !movToEax) continue;
            std::memcpy(&slot, load + 2, 4);
            if (InAddressTable(image, slot)) return slot;
        }
        return 0;
    }
    if (at[-5] != 0xE8) return 0;
    int32_t distance = 0;
    std::memcpy(&distance, at - 4, 4);
    const uintptr_t target = address + static_cast<uintptr_t>(static_cast<intptr_t>(distance));
    if (!image.Holds(target) || !image.Holds(target + 6)) return 0;
    const auto* jump = reinterpret_cast<const uint8_t*>(target);
    if (jump[0] != 0xFF || jump[1] != 0x25) return 0;
    std::memcpy(&slot, jump + 2, 4);
    return slot;
}

// The name of the import whose slot of the import address table is `slot`, from the module's
// import table ("#N" by ordinal); empty when the slot is none of its imports'.
template <size_t N>
void ImportName(const Image& image, uintptr_t slot, char (&to)[N]) {
    to[0] = '\0';
    const IMAGE_DATA_DIRECTORY* directory = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (!directory || !directory->VirtualAddress || !image.Holds(slot)) return;
    for (uint32_t rva = directory->VirtualAddress;; rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* dll = image.At<IMAGE_IMPORT_DESCRIPTOR>(rva);
        if (!dll || dll->Name == 0) return;
        if (dll->OriginalFirstThunk == 0 || slot < image.base + dll->FirstThunk) continue;
        const uint32_t index = static_cast<uint32_t>(slot - (image.base + dll->FirstThunk)) / 4;
        if ((slot - image.base - dll->FirstThunk) % 4 != 0) continue;
        const auto* names = image.At<DWORD>(dll->OriginalFirstThunk, index + 1);
        if (!names) continue;
        bool inside = true;  // no end of the list before the slot
        for (uint32_t i = 0; i < index && inside; ++i) inside = names[i] != 0;
        if (!inside || names[index] == 0) continue;
        if (names[index] & IMAGE_ORDINAL_FLAG32) {
            DWORD ordinal = names[index] & 0xFFFF;
            char digits[8];
            int count = 0;
            do digits[count++] = static_cast<char>('0' + ordinal % 10);
            while ((ordinal /= 10) != 0 && count < 7);
            size_t at = 0;
            to[at++] = '#';
            while (count > 0 && at + 1 < N) to[at++] = digits[--count];
            to[at] = '\0';
            return;
        }
        CopyName(image, names[index] + 2, to);  // past the hint
        return;
    }
}

// The system's heap functions, by the names their DLLs export them under.
bool IsHeapFunction(const char* name) {
    static const char* const heapFunctions[] = {
        "RtlAllocateHeap", "RtlFreeHeap",    "RtlReAllocateHeap", "RtlSizeHeap",   "RtlDestroyHeap",
        "RtlValidateHeap", "RtlCompactHeap", "RtlWalkHeap",       "HeapAlloc",     "HeapFree",
        "HeapReAlloc",     "HeapSize",       "HeapDestroy",       "HeapValidate",  "LocalAlloc",
        "LocalFree",       "LocalReAlloc",   "GlobalAlloc",       "GlobalFree",    "GlobalReAlloc",
        "malloc",          "free",           "realloc",           "calloc",        "_msize",
        "_expand",         "_free_base",     "_malloc_base",      "_realloc_base", "_calloc_base",
        "_aligned_free",   "_aligned_malloc"};
    for (const char* heap : heapFunctions)
        if (std::strcmp(name, heap) == 0) return true;
    return false;
}

template <size_t N>
void Copy(const char* from, char (&to)[N]) {
    size_t i = 0;
    for (; i + 1 < N && from[i]; ++i) to[i] = from[i];
    to[i] = '\0';
}

}  // namespace

void FindCrashSite(const EXCEPTION_POINTERS& pointers, ProgressBlock& block) {
    CrashSite& site = block.crash;
    std::memset(&site, 0, sizeof site);
    const auto address = reinterpret_cast<uintptr_t>(pointers.ExceptionRecord->ExceptionAddress);
    const Image plugin{block.moduleBase, block.moduleSize};
    const Image image = plugin.base && plugin.Holds(address) ? plugin : ImageAt(address);
    if (!image.base) return;
    site.moduleBase = static_cast<uint32_t>(image.base);
    ModuleName(image, site.module);
    site.exportAddress = static_cast<uint32_t>(NearestExport(image, address, site.exportName));
    // In the system's code: up the stack to the plug-in's call it came under. Not after a stack
    // overflow, where this filter itself has little stack left.
    if (image.base == plugin.base || !plugin.base ||
        pointers.ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW)
        return;
    if (site.exportAddress && IsHeapFunction(site.exportName)) {
        site.heapAddress = static_cast<uint32_t>(address);
        Copy(site.exportName, site.heapFunction);
    }
    uintptr_t top = 0;     // the thread's stack ends below here
    uintptr_t bottom = 0;  // and is committed down to here
    asm("movl %%fs:4, %0\n\tmovl %%fs:8, %1" : "=r"(top), "=r"(bottom));
    const uintptr_t esp = pointers.ContextRecord->Esp;
    if (esp < bottom || esp >= top) return;
    Image known = image;  // the last image a value lay in, to ask the system less often
    constexpr size_t MostWords = 4096;
    const auto* word = reinterpret_cast<const uint32_t*>(esp & ~uintptr_t{3});
    for (size_t i = 0; i < MostWords && reinterpret_cast<uintptr_t>(word + i + 1) <= top; ++i) {
        const uintptr_t value = word[i];
        if (value < 0x10000 || (value >= bottom && value < top)) continue;
        if (plugin.Holds(value)) {
            const int call = CallLength(plugin, value);
            if (call == 0) continue;
            site.callerAddress = static_cast<uint32_t>(value - static_cast<uintptr_t>(call));
            ImportName(plugin, ImportSlot(plugin, value), site.callerImport);
            return;
        }
        if (!known.Holds(value)) known = ImageAt(value);
        if (!known.base || site.heapAddress || CallLength(known, value) == 0) continue;
        char name[sizeof site.heapFunction];
        if (NearestExport(known, value, name) && IsHeapFunction(name)) {
            site.heapAddress = static_cast<uint32_t>(value);
            Copy(name, site.heapFunction);
        }
    }
}

std::string CrashPlace(const ProgressBlock& block) {
    const uint32_t address = block.exceptionAddress;
    const CrashSite& site = block.crash;
    const bool inPlugin = block.moduleBase != 0 && address >= block.moduleBase &&
                          address - block.moduleBase < block.moduleSize;
    if (site.moduleBase == 0 || address < site.moduleBase)
        return inPlugin ? std::string(block.moduleName) + "+" + Hex(address - block.moduleBase, 4)
                        : Hex(address, 8);
    const std::string module = inPlugin
                                   ? std::string(block.moduleName)
                                   : (site.module[0] ? std::string(site.module)
                                                     : "the module at " + Hex(site.moduleBase, 8));
    std::string place = module + "+" + Hex(address - site.moduleBase, 4);
    if (site.exportAddress != 0 && site.exportName[0]) {
        place += address == site.exportAddress ? std::string(", its export ") + site.exportName
                                               : ", " + Hex(address - site.exportAddress, 1) +
                                                     " past its export " + site.exportName;
    }
    if (!inPlugin && site.callerAddress != 0) {
        place += ", under the plug-in's ";
        place += site.callerImport[0] ? std::string("call of ") + site.callerImport : "call";
        place += " at " + std::string(block.moduleName) + "+" +
                 Hex(site.callerAddress - block.moduleBase, 4);
    }
    return place;
}

std::string HeapCorruptionText(const ProgressBlock& block) {
    const CrashSite& site = block.crash;
    const bool inPlugin = block.moduleBase != 0 && block.exceptionAddress >= block.moduleBase &&
                          block.exceptionAddress - block.moduleBase < block.moduleSize;
    if (inPlugin || site.heapAddress == 0) return {};
    return std::string("the heap was corrupted: the crash came inside the system's ") +
           site.heapFunction +
           ", which crashes on a heap that was broken before it was called (by a write past the "
           "end of a block, a block freed twice, or one freed that was never allocated)";
}

}  // namespace hostsim
