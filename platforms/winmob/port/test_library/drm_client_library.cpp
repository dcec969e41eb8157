// The device's DRM client for the hand-off tests: copied onto the device as
// both of its libraries. Its storing entry keeps what it was given and
// answers what the test set.
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct StoreCall {
  void* owner = nullptr;
  std::u16string file_name;
  std::vector<std::string> mime_types;
  int32_t part_count = 0;
  uint64_t content_size = 0;
};

int32_t g_answer = 0;
uint32_t g_flag = 0;
std::vector<StoreCall> g_calls;

}  // namespace

extern "C" int32_t ordinal_221(void* owner, const char16_t* file_name,
                               const char* const* mime_types, int32_t part_count,
                               uint64_t content_size, int32_t, int32_t, char16_t* stored_path,
                               uint32_t* flag) {
  StoreCall call;
  call.owner = owner;
  call.file_name = file_name ? file_name : u"";
  for (int32_t i = 0; i < part_count; ++i) call.mime_types.emplace_back(mime_types[i]);
  call.part_count = part_count;
  call.content_size = content_size;
  g_calls.push_back(call);
  if (g_answer != 0) return g_answer;
  const std::u16string stored = u"\\DRM Store\\" + call.file_name;
  stored_path[stored.copy(stored_path, 519)] = 0;
  *flag = g_flag;
  return 0;
}

extern "C" int32_t ordinal_6() { return 0; }

extern "C" void nimbo_drm_set_answer(int32_t answer, uint32_t flag) {
  g_answer = answer;
  g_flag = flag;
  g_calls.clear();
}

extern "C" int nimbo_drm_call_count() { return static_cast<int>(g_calls.size()); }

// The call's file name, and the i-th MIME type of it ("" past the end).
extern "C" const char16_t* nimbo_drm_call_file(int call) { return g_calls[call].file_name.c_str(); }
extern "C" const char* nimbo_drm_call_mime(int call, int i) {
  return i < static_cast<int>(g_calls[call].mime_types.size()) ? g_calls[call].mime_types[i].c_str()
                                                               : "";
}
extern "C" void* nimbo_drm_call_owner(int call) { return g_calls[call].owner; }
