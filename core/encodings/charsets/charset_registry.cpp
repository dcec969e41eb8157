/*
 * Turns charset labels into canonical names and hands out small ids for names. A label is reduced
 * to lower-case letters and digits and looked up by binary search in a fixed alias table. Ids are
 * positions in an array plus one: Load fills the first entries with names that lie inside the
 * store's table, and IdOf appends heap copies after them. The reference count tells the two kinds
 * apart and decides which entry may be given to another name once the array is full. After IdOf
 * the caller has to call AddRef to keep an id, because a new entry starts with no references.
 */
#include "core/encodings/charsets/charset_registry.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"

namespace {

// CanonicalNameOf drops other characters before it searches, so an alias spelt with a capital, a
// hyphen or an underscore would never match.
struct Alias {
  const char* alias;  // lower-case letters and digits only
  const char* canonical;
};

// Sorted by alias in byte order.
constexpr Alias ALIASES[] = {
    {"866", "ibm866"},
    {"ansix341968", "us-ascii"},
    {"ansix341986", "us-ascii"},
    {"arabic", "iso-8859-6"},
    {"ascii", "us-ascii"},
    {"asmo708", "iso-8859-6"},
    {"big5", "big5"},
    {"big5hkscs", "big5-hkscs"},
    {"chinese", "gbk"},
    {"cnbig5", "big5"},
    {"cngb", "gbk"},
    {"cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"cp367", "us-ascii"},
    {"cp819", "iso-8859-1"},
    {"cp866", "ibm866"},
    {"cp932", "shift_jis"},
    {"cp936", "gbk"},
    {"csascii", "us-ascii"},
    {"csbig5", "big5"},
    {"cseuckr", "euc-kr"},
    {"cseucpkdfmtjapanese", "euc-jp"},
    {"csgb2312", "gbk"},
    {"csibm866", "ibm866"},
    {"csinvariant", "us-ascii"},
    {"csiso2022jp", "iso-2022-jp"},
    {"csiso2022kr", "iso-2022-kr"},
    {"csiso58gb231280", "gbk"},
    {"csiso646basic1983", "us-ascii"},
    {"csiso88596e", "iso-8859-6"},
    {"csiso88596i", "iso-8859-6-i"},
    {"csiso88598e", "iso-8859-8"},
    {"csiso88598i", "iso-8859-8-i"},
    {"csisolatin1", "iso-8859-1"},
    {"csisolatin2", "iso-8859-2"},
    {"csisolatin3", "iso-8859-3"},
    {"csisolatin4", "iso-8859-4"},
    {"csisolatin5", "iso-8859-9"},
    {"csisolatin6", "iso-8859-10"},
    {"csisolatinarabic", "iso-8859-6"},
    {"csisolatincyrillic", "iso-8859-5"},
    {"csisolatingreek", "iso-8859-7"},
    {"csisolatinhebrew", "iso-8859-8"},
    {"cskoi8r", "koi8-r"},
    {"csksc56011987", "euc-kr"},
    {"csmacintosh", "macintosh"},
    {"csshiftjis", "shift_jis"},
    {"csucs4", "utf-32"},
    {"csunicode", "utf-16"},
    {"csunicode11", "utf-16"},
    {"csunicode11utf7", "utf-7"},
    {"csunicodeascii", "utf-16"},
    {"csviscii", "viscii"},
    {"cswindows31j", "shift_jis"},
    {"cyrillic", "iso-8859-5"},
    {"ecma114", "iso-8859-6"},
    {"ecma118", "iso-8859-7"},
    {"elot928", "iso-8859-7"},
    {"euccn", "gbk"},
    {"eucjp", "euc-jp"},
    {"euckr", "euc-kr"},
    {"euctw", "euc-tw"},
    {"extendedunixcodepackedformatforjapanese", "euc-jp"},
    {"gb18030", "gb18030"},
    {"gb2312", "gbk"},
    {"gb231280", "gbk"},
    {"gbk", "gbk"},
    {"greek", "iso-8859-7"},
    {"greek8", "iso-8859-7"},
    {"hebrew", "iso-8859-8"},
    {"hzgb2312", "hz-gb-2312"},
    {"ibm367", "us-ascii"},
    {"ibm819", "iso-8859-1"},
    {"ibm866", "ibm866"},
    {"invariant", "us-ascii"},
    {"iso10646j1", "utf-16"},
    {"iso10646ucs2", "utf-16"},
    {"iso10646ucs4", "utf-32"},
    {"iso10646ucsbasic", "utf-16"},
    {"iso2022cn", "iso-2022-cn"},
    {"iso2022jp", "iso-2022-jp"},
    {"iso2022jp1", "iso-2022-jp-1"},
    {"iso2022kr", "iso-2022-kr"},
    {"iso646basic1983", "us-ascii"},
    {"iso646irv1991", "us-ascii"},
    {"iso646us", "us-ascii"},
    {"iso88591", "iso-8859-1"},
    {"iso885910", "iso-8859-10"},
    {"iso8859101992", "iso-8859-10"},
    {"iso885911", "iso-8859-11"},
    {"iso885911987", "iso-8859-1"},
    {"iso885913", "iso-8859-13"},
    {"iso885914", "iso-8859-14"},
    {"iso8859141998", "iso-8859-14"},
    {"iso885915", "iso-8859-15"},
    {"iso885916", "iso-8859-16"},
    {"iso8859162001", "iso-8859-16"},
    {"iso88592", "iso-8859-2"},
    {"iso885921987", "iso-8859-2"},
    {"iso88593", "iso-8859-3"},
    {"iso885931988", "iso-8859-3"},
    {"iso88594", "iso-8859-4"},
    {"iso885941988", "iso-8859-4"},
    {"iso88595", "iso-8859-5"},
    {"iso885951988", "iso-8859-5"},
    {"iso88596", "iso-8859-6"},
    {"iso885961987", "iso-8859-6"},
    {"iso88596e", "iso-8859-6"},
    {"iso88596i", "iso-8859-6-i"},
    {"iso88597", "iso-8859-7"},
    {"iso885971987", "iso-8859-7"},
    {"iso88598", "iso-8859-8"},
    {"iso885981988", "iso-8859-8"},
    {"iso88598e", "iso-8859-8"},
    {"iso88598i", "iso-8859-8-i"},
    {"iso88599", "iso-8859-9"},
    {"iso885991989", "iso-8859-9"},
    {"isoceltic", "iso-8859-14"},
    {"isoir100", "iso-8859-1"},
    {"isoir101", "iso-8859-2"},
    {"isoir109", "iso-8859-3"},
    {"isoir110", "iso-8859-4"},
    {"isoir126", "iso-8859-7"},
    {"isoir127", "iso-8859-6"},
    {"isoir138", "iso-8859-8"},
    {"isoir144", "iso-8859-5"},
    {"isoir148", "iso-8859-9"},
    {"isoir149", "euc-kr"},
    {"isoir157", "iso-8859-10"},
    {"isoir199", "iso-8859-14"},
    {"isoir226", "iso-8859-16"},
    {"isoir58", "gbk"},
    {"isoir6", "us-ascii"},
    {"koi8r", "koi8-r"},
    {"koi8u", "koi8-u"},
    {"korean", "euc-kr"},
    {"ksc5601", "euc-kr"},
    {"ksc56011987", "euc-kr"},
    {"ksc56011989", "euc-kr"},
    {"l1", "iso-8859-1"},
    {"l10", "iso-8859-16"},
    {"l2", "iso-8859-2"},
    {"l3", "iso-8859-3"},
    {"l4", "iso-8859-4"},
    {"l5", "iso-8859-9"},
    {"l6", "iso-8859-10"},
    {"l8", "iso-8859-14"},
    {"latin1", "iso-8859-1"},
    {"latin10", "iso-8859-16"},
    {"latin2", "iso-8859-2"},
    {"latin3", "iso-8859-3"},
    {"latin4", "iso-8859-4"},
    {"latin5", "iso-8859-9"},
    {"latin6", "iso-8859-10"},
    {"latin8", "iso-8859-14"},
    {"latin9", "iso-8859-15"},
    {"mac", "macintosh"},
    {"macce", "x-mac-ce"},
    {"maccyrillic", "x-mac-cyrillic"},
    {"macgreek", "x-mac-greek"},
    {"macintosh", "macintosh"},
    {"macroman", "macintosh"},
    {"macturkish", "x-mac-turkish"},
    {"ms932", "shift_jis"},
    {"ms936", "gbk"},
    {"mskanji", "shift_jis"},
    {"ref", "us-ascii"},
    {"samiws2", "windows-sami-2"},
    {"shiftjis", "shift_jis"},
    {"sjis", "shift_jis"},
    {"tcvn", "tcvn"},
    {"tis620", "iso-8859-11"},
    {"us", "us-ascii"},
    {"usascii", "us-ascii"},
    {"utf16", "utf-16"},
    {"utf16be", "utf-16be"},
    {"utf16le", "utf-16le"},
    {"utf32", "utf-32"},
    {"utf32be", "utf-32be"},
    {"utf32le", "utf-32le"},
    {"utf7", "utf-7"},
    {"utf8", "utf-8"},
    {"viettcvn", "tcvn"},
    {"viscii", "viscii"},
    {"visual", "iso-8859-8"},
    {"vps", "x-vps"},
    {"windows1250", "windows-1250"},
    {"windows1251", "windows-1251"},
    {"windows1252", "windows-1252"},
    {"windows1253", "windows-1253"},
    {"windows1254", "windows-1254"},
    {"windows1255", "windows-1255"},
    {"windows1256", "windows-1256"},
    {"windows1257", "windows-1257"},
    {"windows1258", "windows-1258"},
    {"windows31j", "shift_jis"},
    {"windows874", "iso-8859-11"},
    {"windows936", "gbk"},
    {"windowssami2", "windows-sami-2"},
    {"ws2", "windows-sami-2"},
};

// Characters kept of a label; the rest of a longer one is ignored. The longest alias has 39, so a
// label cut here cannot match by its whole key.
constexpr int NORMALISED_LIMIT = 64;

// Halves the range by strcmp, so an alias added out of byte order can make itself or its
// neighbours impossible to find. Digits sort before letters, and a shorter name before a longer
// one that starts with it: "l1", "l10", "l2".
const char* Search(const char* key) {
  int low = 0;
  int high = static_cast<int>(sizeof ALIASES / sizeof ALIASES[0]) - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    int order = strcmp(key, ALIASES[middle].alias);
    if (order == 0) return ALIASES[middle].canonical;
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return nullptr;
}

}  // namespace

// Tries up to three readings of the label: the whole key, the key without a trailing "charset",
// and the part after a Unicode version. "ISO_8859-1:1987" becomes "iso885911987" and gives
// "iso-8859-1" at the first try. The answer points into the alias table, so it needs no freeing
// and outlives the label.
const char* CharsetRegistry::CanonicalNameOf(const char* label) {
  if (!label) return nullptr;
  char key[NORMALISED_LIMIT + 1];
  int length = 0;
  // A leading "x" is the private-use prefix ("x-sjis").
  const char* at = label;
  // The aliases are stored without this letter even where the canonical name has it: "x-vps" is
  // searched as "vps" and gives "x-vps" again. One letter is dropped whatever follows it.
  if (*at == 'x' || *at == 'X') ++at;
  for (; *at && length < NORMALISED_LIMIT; ++at) {
    char c = *at;
    if (c >= 'A' && c <= 'Z') {
      key[length++] = static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      key[length++] = c;
    }
  }
  key[length] = '\0';
  if (const char* found = Search(key)) return found;
  constexpr int SUFFIX_LENGTH = 7;  // "charset"
  // At least one character must be left after the cut, so "charset" alone is not reduced to an
  // empty key. "utf-8 charset" becomes "utf8charset", is cut to "utf8" and gives "utf-8".
  if (length >= 8 && strcmp(key + length - SUFFIX_LENGTH, "charset") == 0) {
    key[length - SUFFIX_LENGTH] = '\0';
    if (const char* found = Search(key)) return found;
  }
  // "unicode-1-1-utf-8": a version before the name; the length is the one
  // before any cut.
  constexpr int PREFIX_LENGTH = 9;  // "unicode" and two digits
  // "unicode-1-1-utf-8" is the key "unicode11utf8" of 13 characters, and the search goes on from
  // its tenth, "utf8". The digit tests also stop at the terminator when the cut above has
  // shortened the key.
  if (length > 10 && strncmp(key, "unicode", 7) == 0 && key[7] >= '0' && key[7] <= '9' && key[8] >= '0' &&
      key[8] <= '9') {
    return Search(key + PREFIX_LENGTH);
  }
  return nullptr;
}

// Splits the "charsets" table at its zero bytes: "a", 0, "b", 0 gives id 1 for "a" and id 2 for
// "b". The names are not copied, so the table has to stay acquired while the entries exist.
// Calling it again starts from an empty registry, and names registered before are lost.
void CharsetRegistry::Load(PackedTableIndex* tables) noexcept {
  Destroy();
  if (!tables) return;
  uint32_t length = 0;
  const uint8_t* names = tables->AcquireTable("charsets", &length);
  if (!names) return;
  tables_ = tables;
  names_ = names;
  // Only names ended inside the table count.
  uint32_t start = 0;
  // Names beyond MAX_IDS are left out, and so is a last one without its zero byte, which strcmp
  // would read past the end of the table.
  for (uint32_t at = 0; at < length && count_ < MAX_IDS; ++at) {
    if (names[at] != 0) continue;
    entries_[count_++] = {reinterpret_cast<const char*>(names + start), BUILT_IN};
    start = at + 1;
  }
}

void CharsetRegistry::Destroy() noexcept {
  for (int i = 0; i < count_; ++i) {
    // Built-in names are part of the acquired table and must not be freed one by one; the others
    // are copies made by IdOf. The table is released after the entries that point into it have
    // been cleared.
    if (entries_[i].references != BUILT_IN) CoreFree(const_cast<char*>(entries_[i].name));
    entries_[i] = {};
  }
  count_ = 0;
  if (tables_) tables_->ReleaseTable(names_);
  tables_ = nullptr;
  names_ = nullptr;
}

// Looks for an exact match first and notes the first unreferenced entry on the way, for use if the
// array turns out to be full. The position found or taken, plus one, is the id, which leaves 0
// free to mean none.
uint16_t CharsetRegistry::IdOf(const char* name) {
  if (!name || !*name) return 0;
  int free_entry = -1;
  for (int i = 0; i < count_; ++i) {
    if (strcmp(entries_[i].name, name) == 0) return static_cast<uint16_t>(i + 1);
    if (free_entry < 0 && entries_[i].references == 0) free_entry = i;
  }
  // With 200 entries and each of them in use, a name can still share the id of its canonical form:
  // "latin1" gets the id of "iso-8859-1" if that one is registered. The call repeats itself at
  // most once, because a canonical name is its own canonical name and then gives 0.
  if (count_ >= MAX_IDS && free_entry < 0) {
    const char* canonical = CanonicalNameOf(name);
    return canonical && strcmp(canonical, name) != 0 ? IdOf(canonical) : 0;
  }
  const size_t length = strlen(name);
  // The copy is made before the array changes, so running out of memory leaves every entry and the
  // count as they were.
  char* copy = static_cast<char*>(CoreAlloc(length + 1));
  if (!copy) RaiseNoMemory();
  memcpy(copy, name, length + 1);
  // A free entry is only taken once the table is full.
  const int at = count_ < MAX_IDS ? count_++ : free_entry;
  // Below the limit the new position lies past every entry seen, so the two differ and nothing is
  // freed. When full, the old name goes and its id stands for the new name from here on.
  if (at == free_entry) CoreFree(const_cast<char*>(entries_[at].name));
  entries_[at] = {copy, 0};
  return static_cast<uint16_t>(at + 1);
}

// A registered name is freed when its entry is reused or the registry is destroyed, so a caller
// must not keep the pointer beyond that.
const char* CharsetRegistry::NameOf(uint16_t id) const noexcept {
  return id >= 1 && id <= count_ ? entries_[id - 1].name : nullptr;
}

// Counting up a built-in entry would turn its -1 into 0, and the entry would look free to IdOf.
void CharsetRegistry::AddRef(uint16_t id) noexcept {
  if (id >= 1 && id <= count_ && entries_[id - 1].references != BUILT_IN) ++entries_[id - 1].references;
}

void CharsetRegistry::Release(uint16_t id) noexcept {
  // Stops at 0 and passes over built-in entries, whose count is negative. The name stays
  // registered at 0, and IdOf still finds it until the entry is reused.
  if (id >= 1 && id <= count_ && entries_[id - 1].references > 0) --entries_[id - 1].references;
}
