// The registry as a tree in memory, loaded lazily from "registry.txt" in the
// device root and saved there after every change. A change whose save fails
// is taken back, so memory and file never disagree. A file with lines that
// cannot be read loads what it can, and is kept aside before it is replaced.
// Keys are at most MAX_KEY_DEPTH levels below their root, and the tree is
// walked without recursion, so no file can exhaust the stack.
//
// File format, one item a line:
//   [HKEY_LOCAL_MACHINE\Software\Nimbo]
//   "Name"=sz:"text"          (also expand_sz:, with \\ \" \n escapes)
//   "Count"=dword:60
//   "Blob"=hex:01,ff
#include "wince/registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platforms/wince/src/internal.h"

namespace wince {

const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t{0x80000000u});
const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001u});
const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002u});

namespace internal {
std::string CurrentRoot();
}

using namespace internal;

namespace {

struct Value {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

constexpr size_t MAX_KEY_DEPTH = 512;

struct Key {
  Key() = default;
  Key(Key&&) = default;
  Key& operator=(Key&&) = default;
  ~Key();

  std::u16string name;
  std::map<std::u16string, Key> children;  // by lowered name
  std::map<std::u16string, Value> values;  // by lowered name
};

// Takes leaves off one at a time, so each erased key has no children to
// destroy in turn; a parent left empty is a leaf itself, found again from
// the top.
Key::~Key() {
  Key* parent = this;
  while (!children.empty()) {
    if (parent->children.empty()) parent = this;
    auto child = parent->children.begin();
    while (!child->second.children.empty()) {
      parent = &child->second;
      child = parent->children.begin();
    }
    parent->children.erase(child);
  }
}

// Where the last enumeration of a key stopped, so a caller walking the
// indexes in order steps once per call. Forgotten on every change.
template <class Map>
struct Cursor {
  const Map* map = nullptr;
  DWORD index = 0;
  typename Map::const_iterator at;
};

const char* const ROOT_NAMES[3] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

struct Registry {
  std::mutex lock;
  bool loaded = false;
  // The file on disk holds lines the tree lacks: keep it before replacing it.
  bool keep_file = false;
  Key roots[3];
  std::unordered_map<uintptr_t, std::pair<int, std::vector<std::u16string>>> open;
  uintptr_t next_handle = 0x5000;
  Cursor<std::map<std::u16string, Value>> values_cursor;
  Cursor<std::map<std::u16string, Key>> keys_cursor;

