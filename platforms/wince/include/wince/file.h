// File calls of the Windows CE stand-in. Device paths ("\My Documents\a.txt",
// either separator) live in the device root folder and are matched without
// regard to case; ".." never climbs above the root.
#pragma once

#include "wince/time.h"
#include "wince/types.h"

namespace wince {

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 1;
inline constexpr DWORD FILE_SHARE_WRITE = 2;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  WCHAR cFileName[MAX_PATH];
};

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, void* security, DWORD creation,
                   DWORD flags, HANDLE template_file) noexcept;
BOOL ReadFile(HANDLE file, void* buffer, DWORD to_read, DWORD* read, void* overlapped) noexcept;
BOOL WriteFile(HANDLE file, const void* data, DWORD to_write, DWORD* written, void* overlapped) noexcept;
// The low word of the new position; the high word through high when given.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD method) noexcept;
DWORD GetFileSize(HANDLE file, DWORD* size_high) noexcept;
BOOL SetEndOfFile(HANDLE file) noexcept;
BOOL FlushFileBuffers(HANDLE file) noexcept;

DWORD GetFileAttributesW(LPCWSTR path) noexcept;
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) noexcept;
BOOL CreateDirectoryW(LPCWSTR path, void* security) noexcept;
BOOL RemoveDirectoryW(LPCWSTR path) noexcept;
BOOL DeleteFileW(LPCWSTR path) noexcept;
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists) noexcept;
BOOL MoveFileW(LPCWSTR from, LPCWSTR to) noexcept;
// Replaces destination by source in one step (the old destination is gone
// only once the new one is in place).
BOOL DeleteAndRenameFile(LPCWSTR destination, LPCWSTR source) noexcept;
// Creates an empty file named folder\ + up to three characters of prefix +
// hex digits + ".tmp" (name holds MAX_PATH characters); 0 on failure.
UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name) noexcept;
// The device's temporary folder ("\Temp\", made when missing) into buffer of
// length units: its length, or the length it needs when the buffer is short.
DWORD GetTempPathW(DWORD length, LPWSTR buffer) noexcept;

struct ULARGE_INTEGER {
  ULONGLONG QuadPart;
};
// The bytes of the volume that holds the folder (or file) at path, null for
// the device's own store: free to the caller, in all, and free in all. Any
// out pointer may be null. FALSE with the last error for a missing path.
BOOL GetDiskFreeSpaceExW(LPCWSTR path, ULARGE_INTEGER* free_to_caller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* total_free) noexcept;

// Patterns take * and ? in the last component, matched without case.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) noexcept;
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data) noexcept;
BOOL FindClose(HANDLE search) noexcept;

}  // namespace wince
