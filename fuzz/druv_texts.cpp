// Byte-coded text-taking calls of the embedding interface on a live window
// of the whole program, as a host makes them before it wakes the core:
// 8-bit texts of any bytes (bad UTF-8, lone continuation bytes, cut
// sequences), UTF-16 texts of any units (lone surrogates), empty, null and
// long texts, each in a block of exactly its length and terminator, so a
// read past a text is seen. The calls that keep nothing must give back
// every byte of their copies; completion lists go back as they came. The
// program lives across inputs, so what it keeps is checked call by call,
// not by the leak check at the end of each input.
#include <wince/stand_in.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/druv_device_core_setup.h"
#include "app/druv_device_instance_setup.h"
#include "app/druv_device_platform.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_char.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_bitmap_surface.h"
#include "embed/druv_call_types.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_embedding.h"
#include "embed/druv_interface.h"
#include "embed/lists/druv_hotlists.h"
#include "embed/tests/memory_surfaces.h"
#include "embed/tests/tree_hotlist.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr const char* PROFILE = "Application Data/Nimbo 1.0/";
constexpr size_t LONG_TEXT = 40000;

using druv_test::MemorySurfaces;

int32_t QuietHost(void*, void*, int32_t, DruvHostMessage*) { return 0; }

void WriteDeviceFile(const std::string& root, const std::string& relative,
                     const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::path(root) / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string SourceFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Both lists as the user-data area would hold them: a root, a folder and
// an entry; the saved pages keep their files in "\\Saved".
class Lists final : public DruvHotlists {
 public:
  Lists() {
    marks.Name(2, u"News");
    marks.Entry(3, u"Daily", u"http://daily.test/");
    saved.files_folder = u"\\Saved";
  }
  DruvHotlist* Bookmarks() override { return &marks; }
  DruvHotlist* SavedPages() override { return &saved; }
  druv_test::TreeDouble marks{
      {{1, {0, DruvHotlist::FOLDER}}, {2, {1, DruvHotlist::FOLDER}}, {3, {2, DruvHotlist::ENTRY}}}};
  druv_test::TreeDouble saved{{{1, {0, DruvHotlist::FOLDER}}}};
};

// One program-wide start: an instance and a window on a bitmap view, kept
// for every input (starting the program per input would leave no time for
// the calls).
struct Program {
  DruvDevicePlatform platform;
  DruvDeviceCoreSetup core_setup;
  DruvDeviceInstanceSetup instance_setup;
  DruvEmbedding embedding{&core_setup, &instance_setup};
  MemorySurfaces surfaces;
  Lists lists;
  void* instance = nullptr;
  void* view = nullptr;
  void* window = nullptr;
  std::string root;

  bool Start() {
    char pattern[] = "/tmp/nimbo-druv-texts-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    root = pattern;
    wince::StandIn::Reset();
    wince::StandIn::SetDeviceRoot(pattern);
    WriteDeviceFile(pattern, std::string(PROFILE) + "locale/english.lng",
                    SourceFile(NIMBO_SOURCE_DIR "/data/english.lng"));
    // The device's fonts, so the program starts as it does on a device.
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf"}) {
      WriteDeviceFile(pattern, std::string("Windows/Fonts/") + font,
                      SourceFile(std::string("/usr/share/fonts/truetype/dejavu/") + font));
    }
    WriteDeviceFile(pattern, "page.html",
                    "<html><body><p>some text <a href=x>a link</a></p></body></html>");
    DruvAsyncQueue::Get().ResetForTests();
    DruvSetBitmapSurfaceFactory(&surfaces);
    DruvInstall(&platform, &embedding);
    if (DRUV_Start() != 0) return false;
    if (DRUV_CreateInstance(&instance, &QuietHost, nullptr) != 0) return false;
    void* context = nullptr;
    void* pixels = nullptr;
    if (DRUV_CreateBitmapView(64, 64, 0, nullptr, &context, &pixels, &view) != 0) return false;
    if (DRUV_CreateWindow(instance, &window, view) != 0 || !window) return false;
    DruvHotlists::Install(&lists);
    return DRUV_OpenUrl(window, "file:///page.html") == 0;
  }
};

Program* TheProgram() {
  static Program* program = [] {
    auto* made = new Program;  // lives as long as the process
    fuzz::Check(made->Start());
    // Down before the device's own objects go at exit: its files are
    // still open.
    std::atexit([] {
      static_cast<void>(DRUV_Shutdown());
      DRUV_Cleanup();
      // Each run's device folder would otherwise stay behind in /tmp.
      std::error_code ignored;
      std::filesystem::remove_all(program->root, ignored);
    });
    return made;
  }();
  return program;
}

