// The built-in authority list: per row warn, deny, replace, keep-flags, the
// title (null: the certificate's display name), the store-file version it
// joined the list in, and the subject and validity years that name its
// certificate. Titles keep their trailing spaces.
#include "core/security/settings/builtin_authorities.h"

namespace {

// The bundle source finds a row's certificate by an exact strcmp on the subject plus the years, so
// spelling counts: row 43 is titled CA-2 but its subject reads CA 2. Rows 27 and 28 share one
// subject, and the years tell them apart, 1999 to 2019 against 2000 to 2020. Row 13 has no subject
// and gets nothing from that source; row 55 has begin year 0, so just its name and end year 2023
// are compared. Versions do not rise with the index: row 8 has 0x5050025 and row 9 has 0x5050022,
// so a version filter must look at every row.
constexpr BuiltinAuthority ROWS[] = {
    {1, 1, 0, 0, nullptr, 0x3010001, "Thawte Personal Freemail CA", 1996, 2020},  // 0
    {1, 1, 0, 0, nullptr, 0x3010001, "Thawte Personal Basic CA", 1996, 2020},  // 1
    {1, 1, 0, 0, nullptr, 0x3010001, "Thawte Personal Premium CA", 1996, 2020},  // 2
    {0, 0, 0, 0, nullptr, 0x3010001, "Thawte Server CA", 1996, 2020},  // 3
    {0, 0, 0, 0, nullptr, 0x3010001, "Thawte Premium Server CA", 1996, 2020},  // 4
    {1, 1, 1, 0, "TC TrustCenter, Germany, Class 1 CA", 0x5050021, "TC TrustCenter Class 1 CA", 1998, 2011},  // 5
    {0, 0, 1, 0, "TC TrustCenter, Germany, Class 2 CA", 0x5050021, "TC TrustCenter Class 2 CA", 1998, 2011},  // 6
    {0, 0, 1, 0, "TC TrustCenter, Germany, Class 3 CA", 0x5050021, "TC TrustCenter Class 3 CA", 1998, 2011},  // 7
    {0, 0, 0, 0, nullptr, 0x5050025, "TC TrustCenter Class 3 CA II", 2006, 2025},  // 8
    {0, 0, 1, 0, nullptr, 0x5050022, "TC TrustCenter Class 2 CA II", 2006, 2025},  // 9
    {0, 0, 0, 0, nullptr, 0x3010004, "GTE CyberTrust Global Root", 1998, 2018},  // 10
    {0, 0, 0, 0, nullptr, 0x3010004, "Baltimore CyberTrust Root", 2000, 2025},  // 11
    {0, 0, 0, 0, nullptr, 0x3010004, "Baltimore CyberTrust Code Signing Root", 2000, 2025},  // 12
    {0, 0, 0, 0, nullptr, 0x3010004, nullptr, 2000, 2020},  // 13
    {0, 0, 0, 0, nullptr, 0x5000003, "VeriSign Class 1 Public Primary Certification Authority", 1996, 2028},  // 14
    {0, 0, 0, 0, nullptr, 0x5000003, "VeriSign Class 2 Public Primary Certification Authority", 1996, 2028},  // 15
    {0, 0, 0, 0, nullptr, 0x5000003, "VeriSign Class 3 Public Primary Certification Authority", 1996, 2028},  // 16
    {0, 0, 0, 0, nullptr, 0x5000003, "VeriSign Class 1 Public Primary Certification Authority - G2", 1998, 2028},  // 17
    {0, 0, 0, 0, nullptr, 0x5000003, "VeriSign Class 2 Public Primary Certification Authority - G2", 1998, 2028},  // 18
    {0, 0, 0, 0, nullptr, 0x5000003, "VeriSign Class 3 Public Primary Certification Authority - G2", 1998, 2028},  // 19
    {0, 0, 0, 0, nullptr, 0x5000003, "VeriSign Class 4 Public Primary Certification Authority - G2", 1998, 2028},  // 20
    {0, 0, 0, 0, nullptr, 0x5000003, "VeriSign Class 1 Public Primary Certification Authority - G3", 1999, 2036},  // 21
    {0, 0, 0, 0, nullptr, 0x5000003, "VeriSign Class 2 Public Primary Certification Authority - G3", 1999, 2036},  // 22
    {0, 0, 0, 0, nullptr, 0x5000003, "VeriSign Class 3 Public Primary Certification Authority - G3", 1999, 2036},  // 23
    {0, 0, 0, 0, nullptr, 0x5000003, "VeriSign Class 4 Public Primary Certification Authority - G3", 1999, 2036},  // 24
    {0, 0, 1, 0, nullptr, 0x5000003, "RSA Data Security Secure Server Certification Authority", 1994, 2010},  // 25
    {0, 0, 0, 0, "Entrust 2048 Secure Server Certification Authority", 0x5050001, "Entrust.net Certification Authority (2048)", 1999, 2019},  // 26
    {0, 0, 0, 0, "Entrust Secure Server Certification Authority", 0x5050001, "Entrust.net Secure Server Certification Authority", 1999, 2019},  // 27
    {0, 0, 0, 0, "Entrust Global Secure Server Certification Authority ", 0x5050001, "Entrust.net Secure Server Certification Authority", 2000, 2020},  // 28
    {0, 0, 0, 0, "Entrust Client Certification Authority", 0x5050001, "Entrust.net Client Certification Authority", 1999, 2019},  // 29
    {0, 0, 0, 0, "Entrust Global Client Certification Authority ", 0x5050001, "Entrust.net Client Certification Authority", 2000, 2020},  // 30
    {0, 0, 0, 0, "Certum CA", 0x5050004, "Certum CA", 2002, 2027},  // 31
    {0, 0, 1, 0, "Certum CA Level I", 0x5050004, "Certum Level I", 2002, 2012},  // 32
    {0, 0, 1, 0, "Certum CA Level II", 0x5050004, "Certum Level II", 2002, 2012},  // 33
    {0, 0, 1, 0, "Certum CA Level III", 0x5050004, "Certum Level III", 2002, 2012},  // 34
    {0, 0, 1, 0, "Certum CA Level IV", 0x5050004, "Certum Level IV", 2002, 2012},  // 35
    {0, 0, 0, 0, "Equifax Secure Certificate Authority", 0x5050007, "Equifax Secure Certificate Authority", 1998, 2018},  // 36
    {0, 0, 0, 0, "Equifax Secure eBusiness CA-1", 0x5050007, "Equifax Secure eBusiness CA-1", 1999, 2020},  // 37
    {0, 0, 0, 0, "Equifax Secure eBusiness CA-2", 0x5050007, "Equifax Secure eBusiness CA-2", 1999, 2019},  // 38
    {0, 0, 0, 0, "Equifax Secure Global eBusiness CA-1", 0x5050007, "Equifax Secure Global eBusiness CA-1", 1999, 2020},  // 39
    {0, 0, 0, 0, "GeoTrust Global CA", 0x5050007, "GeoTrust Global CA", 2002, 2022},  // 40
    {0, 0, 0, 0, "UTN-USERFirst-Network Applications", 0x5050007, "UTN-USERFirst-Network Applications", 1999, 2019},  // 41
    {0, 0, 0, 0, "GeoTrust Universal CA", 0x505000f, "GeoTrust Universal CA", 2004, 2029},  // 42
    {0, 0, 0, 0, "GeoTrust Universal CA-2", 0x505000f, "GeoTrust Universal CA 2", 2004, 2029},  // 43
    {0, 0, 0, 0, "GeoTrust Global CA-2", 0x505000f, "GeoTrust Global CA 2", 2004, 2019},  // 44
    {0, 0, 0, 0, "Actalis Root CA", 0x5050008, "Actalis Root CA", 2002, 2022},  // 45
    {0, 0, 0, 0, "Valicert Class 2 CA", 0x505000a, "ValiCert Class 2 Policy Validation Authority", 1999, 2019},  // 46
    {0, 0, 0, 0, "Starfield Issuing CA", 0x505000a, "Starfield Secure Certification Authority", 2004, 2024},  // 47
    {0, 0, 0, 0, "Go Daddy 2048 Class 2 CA", 0x505000f, "Go Daddy Class 2 Certification Authority", 2004, 2034},  // 48
    {0, 0, 0, 0, "Starfield 2048 Class 2 CA", 0x505000f, "Starfield Class 2 Certification Authority", 2004, 2034},  // 49
    {0, 0, 0, 0, "Deutsche Telekom Root CA 1", 0x505000b, "Deutsche Telekom Root CA 1", 1999, 2019},  // 50
    {0, 0, 0, 0, "Deutsche Telekom Root CA 2", 0x505000b, "Deutsche Telekom Root CA 2", 1999, 2019},  // 51
    {1, 1, 0, 0, "Sonera Class 1 CA", 0x505000c, "Sonera Class1 CA", 2001, 2021},  // 52
    {0, 0, 0, 0, "Sonera Class 2 CA", 0x505000c, "Sonera Class2 CA", 2001, 2021},  // 53
    {0, 0, 0, 0, "ValiCert Class 1 Policy Validation Authority", 0x505000d, "ValiCert Class 1 Policy Validation Authority", 1999, 2019},  // 54
    {0, 0, 0, 0, "Security Communication Root CA 1", 0x505000e, "Security Communication RootCA1", 0, 2023},  // 55
    {0, 0, 0, 0, nullptr, 0x505000e, "Secure Certificate Services", 2004, 2028},  // 56
    {0, 0, 0, 0, nullptr, 0x505000e, "AAA Certificate Services", 2004, 2028},  // 57
    {0, 0, 0, 0, nullptr, 0x505000e, "Trusted Certificate Services", 2004, 2028},  // 58
    {0, 0, 0, 0, nullptr, 0x505000e, "UTN-USERFirst-Object", 1999, 2019},  // 59
    {0, 0, 0, 0, nullptr, 0x505000e, "UTN-USERFirst-Hardware", 1999, 2019},  // 60
    {0, 0, 0, 0, nullptr, 0x505000e, "UTN-USERFirst-Client Authentication and Email", 1999, 2019},  // 61
    {0, 0, 0, 0, nullptr, 0x505000e, "UTN - DATACorp SGC", 1999, 2019},  // 62
    {0, 0, 0, 0, nullptr, 0x505000f, "AddTrust Class 1 CA Root", 2000, 2020},  // 63
    {0, 0, 0, 0, nullptr, 0x505000f, "AddTrust External CA Root", 2000, 2020},  // 64
    {0, 0, 0, 0, nullptr, 0x505000f, "AddTrust Public CA Root", 2000, 2020},  // 65
    {0, 0, 0, 0, nullptr, 0x505000f, "AddTrust Qualified CA Root", 2000, 2020},  // 66
    {0, 0, 0, 0, "RSA Security 1024 V1", 0x505000f, "ValiCert Class 3 Policy Validation Authority", 1999, 2019},  // 67
    {0, 0, 0, 0, "RSA Security 2048 V3", 0x505000f, "RSA Security 2048 V3", 2001, 2026},  // 68
    {0, 0, 0, 0, nullptr, 0x5050024, "Staat der Nederlanden Root CA", 2002, 2015},  // 69
    {0, 0, 0, 0, nullptr, 0x5050031, "VeriSign Class 3 Public Primary Certification Authority - G5", 2006, 2036},  // 70
    {0, 0, 0, 0, nullptr, 0x5050031, "thawte Primary Root CA", 2006, 2036},  // 71
    {0, 0, 0, 0, nullptr, 0x5050031, "GeoTrust Primary Certification Authority", 2006, 2036},  // 72
    {0, 0, 0, 0, nullptr, 0x5050031, "Entrust Root Certification Authority", 2006, 2026},  // 73
    {0, 0, 1, 0, nullptr, 0x5050031, "GlobalSign Root CA", 1998, 2028},  // 74
    {0, 0, 0, 0, nullptr, 0x5050031, "GlobalSign Root CA - R2", 2006, 2021},  // 75
    {0, 0, 0, 0, nullptr, 0x5050031, "QuoVadis Root Certification Authority", 2001, 2021},  // 76
    {0, 0, 0, 0, nullptr, 0x5050031, "QuoVadis Root CA 2", 2006, 2031},  // 77
    {0, 0, 0, 0, nullptr, 0x5050031, "QuoVadis Root CA 3", 2006, 2031},  // 78
    {0, 0, 0, 0, nullptr, 0x5050031, "Security Communication EV RootCA1", 2007, 2037},  // 79
    {0, 0, 0, 0, nullptr, 0x5050031, "SwissSign Gold CA - G2", 2006, 2036},  // 80
    {0, 0, 0, 0, nullptr, 0x5050031, "SwissSign Platinum CA - G2", 2006, 2036},  // 81
    {0, 0, 0, 0, nullptr, 0x5050031, "SwissSign Silver CA - G2", 2006, 2036},  // 82
    {0, 0, 0, 0, nullptr, 0x5050032, "Root Certification Authority 1", 2002, 2037},  // 83
    {0, 0, 0, 0, nullptr, 0x5050032, "Root Certification Authority 2", 2002, 2037},  // 84
    {0, 0, 0, 0, nullptr, 0x5050032, "Cisco Root CA 2048", 2004, 2029},  // 85
    {0, 0, 0, 0, nullptr, 0x5050032, "DigiCert Assured ID Root CA", 2006, 2031},  // 86
    {0, 0, 0, 0, nullptr, 0x5050032, "DigiCert Global Root CA", 2006, 2031},  // 87
    {0, 0, 0, 0, nullptr, 0x5050032, "DigiCert High Assurance EV Root CA", 2006, 2031},  // 88
    {0, 0, 0, 0, nullptr, 0x5050032, "KISA RootCA 1", 2005, 2025},  // 89
    {0, 0, 0, 0, nullptr, 0x5050032, "KISA RootCA 3", 2004, 2014},  // 90
    {0, 0, 0, 0, nullptr, 0x5050032, "COMODO Certification Authority", 2006, 2029},  // 91
};

}  // namespace

// Hands out the rows together with their number, since the pointer alone carries no length. The
// count comes from dividing sizes, 92 for rows 0 to 91, so adding or removing a row changes it
// without an edit here. That works because ROWS is still an array in this scope; on a pointer the
// same division would give a wrong number. The count is written unconditionally, so the argument
// must not be null. When a caller picks the rows added after version 0x5050024, row 8 with
// 0x5050025 and rows 70 to 91 qualify, while row 69 with 0x5050024 itself does not.
const BuiltinAuthority* BuiltinAuthorityTable(size_t* count) {
  *count = sizeof ROWS / sizeof ROWS[0];
  // The array turns into a pointer to row 0. It has static storage, so the rows and the title and
  // subject strings they point to stay valid for the whole run, and a caller must not free them.
  // Being constexpr, the table is ready before dynamic initialisation starts, so even a static
  // constructor elsewhere may ask for it. The unnamed namespace keeps ROWS out of reach by name,
  // which leaves this function as the way to it. A certificate source is handed an index beside
  // the row; the bundle source ignores it, but a source keyed by position would depend on the row
  // order.
  return ROWS;
}
