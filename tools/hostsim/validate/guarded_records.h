// Records of the host placed so that every wrong use of them shows: each ends exactly at a page
// boundary with an inaccessible page after it, is read-only while the plug-in has the message
// (but for the bytes it is to write), and inaccessible once the message has been answered. An
// access that breaks this stops at the page; a handler of ours writes down what it was, in the
// words of the protocol, opens the page and lets the plug-in go on, so that one run finds every
// misuse and the plug-in does not crash on it.
//
//   GuardedRecords records;                 // one at a time
//   records.Begin(CodeVrnd);
//   auto* data = records.Place(sample, "render record");
//   ... send the message with `data` ...
//   records.End();                          // its records are now out of bounds
//   records.Faults();                       // "read 1 byte past the end of the 2050-byte ..."
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/host_interface.h"

namespace hostsim {

class GuardedRecords {
public:
    GuardedRecords();
    ~GuardedRecords();
    GuardedRecords(const GuardedRecords&) = delete;
    GuardedRecords& operator=(const GuardedRecords&) = delete;

    // The message whose records come next, and which the plug-in now has; `who` says whose
    // message it is when that matters ("the entry's", "the handler's"), else empty.
    void Begin(FourCharCode code, const char* who = "");
    // A copy of `size` bytes at `bytes`, placed as above, named `name` ("render record") in
    // what is written down. The `writableSize` bytes from `writableAt` the plug-in is to write:
    // the record's pages stay writable then, and a write elsewhere in it shows when it ends.
    void* Place(const void* bytes, size_t size, const char* name, size_t writableAt = 0,
                size_t writableSize = 0);
    template <typename Record>
    Record* Place(const Record& record, const char* name, size_t writableAt = 0,
                  size_t writableSize = 0) {
        return static_cast<Record*>(Place(&record, sizeof record, name, writableAt, writableSize));
    }
    // The plug-in has answered: the records of the message become inaccessible.
    void End();

    // What went wrong, each kind once, in the order seen.
    const std::vector<std::string>& Faults() const { return faults_; }

    // For the exception handler: whether the access at `address` was one of ours (then it is
    // written down and the page opened).
    bool Caught(uintptr_t address, bool write);

private:
    struct Record {
        uint8_t* region;  // the allocation: the record's pages and the guard page
        size_t pages;     // the record's pages
        uint8_t* start;   // the record within them, its end at the guard page
        size_t size;
        std::string name;     // "render record"
        std::string message;  // "\"vrnd\"", with its owner when given
        FourCharCode code;
        bool current;  // placed for the message the plug-in has now
        size_t writableAt, writableSize;
        std::vector<uint8_t> original;  // for records the plug-in may write in part
    };
    void Note(std::string fault);
    void Protect(const Record& record, DWORD protection) const;

    size_t pageSize_;
    void* handler_;
    std::vector<Record> records_;
    FourCharCode code_ = 0;
    std::string whoNext_;  // whose message the records placed next come with
    bool inside_ = false;
    std::vector<std::string> faults_;
};

}  // namespace hostsim
