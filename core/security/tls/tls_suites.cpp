/*
 * Holds the suite table and makes counted objects from its rows. TlsCreateSuiteInfo copies a row's
 * numbers and text pointers into a new TlsSuiteInfo, which starts with no reference. Its holders
 * then pair AddRef with Release, and the last Release deletes it.
 */
#include "core/security/tls/tls_suites.h"

#include "core/base/memory/own.h"

// Values stand in the field order of TlsSuiteRow. A row's position is the index TlsCreateSuiteInfo
// takes, so moving a row changes what an index means. COUNT must follow the number of rows: with
// too few, the remaining ones would be zero with null texts.
const TlsSuiteRow TlsSuiteTable::ROWS[COUNT] = {
    {0, 1, 1, 0, 0x0001, 0, u"0 bit Authentication Only (RSA/MD5)", u"RSA", u"No encryption", u"MD5", 1, 1, 1},
    {0, 2, 1, 0, 0x0002, 0, u"0 bit Authentication Only (RSA/SHA)", u"RSA", u"No encryption", u"SHA", 1, 1, 1},
    {5, 2, 6, 0, 0x001B, 24, u"168 bit 3-DES (Anonym DH/SHA)", u"DH_Anon", u"3DES_EDE_CBC", u"SHA", 1, 0, 1},
    {1, 1, 6, 0, 0x0018, 16, u"128 bit ARC4 (Anonym DH/MD5)", u"DH_Anon", u"ARC4_128", u"MD5", 1, 0, 1},
    {5, 2, 1, 0, 0x000A, 24, u"168 bit 3-DES (RSA/SHA)", u"RSA", u"3DES_EDE_CBC", u"SHA", 3, 1, 0},
    {5, 2, 4, 1, 0x0010, 24, u"168 bit 3DES (DH_RSA/SHA)", u"DH_RSA", u"3DES_EDE_CBC", u"SHA", 3, 1, 0},
    {5, 2, 5, 1, 0x0016, 24, u"168 bit 3DES (DHE_RSA/SHA)", u"DHE_RSA", u"3DES_EDE_CBC", u"SHA", 3, 1, 0},
    {5, 2, 4, 2, 0x000D, 24, u"168 bit 3DES (DH_DSS/SHA)", u"DH_DSS", u"3DES_EDE_CBC", u"SHA", 3, 1, 0},
    {5, 2, 5, 2, 0x0013, 24, u"168 bit 3DES (DHE_DSS/SHA)", u"DHE_DSS", u"3DES_EDE_CBC", u"SHA", 3, 1, 0},
    {1, 1, 1, 0, 0x0004, 16, u"128 bit ARC4 (RSA/MD5)", u"RSA", u"ARC4", u"MD5", 3, 1, 0},
    {1, 2, 1, 0, 0x0005, 16, u"128 bit ARC4 (RSA/SHA)", u"RSA", u"ARC4", u"SHA", 3, 1, 0},
    {10, 2, 1, 0, 0x002F, 16, u"128 bit AES (RSA/SHA)", u"RSA", u"AES", u"SHA", 3, 1, 0},
    {10, 2, 4, 2, 0x0030, 16, u"128 bit AES (DH_DSS/SHA)", u"DH_DSS", u"AES", u"SHA", 3, 1, 0},
    {10, 2, 4, 1, 0x0031, 16, u"128 bit AES (DH_RSA/SHA)", u"DH_RSA", u"AES", u"SHA", 3, 1, 0},
    {10, 2, 5, 2, 0x0032, 16, u"128 bit AES (DHE_DSS/SHA)", u"DHE_DSS", u"AES", u"SHA", 3, 1, 0},
    {10, 2, 5, 1, 0x0033, 16, u"128 bit AES (DHE_RSA/SHA)", u"DHE_RSA", u"AES", u"SHA", 3, 1, 0},
    {11, 2, 1, 0, 0x0035, 32, u"256 bit AES (RSA/SHA)", u"RSA", u"AES", u"SHA", 3, 1, 0},
    {11, 2, 4, 2, 0x0036, 32, u"256 bit AES (DH_DSS/SHA)", u"DH_DSS", u"AES", u"SHA", 3, 1, 0},
    {11, 2, 4, 1, 0x0037, 32, u"256 bit AES (DH_RSA/SHA)", u"DH_RSA", u"AES", u"SHA", 3, 1, 0},
    {11, 2, 5, 2, 0x0038, 32, u"256 bit AES (DHE_DSS/SHA)", u"DHE_DSS", u"AES", u"SHA", 3, 1, 0},
    {11, 2, 5, 1, 0x0039, 32, u"256 bit AES (DHE_RSA/SHA)", u"DHE_RSA", u"AES", u"SHA", 3, 1, 0},
};

// A 24-byte key with cipher id 5 gives 24 * 7 = 168, a 32-byte key with id 11 gives 32 * 8 = 256,
// as the table's descriptions say.
uint32_t TlsEffectiveKeyBits(uint32_t cipher_id, uint32_t key_length) {
  return key_length * (cipher_id == 4 || cipher_id == 5 ? 7 : 8);
}

// The texts are not copied: in table rows they are literals, which last as long as the program.
TlsSuiteInfo::TlsSuiteInfo(const TlsSuiteRow& row)
    : id_(row.suite_id),
      cipher_id_(row.cipher_id),
      hash_id_(row.hash_id),
      key_exchange_(row.key_exchange),
      signature_(row.signature),
      key_length_(row.key_length),
      description_(row.description),
      key_exchange_text_(row.key_exchange_text),
      cipher_text_(row.cipher_text),
      hash_text_(row.hash_text),
      security_level_(row.security_level),
      authenticated_(row.authenticated),
      security_flags_(row.security_flags) {}

TlsSuiteInfo::~TlsSuiteInfo() = default;

// For use only once the object has left its Own, which would otherwise delete it a second time. A
// Release without an earlier AddRef deletes too, as the count starts at 0.
void TlsSuiteInfo::Release() {
  // Deletes itself by contract when the last holder lets go.
  if (--references_ <= 0) delete this;
}

Own<TlsSuiteInfo> TlsCreateSuiteInfo(size_t index) {
  // Index 20 is the last row, suite 0x0039; 21 gives null.
  if (index >= TlsSuiteTable::COUNT) return nullptr;
  return MakeOwn<TlsSuiteInfo>(TlsSuiteTable::ROWS[index]);
}
