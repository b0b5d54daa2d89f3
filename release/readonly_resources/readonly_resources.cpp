// readonly_resources FILE: leaves the resource section (.rsrc) of the 32-bit PE file FILE
// read-only and its checksum right. Run at build time on each DLL of ours that carries resources:
// GNU ld marks the .rsrc section it writes readable and writable whatever its input says, and the
// only writable section of a DLL of ours is the one the loader fills with the imports.
//
// What it reads and writes, all integers little-endian (the PE format's headers):
//   OFFSET                SIZE  CONTENT
//   0x3C                     4  e_lfanew: where the PE signature lies
//   e_lfanew                 4  "PE\0\0"
//   e_lfanew + 4            20  file header: NumberOfSections at +2, SizeOfOptionalHeader at +16
//   e_lfanew + 24            -  optional header, magic 0x10B (PE32); CheckSum at +64
//   after the optional header   section table, 40 bytes a section: its name in the first 8,
//                               Characteristics at +36 (IMAGE_SCN_MEM_WRITE 0x80000000)
//
// Exit status 0 when FILE's resource section is read-only (also when it was so already); 1 with
// one line on standard error when FILE is no PE32 file, has no .rsrc section or cannot be read or
// written (FILE is then left as it was); 2 on wrong usage.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "bytes/little_endian.h"
#include "file_bytes/file_bytes.h"
#include "result/result.h"

namespace readonly_resources {

namespace {

using little_endian::Get16;
using little_endian::Get32;

constexpr std::size_t NewHeaderOffset = 0x3C;
constexpr std::size_t FileHeaderSize = 20;
constexpr std::uint16_t Pe32Magic = 0x10B;
constexpr std::size_t CheckSumOffset = 64;  // in the optional header
constexpr std::size_t SectionHeaderSize = 40;
constexpr std::size_t CharacteristicsOffset = 36;  // in a section header
constexpr std::uint32_t SectionWritable = 0x80000000;

void Put32At(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int n = 0; n < 4; ++n)
        bytes[at + static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(value >> (8 * n));
}

// The PE checksum: the file summed in 16-bit words with end-around carry, the checksum's own
// field counted as zero, plus the file's length.
std::uint32_t CheckSum(std::span<const std::uint8_t> bytes, std::size_t checkSumAt) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        if (at >= checkSumAt && at < checkSumAt + 4) continue;
        const std::uint32_t word =
            at + 1 < bytes.size() ? Get16(bytes, at) : std::uint32_t{bytes[at]};
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + static_cast<std::uint32_t>(bytes.size());
}

// `bytes` with the .rsrc section read-only, or why that cannot be.
result::Result<void> MakeResourcesReadOnly(std::vector<std::uint8_t>& bytes) {
    const std::span<const std::uint8_t> in(bytes);
    if (in.size() < NewHeaderOffset + 4 || in[0] != 'M' || in[1] != 'Z')
        return result::Failure("no MZ header");
    const std::size_t pe = Get32(in, NewHeaderOffset);
    const std::size_t optional = pe + 4 + FileHeaderSize;
    if (pe > in.size() || in.size() - pe < 4 + FileHeaderSize + 2 ||
        std::memcmp(in.data() + pe, "PE\0\0", 4) != 0)
        return result::Failure("no PE header");
    if (Get16(in, optional) != Pe32Magic) return result::Failure("not a PE32 (32-bit) file");
    const std::size_t sections = Get16(in, pe + 4 + 2);
    const std::size_t table = optional + Get16(in, pe + 4 + 16);
    if (optional + CheckSumOffset + 4 > in.size() || table > in.size() ||
        (in.size() - table) / SectionHeaderSize < sections)
        return result::Failure("the section table runs past the end of the file");

    for (std::size_t n = 0; n < sections; ++n) {
        const std::size_t header = table + n * SectionHeaderSize;
        if (std::memcmp(in.data() + header, ".rsrc\0\0\0", 8) != 0) continue;
        const std::size_t flagsAt = header + CharacteristicsOffset;
        Put32At(bytes, flagsAt, Get32(in, flagsAt) & ~SectionWritable);
        const std::size_t checkSumAt = optional + CheckSumOffset;
        // A file without a checksum keeps none; one with a checksum gets the new one.
        if (Get32(in, checkSumAt) != 0) Put32At(bytes, checkSumAt, CheckSum(in, checkSumAt));
        return {};
    }
    return result::Failure("no .rsrc section");
}

// Makes the resource section of the file at `path` read-only, writing the file anew through a
// temporary file beside it, so that a failure leaves it as it was.
result::Result<void> Apply(const std::string& path) {
    auto bytes = file_bytes::Load(path);
    if (!bytes) return result::Failure(bytes.error());
    if (auto made = MakeResourcesReadOnly(*bytes); !made)
        return result::Failure(path + ": " + made.error());
    const std::string temporary = path + ".tmp";
    std::error_code error;
    if (!file_bytes::Save(temporary, *bytes)) {
        std::filesystem::remove(temporary, error);
        return result::Failure("cannot write " + temporary);
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return result::Failure("cannot replace " + path);
    }
    return {};
}

}  // namespace

int Main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: readonly_resources FILE\n");
        return 2;
    }
    if (const auto applied = Apply(argv[1]); !applied) {
        std::fprintf(stderr, "readonly_resources: %s\n", applied.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace readonly_resources

int main(int argc, char** argv) { return readonly_resources::Main(argc, argv); }
