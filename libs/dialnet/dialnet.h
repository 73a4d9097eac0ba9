// dialnet: the dial-up phone book. Entries (device, phone number, area and
// country codes, user name and password) are kept in this system's own
// phone-book file; nothing here dials. Every export takes a port 1-256
// whose named log ("DIALNET.LOG") gets its messages, and returns -1 for a
// port outside that range.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DIALNET_API __attribute__((visibility("default")))

// Entry sources and modem controls of PtlINET_SetNewDialupNetworkParms.
enum {
    DIALNET_FROM_SCRATCH = 200,
    DIALNET_COPY_NAMED = 201,
    DIALNET_COPY_FIRST = 202,
    DIALNET_MODEM_BY_INDEX = 100,
    DIALNET_MODEM_IGNORED = 101,
    DIALNET_MODEM_LINE0 = 102
};

// The entry names, each followed by ";", into `out` (a buffer of blanks,
// whole names only, never past its length). 1, or -2 when the phone book
// cannot be read.
DIALNET_API int32_t PtlINET_GetDialupNetworkID(int32_t port, char* out);
// Sets an entry's user name and password. 1; -6 a user or password too
// long, -7 the phone book cannot be read, -8 no such entry, -9 other.
DIALNET_API int32_t PtlINET_SetDialupNetworkParms(int32_t port, const char* entry, const char* user,
                                                  const char* password);
// Sets an entry's phone number (when given) and area code (when longer than
// one character). 1, or -1 when the entry cannot be read or written.
DIALNET_API int32_t PtlINET_SetDialupNetworkPhoneNumber(int32_t port, const char* entry, const char* areaCode,
                                                        const char* phoneNumber);
// Creates an entry from scratch on a modem line or as a copy of another;
// 1 or a negative code (see dialnet.cpp).
DIALNET_API int32_t PtlINET_SetNewDialupNetworkParms(int32_t port, const char* entry, const char* user,
                                                     const char* password, const char* phoneNumber,
                                                     const char* areaCode, int32_t countryCode, int32_t countryId,
                                                     int32_t entrySource, const char* sourceEntry,
                                                     int32_t modemControl, int32_t modemIndex);

#ifdef __cplusplus
}
#endif
