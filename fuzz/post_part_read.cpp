// A multipart body of text parts cut from the input, each with its own
// transfer encoding, field name and form (MIME or XML), prepared and read
// once whole and once through rooms of sizes the input picks: both reads
// give the same bytes, exactly as many as the part announced, and a field
// name from the input never opens a header line of its own.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/post_part.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int ENCODINGS[] = {POST_ENCODING_CHOOSE, POST_ENCODING_NONE,
                             POST_ENCODING_QUOTED_PRINTABLE, POST_ENCODING_BASE64,
                             POST_ENCODING_BINARY};
constexpr int MODES[] = {POST_MODE_HTTP, POST_MODE_MAIL, POST_MODE_ARCHIVE};

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::string_view Slice(size_t most) {
    // The length byte is taken first: in one call's arguments the order is
    // the compiler's, and reading it after measuring the rest overran by one.
    const size_t wanted = Byte() % (most + 1);
    const size_t n = std::min<size_t>(wanted, size - std::min(at, size));
    std::string_view out(reinterpret_cast<const char*>(data) + std::min(at, size), n);
    at += n;
    return out;
  }
};

// A field that was refused its only value writes nothing.
int32_t WrittenFields(const MimeHeaderSet& set) {
  int32_t count = 0;
  for (const MimeHeaderField* field = set.First(); field; field = field->NextField())
    count += field->GetLength() > 0;
  return count;
}

std::string ReadAll(PostPart* part, Input* rooms, size_t minimum) {
  std::string out;
  bool done = false;
  std::vector<char> buffer;
  for (int calls = 0; !done; ++calls) {
    fuzz::Check(calls < 1000000);
    const size_t room =
        rooms ? minimum + rooms->Byte() * 3 : static_cast<size_t>(part->GetTotalLength()) + 64;
    buffer.assign(room + 1, '\x7f');
    size_t left = room;
    char* end = part->Read(buffer.data(), &left, &done);
    const size_t written = static_cast<size_t>(end - buffer.data());
    fuzz::Check(written + left == room && buffer[room] == '\x7f');
    if (!rooms) fuzz::Check(done);
    out.append(buffer.data(), written);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const uint8_t shape = in.Byte();
  const int mode = MODES[shape % 3];
  const bool xml = (shape & 0x80) != 0;
  SeedMimeBoundaryRandom(1 + in.Byte());

  PostMultipart body;
  body.SetXml(xml);
  if (xml && !body.Element().SetName("form").IsOk()) return 0;
  if (!body.SetMultipartType(shape & 0x40 ? "multipart/form-data" : "", nullptr).IsOk()) return 0;
  const int parts = in.Byte() % 5;
  for (int i = 0; i < parts; ++i) {
    Own<PostStringPart> part = MakeOwn<PostStringPart>();
    const int encoding = ENCODINGS[in.Byte() % 5];
    const std::string_view name = in.Slice(12);
    const std::string_view text = in.Slice(255);
    if (!part ||
        !part->SetText(text, i % 2 ? "text/plain" : "application/x-data", "", encoding, nullptr)
             .IsOk()) {
      return 0;
    }
    part->SetXml(xml);
    if (xml && !part->Element().SetName("field").IsOk()) return 0;
    const Status named = part->SetContentDispositionParameter("name", name, true);
    fuzz::Check(named.IsOk() || named == STATUS_NOT_ALLOWED);
    fuzz::Check(body.AddPart(std::move(part)).IsOk());
  }

  size_t result = 0;
  const Status prepared = body.PrepareMessage(mode, &result);
  fuzz::Check(prepared.IsOk());
  const std::string whole = ReadAll(&body, nullptr, 0);
  fuzz::Check(whole.size() == body.GetTotalLength());

  // Every header block of the body parses back whole: no value broke out
  // of its line.
  if (!xml) {
    MimeHeaderSet back;
    Status status = STATUS_OK;
    const size_t end = back.ParseHeaderBlock(whole.data(), whole.size(), false, 0, {}, &status);
    fuzz::Check(status.IsOk() && end == body.GetHeaderLength());
    fuzz::Check(back.Count() == WrittenFields(body.Headers()));
    for (PostPart* part = body.FirstPart(); part; part = part->NextPart()) {
      std::string block(part->Headers().GetLength(), '\0');
      fuzz::Check(part->Headers().Write(block.data()) == block.data() + block.size());
      block += "\r\n";
      MimeHeaderSet fields;
      fuzz::Check(fields.ParseHeaderBlock(block.data(), block.size(), false, 0, {}, &status) ==
                  block.size());
      fuzz::Check(status.IsOk() && fields.Count() == WrittenFields(part->Headers()));
    }
  }

  size_t minimum = body.GetHeaderLength() + 16;
  for (PostPart* part = body.FirstPart(); part; part = part->NextPart()) {
    minimum = std::max(minimum, part->GetHeaderLength() + 16);
  }
  if (body.Boundary()) minimum += 2 * (body.Boundary()->Text().size() + 8);
  body.Reset();
  fuzz::Check(ReadAll(&body, &in, minimum) == whole);
  return 0;
}
