// pktxfer: Kermit file transfer over a serlink port. Step calls return 5
// (continue), 1 (done) or -1 (failed); the blocking forms return 4 when the
// user's abort key stopped them; the threaded forms report through serlink's
// completion code (10000 running, 10001 done, 10002 failed or aborted).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The tests reach these functions with dlopen and dlsym by plain name, so each one needs both
// default visibility and C linkage. A name that loses either is no longer found by dlsym.
#define PKTXFER_API __attribute__((visibility("default")))

// ---- transfers
PKTXFER_API int32_t PtlRK_Start(int32_t port);
// Call it again as long as it returns 5, with a short wait for input in between so the loop
// doesn't spin. Once a receive has ended with 1, a further call returns -1.
PKTXFER_API int32_t PtlRK_Next(int32_t port, const char* unused);
// The other side is told as well: the tests see an 'E' packet arrive at the peer after this call.
PKTXFER_API int32_t PtlRK_Abort(int32_t port);
PKTXFER_API int32_t PtlGK_Start(int32_t port, const char* remoteSpec);
// A spec that matches no file gives -1 at once, with nothing to step through.
PKTXFER_API int32_t PtlSK_Start(int32_t port, const char* spec, const char* unused);
PKTXFER_API int32_t PtlSK_Start_List(int32_t port, const char* list);   // names separated by ";" or new lines
PKTXFER_API int32_t PtlSK_Next(int32_t port, const char* unused);
PKTXFER_API int32_t PtlSK_Abort(int32_t port);
PKTXFER_API int32_t PtlK_Server_Quit(int32_t port);
// Received files go to the process's current directory under the name the sender gave; a name with
// a path in it fails the transfer.
PKTXFER_API int32_t PtlRecvK(int32_t port);
PKTXFER_API int32_t PtlSendK(int32_t port, const char* spec);
PKTXFER_API int32_t PtlGetK(int32_t port, const char* remoteSpec);
// 1 means only that the worker started, and -1 that the port is already busy. The outcome has to
// be polled from serlink's completion code.
PKTXFER_API int32_t PtlRK_Thread(int32_t port);
PKTXFER_API int32_t PtlRK_Thread_Directory(int32_t port, const char* directory);
PKTXFER_API int32_t PtlGK_Thread(int32_t port, const char* remoteSpec);
PKTXFER_API int32_t PtlGK_Thread_Directory(int32_t port, const char* remoteSpec, const char* directory);
PKTXFER_API int32_t PtlSK_Thread(int32_t port, const char* spec);
PKTXFER_API int32_t PtlSK_List_Thread(int32_t port, const char* list);
// Returns 1 before the worker has ended, so keep polling the completion code until it leaves
// 10000.
PKTXFER_API int32_t PtlK_Thread_ABORT(int32_t port);

// ---- parameters (the 66-byte record of kermit.hpp)
PKTXFER_API int32_t PtlGetKermitInitRetries(int32_t port);
// A port outside 1-256 gives -1.
PKTXFER_API int32_t PtlGetKermitRetries(int32_t port);
PKTXFER_API int32_t PtlGetKermitImage(int32_t port);
PKTXFER_API int32_t PtlGetKermitQuote(int32_t port);
PKTXFER_API int32_t PtlGetKermitRept(int32_t port);
PKTXFER_API int32_t PtlGetKermitInitTimeout(int32_t port);
PKTXFER_API int32_t PtlGetKermitMaxsize(int32_t port);
PKTXFER_API int32_t PtlGetKermitTimeout(int32_t port);
PKTXFER_API int32_t PtlGetKermitPadding(int32_t port);
PKTXFER_API int32_t PtlGetKermitLongsize(int32_t port);
PKTXFER_API int32_t PtlGetKermitWinsize(int32_t port);
PKTXFER_API int32_t PtlGetKermitStartchar(int32_t port);
PKTXFER_API int32_t PtlGetKermitPadchar(int32_t port);
// A bad port gives 255 here, not -1, so test for that value.
PKTXFER_API int32_t PtlGetKermitEolchar(int32_t port);
PKTXFER_API int32_t PtlGetKermitQuotechar(int32_t port);
PKTXFER_API int32_t PtlGetKermitQuote8char(int32_t port);
PKTXFER_API int32_t PtlGetKermitChktype(int32_t port);
PKTXFER_API int32_t PtlGetKermitReptchar(int32_t port);
// The number is really a pointer to the path text, which is empty when the trace is off. Check for
// -1 (a bad port) before casting it.
PKTXFER_API intptr_t PtlGetKermitDebugFile(int32_t port);
// At most four characters come back, so `out` needs room for five bytes with the ending NUL.
PKTXFER_API int32_t PtlGetKermitQuitMsg(int32_t port, char* out);
// No length is passed, so `record` must have room for the whole 66 bytes.
PKTXFER_API int32_t PtlGetKermitParms(int32_t port, unsigned char* record);
// Setters return 0 on success and -1 for a bad port, unlike PtlGetKermitParms, where success is 1.
PKTXFER_API int32_t PtlSetKermitInitRetries(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitRetries(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitImage(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitQuote(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitRept(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitInitTimeout(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitMaxsize(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitTimeout(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitPadding(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitLongsize(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitWinsize(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitStartchar(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitPadchar(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitEolchar(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitQuotechar(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitQuote8char(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitChktype(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitReptchar(int32_t port, int32_t v);
PKTXFER_API int32_t PtlSetKermitQuitMsg(int32_t port, const char* text);
PKTXFER_API int32_t PtlSetKermitParms(int32_t port, const unsigned char* record);
// An empty name turns the trace off. A file that can't be created gives -1 and also leaves the
// trace off, dropping the earlier path.
PKTXFER_API int32_t PtlSetKermitDebugFile(int32_t port, const char* file);
PKTXFER_API int32_t PtlGetProfKermitParms(const char* section, unsigned char* record, const char* iniFile);
// With `writeAll` 0, a key whose value equals the default is deleted from the section; with 1
// every key is written. Returns 0 for a record holding a value it can't express.
PKTXFER_API int32_t PtlWriteProfKermitParms(const char* section, const unsigned char* record, const char* iniFile,
                                            int32_t writeAll);

#ifdef __cplusplus
}
#endif
