#include "embed/listeners/druv_host_text_listener.h"

Status DruvHostTextListener::QueryText(std::u16string_view text, UniString* out) {
  HostText query(text);
  DruvHostMessage message;
  message.words[0] = query.Word();
  sender_.Send(window_, CODE_TEXT_QUERY, &message);
  const auto* answer = reinterpret_cast<const char*>(message.words[1]);
  if (!answer) return out->Set(u"");
  return out->SetFromUtf8(answer);
}

void DruvHostTextListener::TextPair(std::u16string_view first, std::u16string_view second) {
  HostText a(first);
  HostText b(second);
  DruvHostMessage message;
  message.words[0] = a.Word();
  message.words[1] = b.Word();
  sender_.Send(window_, CODE_TEXT_PAIR, &message);
}