  void Changed() {
    values_cursor = {};
    keys_cursor = {};
  }
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

int RootIndex(HKEY root) {
  uintptr_t value = reinterpret_cast<uintptr_t>(root);
  if (value >= 0x80000000u && value <= 0x80000002u) return static_cast<int>(value - 0x80000000u);
  return -1;
}

std::vector<std::u16string> SplitKey(LPCWSTR text) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (const char16_t* c = text ? text : u""; ; ++c) {
    if (*c == 0 || *c == u'\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (*c == 0) break;
    } else {
      part += *c;
    }
  }
  return parts;
}

// Under the lock: the root and path an open handle names.
bool Resolve(HKEY key, int* root, std::vector<std::u16string>* path) {
  int index = RootIndex(key);
  if (index >= 0) {
    *root = index;
    path->clear();
    return true;
  }
  auto found = Reg().open.find(reinterpret_cast<uintptr_t>(key));
  if (found == Reg().open.end()) return false;
  *root = found->second.first;
  *path = found->second.second;
  return true;
}

Key* Walk(Key* key, const std::vector<std::u16string>& path, bool create) {
  for (const std::u16string& part : path) {
    std::u16string lowered = Lowered(part);
    auto found = key->children.find(lowered);
    if (found == key->children.end()) {
      if (!create) return nullptr;
      found = key->children.emplace(lowered, Key{}).first;
      found->second.name = part;
    }
    key = &found->second;
  }
  return key;
}

Key* Walk(int root, const std::vector<std::u16string>& path, bool create) {
  return Walk(&Reg().roots[root], path, create);
}

// Under the lock: the root and path of the sub-key below an open handle.
bool ResolveSubKey(HKEY key, LPCWSTR sub_key, int* root, std::vector<std::u16string>* path) {
  if (!Resolve(key, root, path)) return false;
  for (auto& part : SplitKey(sub_key)) path->push_back(part);
  return true;
}

// Under the lock: the key an open handle names; null with the error set for
// a handle that is not open or a key deleted since.
Key* OpenedKey(HKEY handle, LONG* error) {
  int index;
  std::vector<std::u16string> path;
  if (!Resolve(handle, &index, &path)) {
    *error = static_cast<LONG>(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Key* key = Walk(index, path, false);
  if (!key) *error = static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  return key;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out + "\"";
}

// Copies the first size bytes; an empty vector may hold no storage at all.
void CopyBytes(void* to, const std::vector<BYTE>& bytes, size_t size) {
  if (size) memcpy(to, bytes.data(), size);
}

// The text of a string value without its terminator.
std::u16string StringOf(const Value& value) {
  std::u16string text(value.data.size() / 2, u'\0');
  CopyBytes(text.data(), value.data, text.size() * 2);
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

std::vector<BYTE> StringBytes(const std::u16string& text) {
  std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
  memcpy(bytes.data(), text.data(), text.size() * 2);
  return bytes;
}

// Text is built by appending rather than through streams, which would
// swallow a failed allocation and save a cut-off registry.
void WriteValues(std::string& out, const std::string& path, const Key& key) {
  if (!key.values.empty() || key.children.empty()) out += "[" + path + "]\n";
  for (const auto& [lowered, value] : key.values) {
    out += Quote(ToUtf8(value.name)) + "=";
    const bool text = value.type == REG_SZ || value.type == REG_EXPAND_SZ;
    std::string utf8;
    // As text only when reading the text back gives the same bytes.
    if (text) utf8 = ToUtf8(StringOf(value));
    if (text && StringBytes(ToUtf16(utf8)) == value.data) {
      out += (value.type == REG_SZ ? "sz:" : "expand_sz:") + Quote(utf8);
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
      DWORD number;
      memcpy(&number, value.data.data(), 4);
      out += "dword:" + std::to_string(number);
    } else {
      out += "hex(" + std::to_string(value.type) + "):";
      for (size_t i = 0; i < value.data.size(); ++i) {
        char byte[4];
        snprintf(byte, sizeof byte, "%s%02x", i ? "," : "", value.data[i]);
        out += byte;
      }
    }
    out += "\n";
  }
}

// The key and everything below it, each key before its sub-keys, in name
// order.
void WriteKey(std::string& out, const std::string& path, const Key& key) {
  struct Pending {
    std::string path;
    const Key* key;
  };
  std::vector<Pending> pending{{path, &key}};
  while (!pending.empty()) {
    Pending next = std::move(pending.back());
    pending.pop_back();
    WriteValues(out, next.path, *next.key);
    for (auto child = next.key->children.rbegin(); child != next.key->children.rend(); ++child) {
      pending.push_back({next.path + "\\" + ToUtf8(child->second.name), &child->second});
    }
  }
}

std::string Serialise(const Key* roots) {
  std::string out;
  for (int i = 0; i < 3; ++i) {
    const Key& root = roots[i];
    if (root.values.empty() && root.children.empty()) continue;
    WriteKey(out, ROOT_NAMES[i], root);
  }
  return out;
}

std::string RegistryFile() { return CurrentRoot() + "/registry.txt"; }

// Writes the file through a temporary one and a rename, so it holds either
// the old text or the new one whatever fails. Answers ERROR_SUCCESS or why
// it failed; runs out of memory only before anything is touched.
DWORD WriteReplacing(const std::string& path, const std::string& text) {
  std::string temporary = path + ".new";
  DWORD error = ERROR_SUCCESS;
  int fd = -1;
  if (FaultFires(Fault::FILE_OPEN)) {
    error = GetLastError();
  } else {
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) error = ErrorFromErrno(errno);
  }
  if (fd < 0) return error;
  if (FaultFires(Fault::FILE_WRITE)) error = GetLastError();
  for (size_t done = 0; error == ERROR_SUCCESS && done < text.size();) {
    ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) error = wrote < 0 ? ErrorFromErrno(errno) : ERROR_WRITE_FAULT;
    else done += static_cast<size_t>(wrote);
  }
  if (error == ERROR_SUCCESS && fsync(fd) != 0) error = ErrorFromErrno(errno);
  if (close(fd) != 0 && error == ERROR_SUCCESS) error = ErrorFromErrno(errno);
  if (error == ERROR_SUCCESS && rename(temporary.c_str(), path.c_str()) != 0) error = ErrorFromErrno(errno);
  if (error != ERROR_SUCCESS) unlink(temporary.c_str());
  return error;
}

// The whole text of a file: ERROR_FILE_NOT_FOUND when there is none, another
// error when it cannot be read to its end (text then holds what was read).
// Read by hand because streams swallow a failed allocation and would hand
// back part of the file.
DWORD ReadWhole(const std::string& path, std::string* text) {
  text->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  char piece[4096];
  for (;;) {
    ssize_t got = read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ErrorFromErrno(errno);
    if (got == 0) return ERROR_SUCCESS;
    text->append(piece, static_cast<size_t>(got));
  }
}

// Keeps the file as it stands under ".bad", replacing an older one. A hard
// link keeps it without reading it (it may be unreadable); a file system
// without links gets a copy.
DWORD KeepBadFile() {
  const std::string path = RegistryFile();
  const std::string bad = path + ".bad";
  const std::string linked = bad + ".new";
  unlink(linked.c_str());
  if (link(path.c_str(), linked.c_str()) == 0) {
    if (rename(linked.c_str(), bad.c_str()) == 0) return ERROR_SUCCESS;
    const int error = errno;
    unlink(linked.c_str());
    return ErrorFromErrno(error);
  }
  if (errno == ENOENT) return ERROR_SUCCESS;  // gone since: nothing left to keep
  std::string text;
  DWORD error = ReadWhole(path, &text);
  if (error == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  return error == ERROR_SUCCESS ? WriteReplacing(bad, text) : error;
}

// Saves the text as the registry file, keeping a file with unread lines
// first. The caller's last error is kept: registry calls answer their error
// instead.
LONG SaveText(const std::string& text) {
  const DWORD caller_error = GetLastError();
  DWORD error = Reg().keep_file ? KeepBadFile() : ERROR_SUCCESS;
  if (error == ERROR_SUCCESS) error = WriteReplacing(RegistryFile(), text);
  if (error == ERROR_SUCCESS) Reg().keep_file = false;
  SetLastError(caller_error);
  return static_cast<LONG>(error);
}

LONG Save() { return SaveText(Serialise(Reg().roots)); }

// Saves a change already made in memory; when the save fails or runs out of
// memory, undo (which must not fail) takes the change back.
template <class Undo>
LONG SaveOrUndo(Undo&& undo) {
  Reg().Changed();
  LONG error;
  try {
    error = Save();
  } catch (...) {
    undo();
    throw;
  }
  if (error != static_cast<LONG>(ERROR_SUCCESS)) undo();
  return error;
}

bool Unquote(const std::string& line, size_t* at, std::string* out) {
  if (*at >= line.size() || line[*at] != '"') return false;
  out->clear();
  for (size_t i = *at + 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      *at = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < line.size()) {
      char next = line[++i];
      *out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      *out += c;
    }
  }
  return false;
}

// The text as UTF-16; false when it is not UTF-8 that converts both ways
// (such a name would be saved with replacement characters, and two of them
// could become one) or when it holds a zero, which no call could spell.
bool ExactUtf16(const std::string& text, std::u16string* out) {
  if (text.find('\0') != std::string::npos) return false;
  *out = ToUtf16(text);
  return ToUtf8(*out) == text;
}

// The key a key line names, made when missing; null when the line is
// malformed, too deep or not UTF-8.
Key* ParseKeyLine(const std::string& line, Key* roots) {
  if (line.back() != ']') return nullptr;
  std::u16string path;
  if (!ExactUtf16(line.substr(1, line.size() - 2), &path)) return nullptr;
  std::vector<std::u16string> parts = SplitKey(path.c_str());
  if (parts.empty() || parts.size() - 1 > MAX_KEY_DEPTH) return nullptr;
  int root = -1;
  for (int i = 0; i < 3; ++i) {
    if (EqualsIgnoringCase(parts[0], ToUtf16(ROOT_NAMES[i]))) root = i;
  }
  if (root < 0) return nullptr;
  parts.erase(parts.begin());
  return Walk(&roots[root], parts, true);
}

// False when the value line is malformed.
bool ParseValueLine(const std::string& line, Value* value) {
  size_t at = 0;
  std::string name;
  if (!Unquote(line, &at, &name) || at >= line.size() || line[at] != '=') return false;
  const std::string body = line.substr(at + 1);
  if (!ExactUtf16(name, &value->name)) return false;
  if (body.rfind("sz:", 0) == 0 || body.rfind("expand_sz:", 0) == 0) {
    bool expand = body[0] == 'e';
    size_t start = expand ? 10 : 3;
    std::string content;
    if (!Unquote(body, &start, &content)) return false;
    value->type = expand ? REG_EXPAND_SZ : REG_SZ;
    value->data = StringBytes(ToUtf16(content));
    return true;
  }
  if (body.rfind("dword:", 0) == 0) {
    char* end = nullptr;
    unsigned long number = strtoul(body.c_str() + 6, &end, 0);
    if (end == body.c_str() + 6 || *end) return false;
    DWORD word = static_cast<DWORD>(number);
    value->type = REG_DWORD;
    value->data.resize(4);
    memcpy(value->data.data(), &word, 4);
    return true;
  }
  if (body.rfind("hex(", 0) != 0) return false;
  char* end = nullptr;
  value->type = static_cast<DWORD>(strtoul(body.c_str() + 4, &end, 10));
  if (!end || strncmp(end, "):", 2) != 0) return false;
  for (const char* c = end + 2; *c;) {
    char* stop = nullptr;
    unsigned long byte = strtoul(c, &stop, 16);
    if (stop == c || byte > 255) return false;
    value->data.push_back(static_cast<BYTE>(byte));
    c = *stop == ',' ? stop + 1 : stop;
    if (*stop && *stop != ',') return false;
  }
  return true;
}

// Fills the empty roots from the text, skipping the lines that cannot be
// read, with the values under a key line that cannot (they would land in
// the wrong key). Answers how many lines were skipped.
size_t Parse(const std::string& text, Key* roots) {
  Key* key = nullptr;
  size_t skipped = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      key = ParseKeyLine(line, roots);
      if (!key) ++skipped;
      continue;
    }
    Value value;
    if (!key || !ParseValueLine(line, &value)) {
      ++skipped;
      continue;
    }
    key->values[Lowered(value.name)] = std::move(value);
  }
  return skipped;
}

// Under the lock. A file that is read only in part, or has lines that
// cannot be parsed, gives what could be read and is kept before the next
// save; running out of memory leaves the registry unloaded, to be tried
// again.
void EnsureLoaded() {
  Registry& reg = Reg();
  if (reg.loaded) return;
  std::string text;
  const DWORD read = ReadWhole(RegistryFile(), &text);
  Key roots[3];
  const size_t skipped = Parse(text, roots);
  for (int i = 0; i < 3; ++i) std::swap(reg.roots[i], roots[i]);
  reg.keep_file = skipped > 0 || (read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND);
  reg.loaded = true;
  reg.Changed();
}

template <class Body>
LONG WithRegistry(Body&& body) noexcept {
  try {
    std::lock_guard<std::mutex> guard(Reg().lock);
    EnsureLoaded();
    return body();
  } catch (const std::bad_alloc&) {
    return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
  }
}

HKEY NewHandle(int root, std::vector<std::u16string> path) {
  uintptr_t value = Reg().next_handle;
  Reg().next_handle += 4;
  Reg().open.emplace(value, std::make_pair(root, std::move(path)));
  return reinterpret_cast<HKEY>(value);
}

}  // namespace

