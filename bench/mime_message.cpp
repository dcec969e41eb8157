// A stored message split into parts and decoded, as a whole program: given a
// file (mime_message FILE), the program reads it through a part reader in
// 64 KB pieces and prints one line per part (mime_message_peer.py prints the
// same lines from Python's email package). Without a file it runs the same
// split over a generated message in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/base/module/core.h"
#include "core/base/strings/integer_text.h"
#include "core/base/time/core_clock.h"
#include "core/mail/mime_body_part.h"
#include "core/mail/mime_part_factory.h"
#include "core/mail/mime_part_list.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"

namespace {

// Splits a mail message into parts and decodes them, either from a file, printing a line per part,
// or as a benchmark over a generated message. Both modes go through SplitMessage, which creates a
// reader from the top headers, feeds it the body in slices, finishes it and then walks the parts
// with the caller's visitor. The readers and the URL service live only inside that call, so a
// visitor has to copy out what it wants to keep. CoreScope must surround the call, since it sets
// up the clock and the core.
constexpr size_t PIECE = 65536;

struct PartLine {
  std::string type;
  std::string file_name;
  std::string data;
};

// Every single part under the reader, in message order.
template <class Visit>
void VisitParts(const MimePartReader* part, Visit&& visit) {
  if (const auto* list = dynamic_cast<const MimePartList*>(part)) {
    // Lists are only descended into, at any depth, and are not passed to visit themselves.
    for (const MimePartReader* sub = list->FirstPart(); sub; sub = MimePartList::NextPart(sub)) VisitParts(sub, visit);
    return;
  }
  const UrlHandle url = part->GetPartUrl();
  // A part without a URL is skipped. The cast is unchecked, so every reader that is not a list but
  // has a URL must be a MimeBodyPart.
  if (!url.IsEmpty()) visit(static_cast<const MimeBodyPart*>(part), url);
}

std::string Hex(std::string_view bytes) {
  std::string out;
  // The high digit comes first. Taking each byte as unsigned char keeps the shift within 0 to 15;
  // a negative char would give a negative digit.
  for (unsigned char c : bytes) out += {HexDigitChar(c >> 4, false), HexDigitChar(c & 15, false)};
  return out;
}

// "<type> <file name or -> <decoded length> <first 8 bytes hex> <last 8 bytes hex>"
std::string Describe(const MimeBodyPart* part, const UrlHandle& url) {
  ByteString type;
  if (url.CopyStringAttribute(URL_STR_MIME_TYPE, &type) != STATUS_OK) return "error";
  std::string line;
  // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (const char* c = type.CStr(); c && *c; ++c) line += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  line += ' ';
  std::string name;
  // Each unit outside ASCII becomes one question mark, which keeps the output line plain ASCII.
  for (const uni_char* c = part->FileName().CStr(); c && *c; ++c) name += static_cast<char>(*c < 0x80 ? *c : '?');
  line += name.empty() ? "-" : name;
  UrlResource* resource = url.EnsureResource();
  CacheContent* content = resource ? resource->Content() : nullptr;
  // A missing resource or content counts as size 0, and both hex fields then print as "-".
  const size_t size = content ? content->Size() : 0;
  std::string head(std::min<size_t>(8, size), '\0');
  std::string tail(std::min<size_t>(8, size), '\0');
  if (content) {
    content->CopyAt(0, reinterpret_cast<uint8_t*>(head.data()), head.size());
    // The tail is never longer than the content, so the offset cannot wrap below zero. With 10
    // bytes the head covers 0 to 7 and the tail 2 to 9; with 5 bytes both hold the whole content.
    content->CopyAt(size - tail.size(), reinterpret_cast<uint8_t*>(tail.data()), tail.size());
  }
  line += ' ' + std::to_string(size) + ' ' + (head.empty() ? "-" : Hex(head)) + ' ' + (tail.empty() ? "-" : Hex(tail));
  return line;
}

// Reads the message through a part reader; calls visit for each part.
template <class Visit>
bool SplitMessage(std::string_view message, Visit&& visit) {
  size_t split = message.find("\r\n\r\n");
  size_t skip = 4;
  if (split == std::string_view::npos) {
    // Bare line feeds are tried only when the message has no CRLF blank line anywhere.
    split = message.find("\n\n");
    skip = 2;
  }
  if (split == std::string_view::npos) return false;
  // Declared before the context and the reader, so it is destroyed after both.
  UrlService service;
  if (service.Init() != STATUS_OK) return false;
  MimeMessageContext context(&service);
  Own<MimePartReader> top;
  // Half of skip keeps the line break that ends the last header, while the body starts after the
  // whole blank line. For "A: b\r\n\r\nxy" split is 4, the headers are the first 6 characters and
  // the body starts at 8.
  if (CreateMimePartFromText(&context, nullptr, message.substr(0, split + skip / 2), MimePartSettings(), UrlHandle(),
                             &top) != STATUS_OK) {
    return false;
  }
  const std::string_view body = message.substr(split + skip);
  // An empty body feeds nothing and goes straight to Finish.
  for (size_t at = 0; at < body.size(); at += PIECE) {
    const std::string_view piece = body.substr(at, PIECE);
    if (top->Feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()) != STATUS_OK) return false;
  }
  // Parts are visited only after a successful Finish, so on failure the visitor has seen nothing
  // and PrintParts writes no lines.
  if (top->Finish() != STATUS_OK) return false;
  VisitParts(top.get(), visit);
  return true;
}

