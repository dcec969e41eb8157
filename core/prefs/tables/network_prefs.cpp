// Network group (1).
#include "core/prefs/pref_rows.h"
#include "core/prefs/pref_tables.h"

using namespace pref_rows;

namespace {

constexpr const char* CACHE = "Cache";
constexpr const char* DISK = "Disk Cache";
constexpr const char* LINK = "Link";
constexpr const char* NET = "Network";
constexpr const char* PERF = "Performance";
constexpr const char* PROXY = "Proxy";
constexpr const char* SECURITY = "Security Prefs";
constexpr const char* AGENT = "User Agent";
constexpr const char* USER = "User Prefs";

constexpr PrefIntDef INTS[] = {
    /* 0 */ FreeInt(),
    /* 1 */ FreeInt(),
    /* 2 */ Bool(CACHE, "Always Check Never-Expiring GET queries", 1),
    /* 3 */ Bool(CACHE, "Always Reload HTTPS In History", 0),
    /* 4 */ Bool(CACHE, "Cache HTTPS After Sessions", 1),
    /* 5 */ Count(CACHE, "Check Expiry History", 2),
    /* 6 */ Count(CACHE, "Check Expiry Load", 0),
    /* 7 */ FreeInt(),
    /* 8 */ FreeInt(),
    /* 9 */ FreeInt(),
    /* 10 */ FreeInt(),
    /* 11 */ FreeInt(),
    /* 12 */ FreeInt(),
    /* 13 */ FreeInt(),
    /* 14 */ Bool(DISK, "Cache Docs", 1),
    /* 15 */ Bool(DISK, "Cache Figs", 1),
    /* 16 */ Bool(DISK, "Cache HTTPS", 0),
    /* 17 */ Bool(DISK, "Cache Other", 1),
    /* 18 */ Bool(DISK, "Empty On Exit", 0),
    /* 19 */ Count(DISK, "Size", 1000),
    /* 20 */ Count(LINK, "Expiry", 10),
    /* 21 */ Count(LINK, "Expiry (Hours)", 10),
    /* 22 */ Bool(NET, "Allow Pre Authentication", 1),
    /* 23 */ Bool(NET, "Check Local HostName", 1),
    /* 24 */ Count(NET, "Conn Cache Timeout", 1),
    /* 25 */ Count(NET, "Conn Mgr Attempt Timeout", 30000),
    /* 26 */ Bool(NET, "Conn Mgr Auto Detect Network", 1),
    /* 27 */ Count(NET, "Conn Mgr Disconnect Timeout", 300000),
    /* 28 */ Count(NET, "Conn Mgr Step Down Priority", 512),
    /* 29 */ Count(NET, "Conn Mgr Step Up Priority", 32768),
    /* 30 */ Int(NET, "Conn Settings Source", 0),
    /* 31 */ Bool(NET, "Enable HTTP 1.1 for proxy", 0),
    /* 32 */ Bool(NET, "Enable HostName Expansion", 1),
    /* 33 */ Bool(NET, "Enable start with HTTP 1.1 for proxy", 0),
    /* 34 */ Bool(NET, "No Resume Download", 0),
    /* 35 */ Bool(NET, "Non-Compliant Server 100 Continue", 0),
    /* 36 */ Bool(NET, "Track Password Cookie Usage", 0),
    /* 37 */ Bool(NET, "UAProf URL Enabled", 0),
    /* 38 */ Bool(NET, "UTF8 Escape URLs", 1),
    /* 39 */ Bool(NET, "Use Absolute FTP Path", 0),
    /* 40 */ Int(PERF, "HTTP Error Strategy", 2),
    /* 41 */ Count(PERF, "HTTP Loading Delayed Timeout", 30),
    /* 42 */ Range(PERF, "Max Connections Server", 4, 1, 64),
    /* 43 */ Range(PERF, "Max Connections Total", 4, 1, 64),
    /* 44 */ Range(PERF, "Network Buffer Size", 8, 1, 1024),
    /* 45 */ Bool(PERF, "No Connection Keepalive", 0),
    /* 46 */ Bool(PERF, "Reduce Max Persistent HTTP Connections", 1),
    /* 47 */ Bool(PROXY, "No Proxy Servers Check", 1),
    /* 48 */ Bool(PROXY, "Use FTP", 0),
    /* 49 */ Bool(PROXY, "Use HTTP", 0),
    /* 50 */ Bool(PROXY, "Use HTTPS", 0),
    /* 51 */ Bool(PROXY, "Use Proxy On Local Names Check", 0),
    /* 52 */ FreeInt(),
    /* 53 */ FreeInt(),
    /* 54 */ FreeInt(),
    /* 55 */ Bool(SECURITY, "Enable SSL v2", 1),
    /* 56 */ Bool(SECURITY, "Enable SSL v3", 0),
    /* 57 */ Bool(SECURITY, "Enable TLS v1.0", 1),
    /* 58 */ Bool(SECURITY, "Enable TLS v1.1", 0),
    /* 59 */ Count(SECURITY, "Minimum Security Level", 0),
    /* 60 */ Bool(SECURITY, "OCSP Validate Certificates", 1),
    /* 61 */ Count(SECURITY, "Password Lifetime", 5),
    /* 62 */ Bool(SECURITY, "Use Paranoid Mailpassword", 0),
    // The identity is a three-bit field of the HTTP information.
    /* 63 */ Range(AGENT, "Spoof UserAgent ID", 1, 0, 7),
    /* 64 */ FreeInt(),
    /* 65 */ FreeInt(),
    /* 66 */ Bool(USER, "Automatic RAM Cache", 0),
    /* 67 */ Bool(USER, "Client Pull", 1),
    /* 68 */ Bool(USER, "Client Refresh", 0),
    /* 69 */ Range(USER, "Enable Cookies", 3, 0, 3),
    /* 70 */ Bool(USER, "Enable Referrer", 1),
    /* 71 */ Bool(USER, "No Local File", 0),
    /* 72 */ Bool(USER, "Offline Mode", 0),
    /* 73 */ Bool(USER, "Trust Server Types", 0),
    /* 74 */ Bool(USER, "Warn Insecure Form", 0),
};

constexpr PrefStringDef STRINGS[] = {
    /* 0 */ Text(NET, "Conn Mgr Destination GUID Index", "{436EF144-B4FB-4863-A041-8F905A62C572}"),
    // Empty: the fixed list of the request code.
    /* 1 */ Text(NET, "HTTP Accept"),
    /* 2 */ Text(NET, "HTTP Accept Charset"),
    // Empty: composed from the system's languages.
    /* 3 */ Text(NET, "HTTP Accept Language"),
    /* 4 */ Text(NET, "HostName Expansion Postfix"),
    /* 5 */ Text(NET, "HostName Expansion Prefix", "www"),
    /* 6 */ Text(NET, "Allowed Ports"),
    /* 7 */ FreeText(),
    /* 8 */ FreeText(),
    /* 9 */ Text(NET, "UA Post Platform"),
    /* 10 */ Text(PROXY, "FTP server"),
    /* 11 */ Text(PROXY, "HTTP server"),
    /* 12 */ Text(PROXY, "HTTPS server"),
    /* 13 */ Text(PROXY, "No Proxy Servers"),
    /* 14 */ Text(USER, "Help URL", "https://www.nimbo.com/help/"),
    /* 15 */ FreeText(),
    /* 16 */ Text(USER, "UA MIDP Profile"),
    /* 17 */ Text(USER, "UA Phone Software"),
    /* 18 */ Text(USER, "UAProf URL"),
};

}  // namespace

const PrefTable NETWORK_PREF_TABLE = {INTS, sizeof(INTS) / sizeof(INTS[0]), STRINGS,
                                      sizeof(STRINGS) / sizeof(STRINGS[0])};
