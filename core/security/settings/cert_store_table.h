// The security files: the store types with their load-flag bits, file
// names and entry tags, the record tags of the files, and the versions the
// reading rules turn on.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/security/settings/cert_store_entry.h"

struct CertStoreFile {
  int store;
  uint32_t flag;
  const uni_char* file;
  uint32_t entry_tag;
};

// In the order stores load and are written (by flag bit).
inline constexpr CertStoreFile CERT_STORE_FILES[] = {
    {CERT_STORE_PERSONAL, 1, u"nbcert6.dat", 3},
    {CERT_STORE_INTERMEDIATE, 2, u"nbicacrt6.dat", 2},
    {CERT_STORE_AUTHORITIES, 4, u"nbcacrt6.dat", 2},
    {CERT_STORE_TRUSTED_SITES, 8, u"nbtrust.dat", 6},
    {CERT_STORE_UNTRUSTED, 16, u"nbuntrust.dat", 7},
};

inline constexpr uint32_t STORE_FLAG_PERSONAL = 1;
inline constexpr uint32_t STORE_FLAG_INTERMEDIATE = 2;
inline constexpr uint32_t STORE_FLAG_AUTHORITIES = 4;
inline constexpr uint32_t STORE_FLAG_TRUSTED_SITES = 8;
inline constexpr uint32_t STORE_FLAG_UNTRUSTED = 16;
inline constexpr uint32_t STORE_FLAGS_ALL = 31;

inline constexpr const uni_char* SECURITY_OPTIONS_FILE = u"nbssl6.dat";

// Application versions of the security files.
inline constexpr uint32_t SECURITY_FILE_VERSION = 0x5050031;
// Below it an options file is passed over (counted as none here).
inline constexpr uint32_t SECURITY_OLDEST_OPTIONS = 0x5000000;
// Below it TLS 1.1 follows TLS 1.0.
inline constexpr uint32_t SECURITY_TLS11_SWITCH = 0x5050020;
// Up to it the weak suites are dropped from the enabled ones.
inline constexpr uint32_t SECURITY_LAST_WEAK_SUITES = 0x5050022;
// Up to it a store file's records are ignored.
inline constexpr uint32_t SECURITY_LAST_IGNORED_STORE = 0x504FFFF;

// Options file.
inline constexpr uint32_t TAG_OPTIONS_SETTINGS = 1;
inline constexpr uint32_t TAG_OPTIONS_PASSWORD_MODE = 16;
inline constexpr uint32_t TAG_OPTIONS_ENABLED_SUITES = 17;
inline constexpr uint32_t TAG_OPTIONS_OPAQUE_ITEM = 21;
inline constexpr uint32_t TAG_OPTIONS_SERVER = 22;
inline constexpr uint32_t TAG_SERVER_EXPIRY = 112;
inline constexpr uint32_t TAG_SERVER_HOST = 113;
inline constexpr uint32_t TAG_SERVER_PORT = 114;
inline constexpr uint32_t TAG_SERVER_VERSION = 115;
inline constexpr uint32_t FLAG_SERVER_TLS_REFUSED_FALLBACK = 0x74;
inline constexpr uint32_t FLAG_SERVER_STRONG_SUITES = 0x75;

// Store files.
inline constexpr uint32_t TAG_STORE_PASSWORD = 4;
inline constexpr uint32_t TAG_PASSWORD_BLOCK = 80;
inline constexpr uint32_t TAG_PASSWORD_SALT = 81;
inline constexpr uint32_t TAG_ENTRY_TYPE = 32;
inline constexpr uint32_t TAG_ENTRY_TITLE = 33;
inline constexpr uint32_t TAG_ENTRY_SUBJECT = 34;
inline constexpr uint32_t TAG_ENTRY_CERTIFICATE = 35;
inline constexpr uint32_t FLAG_ENTRY_WARN = 0x30;
inline constexpr uint32_t FLAG_ENTRY_DENY = 0x31;
inline constexpr uint32_t FLAG_ENTRY_BUILTIN = 0x32;
inline constexpr uint32_t TAG_ENTRY_KEY_FIRST = 64;  // 64, 65, 66
inline constexpr uint32_t TAG_ENTRY_SITE_HOST = 96;
inline constexpr uint32_t TAG_ENTRY_SITE_PORT = 97;
inline constexpr uint32_t TAG_ENTRY_SITE_EXPIRY = 98;

// Least sizes of the password check data.
inline constexpr size_t PASSWORD_BLOCK_MIN = 128;
inline constexpr size_t PASSWORD_SALT_MIN = 8;
