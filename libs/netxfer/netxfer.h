// netxfer: internet sessions on logical ports 1-256 (the programs use 128):
// FTP in active or passive mode, HTTP and HTTPS, single copies on worker
// threads that report through serlink's completion code, batch copies, and
// the dial-up calls (this system never dials).
//
// Results: 1 success, -1 failure, -2 a port outside 1-256; the other codes
// are given with each export. HTTPS always verifies the server's
// certificate and host name. A host is a name or address, optionally with
// ":port". No password is ever written to a log.
//
// FTP may be secured with TLS (PtlINET_FTP_Set_Security): explicit (AUTH
// TLS on the control connection, then protected data connections) or
// implicit (TLS from the first byte, port 990 unless another was set). A
// secured session verifies the server's certificate and host name as HTTPS
// does, fails rather than fall back to the clear, opens its data
// connections itself (passive) whichever connect was called, and speaks
// TLS 1.2 at most.
//
// Settings: netxfer.ini beside the library (the environment variable
// ZQ_NETXFER_INI names another file), section [HTTPS], key CAFILE: a file
// of certificate authorities to trust for HTTPS and secured FTP.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NETXFER_API __attribute__((visibility("default")))

// ---- sessions
NETXFER_API int32_t PtlINET_Open(int32_t port, const char* logFile, int32_t mode);
NETXFER_API int32_t PtlINET_Close(int32_t port, int32_t mode);
NETXFER_API int32_t PtlINET_Thread_ABORT(int32_t port);
NETXFER_API int32_t PtlINET_Set_Agent(int32_t port, const char* agent);
NETXFER_API int32_t PtlINET_Open_Proxy(int32_t port, const char* proxy, const char* logFile);
NETXFER_API int32_t PtlINET_Set_HOSTIP(int32_t port, const char* address);
NETXFER_API int32_t PtlDialnet(int32_t port, const char* connection);
NETXFER_API int32_t PtlINET_HangUp(int32_t port);

// ---- FTP
NETXFER_API int32_t PtlINET_Set_FTP_Login(int32_t port, const char* user);
NETXFER_API int32_t PtlINET_Set_FTP_Password(int32_t port, const char* password);
NETXFER_API int32_t PtlINET_FTP_Set_Port(int32_t port, int32_t ftpPort);
// 0 plain (the default of every session), 1 explicit TLS, 2 implicit TLS;
// set after PtlINET_Open, which clears it. -1 for another mode.
NETXFER_API int32_t PtlINET_FTP_Set_Security(int32_t port, int32_t mode);
NETXFER_API int32_t PtlINET_FTP_Site_Connect(int32_t port, const char* host);
NETXFER_API int32_t PtlINET_FTP_Site_Connect_Passive(int32_t port, const char* host);
NETXFER_API int32_t PtlINET_FTP_Site_Disconnect(int32_t port, const char* unused);
// Reconnects in the current mode and returns to the last folder: -5 the
// site did not open, -6 the folder could not be set again.
NETXFER_API int32_t PtlINET_FTP_Refresh(int32_t port);
NETXFER_API int32_t PtlINET_FTP_SetCurrentDirectory(int32_t port, const char* dir);
NETXFER_API int32_t PtlINET_FTP_GetCurrentDirectory(int32_t port, char* out);
NETXFER_API int32_t PtlINET_FTP_CreateDirectory(int32_t port, const char* dir);
NETXFER_API int32_t PtlINET_FTP_RemoveDirectory(int32_t port, const char* dir);
NETXFER_API int32_t PtlINET_FTP_RenameFile(int32_t port, const char* from, const char* to);
NETXFER_API int32_t PtlINET_FTP_DeleteFile(int32_t port, const char* name);
NETXFER_API int32_t PtlINET_FTP_FindFirstFile(int32_t port, char* name, char* attributes, char* size);
NETXFER_API int32_t PtlINET_FTP_FindNextFile(int32_t port, char* name, char* attributes, char* size);
NETXFER_API int32_t PtlINET_FTP_FindClose(int32_t port);
NETXFER_API int32_t PtlINET_FTPFileExist(int32_t port, const char* name);
NETXFER_API int32_t PtlINET_FTPFileAttributes(int32_t port, const char* name);   // 1 found, 0 not, -1 empty
NETXFER_API int32_t PtlINET_FTP_LastFileAttributes(int32_t port, char* attributes, char* size, char* time);
// Whole files, up to five attempts: get into the current directory under
// the remote name (a plain name only), put under the local file's name.
NETXFER_API int32_t PtlINET_FTP_GetFile(int32_t port, const char* remote);
NETXFER_API int32_t PtlINET_FTP_GetFileASCII(int32_t port, const char* remote);
NETXFER_API int32_t PtlINET_FTP_PutFile(int32_t port, const char* local);
NETXFER_API int32_t PtlINET_FTP_PutFileASCII(int32_t port, const char* local);
// A file opened for writing collects what is written and is sent whole by
// the file close, which gives -1 when the server did not take it.
NETXFER_API int32_t PtlINET_FTPOpenFileForWrite(int32_t port, const char* name);
NETXFER_API int32_t PtlINET_FTPOpenFileForWriteASCII(int32_t port, const char* name);
NETXFER_API int32_t PtlINET_FTPOpenFileForReadASCII(int32_t port, const char* name);
NETXFER_API int32_t PtlINET_FTPWriteFile(int32_t port, const char* buffer, int32_t size);
NETXFER_API int32_t PtlINET_FTPFileAttributes_Batch(int32_t port, const char* pattern);
NETXFER_API int32_t PtlINET_FTPOpenFileForRead(int32_t port, const char* name);
NETXFER_API int32_t PtlINET_FTPReadFile(int32_t port, char* buffer, int32_t size);
NETXFER_API int32_t PtlINET_FTPFileClose(int32_t port);
NETXFER_API int32_t PtlINET_FTPCopyFileToSite(int32_t port, const char* local, const char* remote);
NETXFER_API int32_t PtlINET_FTPCopyFileToSiteASCII(int32_t port, const char* local, const char* remote);
NETXFER_API int32_t PtlINET_FTPCopyFileFromSite(int32_t port, const char* remote, const char* local);
NETXFER_API int32_t PtlINET_FTPCopyFileFromSiteASCII(int32_t port, const char* remote, const char* local);
NETXFER_API int32_t PtlINET_FTPCopyFileToSiteBatch(int32_t port, const char* files, int32_t type);
// The list: local files separated by ";" or line ends.
NETXFER_API int32_t PtlINET_FTPCopyFileToSiteList(int32_t port, const char* files, int32_t type);
NETXFER_API int32_t PtlINET_FTPCopyFileFromSite_Batch(int32_t port, const char* unused, const char* localDir,
                                                      int32_t type);
