// A global history that keeps every entry it is given, in order.
#pragma once

#include <string>
#include <vector>

#include "core/pages/windows/global_history.h"

struct RecordingGlobalHistory final : GlobalHistory {
  struct Entry {
    std::u16string url;
    std::u16string title;
    uint32_t seconds = 0;
    int32_t first = 0;
    int32_t second = 0;
  };
  Status AddEntry(std::u16string_view url, std::u16string_view title, uint32_t seconds,
                  int32_t first_word, int32_t second_word) override {
    // The views are copied into strings, so the entries stay valid after the caller's text is
    // gone.
    entries.push_back(
        {std::u16string(url), std::u16string(title), seconds, first_word, second_word});
    // The entry is kept whatever the answer, so a test that sets an error here still sees what was
    // offered.
    return answer;
  }
  std::vector<Entry> entries;
  Status answer = STATUS_OK;
};
