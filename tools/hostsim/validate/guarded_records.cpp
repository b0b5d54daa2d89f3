/*
 * Lends copies of message records to a plug-in and turns its stray accesses into fault texts
 * instead of crashes. Place lays a copy against an inaccessible page, End closes it once the
 * message is answered, and the exception handler passes access violations to Caught, which notes
 * them and lets the plug-in go on. The order is Begin, Place for each record, End: Place labels
 * records with what Begin stored. Regions stay allocated until the destructor, so a late access
 * still faults and can be named.
 */
#include "guarded_records.h"

#include <algorithm>
#include <cstring>

#include "check_context.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Grouped;
using text_format::Quoted;

namespace {

// The handler is a plain function without a context argument and finds its object here, so only
// one GuardedRecords may exist at a time.
GuardedRecords* active = nullptr;

LONG CALLBACK CatchRecordAccess(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2 ||
        active == nullptr)
        return EXCEPTION_CONTINUE_SEARCH;
    const bool write = record.ExceptionInformation[0] == 1;
    // Continuing runs the faulting instruction again, which gets through only because Caught has
    // opened the page.
    return active->Caught(record.ExceptionInformation[1], write) ? EXCEPTION_CONTINUE_EXECUTION
                                                                 : EXCEPTION_CONTINUE_SEARCH;
}

std::string Bytes(size_t count) { return Grouped(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

GuardedRecords::GuardedRecords() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    pageSize_ = system.dwPageSize;
    active = this;
    // Vectored handlers run before frame-based ones, so an __except of the plug-in's cannot
    // swallow the fault first; the 1 puts this one at the front of them.
    handler_ = AddVectoredExceptionHandler(1, CatchRecordAccess);
}

GuardedRecords::~GuardedRecords() {
    RemoveVectoredExceptionHandler(handler_);
    active = nullptr;
    for (const Record& record : records_) VirtualFree(record.region, 0, MEM_RELEASE);
}

void GuardedRecords::Begin(FourCharCode code, const char* who) {
    code_ = code;
    inside_ = true;
    for (Record& record : records_) record.current = false;
    whoNext_ = who;
}

void* GuardedRecords::Place(const void* bytes, size_t size, const char* name, size_t writableAt,
                            size_t writableSize) {
    // With 4096-byte pages, 5000 bytes take 2 pages plus the guard, and the record starts at 8192
    // - 5000 = 3192, ending exactly at the guard. An empty record still gets one page and starts
    // on the guard itself.
    const size_t pages = std::max<size_t>(1, (size + pageSize_ - 1) / pageSize_);
    auto* region = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, (pages + 1) * pageSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (region == nullptr) return nullptr;
    Record record{};
    record.region = region;
    record.pages = pages;
    record.start = region + pages * pageSize_ - size;
    record.size = size;
    record.name = name;
    record.message = (whoNext_.empty() ? "" : whoNext_ + " ") + Quoted(code_);
    record.code = code_;
    record.current = true;
    record.writableAt = writableAt;
    record.writableSize = writableSize;
    std::memcpy(record.start, bytes, size);
    // Protection works by whole pages, so a record with a writable part is writable throughout;
    // End needs this copy to find writes outside that part.
    if (writableSize != 0) record.original.assign(record.start, record.start + size);
    DWORD old = 0;
    VirtualProtect(region + pages * pageSize_, pageSize_, PAGE_NOACCESS, &old);
    Protect(record, writableSize != 0 ? PAGE_READWRITE : PAGE_READONLY);
    records_.push_back(std::move(record));
    return records_.back().start;
}

void GuardedRecords::End() {
    inside_ = false;
    for (Record& record : records_) {
        if (!record.current) continue;
        // The guard page again, whatever a fault opened, and the record out of bounds.
        DWORD old = 0;
        VirtualProtect(record.region + record.pages * pageSize_, pageSize_, PAGE_NOACCESS, &old);
        if (!record.original.empty()) {
            for (size_t at = 0; at < record.size; ++at) {
                const bool writable =
                    at >= record.writableAt && at < record.writableAt + record.writableSize;
                // Only the first changed byte is reported for each record, and a write that stores
                // the same value goes unnoticed.
                if (!writable && record.start[at] != record.original[at]) {
                    Note("wrote into the " + record.name + " of " + record.message + " at offset " +
                         std::to_string(at));
                    break;
                }
            }
        }
        Protect(record, PAGE_NOACCESS);
    }
}

bool GuardedRecords::Caught(uintptr_t address, bool write) {
    for (Record& record : records_) {
        const auto region = reinterpret_cast<uintptr_t>(record.region);
        const uintptr_t guard = region + record.pages * pageSize_;
        if (address < region || address >= guard + pageSize_) continue;
        const auto start = reinterpret_cast<uintptr_t>(record.start);
        const char* verb = write ? "wrote" : "read";
        const std::string whose = " the " + std::to_string(record.size) + "-byte " + record.name +
                                  " of " + record.message;
        if (address >= guard) {
            // The guard's first byte counts as 1 past the end, so a fault at guard + 3 reads as 4
            // bytes.
            Note(std::string(verb) + " " + Bytes(address - guard + 1) + " past the end of" + whose);
        } else if (address < start) {
            Note(std::string(verb) + " " + Bytes(start - address) + " before the start of" + whose);
        } else if (record.current && inside_) {
            Note(std::string(write ? "wrote into" : "read") + " the " + record.name + " of " +
                 record.message + " at offset " + std::to_string(address - start));
        } else {
            const std::string when = inside_ ? "during a later " + Quoted(code_)
                                             : std::string("after its message was answered");
            // A sender beginning with "the " brings its own article; otherwise "a " is put in
            // front.
            Note(std::string(write ? "wrote into" : "read") + " the " + record.name + " of " +
                 (record.message.rfind("the ", 0) == 0 ? "" : "a ") + record.message + " " + when);
        }
        // Open the page the access stopped at, so that the plug-in goes on; End() closes it.
        DWORD old = 0;
        const uintptr_t page = address - address % pageSize_;
        VirtualProtect(reinterpret_cast<void*>(page), pageSize_, PAGE_READWRITE, &old);
        record.current = true;  // closed again at the end of the message now running
        return true;
    }
    // The address is in none of the regions, so the search for another handler goes on.
    return false;
}

// Identical texts are kept once, so a fault repeated with each message does not fill the list.
void GuardedRecords::Note(std::string fault) {
    if (std::find(faults_.begin(), faults_.end(), fault) == faults_.end())
        faults_.push_back(std::move(fault));
}

void GuardedRecords::Protect(const Record& record, DWORD protection) const {
    DWORD old = 0;
    VirtualProtect(record.region, record.pages * pageSize_, protection, &old);
}

}  // namespace hostsim
