// Feeds a stored message to the MIME message process in pieces whose size
// the first byte chooses. The header block handed to the part never holds
// an empty line, and the header block, the empty line and the body the
// part took give back the message byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/url/resource/mime_message_process.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string g_header;
std::string g_body;
bool g_made = false;

class PartRecorder final : public MimeMessagePart {
 public:
  Status Feed(const uint8_t* data, size_t size) override {
    g_body.append(reinterpret_cast<const char*>(data), size);
    return STATUS_OK;
  }
  Status Finish() override { return STATUS_OK; }
  Status Display() override { return STATUS_OK; }
};

Status MakeRecorder(std::string_view header, const MimeMessageSettings&, const UrlHandle&, Own<MimeMessagePart>* out) {
  fuzz::Check(!g_made);
  g_made = true;
  g_header.assign(header);
  *out = MakeOwn<PartRecorder>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

bool StartsWithEmptyLine(std::string_view text) { return text.rfind("\n", 0) == 0 || text.rfind("\r\n", 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] % 16 + 1;
  const std::string_view message(reinterpret_cast<const char*>(data + 1), size - 1);
  g_header.clear();
  g_body.clear();
  g_made = false;
  SetMimeMessagePartMaker(&MakeRecorder);
  {
    MimeMessageProcess process{UrlHandle(), MimeMessageSettings()};
    for (size_t at = 0; at < message.size(); at += piece) {
      const std::string_view chunk = message.substr(at, piece);
      fuzz::Check(process.Feed(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()) == STATUS_OK);
    }
    fuzz::Check(process.Finish() == STATUS_OK);
  }
  SetMimeMessagePartMaker(nullptr);
  fuzz::Check(g_made);
  fuzz::Check(!StartsWithEmptyLine(g_header) || g_header.empty());
  fuzz::Check(g_header.find("\n\n") == std::string::npos && g_header.find("\n\r\n") == std::string::npos);
  if (g_header.size() == message.size()) {
    fuzz::Check(g_body.empty() && message == g_header);
    return 0;
  }
  const std::string_view rest = message.substr(g_header.size());
  fuzz::Check(message.substr(0, g_header.size()) == g_header);
  fuzz::Check(g_header.empty() || g_header.back() == '\n');
  const size_t line_break = rest.rfind("\r\n", 0) == 0 ? 2 : 1;
  fuzz::Check(StartsWithEmptyLine(rest) && rest.substr(line_break) == g_body);
  return 0;
}