NETXFER_API int32_t PtlINET_FTPDeleteFileFromSite_Batch(int32_t port, const char* logged);
NETXFER_API int32_t PtlINET_FTPRenameFileExtensionFromSite_Batch(int32_t port, const char* logged,
                                                                 const char* extension);

// ---- HTTP and HTTPS
NETXFER_API int32_t PtlINET_Set_HTTP_Login(int32_t port, const char* user);
NETXFER_API int32_t PtlINET_Set_HTTP_Password(int32_t port, const char* password);
NETXFER_API int32_t PtlINET_HTTP_Set_Port(int32_t port, int32_t httpPort);
NETXFER_API int32_t PtlINET_HTTPS_Set_Port(int32_t port, int32_t httpsPort);
NETXFER_API int32_t PtlINET_HTTP_Connect(int32_t port, const char* host);
NETXFER_API int32_t PtlINET_HTTPS_Connect(int32_t port, const char* host);
NETXFER_API int32_t PtlINET_HTTP_Disconnect(int32_t port, const char* unused);
NETXFER_API int32_t PtlINET_HTTPCopyFileFromSite(int32_t port, const char* local, const char* remote);
NETXFER_API int32_t PtlINET_HTTPSCopyFileFromSite(int32_t port, const char* local, const char* remote);
NETXFER_API int32_t PtlINET_HTTPCopyFileToSite(int32_t port, const char* local, const char* remote);
NETXFER_API int32_t PtlINET_HTTPSCopyFileToSite(int32_t port, const char* local, const char* remote);
NETXFER_API int32_t PtlINET_HTTP_DeleteFile(int32_t port, const char* path);
NETXFER_API int32_t PtlINET_HTTPS_DeleteFile(int32_t port, const char* path);
NETXFER_API int32_t PtlINET_HTTPOpenFileForRead(int32_t port, const char* path);
NETXFER_API int32_t PtlINET_HTTPSOpenFileForRead(int32_t port, const char* path);
NETXFER_API int32_t PtlINET_HTTPReadFile(int32_t port, char* buffer, int32_t size);
NETXFER_API int32_t PtlINET_HTTPOpenFileForWrite(int32_t port, const char* path);
NETXFER_API int32_t PtlINET_HTTPSOpenFileForWrite(int32_t port, const char* path);
NETXFER_API int32_t PtlINET_HTTPWriteFile(int32_t port, const char* buffer, int32_t size);
NETXFER_API int32_t PtlINET_HTTP_Refresh(int32_t port);
// An opened URL and its listing: OPEN_URL takes an address of its own
// scheme ("http://host/folder/", "https://...") or a path on the connected
// site, and reads the page; the site's login goes only to that site.
// FindNextFile gives the entries the page links to inside its own folder
// (attributes "16" folder, "128" file; the size from the server, -1 when
// it gives none): 1, then 0 at the end, when the URL is closed and the
// connection made anew. FindClose closes the URL and refreshes the
// connection.
NETXFER_API int32_t PtlINET_HTTP_OPEN_URL(int32_t port, const char* url);
NETXFER_API int32_t PtlINET_HTTPS_OPEN_URL(int32_t port, const char* url);
NETXFER_API int32_t PtlINET_HTTP_FindNextFile(int32_t port, char* name, char* attributes, char* size);
NETXFER_API int32_t PtlINET_HTTP_FindClose(int32_t port);
NETXFER_API int32_t PtlINET_HTTPFileClose(int32_t port, const char* unused);
NETXFER_API int32_t PtlINET_HTTP_SetLastError(int32_t port, int32_t code, int32_t step);
NETXFER_API int32_t PtlINET_HTTP_GetLastError(int32_t port, const char* unused);
NETXFER_API int32_t PtlINET_HTTP_GetLastErrorFunction(int32_t port, const char* unused);

#ifdef __cplusplus
}
#endif
