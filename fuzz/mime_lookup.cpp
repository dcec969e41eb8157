// Handlers by MIME type: random types, extensions and URL names through the
// look-ups and the decisions. Every action answered is a stored one (0 to
// 9), 98 or 99; a type or an extension in other ASCII case finds the same
// handler; the list keeps its indexes and unique types.
//
// Input: pieces split at 0x01. The first byte of a piece picks what it is:
// below 0x40 a handler added with that action modulo 10 (type, then after a
// 0x02 its extensions), below 0x80 a type looked up, below 0xC0 an
// extension looked up, else a URL name decided with the type after a 0x02.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/base/time/core_clock.h"
#include "core/pages/mime/mime_handler_list.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

std::u16string Widened(std::string_view bytes) {
  std::u16string text;
  for (char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  return text;
}

template <class Text>
Text Flipped(Text text) {
  for (auto& c : text) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<std::remove_reference_t<decltype(c)>>(c - 32);
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<std::remove_reference_t<decltype(c)>>(c + 32);
  }
  return text;
}

bool IsAnswer(int32_t action) {
  return (action >= 0 && action <= 9) || action == 98 || action == 99;
}

void CheckList(const MimeHandlerList& list) {
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const MimeHandler* handler = list.Get(i);
    Check(handler->index == i);
    Check(list.FindExact(std::u16string_view(handler->mime_type.CStr())) == handler);
  }
}

void LookUpType(const MimeHandlerList& list, std::string_view type) {
  MimeHandler* found = nullptr;
  if (!list.FindByMimeType(type, &found).IsOk()) return;
  MimeHandler* flipped = nullptr;
  const std::string other = Flipped(std::string(type));
  if (!list.FindByMimeType(other, &flipped).IsOk()) return;
  Check(found == flipped);
  int32_t action = 0;
  if (list.FindActionByMimeType(type, &action).IsOk()) Check(IsAnswer(action));
}

void LookUpExtension(const MimeHandlerList& list, std::string_view extension) {
  const std::u16string wide = Widened(extension);
  const int32_t index = list.FindByExtension(wide);
  Check(index == -8 || (index >= 0 && index < list.GetCount()));
  Check(list.FindByExtension(Flipped(wide)) == index);
}

void Decide(const MimeHandlerList& list, UrlFacade* facade, std::string_view name,
            std::string_view type) {
  UrlHandle url;
  if (!facade->GetUrlNarrow(&url, std::string(name)).IsOk() || url.IsEmpty()) return;
  if (!type.empty() && !url.SetStringAttribute(URL_STR_MIME_TYPE, std::string(type)).IsOk()) return;
  UniString application;
  int32_t action = -1;
  if (list.DetermineActionForUrl(url, &action, &application).IsOk()) Check(IsAnswer(action));
  ByteString in_out;
  if (!in_out.Set(std::string(type).c_str()).IsOk()) return;
  if (list.DetermineAction(url, &application, &in_out, true, &action, false).IsOk())
    Check(IsAnswer(action));
}

void Run(const uint8_t* data, size_t size, UrlFacade* facade) {
  MimeHandlerList list;
  Check(list.AddBuiltInTypes().IsOk());
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const size_t split = rest.find('\x01');
    std::string_view piece = rest.substr(0, split);
    if (!piece.empty()) {
      const uint8_t kind = static_cast<uint8_t>(piece[0]);
      piece.remove_prefix(1);
      const size_t inner = piece.find('\x02');
      const std::string_view first = piece.substr(0, inner);
      const std::string_view second =
          inner == piece.npos ? std::string_view() : piece.substr(inner + 1);
      if (kind < 0x40) {
        const std::u16string type = Widened(first);
        const std::u16string extensions = Widened(second);
        int32_t index = 0;
        (void)list.AddHandler(kind % 10, type, nullptr, extensions.c_str(), nullptr, nullptr,
                              nullptr, nullptr, 0, &index);
        CheckList(list);
      } else if (kind < 0x80) {
        LookUpType(list, first);
      } else if (kind < 0xC0) {
        LookUpExtension(list, first);
      } else {
        Decide(list, facade, first, second);
      }
    }
    if (split == std::string_view::npos) break;
    rest.remove_prefix(split + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  {
    ConsoleModule console;
    UrlModule urls;
    Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
    Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
    Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size, UrlModule::Current()->Facade());
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
