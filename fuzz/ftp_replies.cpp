// Control-connection bytes framed into replies, once whole and once in
// pieces the input picks: both give the same replies with the same texts
// and messages, the buffer never passes its limit, and the passive address
// readers take any reply text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/net/ftp/ftp_reply.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

struct Framed {
  std::vector<std::string> replies;
  bool refused = false;
};

Framed Frame(const std::string& stream, const std::vector<size_t>& pieces) {
  Framed framed;
  FtpReplyBuffer buffer;
  size_t at = 0;
  for (size_t i = 0; at < stream.size() && !framed.refused; ++i) {
    const size_t take = i < pieces.size() ? pieces[i] : stream.size() - at;
    if (!buffer.Append(std::string_view(stream).substr(at, take)).IsOk()) framed.refused = true;
    at += take;
    Check(buffer.Capacity() <= FtpReplyBuffer::LIMIT);
    FtpReply reply;
    while (buffer.Next(&reply)) {
      Check(reply.code > 0 && !reply.text.empty() && reply.text.back() == '\n');
      ByteString message;
      Check(AppendFtpReplyMessage(reply, &message).IsOk());
      Check(static_cast<size_t>(message.Length()) <= reply.text.size());
      FtpPassiveAddress address;
      (void)ParseFtpPasvReply(reply.text, &address);
      const uint16_t port = ParseFtpEpsvReply(reply.text);
      (void)port;
      ByteString folder;
      if (ParseFtpPwdReply(reply.text, &folder)) Check(static_cast<size_t>(folder.Length()) < reply.text.size());
      Check(ParseFtpSizeReply(reply.text) >= 0);
      char time[FTP_MDTM_TEXT_MAX + 1];
      if (ParseFtpMdtmReply(reply.text, &time)) Check(std::strlen(time) <= FTP_MDTM_TEXT_MAX);
      framed.replies.push_back(std::to_string(reply.code) + "|" + std::string(reply.text) + "|" + message.CStr());
      buffer.Consume(reply);
    }
  }
  return framed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pieces: a length byte, then that many bytes of the stream.
  std::string stream;
  std::vector<size_t> pieces;
  for (size_t at = 0; at < size;) {
    const size_t take = std::min<size_t>(data[at] % 33, size - at - 1);
    stream.append(reinterpret_cast<const char*>(data + at + 1), take);
    pieces.push_back(take);
    at += 1 + take;
  }
  const Framed whole = Frame(stream, {});
  const Framed cut = Frame(stream, pieces);
  // A stream that overflows refuses as a whole; in pieces it may get further.
  if (!whole.refused && !cut.refused) Check(whole.replies == cut.replies);
  return 0;
}
