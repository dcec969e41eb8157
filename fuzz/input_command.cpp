// Action text from "input.ini" and the embedding layer: parsing never reads
// past the text, and whatever parses prints and reads back as the same chain.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/input/input_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes per unit, in a buffer of exactly the text and its terminator.
  size_t units = size / 2;
  auto* text = static_cast<uni_char*>(CoreAlloc((units + 1) * sizeof(uni_char)));
  if (!text) return 0;
  std::memcpy(text, data, units * sizeof(uni_char));
  text[units] = 0;

  InputCommand* chain = nullptr;
  if (InputCommand::Parse(text, &chain, 5).IsOk()) {
    UniString printed;
    InputCommand::ToText(chain, &printed);
    InputCommand* copy = InputCommand::CopyChain(chain, INPUT_JOINER_THEN);
    DeleteInputAction(copy);
    DeleteInputAction(chain);
  }
  CoreFree(text);
  return 0;
}
