// What the plug-in and the Jukora host agree on: the entry points and their calling convention,
// the four-character message codes, the result codes, and the records that cross between them.
//
// Every record here has a fixed byte layout that the host relies on: integers little-endian,
// addresses 32 bits wide, offsets as in the tables. A static_assert under each record pins its
// size and every offset that is listed, so a layout slip fails the build.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windef.h>

static_assert(sizeof(void*) == 4, "the host protocol is 32-bit: addresses are 4 bytes");

// All three procedures that cross the boundary are cdecl, the C default, spelled out so that
// another compiler for the platform produces the same calls.
#define JUKORA_CALL __cdecl

// ---------------------------------------------------------------------------------------------
// Four-character codes
// ---------------------------------------------------------------------------------------------
// An unsigned 32-bit value whose four bytes, from the most significant down, are four ASCII
// characters in reading order: "init" is 0x696E6974. Codes are compared as whole values, so
// trailing blanks belong to the code. Stored in a record a code is little-endian: its last
// character comes first in memory.

using FourCharCode = uint32_t;

constexpr FourCharCode MakeFourCharCode(const char (&text)[5]) {
    return (FourCharCode{static_cast<unsigned char>(text[0])} << 24) |
           (FourCharCode{static_cast<unsigned char>(text[1])} << 16) |
           (FourCharCode{static_cast<unsigned char>(text[2])} << 8) |
           FourCharCode{static_cast<unsigned char>(text[3])};
}

// Sent to JukoraPluginMain, and to the visual handler for one instance.
constexpr FourCharCode CodeInit = MakeFourCharCode("init");  // create (entry: register)
constexpr FourCharCode CodeClr = MakeFourCharCode("clr ");   // destroy (entry: nothing)
// Sent by the plug-in to the host procedure.
constexpr FourCharCode CodeRvis = MakeFourCharCode("rvis");  // register a visualizer
// Sent to the visual handler.
constexpr FourCharCode CodeShow = MakeFourCharCode("show");  // a target window: WindowInfo
constexpr FourCharCode CodeSwin = MakeFourCharCode("swin");  // a new target window: WindowInfo
constexpr FourCharCode CodeHide = MakeFourCharCode("hide");  // the target is gone
constexpr FourCharCode CodeNull = MakeFourCharCode("null");  // idle
constexpr FourCharCode CodeVrnd = MakeFourCharCode("vrnd");  // render: RenderInfo
constexpr FourCharCode CodeVupd = MakeFourCharCode("vupd");  // repaint
constexpr FourCharCode CodeVply = MakeFourCharCode("vply");  // playback starts: PlaybackInfo
constexpr FourCharCode CodeCtrk = MakeFourCharCode("ctrk");  // track changes: PlaybackInfo
constexpr FourCharCode CodeVstp = MakeFourCharCode("vstp");  // playback stops
constexpr FourCharCode CodeVpau = MakeFourCharCode("vpau");  // playback pauses
constexpr FourCharCode CodeVunp = MakeFourCharCode("vunp");  // playback resumes
constexpr FourCharCode CodeSetp = MakeFourCharCode("setp");  // accepted, no effect
constexpr FourCharCode CodeVon = MakeFourCharCode("von ");   // accepted, no effect
constexpr FourCharCode CodeVoff = MakeFourCharCode("voff");  // accepted, no effect
constexpr FourCharCode CodeVevt = MakeFourCharCode("vevt");  // refused: ResultUnhandled

// Every code against the value of the protocol's table, so that a slip in a character, a lost
// trailing blank or a wrong byte order in MakeFourCharCode fails the build.
static_assert(CodeInit == 0x696E6974);
static_assert(CodeClr == 0x636C7220);
static_assert(CodeRvis == 0x72766973);
static_assert(CodeShow == 0x73686F77);
static_assert(CodeSwin == 0x7377696E);
static_assert(CodeHide == 0x68696465);
static_assert(CodeNull == 0x6E756C6C);
static_assert(CodeVrnd == 0x76726E64);
static_assert(CodeVupd == 0x76757064);
static_assert(CodeVply == 0x76706C79);
static_assert(CodeCtrk == 0x6374726B);
static_assert(CodeVstp == 0x76737470);
static_assert(CodeVpau == 0x76706175);
static_assert(CodeVunp == 0x76756E70);
static_assert(CodeSetp == 0x73657470);
static_assert(CodeVon == 0x766F6E20);
static_assert(CodeVoff == 0x766F6666);
static_assert(CodeVevt == 0x76657674);

// ---------------------------------------------------------------------------------------------
// Result codes
// ---------------------------------------------------------------------------------------------

using ResultCode = int32_t;

constexpr ResultCode ResultOk = 0;
constexpr ResultCode ResultUnhandled = -4;   // the code is not handled
constexpr ResultCode ResultNoMemory = -108;  // the state of a new instance was not allocated

