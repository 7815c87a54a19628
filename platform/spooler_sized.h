// SPDX-License-Identifier: MIT
// The spooler's two-call sizing, written once: a call is made with the buffer as it is (none at
// first: the sizing call), and while the answer asks for more room than the buffer has, the
// buffer grows to the size asked for and the call is made again. A queue added between two
// calls asks for more again; that is sized afresh a few times rather than failed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/spooler.h"

// Room for spooler records, aligned for any of them. A caller that asks often keeps one, so
// that it grows to the largest answer and is not allocated for each question.
class SpoolBuffer {
  public:
    void* Data() const { return storage_.get(); }
    uint32_t Size() const { return size_; }
    template <typename Record> const Record* As() const {
        return static_cast<const Record*>(Data());
    }
    // Room for at least `bytes` (never less than there is); what the buffer held is not kept.
    void Reserve(uint32_t bytes);

  private:
    std::unique_ptr<std::max_align_t[]> storage_;
    uint32_t size_ = 0;
};

// The answers that say the buffer is too small (some records fit, or none).
inline bool AsksForMore(APIRET rc) {
    return rc == ERROR_MORE_DATA || rc == NERR_BufTooSmall;
}

// Calls after the first, at most: a list that keeps growing faster than it can be asked for
// is given back as it is (ERROR_MORE_DATA: the records that fit are in the buffer).
constexpr int SizingRetries = 3;

// call(void* buffer, uint32_t size, uint32_t* needed) -> APIRET, one spooler call. A first
// call that fails otherwise is not repeated: a server that did not answer is not waited for
// twice.
template <typename Call> APIRET SizedCall(SpoolBuffer& buffer, Call call) {
    uint32_t needed = 0;
    APIRET rc = call(buffer.Data(), buffer.Size(), &needed);
    for (int retry = 0; retry < SizingRetries && AsksForMore(rc) && needed > buffer.Size();
         ++retry) {
        buffer.Reserve(needed);
        rc = call(buffer.Data(), buffer.Size(), &needed);
    }
    return rc;
}

// The computer's queues at level 6 (PRQINFO6 records at buffer.As<PRQINFO6>()): *count of
// them in the buffer, *total known to the server.
APIRET SizedEnumQueue(const char* computer, SpoolBuffer& buffer, uint32_t* count,
                      uint32_t* total = nullptr);

// The printer's level 3 device record (at buffer.As<PRDINFO3>() when NO_ERROR).
APIRET SizedQueryDevice(const char* computer, const char* printer, SpoolBuffer& buffer);
