// Socket addresses read from any text: dotted IPv4 text reads back the same
// through ToString, anything else leaves address 0. The host's own inet_pton
// says which texts are dotted.
#include <cstdint>
#include <string>

#include "core/base/strings/uni_string.h"
#include "fuzz/fuzz_support.h"
#include "platforms/winmob/port/win_port_socket.h"

// The host's, declared here: its header's socket macros would clash with the
// stand-in's names. 2 is the host's IPv4 family.
extern "C" int inet_pton(int family, const char* text, void* address) noexcept;
constexpr int HOST_AF_INET = 2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // First byte even: one character per byte; odd: UTF-16, two bytes each.
  std::u16string text;
  if (data[0] % 2 == 0) {
    for (size_t i = 1; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
  } else {
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }

  bool narrow = true;
  std::string bytes;
  for (char16_t c : text) {
    if (c == 0 || c > 0x7F) narrow = false;
    bytes.push_back(static_cast<char>(c));
  }
  uint32_t parsed = 0;
  bool dotted = narrow && inet_pton(HOST_AF_INET, bytes.c_str(), &parsed) == 1;

  WinPortSocketAddress address;
  address.SetPort(7);
  fuzz::Check(address.FromString(text).IsOk());
  fuzz::Check(address.GetPort() == 7);
  UniString back;
  fuzz::Check(address.ToString(&back).IsOk());
  if (dotted) {
    fuzz::Check(address.Address() == parsed);
    fuzz::Check(std::u16string(back.CStr()) == text);
  } else {
    fuzz::Check(address.Address() == 0 && !address.IsValid());
    fuzz::Check(std::u16string(back.CStr()) == u"0.0.0.0");
  }
  return 0;
}