// ---------------------------------------------------------------------------------------------
// HostRect: a drawing rectangle in client coordinates of the target window
// ---------------------------------------------------------------------------------------------
//   OFFSET  SIZE  FIELD
//        0     2  top      signed
//        2     2  left     signed
//        4     2  bottom   signed
//        6     2  right    signed

struct HostRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(HostRect) == 8);
static_assert(offsetof(HostRect, top) == 0 && offsetof(HostRect, left) == 2);
static_assert(offsetof(HostRect, bottom) == 4 && offsetof(HostRect, right) == 6);

// ---------------------------------------------------------------------------------------------
// The entry-level "init": the host's procedure and the record that brings it
// ---------------------------------------------------------------------------------------------

// Opens every record that the plug-in sends to the host procedure.
//   OFFSET  SIZE  FIELD
//        0     4  majorNumber   10 for "rvis"
//        4     4  minorNumber   5 for "rvis"
//        8     4  recordSize    124: the whole record, header included
struct HostMessageHeader {
    uint32_t majorNumber;
    uint32_t minorNumber;
    uint32_t recordSize;
};
static_assert(sizeof(HostMessageHeader) == 12);
static_assert(offsetof(HostMessageHeader, majorNumber) == 0);
static_assert(offsetof(HostMessageHeader, minorNumber) == 4);
static_assert(offsetof(HostMessageHeader, recordSize) == 8);

// The host's procedure: the cookie as received, a code, and a record that begins with a
// HostMessageHeader. Answers a result code.
using HostProc = ResultCode(JUKORA_CALL*)(uint32_t hostCookie, FourCharCode code,
                                          HostMessageHeader* message);

//   OFFSET  SIZE  FIELD
//        0     8  (not read)
//        8     4  hostCookie   opaque, handed back to hostProc
//       12     4  hostProc     address of the host's procedure
// Bytes beyond these are the host's and are not read.
struct PluginInitInfo {
    uint32_t unread[2];
    uint32_t hostCookie;
    HostProc hostProc;
};
static_assert(offsetof(PluginInitInfo, hostCookie) == 8);
static_assert(offsetof(PluginInitInfo, hostProc) == 12);

// The visual handler whose address the registration carries: a code, the record that goes with
// it, and the instance reference that the handler's "init" wrote.
using VisualHandlerProc = ResultCode(JUKORA_CALL*)(FourCharCode code, void* record, void* instance);

// ---------------------------------------------------------------------------------------------
// The registration, sent with "rvis": a HostMessageHeader and a VisualRegistration
// ---------------------------------------------------------------------------------------------
// Every byte starts at zero. Offsets within the VisualRegistration, and in brackets within the
// RegistrationMessage:
//   OFFSET     SIZE  FIELD
//    0 ( 12)     1  displayNameLength   10 for "Tinctorama"
//    1 ( 13)    63  displayName         the characters, no terminator; zeros behind them
//   64 ( 76)     4  optionBits          0x28
//   68 ( 80)     4  pluginCode          "????"
//   72 ( 84)     4  versionBytes        1, 0, 0x80, 0
//   76 ( 88)     4  visualHandler       address of the visual handler
//   80 ( 92)     4  handlerValue        0
//   84 ( 96)     4  allOnesWord         0xFFFFFFFF
//   88 (100)     4  countA              2
//   92 (104)     4  countB              2
//   96 (108)     2  minExtentA          64
//   98 (110)     2  minExtentB          64
//  100 (112)     2  maxExtentA          32767
//  102 (114)     2  maxExtentB          32767
//  104 (116)     2  zeroWordA           0
//  106 (118)     2  zeroWordB           0
//  108 (120)     2  zeroWordC           0
//  110 (122)     2  reserved            0
constexpr int DisplayNameCapacity = 63;

struct VisualRegistration {
    uint8_t displayNameLength;
    char displayName[DisplayNameCapacity];
    uint32_t optionBits;
    FourCharCode pluginCode;
    uint8_t versionBytes[4];
    VisualHandlerProc visualHandler;
    uint32_t handlerValue;
    uint32_t allOnesWord;
    uint32_t countA;
    uint32_t countB;
    uint16_t minExtentA;
    uint16_t minExtentB;
    uint16_t maxExtentA;
    uint16_t maxExtentB;
    uint16_t zeroWordA;
    uint16_t zeroWordB;
    uint16_t zeroWordC;
    uint8_t reserved[2];
};
static_assert(sizeof(VisualRegistration) == 112);
static_assert(offsetof(VisualRegistration, displayNameLength) == 0);
static_assert(offsetof(VisualRegistration, displayName) == 1);
static_assert(offsetof(VisualRegistration, optionBits) == 64);
static_assert(offsetof(VisualRegistration, pluginCode) == 68);
static_assert(offsetof(VisualRegistration, versionBytes) == 72);
static_assert(offsetof(VisualRegistration, visualHandler) == 76);
static_assert(offsetof(VisualRegistration, handlerValue) == 80);
static_assert(offsetof(VisualRegistration, allOnesWord) == 84);
static_assert(offsetof(VisualRegistration, countA) == 88);
static_assert(offsetof(VisualRegistration, countB) == 92);
static_assert(offsetof(VisualRegistration, minExtentA) == 96);
static_assert(offsetof(VisualRegistration, minExtentB) == 98);
static_assert(offsetof(VisualRegistration, maxExtentA) == 100);
static_assert(offsetof(VisualRegistration, maxExtentB) == 102);
static_assert(offsetof(VisualRegistration, zeroWordA) == 104);
static_assert(offsetof(VisualRegistration, zeroWordB) == 106);
static_assert(offsetof(VisualRegistration, zeroWordC) == 108);
static_assert(offsetof(VisualRegistration, reserved) == 110);

