/*
 * Makes the decoder or encoder for a character-set label or number. The creating calls end in
 * Create, which turns the label into a canonical name, has MakeDecoder or MakeEncoder build the
 * converter and hands it out only after its Init has succeeded. Both makers test the name branch
 * by branch, so the order of the tests matters. A null answer from them means no memory unless
 * they set the refusal. The tables may be null, which narrows the choice of converters.
 */
#include "core/encodings/charsets/charset_factory.h"

#include <strings.h>

#include <cstring>

#include "core/encodings/charsets/charset_registry.h"
#include "core/encodings/charsets/charset_table_store.h"
#include "core/encodings/charsets/chinese_korean_converters.h"
#include "core/encodings/charsets/iso2022_converters.h"
#include "core/encodings/charsets/japanese_converters.h"
#include "core/encodings/charsets/single_byte_converters.h"
#include "core/encodings/charsets/unicode_converters.h"
#include "core/encodings/charsets/utf8_converters.h"

namespace {

// The numbers are MIBenum values of the IANA character-set registry. Several can share a name (3,
// 28 and 29 are all us-ascii), so a name does not lead back to one number. NameOfMib searches by
// halves, so a new row has to go in at its sorted place.
struct MibName {
  int mib;
  const char* name;
};

// Sorted by number.
constexpr MibName MIB_NAMES[] = {
    {3, "us-ascii"},
    {4, "iso-8859-1"},
    {5, "iso-8859-2"},
    {6, "iso-8859-3"},
    {7, "iso-8859-4"},
    {8, "iso-8859-5"},
    {9, "iso-8859-6"},
    {10, "iso-8859-7"},
    {11, "iso-8859-8"},
    {12, "iso-8859-9"},
    {13, "iso-8859-10"},
    {17, "shift_jis"},
    {18, "euc-jp"},
    {28, "us-ascii"},
    {29, "us-ascii"},
    {36, "euc-kr"},
    {37, "iso-2022-kr"},
    {38, "euc-kr"},
    {39, "iso-2022-jp"},
    {57, "gbk"},
    {81, "iso-8859-6"},
    {82, "iso-8859-6-i"},
    {84, "iso-8859-8"},
    {85, "iso-8859-8-i"},
    {103, "utf-7"},
    {104, "iso-2022-cn"},
    {106, "utf-8"},
    {109, "iso-8859-13"},
    {110, "iso-8859-14"},
    {111, "iso-8859-15"},
    {112, "iso-8859-16"},
    {113, "gbk"},
    {114, "gb18030"},
    {1000, "utf-16"},
    {1001, "utf-32"},
    {1002, "utf-16"},
    {1003, "utf-16"},
    {1010, "utf-16"},
    {1012, "utf-7"},
    {1013, "utf-16be"},
    {1014, "utf-16le"},
    {1015, "utf-16"},
    {1017, "utf-32"},
    {1018, "utf-32be"},
    {1019, "utf-32le"},
    {2024, "shift_jis"},
    {2025, "gb2312"},
    {2026, "big5"},
    {2027, "macintosh"},
    {2082, "viscii"},
    {2084, "koi8-r"},
    {2085, "hz-gb-2312"},
    {2086, "ibm866"},
    {2088, "koi8-u"},
    {2101, "big5-hkscs"},
    {2250, "windows-1250"},
    {2251, "windows-1251"},
    {2252, "windows-1252"},
    {2253, "windows-1253"},
    {2254, "windows-1254"},
    {2255, "windows-1255"},
    {2256, "windows-1256"},
    {2257, "windows-1257"},
    {2258, "windows-1258"},
    {2259, "iso-8859-11"},
};

bool Is(const char* name, const char* wanted) { return strcasecmp(name, wanted) == 0; }
bool Begins(const char* name, const char* prefix) { return strncasecmp(name, prefix, strlen(prefix)) == 0; }

// The canonical name to make a converter for; null when the label has none.
const char* CanonicalFor(const char* name, unsigned flags) {
  if (!name) return nullptr;
  return (flags & CHARSET_NAME_CANONICAL) ? name : CharsetRegistry::CanonicalNameOf(name);
}

// The most characters of a name put before -rev. With the suffix and the closing zero, 27 + 5
// fills the 32 bytes of the buffer in MakeEncoder.
constexpr int REVERSE_BASE_LIMIT = 27;

Own<CharsetDecoder> MakeDecoder(PackedTableIndex* tables, const char* name, unsigned flags, Status* refusal) {
  if (Is(name, "utf-8")) return MakeOwn<Utf8Decoder>();
  if (Is(name, "iso-8859-1") || Is(name, "us-ascii")) {
    // The C1 range of these labels is windows-1252's in practice.
    if (tables && tables->HasTable("windows-1252")) return MakeOwn<SingleByteDecoder>(tables, "windows-1252", name);
    return MakeOwn<Latin1Decoder>();
  }
  if (Begins(name, "utf-16")) {
    if (Is(name, "utf-16be")) return MakeOwn<Utf16BeDecoder>();
    if (Is(name, "utf-16le")) return MakeOwn<Utf16LeDecoder>();
    // Reached by utf-16 itself and by other names that merely start so, which is why the two exact
    // tests stand above it.
    return MakeOwn<Utf16Decoder>();
  }
  if (Begins(name, "utf-32")) {
    if (Is(name, "utf-32be")) return MakeOwn<Utf32BeDecoder>();
    if (Is(name, "utf-32le")) return MakeOwn<Utf32LeDecoder>();
    return MakeOwn<Utf32Decoder>();
  }
  if (Is(name, "utf-7")) {
    // Without CHARSET_ALLOW_UTF7 the name leaves the whole chain and is refused; no later branch
    // is tried, not even a table of that name.
    if (flags & CHARSET_ALLOW_UTF7) return MakeOwn<Utf7Decoder>();
  } else if (tables && tables->HasTable(name)) {
    // A name the store has a table for is read as single-byte. This test stands before the
    // multi-byte names, so a table stored under a bare name such as big5 would take that name away
    // from its own decoder.
    return MakeOwn<SingleByteDecoder>(tables, name, name);
  } else if (tables && Is(name, "iso-8859-8-i")) {
    return MakeOwn<SingleByteDecoder>(tables, "iso-8859-8", "iso-8859-8-i");
  } else if (tables && Is(name, "iso-8859-6-i")) {
    return MakeOwn<SingleByteDecoder>(tables, "iso-8859-6", "iso-8859-6-i");
  } else if (Is(name, "iso-2022-cn") || Is(name, "iso-2022-kr")) {
    return MakeOwn<Iso2022CnKrDecoder>(tables, Is(name, "iso-2022-kr") ? Iso2022CnKrDecoder::KOREAN
                                                                      : Iso2022CnKrDecoder::CHINESE);
  } else if (Is(name, "hz-gb-2312")) {
    return MakeOwn<HzDecoder>(tables);
  } else if (Is(name, "big5")) {
    return MakeOwn<DoubleByteTableDecoder>(tables, DoubleByteTableDecoder::BIG5);
  } else if (Is(name, "big5-hkscs")) {
    return MakeOwn<Big5HkscsDecoder>(tables);
  } else if (Is(name, "gbk") || Is(name, "gb18030")) {
    return MakeOwn<GbkDecoder>(tables, Is(name, "gb18030") ? 1 : 0);
  } else if (Is(name, "euc-tw")) {
    return MakeOwn<EucTwDecoder>(tables);
  } else if (Is(name, "iso-2022-jp") || Is(name, "iso-2022-jp-1")) {
    return MakeOwn<Iso2022JpDecoder>(tables, Is(name, "iso-2022-jp-1") ? 1 : 0);
  } else if (Is(name, "shift_jis")) {
    return MakeOwn<ShiftJisDecoder>(tables);
  } else if (Is(name, "euc-jp")) {
    return MakeOwn<EucJpDecoder>(tables);
  } else if (Is(name, "euc-kr")) {
    return MakeOwn<DoubleByteTableDecoder>(tables, DoubleByteTableDecoder::EUC_KR);
  }
  *refusal = STATUS_NOT_SUPPORTED;
  return nullptr;
}

Own<CharsetEncoder> MakeEncoder(PackedTableIndex* tables, const char* name, unsigned flags, Status* refusal) {
  const bool with_bom = (flags & CHARSET_WITH_BOM) != 0;
  // Writing differs from reading: here iso-8859-1 keeps to its own limit, while MakeDecoder reads
  // it through windows-1252 when that table is there.
  if (Is(name, "iso-8859-1")) return MakeOwn<Latin1Encoder>(Latin1Encoder::ISO_8859_1_LIMIT);
  if (Is(name, "us-ascii")) return MakeOwn<Latin1Encoder>(Latin1Encoder::US_ASCII_LIMIT);
  // UTF-16 and UTF-32 are only written with a mark; asked for without
  // one, the text goes out as UTF-8.
  if (with_bom && Begins(name, "utf-16")) return MakeOwn<Utf16Encoder>();
  if (with_bom && Begins(name, "utf-32")) return MakeOwn<Utf32Encoder>();
  // For example, utf-16le without CHARSET_WITH_BOM ends up here. The two tests above have to come
  // first, because this one accepts the same names.
  if (Is(name, "utf-8") || Begins(name, "utf-16") || Begins(name, "utf-32")) return MakeOwn<Utf8Encoder>();
  struct Japanese {
    const char* name;
    int variant;
  };
  static constexpr Japanese JAPANESE[] = {{"iso-2022-jp", JisFamilyEncoder::ISO_2022_JP},
                                          {"iso-2022-jp-1", JisFamilyEncoder::ISO_2022_JP_1},
                                          {"euc-jp", JisFamilyEncoder::EUC_JP},
                                          {"shift_jis", JisFamilyEncoder::SHIFT_JIS}};
  for (const Japanese& japanese : JAPANESE) {
    if (Is(name, japanese.name)) return MakeOwn<JisFamilyEncoder>(tables, japanese.variant);
  }
  if (Is(name, "big5")) return MakeOwn<DoubleByteTableEncoder>(tables, DoubleByteTableEncoder::BIG5);
  if (Is(name, "big5-hkscs")) return MakeOwn<Big5HkscsEncoder>(tables);
  if (Is(name, "gbk")) return MakeOwn<DoubleByteTableEncoder>(tables, DoubleByteTableEncoder::GBK);
  if (Is(name, "gb18030")) return MakeOwn<Gb18030Encoder>(tables);
  if (Is(name, "euc-tw")) return MakeOwn<EucTwEncoder>(tables);
  if (Is(name, "euc-kr")) return MakeOwn<DoubleByteTableEncoder>(tables, DoubleByteTableEncoder::EUC_KR);
  if (Is(name, "hz-gb-2312")) return MakeOwn<Iso2022KrHzEncoder>(tables, Iso2022KrHzEncoder::HZ);
  if (Is(name, "iso-2022-cn")) return MakeOwn<Iso2022CnEncoder>(tables);
  if (Is(name, "iso-2022-kr")) return MakeOwn<Iso2022KrHzEncoder>(tables, Iso2022KrHzEncoder::KOREAN);
  if (Is(name, "utf-7")) return MakeOwn<Utf7Encoder>();
  if (tables) {
    // Hebrew and Arabic leave in logical order whichever was asked for.
    if (Is(name, "iso-8859-8-i") || Is(name, "iso-8859-8")) {
      // Named outright, because the general rule below would look for iso-8859-8-i-rev when given
      // the -i label.
      return MakeOwn<SingleByteEncoder>(tables, "iso-8859-8-i", "iso-8859-8-rev");
    }
    if (Is(name, "iso-8859-6-i") || Is(name, "iso-8859-6")) {
      return MakeOwn<SingleByteEncoder>(tables, "iso-8859-6-i", "iso-8859-6-rev");
    }
    char reverse[REVERSE_BASE_LIMIT + 5];
    size_t length = strlen(name);
    if (length > REVERSE_BASE_LIMIT) length = REVERSE_BASE_LIMIT;
    memcpy(reverse, name, length);
    // The 5 bytes are -rev and its closing zero: koi8-r becomes koi8-r-rev, 11 bytes in all.
    // Longer names were cut to 27 characters above, so at most 32 bytes are written.
    memcpy(reverse + length, "-rev", 5);
    // Only a single-byte reverse table is read as one; the double-byte
    // tables have encoders of their own.
    if (CharsetTableStore::KindOfReverseName(reverse) == CharsetTableStore::KIND_SINGLE_BYTE) {
      if (tables->HasTable(reverse)) return MakeOwn<SingleByteEncoder>(tables, name, reverse);
      // With its forward table there, only memory keeps the name from
      // being registered.
      reverse[length] = '\0';
      // The zero has cut the suffix off again, so this asks for the plain name. Null goes back
      // with *refusal untouched, which Create reports as STATUS_NO_MEMORY.
      if (tables->HasTable(reverse)) return nullptr;
    }
  }
  *refusal = STATUS_NOT_SUPPORTED;
  return nullptr;
}

// Makes the converter of a label with `make` and runs its Init.
template <class Base>
Status Create(PackedTableIndex* tables, const char* name, unsigned flags, Base** out,
              Own<Base> (*make)(PackedTableIndex*, const char*, unsigned, Status*)) {
  *out = nullptr;
  const char* canonical = CanonicalFor(name, flags);
  // With CHARSET_NAME_CANONICAL only a null name gets here, answered as not supported. Without it,
  // a null name or a label the registry has no name for is answered as out of range.
  if (!canonical) return (flags & CHARSET_NAME_CANONICAL) ? STATUS_NOT_SUPPORTED : STATUS_OUT_OF_RANGE;
  Status refusal = STATUS_NO_MEMORY;
  Own<Base> made = make(tables, canonical, flags, &refusal);
  if (!made) return refusal;
  // On failure the owner deletes the converter and *out stays null; the caller gets ownership only
  // past this line.
  RETURN_IF_ERROR(made->Init());
  *out = made.release();
  return STATUS_OK;
}

}  // namespace