struct CoreScope {
  CoreScope() {
    SetCoreClock(&clock);
    ok = Core::Create().IsOk();
  }
  ~CoreScope() {
    // Skips the teardown when creating the core failed. The clock is removed last, while the
    // member it points to is still alive.
    if (Core::Exists()) {
      g_core.DestroyModules();
      Core::Delete();
    }
    SetCoreClock(nullptr);
  }
  ManualClock clock{0, 1.6e12};
  bool ok = false;
};

int PrintParts(const char* path) {
  std::ifstream in(path, std::ios::binary);
  // The exit code is 2 for a file that can't be opened, 1 when the core or the split fails, and 0
  // on success.
  if (!in) return 2;
  const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CoreScope core;
  if (!core.ok) return 1;
  std::string out;
  const bool done = SplitMessage(message, [&](const MimeBodyPart* part, const UrlHandle& url) {
    out += Describe(part, url);
    out += '\n';
  });
  std::fwrite(out.data(), 1, out.size(), stdout);
  return done ? 0 : 1;
}

// A message of 200 parts, base64 and quoted-printable by turns.
std::string MakeMessage() {
  std::string message = "Subject: parts\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"bb\"\r\n\r\n";
  // A fixed seed makes the message the same in every run.
  uint32_t state = 7;
  for (int i = 0; i < 200; ++i) {
    message += "--bb\r\n";
    if (i % 2 == 0) {
      message += "Content-Type: application/zip\r\nContent-Transfer-Encoding: base64\r\n\r\n";
      static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      // 1300 lines of 76 characters make 98,800, a multiple of 4, so the part needs no padding and
      // decodes to 74,100 bytes.
      for (int line = 0; line < 1300; ++line) {
        for (int k = 0; k < 76; ++k) {
          state = state * 1103515245 + 12345;
          message += alphabet[(state >> 16) & 63];
        }
        message += "\r\n";
      }
    } else {
      message += "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
      // Each line holds escaped bytes, an escaped equals sign and a soft line break, which joins
      // "a" and "nd on" into "and on".
      for (int line = 0; line < 1300; ++line) message += "Caf=C3=A9 au lait =3D good, and a line that runs on a=\r\nnd on\r\n";
    }
  }
  return message + "--bb--\r\n";
}

void BM_SplitMessage(benchmark::State& state) {
  CoreScope core;
  const std::string message = MakeMessage();
  for (auto _ : state) {
    size_t parts = 0;
    // Each iteration also pays for starting and destroying a URL service, which SplitMessage makes
    // anew.
    if (!SplitMessage(message, [&](const MimeBodyPart*, const UrlHandle&) { ++parts; })) state.SkipWithError("split");
    benchmark::DoNotOptimize(parts);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_SplitMessage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A single argument that doesn't start with a dash is taken as the file; anything else goes to
  // the benchmark library as flags.
  if (argc == 2 && argv[1][0] != '-') return PrintParts(argv[1]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