namespace internal {
void ReloadRegistryForRoot() {
  std::lock_guard<std::mutex> guard(Reg().lock);
  Reg().loaded = false;
  try {
    EnsureLoaded();
  } catch (const std::bad_alloc&) {
    // The next registry call loads it.
  }
}
}  // namespace internal

LONG RegOpenKeyExW(HKEY root, LPCWSTR sub_key, DWORD, DWORD, HKEY* key) noexcept {
  if (!key) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  *key = nullptr;
  return WithRegistry([&]() -> LONG {
    int index;
    std::vector<std::u16string> path;
    if (!ResolveSubKey(root, sub_key, &index, &path)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
    if (!Walk(index, path, false)) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    *key = NewHandle(index, std::move(path));
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

LONG RegCreateKeyExW(HKEY root, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, DWORD, void*, HKEY* key,
                     DWORD* disposition) noexcept {
  if (!key) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  *key = nullptr;
  return WithRegistry([&]() -> LONG {
    int index;
    std::vector<std::u16string> path;
    if (!ResolveSubKey(root, sub_key, &index, &path)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
    if (path.size() > MAX_KEY_DEPTH) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    Key* parent = &Reg().roots[index];
    size_t depth = 0;
    for (; depth < path.size(); ++depth) {
      auto found = parent->children.find(Lowered(path[depth]));
      if (found == parent->children.end()) break;
      parent = &found->second;
    }
    const bool existed = depth == path.size();
    // The missing keys are built apart and joined to the tree in one step,
    // so running out of memory midway changes nothing.
    Key missing;
    std::u16string lowered;
    if (!existed) {
      lowered = Lowered(path[depth]);
      missing.name = path[depth];
      Key* tail = &missing;
      for (size_t i = depth + 1; i < path.size(); ++i) {
        tail = &tail->children.emplace(Lowered(path[i]), Key{}).first->second;
        tail->name = path[i];
      }
    }
    HKEY handle = NewHandle(index, std::move(path));
    if (!existed) {
      const uintptr_t handle_value = reinterpret_cast<uintptr_t>(handle);
      std::map<std::u16string, Key>::iterator added;
      try {
        added = parent->children.emplace(std::move(lowered), std::move(missing)).first;
      } catch (...) {
        Reg().open.erase(handle_value);
        throw;
      }
      LONG error = SaveOrUndo([&]() noexcept {
        parent->children.erase(added);
        Reg().open.erase(handle_value);
      });
      if (error != static_cast<LONG>(ERROR_SUCCESS)) return error;
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *key = handle;
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

LONG RegCloseKey(HKEY key) noexcept {
  return WithRegistry([&]() -> LONG {
    if (RootIndex(key) >= 0) return static_cast<LONG>(ERROR_SUCCESS);
    return Reg().open.erase(reinterpret_cast<uintptr_t>(key)) ? static_cast<LONG>(ERROR_SUCCESS)
                                                               : static_cast<LONG>(ERROR_INVALID_HANDLE);
  });
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) noexcept {
  return WithRegistry([&]() -> LONG {
    LONG error;
    Key* found = OpenedKey(key, &error);
    if (!found) return error;
    auto value = found->values.find(Lowered(name ? name : u""));
    if (value == found->values.end()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    if (type) *type = value->second.type;
    DWORD needed = static_cast<DWORD>(value->second.data.size());
    if (!size) return static_cast<LONG>(data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS);
    if (!data) {
      *size = needed;
      return static_cast<LONG>(ERROR_SUCCESS);
    }
    if (*size < needed) {
      *size = needed;
      return static_cast<LONG>(ERROR_MORE_DATA);
    }
    CopyBytes(data, value->second.data, needed);
    *size = needed;
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) noexcept {
  if (size && !data) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  if (type == REG_DWORD && size != 4) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  return WithRegistry([&]() -> LONG {
    LONG error;
    Key* found = OpenedKey(key, &error);
    if (!found) return error;
    Value value;
    value.name = name ? name : u"";
    value.type = type;
    value.data.assign(data, data + size);
    auto [slot, inserted] = found->values.try_emplace(Lowered(value.name));
    // value now keeps what the slot held, for the undo.
    std::swap(slot->second, value);
    return SaveOrUndo([&]() noexcept {
      if (inserted) found->values.erase(slot);
      else std::swap(slot->second, value);
    });
  });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) noexcept {
  return WithRegistry([&]() -> LONG {
    LONG error;
    Key* found = OpenedKey(key, &error);
    if (!found) return error;
    auto removed = found->values.extract(Lowered(name ? name : u""));
    if (removed.empty()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    return SaveOrUndo([&]() noexcept { found->values.insert(std::move(removed)); });
  });
}

LONG RegDeleteKeyW(HKEY root, LPCWSTR sub_key) noexcept {
  return WithRegistry([&]() -> LONG {
    int index;
    std::vector<std::u16string> path;
    if (!ResolveSubKey(root, sub_key, &index, &path)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
    if (path.empty()) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    std::u16string last = Lowered(path.back());
    path.pop_back();
    Key* parent = Walk(index, path, false);
    if (!parent) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    auto removed = parent->children.extract(last);
    if (removed.empty()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    return SaveOrUndo([&]() noexcept { parent->children.insert(std::move(removed)); });
  });
}

namespace {

// Gives a name as the enumerations do: its length out, ERROR_MORE_DATA when
// it does not fit with its terminator.
LONG CopyName(const std::u16string& text, LPWSTR name, DWORD* name_size) noexcept {
  const auto length = static_cast<DWORD>(text.size());
  if (*name_size <= length) {
    *name_size = length;
    return static_cast<LONG>(ERROR_MORE_DATA);
  }
  memcpy(name, text.data(), length * sizeof(char16_t));
  name[length] = 0;
  *name_size = length;
  return static_cast<LONG>(ERROR_SUCCESS);
}

// The entry at the index, stepping on from where the last call on the same
// map stopped when the index is not before it.
template <class Map>
typename Map::const_iterator Step(Cursor<Map>* cursor, const Map& map, DWORD index) {
  if (cursor->map != &map || index < cursor->index) *cursor = {&map, 0, map.begin()};
  cursor->at = std::next(cursor->at, index - cursor->index);
  cursor->index = index;
  return cursor->at;
}

}  // namespace

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* name_size, DWORD*, DWORD* type, BYTE* data,
                   DWORD* size) noexcept {
  if (!name || !name_size || (data && !size)) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  return WithRegistry([&]() -> LONG {
    LONG error;
    Key* found = OpenedKey(key, &error);
    if (!found) return error;
    if (index >= found->values.size()) return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
    const Value& value = Step(&Reg().values_cursor, found->values, index)->second;
    error = CopyName(value.name, name, name_size);
    if (error != static_cast<LONG>(ERROR_SUCCESS)) return error;
    if (type) *type = value.type;
    if (!size) return static_cast<LONG>(ERROR_SUCCESS);
    const auto needed = static_cast<DWORD>(value.data.size());
    const bool fits = *size >= needed;
    if (data && fits) CopyBytes(data, value.data, needed);
    *size = needed;
    return static_cast<LONG>(data && !fits ? ERROR_MORE_DATA : ERROR_SUCCESS);
  });
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* name_size, DWORD*, LPWSTR key_class,
                   DWORD* class_size, FILETIME* last_write) noexcept {
  if (!name || !name_size || (key_class && !class_size)) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  return WithRegistry([&]() -> LONG {
    LONG error;
    Key* found = OpenedKey(key, &error);
    if (!found) return error;
    if (index >= found->children.size()) return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
    error = CopyName(Step(&Reg().keys_cursor, found->children, index)->second.name, name, name_size);
    if (error != static_cast<LONG>(ERROR_SUCCESS)) return error;
    if (key_class) {
      if (*class_size == 0) return static_cast<LONG>(ERROR_MORE_DATA);
      key_class[0] = 0;
    }
    if (class_size) *class_size = 0;
    if (last_write) *last_write = FILETIME{0, 0};
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

bool StandIn::LoadRegistryText(const std::string& text) {
  std::lock_guard<std::mutex> guard(Reg().lock);
  Key roots[3];
  const size_t skipped = Parse(text, roots);
  const std::string saved = Serialise(roots);
  // The fixture replaces the registry on purpose: nothing to keep.
  const bool keep = std::exchange(Reg().keep_file, false);
  if (SaveText(saved) != static_cast<LONG>(ERROR_SUCCESS)) {
    Reg().keep_file = keep;
    return false;
  }
  for (int i = 0; i < 3; ++i) std::swap(Reg().roots[i], roots[i]);
  Reg().loaded = true;
  Reg().Changed();
  return skipped == 0;
}

std::string StandIn::RegistryText() {
  std::lock_guard<std::mutex> guard(Reg().lock);
  EnsureLoaded();
  return Serialise(Reg().roots);
}

void StandIn::ReloadRegistry() { internal::ReloadRegistryForRoot(); }

}  // namespace wince
