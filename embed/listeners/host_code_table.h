// HostCodeTable: every host message code with the words its senders fill,
// so a check can tell a word that carries meaning from one that must stay
// zero. Codes sent by other parts of the program are listed too, each with
// its sender.
#pragma once

#include <cstdint>

struct HostCodeWords {
  int32_t code;
  // Bit n set: word wn is named by some form of the code.
  uint32_t named_words;
  // Whether some form of the code comes with a message at all.
  bool has_message;
  const char* sender;
  const char* meaning;
};

// Null for a code that no sender names.
const HostCodeWords* FindHostCodeWords(int32_t code);
// Every listed code, in ascending order.
const HostCodeWords* HostCodeWordsTable(int* count);