struct RegistrationMessage {
    HostMessageHeader header;
    VisualRegistration registration;
};
static_assert(sizeof(RegistrationMessage) == 124);
static_assert(offsetof(RegistrationMessage, registration) == 12);

// The numbers of the registration's header: the plug-in sends them, the host checks them.
constexpr uint32_t RegistrationMajorNumber = 10;
constexpr uint32_t RegistrationMinorNumber = 5;

// ---------------------------------------------------------------------------------------------
// The records of the visual messages (the host owns them; the handler reads them during the
// call only). Bytes that a table does not list are not read.
// ---------------------------------------------------------------------------------------------

// With the handler's "init"; at least 28 bytes.
//   OFFSET  SIZE  FIELD
//       12     4  hostCookie    copied into the instance
//       16     4  hostProc      copied into the instance
//       24     4  instanceRef   written by the plug-in: the new instance's address
struct VisualInitInfo {
    uint32_t unread0[3];
    uint32_t hostCookie;
    uint32_t hostProc;
    uint32_t unread20;
    void* instanceRef;
};
static_assert(sizeof(VisualInitInfo) == 28);
static_assert(offsetof(VisualInitInfo, hostCookie) == 12);
static_assert(offsetof(VisualInitInfo, hostProc) == 16);
static_assert(offsetof(VisualInitInfo, instanceRef) == 24);

// With "show" and "swin".
//   OFFSET  SIZE  FIELD
//        0     4  window    target window, or none
//        4     8  rect      HostRect of the drawing area (top 4, left 6, bottom 8, right 10)
//       12     4  options   options word
struct WindowInfo {
    HWND window;
    HostRect rect;
    uint32_t options;
};
static_assert(sizeof(WindowInfo) == 16);
static_assert(offsetof(WindowInfo, window) == 0 && offsetof(WindowInfo, rect) == 4);
static_assert(offsetof(WindowInfo, options) == 12);

// The host's descriptions of the current track and stream: copied whole, never interpreted.
struct TrackRecord {
    uint8_t bytes[2116];
};
struct StreamRecord {
    uint8_t bytes[772];
};
static_assert(sizeof(TrackRecord) == 2116 && sizeof(StreamRecord) == 772);

// With "vply" and "ctrk".
//   OFFSET  SIZE  FIELD
//        0     4  trackRecord    address of a TrackRecord, or none
//        4     4  streamRecord   address of a StreamRecord, or none
struct PlaybackInfo {
    const TrackRecord* trackRecord;
    const StreamRecord* streamRecord;
};
static_assert(sizeof(PlaybackInfo) == 8);
static_assert(offsetof(PlaybackInfo, trackRecord) == 0);
static_assert(offsetof(PlaybackInfo, streamRecord) == 4);

// The render record that comes with every "vrnd": two channels of 512 unsigned 8-bit samples
// centred on 128. Sample i of channel k lies at byte 1 + 512 * k + i.
//   OFFSET  SIZE  FIELD
//        0     1  leadByte    not interpreted; copied with the record
//        1   512  channel 0, samples 0 to 511
//      513   512  channel 1, samples 0 to 511
//     1025  1025  tail        not interpreted; copied with the record
constexpr int RenderChannels = 2;
constexpr int RenderSamples = 512;

struct RenderData {
    uint8_t leadByte;
    uint8_t wave[RenderChannels][RenderSamples];
    uint8_t tail[1025];
};
static_assert(sizeof(RenderData) == 2050);
static_assert(offsetof(RenderData, wave) == 1 && offsetof(RenderData, tail) == 1025);

// With "vrnd".
//   OFFSET  SIZE  FIELD
//        0     4  renderData    address of a RenderData, or none
//        4     4  renderStamp   stamp of this render message
struct RenderInfo {
    const RenderData* renderData;
    uint32_t renderStamp;
};
static_assert(sizeof(RenderInfo) == 8);
static_assert(offsetof(RenderInfo, renderData) == 0 && offsetof(RenderInfo, renderStamp) == 4);

// ---------------------------------------------------------------------------------------------
// The entry points
// ---------------------------------------------------------------------------------------------

// The library's only export, found by name: a code and a record (PluginInitInfo for "init").
using PluginMainProc = ResultCode(JUKORA_CALL*)(FourCharCode code, void* record);
constexpr char PluginMainName[] = "JukoraPluginMain";
