/*
 * Turns a braced GUID text into the platform's 16 bytes, and fills and searches the list of
 * destinations that carry such GUIDs.
 */
#include "core/prefs/connection_destination_list.h"

#include "core/base/memory/own.h"
#include "core/base/strings/integer_text.h"

bool ParseConnectionGuid(std::u16string_view text, ConnectionGuid* guid) {
  // Hex digits per group; the first three are words kept low byte first.
  static constexpr int GROUP_DIGITS[5] = {8, 4, 4, 4, 12};
  // 38 is 32 digits, 4 dashes and 2 braces. Testing the size first keeps front() and back() off an
  // empty view and keeps the reads of text[at] below in range.
  if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return false;
  ConnectionGuid parsed;
  size_t at = 1;
  int byte = 0;
  for (int group = 0; group < 5; ++group) {
    if (group > 0 && text[at++] != u'-') return false;
    int first_byte = byte;
    for (int digit = 0; digit < GROUP_DIGITS[group]; digit += 2) {
      int high = HexDigitValue(text[at]);
      int low = HexDigitValue(text[at + 1]);
      if (high < 0 || low < 0) return false;
      parsed.bytes[byte++] = static_cast<uint8_t>(high * 16 + low);
      at += 2;
    }
    if (group < 3) {
      // The digits "436EF144" are first stored as 43 6E F1 44, then turned round to 44 F1 6E 43.
      for (int i = first_byte, j = byte - 1; i < j; ++i, --j) std::swap(parsed.bytes[i], parsed.bytes[j]);
    }
  }
  *guid = parsed;
  // The caller's guid is written just before this, so a refused text leaves it as it was.
  return true;
}

Status ConnectionDestinationList::Add(const ConnectionGuid& guid, const uni_char* name) {
  Own<ConnectionDestination> destination = MakeOwn<ConnectionDestination>();
  if (!destination) return STATUS_NO_MEMORY;
  destination->guid = guid;
  RETURN_IF_ERROR(destination->name.Set(name));
  return destinations_.Add(std::move(destination));
}

int32_t ConnectionDestinationList::SelectedIndex() const {
  for (int32_t i = 0; i < destinations_.GetCount(); ++i) {
    // With duplicate GUIDs the earliest entry wins.
    if (destinations_.Get(i)->guid == selected_) return i;
  }
  return -1;
}
