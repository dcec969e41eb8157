// Program files under a test key: the harness frames the input (the first
// byte chooses whether the header line goes before it and the trailer after
// it), pads it to an even length and appends a valid digest, so the reader
// and the verifier see arbitrary entries. A refused file leaves no program;
// a loaded one runs in a few short slices, which the verifier must have
// made safe.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/base/records/chunked_buffer.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/compiler/script_program_file.h"
#include "core/script/testing/script_test_shell.h"
#include "core/script/tests/program_file_writer.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;
using program_file_testing::EvpMd5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ScriptProgramFileSettings settings;
  settings.enabled = true;
  settings.has_key = true;
  for (size_t i = 0; i < SCRIPT_PROGRAM_KEY_BYTES; ++i) settings.key[i] = static_cast<uint8_t>(i * 13 + 1);
  ScriptProgramFile::SetMd5(&EvpMd5);

  std::string file;
  if (data[0] & 1) file = "NIMBO-VMX/0.2/0.0\n";
  file.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 2) file += "\nNIMBO\n";
  if (file.size() % 2 != 0) file.push_back('\0');
  file += program_file_testing::Writer::DigestText(settings, file);

  script_testing::Shell shell;
  if (!shell.ready) return 0;
  ChunkedBuffer buffer;
  if (!buffer.Append(reinterpret_cast<const uint8_t*>(file.data()), file.size()).IsOk()) return 0;
  Own<ProgramHolder> program;
  const int answer = ScriptProgramFile::Load(shell.g, settings, &buffer, &program);
  Check(answer == ScriptProgramFile::LOADED || answer == ScriptProgramFile::REFUSED ||
        answer == ScriptProgramFile::NO_MEMORY);
  Check((answer == ScriptProgramFile::LOADED) == (program != nullptr));
  if (program) shell.EvaluateProgram(program->Program(), 50, true, 20);
  program.reset();
  ScriptProgramFile::SetMd5(nullptr);
  return 0;
}
