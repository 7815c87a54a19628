// SPDX-License-Identifier: MIT
// The print spooler calls on CUPS. A queue is a CUPS destination; the computer name is a CUPS
// server ("host" or "host:port", or a socket path); nullptr or "" means the default server.
//
// Records are written back to back at the start of the caller's buffer, with the texts they
// point to behind them in the same buffer. Callers size the buffer with two calls: first with
// no buffer and size 0 (the needed size comes back with ERROR_MORE_DATA or NERR_BufTooSmall),
// then with a buffer of that size.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"

constexpr APIRET NERR_InternalError = 2140; // a server answer with no closer meaning
constexpr APIRET NERR_BufTooSmall = 2123;
constexpr APIRET NERR_QNotFound = 2150;
constexpr APIRET NERR_DestNotFound = 2152;
constexpr APIRET NERR_SpoolerNotLoaded = 2161;
constexpr APIRET NERR_QInvalidState = 2163; // held or stopped: it takes no job to print now
constexpr APIRET NERR_InvalidComputer = 2351;

// Status bits of a queue (fsStatus).
constexpr uint16_t PRQ_ACTIVE = 0x0000;
constexpr uint16_t PRQ_PAUSED = 0x0001; // held
constexpr uint16_t PRQ_ERROR = 0x0002;
constexpr uint16_t PRQ_PENDING = 0x0003;

// Type bits of a queue (fsType).
constexpr uint16_t PRQ3_TYPE_RAW = 0x0001; // jobs reach the device unchanged (no driver)

// Status of a device (PRDINFO3 fsStatus).
constexpr uint16_t PRD_ACTIVE = 0x0000;
constexpr uint16_t PRD_PAUSED = 0x0001; // stopped

// Level 6 queue record.
struct PRQINFO6 {
    const char* pszName; // the queue's name: the key for every other call
    uint16_t uPriority;  // 1 (lowest) .. 99 (highest)
    uint16_t uStartTime; // minutes after midnight
    uint16_t uUntilTime;
    uint16_t fsType;
    const char* pszSepFile;    // separator (banner) file
    const char* pszPrProc;     // print processor
    const char* pszParms;      // its parameters
    const char* pszComment;    // description: what users see
    uint16_t fsStatus;         // non-zero: held
    uint16_t cJobs;            // jobs waiting
    const char* pszPrinters;   // printer (device) names, comma separated
    const char* pszDriverName; // driver (make and model)
    const void* pDriverData;   // always nullptr here
    const char* pszRemoteComputerName;
    const char* pszRemoteQueueName;
};

// Level 3 device record.
struct PRDINFO3 {
    const char* pszPrinterName;
    const char* pszUserName;
    const char* pszLogAddr; // the port: local device path of the device URI; "" for network
    uint16_t uJobId;
    uint16_t fsStatus;
    const char* pszStatus;
    const char* pszComment;
    const char* pszDrivers;
    uint16_t time;
    uint16_t usTimeOut;
};

APIRET SplEnumQueue(const char* computer, uint32_t level, void* buffer, uint32_t cbBuf,
                    uint32_t* pcReturned, uint32_t* pcTotal, uint32_t* pcbNeeded, void* reserved);
APIRET SplQueryDevice(const char* computer, const char* printerName, uint32_t level, void* buffer,
                      uint32_t cbBuf, uint32_t* pcbNeeded);
APIRET SplHoldQueue(const char* computer, const char* queueName);
APIRET SplReleaseQueue(const char* computer, const char* queueName);
APIRET SplPurgeQueue(const char* computer, const char* queueName);
APIRET SplDeleteQueue(const char* computer, const char* queueName);

// Submits text (bytes as they are, plain text) as one job named jobName to the queue. A
// stopped (held) queue gets no job: NERR_QInvalidState; one that rejects jobs answers
// ERROR_BUSY.
APIRET SplPrintText(const char* computer, const char* queueName, const char* jobName,
                    const std::string& text);

// How long a call waits to connect to a server, and how long the whole call may take
// (milliseconds); 0 keeps the present value. Defaults: 2000 and 5000.
void SplSetTimeouts(int connectMs, int replyMs);

// For a program that is ending: calls waiting on a server end now, and later calls at once,
// with the code of a server that cannot be reached.
void SplAbortWaits();