// Texts in blocks of exactly their units and a terminator.
class Texts {
 public:
  explicit Texts(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool More() const { return at_ < size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  // Null, empty, a piece of the input's bytes, or a long run.
  const char* Narrow() {
    const uint8_t kind = Byte();
    if (kind % 8 == 0) return nullptr;
    std::string text;
    if (kind % 8 == 1) {
      text.assign(LONG_TEXT + kind, static_cast<char>(0x80 | (kind & 0x3F)));
    } else if (kind % 8 != 2) {
      const size_t length = Byte() % 48;
      for (size_t i = 0; i < length && More(); ++i) {
        const char c = static_cast<char>(Byte());
        if (c) text.push_back(c);
      }
    }
    auto block = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(block.get(), text.data(), text.size() + 1);
    narrow_.push_back(std::move(block));
    return narrow_.back().get();
  }

  const uni_char* Wide() {
    const uint8_t kind = Byte();
    if (kind % 8 == 0) return nullptr;
    std::u16string text;
    if (kind % 8 == 1) {
      text.assign(LONG_TEXT + kind, kind % 2 ? u'\xD800' : u'a');
    } else if (kind % 8 != 2) {
      const size_t length = Byte() % 32;
      for (size_t i = 0; i < length && More(); ++i) {
        const uint8_t high = Byte();
        const uint8_t low = Byte();
        const auto unit = static_cast<uni_char>(high << 8 | low);
        if (unit) text.push_back(unit);
      }
    }
    auto block = std::make_unique<uni_char[]>(text.size() + 1);
    std::memcpy(block.get(), text.data(), (text.size() + 1) * sizeof(uni_char));
    wide_.push_back(std::move(block));
    return wide_.back().get();
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  std::vector<std::unique_ptr<char[]>> narrow_;
  std::vector<std::unique_ptr<uni_char[]>> wide_;
};

// A call that keeps nothing gives back every byte it took. The program's
// other threads allocate too, now and then while the call runs: a call that
// balances in one of three tries keeps nothing; a leak shows in all three.
template <class Call>
void KeepsNothing(Call call, std::source_location where = std::source_location::current()) {
  bool balanced = false;
  for (int attempt = 0; attempt < 3 && !balanced; ++attempt) {
    const size_t before = CoreAllocator::BytesInUse();
    static_cast<void>(call());
    balanced = CoreAllocator::BytesInUse() == before;
  }
  fuzz::Check(balanced, where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Program* program = TheProgram();
  void* window = program->window;
  void* instance = program->instance;
  Texts in(data, size);
  while (in.More()) {
    switch (in.Byte() % 20) {
      case 0:
        static_cast<void>(DRUV_OpenUrl(window, in.Narrow()));
        break;
      case 1:
        static_cast<void>(DRUV_OpenUrlDirect(window, in.Narrow()));
        break;
      case 2: {
        const char* url = in.Narrow();
        const char* body = in.Narrow();
        static_cast<void>(DRUV_PostUrl(window, url, body, in.Narrow()));
        break;
      }
      case 3: {
        const char* text = in.Narrow();
        const int word1 = in.Byte() % 2;
        const int word0 = in.Byte() % 2;
        static_cast<void>(DRUV_FindText(window, text, word0, word1, 0, 0));
        break;
      }
      case 4:
        static_cast<void>(DRUV_RunScript(window, in.Narrow()));
        break;
      case 5: {
        // No request waits: the texts are only converted and wiped.
        const char* user = in.Narrow();
        const char* password = in.Narrow();
        KeepsNothing([&] { return DRUV_SendAuthentication(window, user, password, nullptr); });
        break;
      }
      case 6: {
        const char* text = in.Narrow();
        KeepsNothing([&] { return DRUV_AnswerDialogText(window, text); });
        break;
      }
      case 7: {
        const char* section = in.Narrow();
        const char* key = in.Narrow();
        char out[64];
        static_cast<void>(DRUV_GetPreference(instance, section, key, out));
        break;
      }
      case 8: {
        const uni_char* text = in.Wide();
        intptr_t list = 0;
        intptr_t count = 0;
        const size_t before = CoreAllocator::BytesInUse();
        if (DRUV_GetCompletions(text, &list, &count, in.Byte()) == 0 && list) {
          fuzz::Check(count >= 0);
          static_cast<void>(DRUV_FreeCompletions(&list, &count));
        }
        fuzz::Check(CoreAllocator::BytesInUse() == before);
        break;
      }
      case 9: {
        const uni_char* url = in.Wide();
        // The room is counted in UTF-16 units; an answered name ends inside it.
        uni_char out[16];
        const intptr_t room = in.Byte() % 17;
        const int32_t answer = DRUV_GetUrlAttribute(url, room ? out : nullptr, room);
        if (answer >= 0 && room > 0 && url && *url) {
          fuzz::Check(std::u16string_view(out, static_cast<size_t>(room)).find(u'\0') !=
                      std::u16string_view::npos);
        }
        break;
      }
      case 10: {
        const uni_char* text = in.Wide();
        const intptr_t mode = in.Byte() % 4;
        KeepsNothing([&] { return DRUV_FindBookmark(text, mode); });
        KeepsNothing([&] { return DRUV_FindBookmarkByName(text); });
        KeepsNothing([&] { return DRUV_FindSvpItemByUrl(text); });
        // Items named, renamed and pathed by the same texts; a saved page
        // whose file is the text, deleted again.
        intptr_t id = 0;
        const intptr_t parent = in.Byte() % 4;
        if (DRUV_AddBookmark(&id, parent, 0, in.Byte() % 2, text, text, text, text) == 1) {
          static_cast<void>(DRUV_SetBookmark(id, text, text, nullptr, text));
          uni_char path[24];
          intptr_t where = reinterpret_cast<intptr_t>(path);
          const intptr_t room = in.Byte() % 25;
          const int32_t length = DRUV_GetBookmarkPath(id, &where, room);
          fuzz::Check(length >= 0 && (length == 0 || length < room));
          if (length > 0) fuzz::Check(path[length] == 0);
          fuzz::Check(DRUV_DeleteBookmark(id) == 1);
        }
        intptr_t page = 0;
        if (DRUV_AddSvpItem(&page, 0, 0, 0, u"Page", u"http://p/", text, nullptr) == 1) {
          static_cast<void>(DRUV_DeleteSvpItem(page));
        }
        break;
      }
      case 11: {
        const uni_char* token = in.Wide();
        switch (in.Byte() % 4) {
          case 0:
            static_cast<void>(DRUV_SetUaPostPlatform(token));
            break;
          case 1:
            static_cast<void>(DRUV_SetUaProfUrl(token));
            break;
          case 2:
            static_cast<void>(DRUV_SetUaPhoneSoftware(token));
            break;
          default:
            static_cast<void>(DRUV_SetUaMidpProfile(token));
            break;
        }
        break;
      }
      case 12: {
        const char* name = in.Narrow();
        static_cast<void>(DRUV_SendScriptEvent(name, in.Narrow()));
        break;
      }
      case 13: {
        const uni_char* site = in.Wide();
        char user[16];
        char password[16];
        const intptr_t index = in.Byte() % 3;
        KeepsNothing([&] { return DRUV_GetSiteLogin(site, index, user, password); });
        break;
      }
      case 14: {
        const uni_char* text = in.Wide();
        DruvSearchRequest request;
        request.wrap = in.Byte() % 2;
        static_cast<void>(DRUV_SearchPage(window, text, &request));
        break;
      }
      case 15: {
        const uni_char* text = in.Wide();
        // No field has the focus: nothing is kept.
        const intptr_t word = in.Byte() % 2;
        KeepsNothing([&] { return DRUV_SetEditText(word, text); });
        break;
      }
      case 16: {
        const char* name = in.Narrow();
        static_cast<void>(DRUV_GetSkinValue(name, -7));
        break;
      }
      case 17: {
        const uni_char* url = in.Wide();
        static_cast<void>(DRUV_DropUrlData(url));
        break;
      }
      case 18: {
        const char* text = in.Narrow();
        const uint8_t word1 = in.Byte();
        const uint8_t word0 = in.Byte();
        static_cast<void>(DRUV_AnswerDialogChoice(window, text, word0, word1));
        break;
      }
      default: {
        const char* address = in.Narrow();
        const char* user = in.Narrow();
        static_cast<void>(DRUV_SetStoredLogin(address, user, in.Byte() % 3));
        break;
      }
    }
  }
  return 0;
}