Status CharsetFactory::CreateDecoder(const char* name, CharsetDecoder** out) {
  // With flags 0 the name is looked up as a label and utf-7 is refused.
  return CreateDecoderWithFlags(name, 0, out);
}

Status CharsetFactory::CreateEncoder(const char* name, CharsetEncoder** out) {
  // With flags 0 no mark is written, so a UTF-16 or UTF-32 name yields a UTF-8 encoder.
  return CreateEncoderWithFlags(name, 0, out);
}

Status CharsetFactory::CreateDecoderWithFlags(const char* name, unsigned flags, CharsetDecoder** out) {
  return Create(tables_, name, flags, out, MakeDecoder);
}

Status CharsetFactory::CreateEncoderWithFlags(const char* name, unsigned flags, CharsetEncoder** out) {
  return Create(tables_, name, flags, out, MakeEncoder);
}

Status CharsetFactory::CreateDecoderFromMib(int mib, unsigned flags, CharsetDecoder** out) {
  *out = nullptr;
  const char* name = NameOfMib(mib);
  if (!name) return STATUS_OUT_OF_RANGE;
  // The number table's names are treated as labels, so the canonical flag is masked out even if
  // the caller set it. gb2312 (2025), for example, has no branch of its own in MakeDecoder, and
  // this way the registry can map it first.
  return CreateDecoderWithFlags(name, flags & ~CHARSET_NAME_CANONICAL, out);
}

// Binary search over 65 rows. 106 is compared with 114, 36, 85, 109, 104 and then 106, which gives
// utf-8. A number not listed, such as 14, drives low past high and gives null.
const char* CharsetFactory::NameOfMib(int mib) {
  int low = 0;
  int high = static_cast<int>(sizeof MIB_NAMES / sizeof MIB_NAMES[0]) - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    if (MIB_NAMES[middle].mib == mib) return MIB_NAMES[middle].name;
    if (MIB_NAMES[middle].mib < mib) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return nullptr;
}
