// Device paths as files, the registry file and version files name them: any
// 16-bit text maps inside the device root or is refused, never climbs out of
// it, and maps the same with "\" and "/" swapped. A folder stands in the
// root so that names are matched without case against it.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <wince/stand_in.h>

#include "fuzz/fuzz_support.h"

namespace {

using wince::StandIn;

// Every component below the root is a plain name.
void CheckInside(const std::string& host) {
  const std::string& root = fuzz::DeviceRoot();
  fuzz::Check(host.compare(0, root.size(), root) == 0);
  std::string_view rest = std::string_view(host).substr(root.size());
  fuzz::Check(rest.empty() || rest[0] == '/');
  for (size_t start = 1; start <= rest.size();) {
    size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(start, end - start);
    fuzz::Check(!part.empty() && part != "." && part != "..");
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool made = [] {
    fuzz::PutDeviceFile(u"\\Windows\\Fonts\\Tahoma.ttf", "font");
    return true;
  }();
  (void)made;
  std::u16string path(size / 2, u'\0');
  std::memcpy(path.data(), data, path.size() * sizeof(char16_t));
  path.resize(std::char_traits<char16_t>::length(path.c_str()));

  const std::string host = StandIn::HostPath(path);
  if (host.empty()) return 0;
  CheckInside(host);
  fuzz::Check(StandIn::HostPath(path) == host);
  // The same path with "\" and "/" swapped names the same file.
  std::u16string swapped = path;
  for (char16_t& c : swapped) c = c == u'\\' ? u'/' : c == u'/' ? u'\\' : c;
  fuzz::Check(StandIn::HostPath(swapped) == host);
  return 0;
}
