// zxfer: ZMODEM transfers over a serlink port, as step calls.
//
// Send: PtlSz_Start returns 5, PtlSz_Next 5 (continue), 1 (sent) or -1.
// Receive: PtlRz_Start returns 5; PtlRz_Next returns 5 (continue; when a
// file was just announced the port's target is enabled and names it), 8 (a
// file arrived whole and was written to its target), 10 (the batch ended
// and every file arrived), -1 (failed) or 2 (aborted by the sender).
//
// A file is written to the target the caller set on the port
// (PtlSetTargetFileName) after the announcement; when the caller set none,
// it goes under the sender's name into the working folder, and only when
// that name is a plain name. Files are received in a private staging folder
// and moved to their targets only when they arrived whole.
//
// The protocol itself is lrzsz's sz and rz, run as a child process whose
// input and output each step pumps to and from the port.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZXFER_API __attribute__((visibility("default")))

// flag and count are accepted for the callers' sake ("true", "1000").
ZXFER_API int32_t PtlRz_Start(int32_t port, const char* flag, const char* count);
ZXFER_API int32_t PtlRz_Next(int32_t port, const char* unused);
ZXFER_API int32_t PtlRz_Abort(int32_t port);
// Lets the caller choose each file's target (flag 1, the default) or takes
// the sender's plain names (flag 0). 1 done.
ZXFER_API int32_t PtlRz_OverRide(int32_t port, int32_t flag, const char* unused1, const char* unused2);
// The nine numbers are the callers' protocol options; the sender negotiates
// its own, so they are accepted and not used.
ZXFER_API int32_t PtlSz_Start(int32_t port, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                              int32_t a7, int32_t a8, int32_t a9, const char* file);
ZXFER_API int32_t PtlSz_Next(int32_t port);
ZXFER_API int32_t PtlSz_Abort(int32_t port);
// The protocol log, under both names the callers use.
ZXFER_API int32_t PtlSetZModemDebugFile(int32_t port, const char* file);
ZXFER_API int32_t PtlSetZmodemDebugFile(int32_t port, const char* file);

#ifdef __cplusplus
}
#endif
