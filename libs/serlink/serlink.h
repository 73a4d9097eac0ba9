// serlink: the serial library. One record per port 1-256 (serial COM ports
// and logical ports such as 128 for every internet session), shared by the
// programs, netxfer and the other transfer libraries.
//
// Every export returns a 32-bit signed integer. Texts are NUL-terminated
// character buffers; an output text is a buffer of blanks that the caller
// makes at the length it needs: the export overwrites it in place up to that
// length, padding with blanks, and never writes past it.
//
// COM n (1-10) is the device named by the key "COMn" of section [Ports] in
// the library's settings file, serlink.ini beside the library (the
// environment variable ZQ_SERLINK_INI names another file); without a key,
// /dev/ttyS(n-1).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
#include <atomic>
#include <mutex>
#include <string>
extern "C" {
#endif

#define SERLINK_API __attribute__((visibility("default")))

// Completion codes of a threaded copy.
enum {
    PTL_RUNNING = 10000,
    PTL_TRANSFERRED = 10001,
    PTL_FAILED = 10002,
    PTL_ABORTED = 10003,
    PTL_BATCH_FAILED = 10004,
    PTL_BATCH_COMPLETE = 10005
};

// Activity codes.
enum { PTL_IDLE = 100, PTL_SENDING = 105, PTL_RECEIVING = 106, PTL_THREAD_RUNNING = 203 };

// ---- serial ports
SERLINK_API int32_t PtlOpen(const char* device, int32_t port, int32_t speed, int32_t dataBits, int32_t parity,
                            int32_t stopBits, int32_t inBuffer, int32_t outBuffer);
SERLINK_API int32_t PtlClose(int32_t port);
SERLINK_API int32_t PtlGetDataBits(int32_t port);            // of an open COM port; 8 otherwise
SERLINK_API int32_t PtlSetFlow(int32_t port, int32_t mode);   // 0 none, 1 RTS/CTS, 2 XON/XOFF
SERLINK_API int32_t PtlPuts(int32_t port, const char* text);
SERLINK_API int32_t PtlPutc(int32_t port, int32_t byte);
SERLINK_API int32_t PtlWrite(int32_t port, const char* bytes, int32_t count);
SERLINK_API int32_t PtlGetc(int32_t port);                    // a byte, -1 none waiting
SERLINK_API int32_t PtlStatus(int32_t port);                  // bytes waiting
SERLINK_API int32_t PtlWaitInput(int32_t port, int32_t ms);   // 1 input waiting, 0 none within ms, -1 no port
SERLINK_API int32_t PtlRead(int32_t port, char* buffer);                  // up to the buffer's length
SERLINK_API int32_t PtlReadN(int32_t port, char* buffer, int32_t count);

// ---- port records
SERLINK_API int32_t PtlPortOpen(int32_t port);
SERLINK_API int32_t PtlPortIsOpen(int32_t port);
SERLINK_API int32_t PtlPortClose(int32_t port);
SERLINK_API int32_t PtlPortOpenTick(int32_t port);
SERLINK_API int32_t PtlSetBusy(int32_t port, int32_t busy);
SERLINK_API int32_t PtlGetBusy(int32_t port);

// ---- progress block
SERLINK_API int32_t PtlResetProgress(int32_t port);
SERLINK_API int32_t PtlGetBytes(int32_t port);
SERLINK_API int32_t PtlGetPackets(int32_t port);
SERLINK_API int32_t PtlGetErrors(int32_t port);
SERLINK_API int32_t PtlGetErrorNo(int32_t port);
SERLINK_API int32_t PtlGetFileSize(int32_t port);
SERLINK_API int32_t PtlGetFilesDone(int32_t port);
SERLINK_API int32_t PtlGetDisplayName(int32_t port, char* out);

// ---- completion code and activity
SERLINK_API int32_t PtlGetFileCompletionState(int32_t port, const char* unused);
SERLINK_API int32_t PtlSetFileCompletionState(int32_t port, int32_t code);
SERLINK_API int32_t PtlGetActivity(int32_t port);
SERLINK_API int32_t PtlSetActivity(int32_t port, int32_t code);

// ---- receive target
SERLINK_API int32_t PtlGetTargetEnabled(int32_t port);
SERLINK_API int32_t PtlSetTargetEnabled(int32_t port, int32_t enabled);
SERLINK_API int32_t PtlSetRemoteName(int32_t port, const char* name);   // names the target and enables it
SERLINK_API int32_t PtlGetNameOnly(int32_t port, char* out);
SERLINK_API int32_t PtlSetTargetFileName(int32_t port, const char* file);
SERLINK_API int32_t PtlGetTargetFileName(int32_t port, char* out);

// ---- logs
SERLINK_API int32_t PtlSetPortDebugFile(int32_t port, const char* file);
SERLINK_API int32_t PtlSetPortDebugTag(int32_t port, const char* tag);
SERLINK_API int32_t PtlDebugWrite(int32_t port, const char* line);
SERLINK_API int32_t PtlLogOpen(int32_t port, const char* file, const char* title);
SERLINK_API int32_t PtlLogWrite(int32_t port, const char* line);
SERLINK_API int32_t PtlLogClose(int32_t port);

// ---- local files
SERLINK_API int32_t PtlFileExists(const char* path);
SERLINK_API int32_t PtlFileSizeOf(const char* path);          // -1 when it cannot be read
SERLINK_API int32_t PtlFileTime(const char* path);            // seconds since 1970, -1 when missing
SERLINK_API int32_t PtlFileReadable(const char* path);
SERLINK_API int32_t PtlSplitPath(const char* path, char* folderOut, char* nameOut);
SERLINK_API int32_t PtlNameOfPath(const char* path, char* out);
SERLINK_API int32_t PtlMakeFileList(int32_t port, const char* wildcard);   // count of files
SERLINK_API int32_t PtlGetFile(int32_t port, int32_t n, char* out);       // 1 entry n (from 1), 0 none
SERLINK_API int32_t PtlGetFileCount(int32_t port);
SERLINK_API int32_t PtlFreeFileList(int32_t port);

// ---- remote batch list
SERLINK_API int32_t PtlRemoteListClear(int32_t port);
SERLINK_API int32_t PtlRemoteListAdd(int32_t port, const char* name, int32_t size);
SERLINK_API int32_t PtlGetFileStringCount(int32_t port);
SERLINK_API int32_t PtlRemoteListName(int32_t port, int32_t n, char* out);
SERLINK_API int32_t PtlRemoteListSize(int32_t port, int32_t n);
SERLINK_API int32_t PtlCheckFileMatch(const char* pattern, const char* name);

// ---- profile (INI files: [Section] and Key=value lines)
SERLINK_API int32_t PtlProfileGetYesNo(const char* file, const char* section, const char* key, int32_t dflt);
SERLINK_API int32_t PtlProfileGetInt(const char* file, const char* section, const char* key, int32_t dflt);
SERLINK_API int32_t PtlProfileGetString(const char* file, const char* section, const char* key, const char* dflt,
                                        char* out);
SERLINK_API int32_t PtlProfileGetChar(const char* file, const char* section, const char* key, int32_t dflt);
// A null or empty value deletes the key. 1 written, -1 failed.
SERLINK_API int32_t PtlProfileWriteString(const char* file, const char* section, const char* key, const char* value);
SERLINK_API int32_t PtlProfileWriteInt(const char* file, const char* section, const char* key, int32_t value);
SERLINK_API int32_t PtlProfileWriteYesNo(const char* file, const char* section, const char* key, int32_t value);
SERLINK_API int32_t PtlProfileWriteChar(const char* file, const char* section, const char* key, int32_t value);

// ---- timing, modems, abort key
SERLINK_API int32_t PtlTickCount(void);
SERLINK_API int32_t PtlDelay(int32_t port, int32_t ms);
// Modem lines are the serial devices named LINE0, LINE1, ... under [Modems]
// in the settings file; nothing dials them.
SERLINK_API int32_t PtlTAPI_INIT(void);                       // count of lines
SERLINK_API int32_t PtlModemCount(void);
SERLINK_API int32_t PtlModemName(int32_t index, char* out);   // 1 and the name, 0 no such line
SERLINK_API int32_t PtlModemDevice(int32_t index, char* out); // 1 and the device path, 0 no such line
SERLINK_API int32_t PtlTAPI_Shutdown(void);
SERLINK_API int32_t PtlAbortKey(int32_t port);
SERLINK_API int32_t PtlSetAbortKey(int32_t port, int32_t flag);

#ifdef __cplusplus
}  // extern "C"

// The progress block of a port, for the transfer libraries that write it
// from their worker threads. Counters are atomics; the texts are read and
// written under `m`.
struct PtlProgressBlock {
    std::atomic<long long> bytes{0};
    std::atomic<long long> fileSize{0};
    std::atomic<long long> totalBytes{0};
    std::atomic<int> packets{0};
    std::atomic<int> packetSize{0};
    std::atomic<int> errors{0};
    std::atomic<int> lastError{0};
    std::atomic<int> filesDone{0};
    std::atomic<long long> fileTime{0};
    std::mutex m;
    std::string localFile;
    std::string displayName;
};
// nullptr for a port outside 1-256.
extern "C" SERLINK_API PtlProgressBlock* PtlProgress(int32_t port);
#endif
