#include "tools/nimbo-render/render_profile.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <wince/stand_in.h>

namespace {

bool MakeFolders(const std::string& path) {
  // For "/a/b" this makes "/a" and then "/a/b"; starting at 1 skips the empty part before the
  // leading slash.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    // Parents that are already there, such as the root itself, answer EEXIST and must not end the
    // loop.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closing comes first so that it happens after a short write too; its result counts because
  // buffered bytes may fail only when flushed.
  return std::fclose(file) == 0 && ok;
}

// Links every DejaVu file into the device's font folder; false when none.
bool LinkDejaVu(const std::string& folder) {
  DIR* dir = opendir(RenderProfile::DEJAVU_FOLDER);
  if (!dir) return false;
  int linked = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".ttf") != 0) continue;
    const std::string from = std::string(RenderProfile::DEJAVU_FOLDER) + "/" + name;
    // A link that fails is only left uncounted; one success is enough.
    if (symlink(from.c_str(), (folder + "/" + name).c_str()) == 0) ++linked;
  }
  closedir(dir);
  return linked > 0;
}

}  // namespace

std::string RenderPreferencesText(const RenderOptions& options) {
  std::string text = "[Extensions]\n";
  text += options.no_scripts ? "Scripting=0\n" : "Scripting=1\n";
  return text;
}

bool RenderProfile::Create(const RenderOptions& options, std::string* error) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/nimbo-render-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *error = "cannot make a temporary profile folder";
    return false;
  }
  // Set only once the folder exists; from here the destructor removes it even if a later step
  // fails.
  root_ = pattern;
  const std::string fonts = root_ + "/" + FONT_FOLDER;
  if (!MakeFolders(fonts) || !LinkDejaVu(fonts)) {
    *error = std::string("the DejaVu fonts of ") + DEJAVU_FOLDER + " are missing";
    return false;
  }
  const std::string preferences = root_ + "/" + PREFERENCES_FILE;
  if (!MakeFolders(preferences.substr(0, preferences.rfind('/'))) ||
      !WriteWhole(preferences, RenderPreferencesText(options))) {
    *error = "cannot write the profile's preferences";
    return false;
  }
  wince::StandIn::SetDeviceRoot(root_);
  MountPageFolder(options.url);
  return true;
}

void RenderProfile::MountPageFolder(const std::string& url) {
  // A file: URL names a host path; the device shows the top folder of that
  // path at its own top, so the page and what it refers to load as they lie.
  static constexpr char PREFIX[] = "file:///";
  if (url.compare(0, sizeof PREFIX - 1, PREFIX) != 0) return;
  const std::string path = url.substr(sizeof PREFIX - 1);
  const std::string top = path.substr(0, path.find_first_of("/?#"));
  if (top.empty() || top == "." || top == "..") return;
  std::u16string name;
  for (unsigned char c : top) {
    // Such a name is left unmounted, and Create still succeeds.
    if (c >= 0x80 || c == '%' || c == ':' || c == '\\') return;
    name += static_cast<char16_t>(c);
  }
  wince::StandIn::MountHostFolder(name, "/" + top);
}

void RemoveFolderTree(const std::string& root) {
  // FTW_DEPTH visits contents before their folder, which must be empty to be removed. FTW_PHYS
  // does not follow links, so the font files they point to stay. A non-zero answer from remove
  // ends the walk.
  nftw(root.c_str(),
       [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
       FTW_DEPTH | FTW_PHYS);
}

void RenderProfile::Remove() {
  // An empty root means nothing was made or it is already gone, so the destructor can follow an
  // earlier Remove.
  if (root_.empty()) return;
  RemoveFolderTree(root_);
  root_.clear();
}
