#include "platforms/winmob/port/download/open_question.h"

#include <wince/shell.h>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/win_connection_manager.h"

namespace {

constexpr int32_t kQuestionKind = 4;

}  // namespace

bool AskUserToOpen(std::u16string_view file, std::u16string_view host) {
  UniString question;
  UniString name;
  UniString from;
  if (name.Set(file.data(), static_cast<int>(file.size())).IsError() ||
      from.Set(host.data(), static_cast<int>(host.size())).IsError())
    return false;
  const Status made =
      host.empty() ? question.AppendFormat(u"Open \"%s\"?", name.CStr())
                   : question.AppendFormat(u"Open \"%s\" from %s?", name.CStr(), from.CStr());
  ByteString text;
  if (made.IsError() || text.SetUtf8(question.CStr()).IsError()) return false;
  intptr_t words[HOST_MESSAGE_BOX_WORDS] = {};
  words[1] = kQuestionKind;
  words[2] = reinterpret_cast<intptr_t>("Nimbo");
  words[3] = reinterpret_cast<intptr_t>(text.CStr());
  words[5] = reinterpret_cast<intptr_t>("");
  words[7] = static_cast<intptr_t>(wince::MB_YESNO | wince::MB_ICONQUESTION);
  GetPortEnvironment()->SendHostMessage(HOST_MESSAGE_MESSAGE_BOX, words, HOST_MESSAGE_BOX_WORDS);
  return words[11] == 1;
}
