// xyxfer: XMODEM and XMODEM-1K transfers over a serlink port, as step calls.
// The mode letter is "X" (8-bit checksum), "C" (CRC-16) or "Y" (1K blocks
// with CRC). Start and next-step calls return 5 (continue), 1 (done) or -1
// (failed); abort returns 1 when a transfer was stopped, 0 when none ran.
//
// The protocol itself is lrzsz's sx and rx, run as a child process whose
// input and output each step pumps to and from the port. A receive is made
// in a private staging folder and moved to the named file only when it
// arrived whole; a failed receive leaves the old file (or none).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define XYXFER_API __attribute__((visibility("default")))

XYXFER_API int32_t PtlRXY_Start(int32_t port, const char* file, const char* mode);
XYXFER_API int32_t PtlRXY_Next(int32_t port, const char* mode);
XYXFER_API int32_t PtlRXY_Abort(int32_t port);
XYXFER_API int32_t PtlSXY_Start(int32_t port, const char* file, const char* mode);
XYXFER_API int32_t PtlSXY_Next(int32_t port, const char* mode);
XYXFER_API int32_t PtlSXY_Abort(int32_t port);
// The protocol log (the programs' error output is appended); empty: none.
XYXFER_API int32_t PtlSetXYDebugFile(int32_t port, const char* file);
// The time-out in seconds (1-100) for a peer that stops answering.
XYXFER_API int32_t PtlSetXYModemParmXmodemTime(int32_t port, int32_t seconds);

#ifdef __cplusplus
}
#endif
