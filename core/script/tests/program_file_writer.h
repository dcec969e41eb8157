// Test support: writes compiled records in the program file format (the
// program itself has no writer), keys the digest over libcrypto's MD5, and
// serves that MD5 as the loader's digest.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/script/compiler/script_program_file.h"
#include "core/script/script_cell.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"

namespace program_file_testing {

// Hashes the spans one after another as a single message. The first failing step clears ok, which
// skips the remaining steps, and the context is freed on either path; EVP_MD_CTX_free accepts
// null. On a false return, out need not hold a digest.
inline bool EvpMd5(const ScriptByteSpan* spans, size_t count, uint8_t out[SCRIPT_MD5_BYTES]) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  bool ok = context != nullptr && EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1;
  for (size_t i = 0; ok && i < count; ++i) ok = EVP_DigestUpdate(context, spans[i].bytes, spans[i].length) == 1;
  unsigned int length = 0;
  ok = ok && EVP_DigestFinal_ex(context, out, &length) == 1 && length == SCRIPT_MD5_BYTES;
  EVP_MD_CTX_free(context);
  return ok;
}

inline ScriptProgramFileSettings TestSettings() {
  ScriptProgramFileSettings settings;
  settings.enabled = true;
  settings.has_key = true;
  // A fixed pattern, so digests repeat from run to run: byte 0 is 0xA5, byte 1 is 0xA5 ^ 7 = 0xA2.
  for (size_t i = 0; i < SCRIPT_PROGRAM_KEY_BYTES; ++i) settings.key[i] = static_cast<uint8_t>(0xA5 ^ (i * 7));
  return settings;
}

class Writer {
 public:
  std::string bytes;

  void Byte(uint8_t b) { bytes.push_back(static_cast<char>(b)); }
  // Big-endian whatever the host order: 0x01020304 goes out as 01 02 03 04.
  void Word(uint32_t w) {
    for (int shift = 24; shift >= 0; shift -= 8) Byte(static_cast<uint8_t>(w >> shift));
  }
  // The count is in UTF-16 units, not bytes, and each unit goes high byte first: u"ab" takes eight
  // bytes, 00 00 00 02 00 61 00 62.
  void Wide(std::u16string_view text) {
    Word(static_cast<uint32_t>(text.size()));
    for (char16_t c : text) {
      Byte(static_cast<uint8_t>(c >> 8));
      Byte(static_cast<uint8_t>(c));
    }
  }
  // The short form when every unit fits a byte and the text 255 bytes.
  void Text(std::u16string_view text, char narrow, char wide, bool type_byte) {
    bool fits = text.size() <= 255;
    for (char16_t c : text) fits = fits && c < 0x100;
    // The narrow form is tagged in every case. With type_byte false, a wide text starts straight
    // at its four-byte count, and the wide letter is not written.
    if (type_byte || fits) Byte(static_cast<uint8_t>(fits ? narrow : wide));
    if (fits) {
      Byte(static_cast<uint8_t>(text.size()));
      for (char16_t c : text) Byte(static_cast<uint8_t>(c));
    } else {
      Wide(text);
    }
  }

  // Writes the constant count but not the constants, which the caller must append right after the
  // code words.
  void Entry(const uint32_t* code, uint32_t code_length, uint32_t stack_size, uint32_t constant_count) {
    Word(code_length);
    Word(constant_count);
    Word(stack_size);
    for (uint32_t i = 0; i < code_length; ++i) Word(code[i]);
  }

  // A record as the compiler made it, with its nested functions.
  void Record(const CompiledFunctionCell* record) {
    const auto* constants = static_cast<const CellArrayCell*>(record->constants);
    const uint32_t count = constants ? constants->count : 0;
    Entry(record->code, record->code_length, record->stack_size, count);
    for (uint32_t i = 0; i < count; ++i) {
      const ScriptCell* cell = constants->Cells()[i];
      switch (cell->Kind()) {
        case CELL_KIND_IDENTIFIER:
          Text(static_cast<const ScriptIdentifier*>(cell)->Text(), 'y', 'Y', true);
          break;
        case CELL_KIND_STRING:
          Text(StringText(static_cast<const StringCell*>(cell)), 's', 'S', true);
          break;
        // There is no check here: a constant that is neither identifier nor string is cast to a
        // function record, so no other kind may appear in the array.
        default:
          Nested(static_cast<const CompiledFunctionCell*>(cell));
      }
    }
  }

  void Nested(const CompiledFunctionCell* f) {
    if (f->name != nullptr) {
      Byte('N');
      Text(static_cast<const ScriptIdentifier*>(f->name)->Text(), 'y', 'Y', true);
    } else {
      Byte('A');
    }
    // Flags fill the high half and the parameter count the low half, so the count must fit 16
    // bits. Flags 1 with two parameters gives 0x00010002.
    Word((uint32_t{f->flags} & 0xFFFF) << 16 | f->parameter_count);
    // Bit 0 of the flags decides what follows: one word with the slot count and arguments slot, or
    // the parameter names in order.
    if (f->flags & 1) {
      Word(uint32_t{f->slot_count} << 16 | f->arguments_slot);
    } else {
      const auto* names = static_cast<const CellArrayCell*>(f->parameter_names);
      for (uint32_t i = 0; i < f->parameter_count; ++i) {
        Text(static_cast<const ScriptIdentifier*>(names->Cells()[i])->Text(), 'y', 'Y', true);
      }
    }
    Record(f);
  }

  // Inserts at the front, so it may come after the records, but it must come before Finish, whose
  // digest covers the header too.
  void Header(std::string_view line = "NIMBO-VMX/0.2/0.0\n") { bytes.insert(0, line); }

  // The trailer, the pad and the digest text under the key.
  std::string Finish(const ScriptProgramFileSettings& settings, bool pad = true) {
    std::string out = bytes + "\nNIMBO\n";
    if (pad && out.size() % 2 != 0) out.push_back('\x5a');
    return out + DigestText(settings, out);
  }

  // The digest runs over the key followed by the data and comes back as 32 lowercase hex digits,
  // high half of each byte first: 0x5A gives "5a".
  static std::string DigestText(const ScriptProgramFileSettings& settings, std::string_view data) {
    ScriptByteSpan spans[2] = {{settings.key, SCRIPT_PROGRAM_KEY_BYTES},
                                 {reinterpret_cast<const uint8_t*>(data.data()), data.size()}};
    uint8_t digest[SCRIPT_MD5_BYTES];
    EvpMd5(spans, 2, digest);
    static const char HEX[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
      text.push_back(HEX[b >> 4]);
      text.push_back(HEX[b & 15]);
    }
    return text;
  }
};

}  // namespace program_file_testing
