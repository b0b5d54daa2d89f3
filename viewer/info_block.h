// InfoBlock: the shared block "VELDRIXJUKORA" as the viewer reads it. Another program (the
// display-information publisher) creates and fills it and may write it at any moment.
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

#pragma pack(push, 1)
struct InfoBlock {
    std::uint32_t leadWord;      // not read
    unsigned char text[4][255];  // each up to its first NUL, never past its 255 bytes
    std::int32_t value[8];       // signed, little-endian
};
#pragma pack(pop)

static_assert(sizeof(InfoBlock) == 1056);
static_assert(offsetof(InfoBlock, text) == 0x004);
static_assert(offsetof(InfoBlock, text) + 1 * 255 == 0x103);
static_assert(offsetof(InfoBlock, text) + 2 * 255 == 0x202);
static_assert(offsetof(InfoBlock, text) + 3 * 255 == 0x301);
static_assert(offsetof(InfoBlock, value) == 0x400);
static_assert(offsetof(InfoBlock, value) + 7 * 4 == 0x41C);

inline constexpr std::size_t InfoBlockSize = sizeof(InfoBlock);
inline constexpr std::size_t InfoTextSize = 255;
