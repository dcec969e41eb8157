// Test support: a core with a message console that the engine's message
// sink writes to, and the texts it received.
#pragma once

#include <string>
#include <vector>

#include "core/base/console/message_console.h"
#include "core/base/testing/core_fixture.h"
#include "core/script/interpreter/script_errors.h"
#include "core/script/tests/interpreter_machine.h"

namespace interpreter_test {

class ScriptConsoleTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_TRUE(InitCore().IsOk());
    ASSERT_TRUE(RecoveryFrame::Run([this] { return console_.Construct(16); }).IsOk());
    ScriptErrors::SetMessageConsole(&console_);
  }
  void TearDown() override {
    ScriptErrors::SetMessageConsole(nullptr);
    CoreFixture::TearDown();
  }
  // Every message as text; each came from the script source.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (uint32_t s = console_.Oldest(); s <= console_.Newest(); ++s) {
      const ConsoleEntry* entry = console_.GetEntry(s);
      EXPECT_EQ(entry->source, CONSOLE_SOURCE_SCRIPT);
      texts.push_back(Narrow(std::u16string_view(reinterpret_cast<const char16_t*>(entry->message.CStr()))));
    }
    return texts;
  }
  MessageConsole console_;
};

}  // namespace interpreter_test
