// InfoBlock: the shared block "VELDRIXJUKORA" as the viewer reads it. Another program (the
// display-information publisher) creates and fills it and may write it at any moment. This is
// the block's one description: blockpub writes it through these offsets and the tests read it
// through them.
//
//   OFFSET  SIZE  FIELD      CONTENT                                          SHOWN AS LINE
//   0x000     4   leadWord   not read by the viewer                           -
//   0x004   255   text[0]    8-bit characters, ended by the first NUL within  1
//   0x103   255   text[1]    as text[0]                                       3
//   0x202   255   text[2]    as text[0]                                       2
//   0x301   255   text[3]    as text[0]                                       4
//   0x400     4   value[0]   signed 32-bit integer                            7
//   0x404     4   value[1]   signed 32-bit integer                            8
//   0x408     4   value[2]   signed 32-bit integer                            5
//   0x40C     4   value[3]   signed 32-bit integer                            6
//   0x410     4   value[4]   signed 32-bit integer                            9
//   0x414     4   value[5]   signed 32-bit integer                            10
//   0x418     4   value[6]   signed 32-bit integer                            11
//   0x41C     4   value[7]   signed 32-bit integer                            12
//
// 1056 bytes, integers little-endian, no alignment gaps: the texts are 255 bytes, not 256, so
// three of them begin at odd offsets. The block has no lock; the viewer reads it through
// block_reader.h, never by dereferencing these members.
#pragma once

#include <cstddef>
#include <cstdint>

// The name under which the block is created and opened. The viewer's button handler spells it
// out where it opens the block; everything else takes it from here.
inline constexpr char InfoBlockName[] = "VELDRIXJUKORA";

inline constexpr std::size_t InfoTextCount = 4;
inline constexpr std::size_t InfoValueCount = 8;
// No room is kept for a NUL: a full text field has none.
inline constexpr std::size_t InfoTextSize = 255;

#pragma pack(push, 1)
struct InfoBlock {
    std::uint32_t leadWord;  // not read
    // Each up to its first NUL, never past its 255 bytes.
    unsigned char text[InfoTextCount][InfoTextSize];
    std::int32_t value[InfoValueCount];  // signed, little-endian
};
#pragma pack(pop)

inline constexpr std::size_t InfoBlockSize = sizeof(InfoBlock);

// Where each field begins, for code that copies fields in or out of the block's bytes.
inline constexpr std::size_t InfoLeadWordOffset = offsetof(InfoBlock, leadWord);
constexpr std::size_t InfoTextOffset(std::size_t index) {
    return offsetof(InfoBlock, text) + index * InfoTextSize;
}
constexpr std::size_t InfoValueOffset(std::size_t index) {
    return offsetof(InfoBlock, value) + index * sizeof(std::int32_t);
}

static_assert(InfoBlockSize == 1056);
static_assert(InfoLeadWordOffset == 0x000);
static_assert(InfoTextOffset(0) == 0x004);
static_assert(InfoTextOffset(1) == 0x103);
static_assert(InfoTextOffset(2) == 0x202);
static_assert(InfoTextOffset(3) == 0x301);
static_assert(InfoValueOffset(0) == 0x400);
static_assert(InfoValueOffset(3) == 0x40C);
static_assert(InfoValueOffset(7) == 0x41C);
static_assert(InfoValueOffset(InfoValueCount) == InfoBlockSize);
