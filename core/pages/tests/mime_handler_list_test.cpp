// The handlers by MIME type: look-ups by type and extension, the list
// built from preferences, built-in rows and plug-ins, saving it back, and
// the decisions for loaded URLs.
#include "core/pages/mime/mime_handler_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/pages/mime/mime_handler_module.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/prefs/file_types_store.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/mime_builtin_table.h"

namespace {

// Drives a MimeHandlerList through look-ups, additions, removals, copies, preferences and
// plug-ins, and at the end through the module that navigation asks for a viewer action. The list
// tests begin either with the built-in rows or with a "[File Types]" text read from memory, behind
// which the built-in rows are filled in. A recording host supplies the plug-ins to scan and the
// answers to questions. Rows are reached by index, by type or by extension, and each row stores
// its own index, which has to stay equal to its position as rows come and go.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}
std::string Narrow(const UniString& text) { return Narrow(text.CStr()); }

// Folds ASCII letters alone, whatever the locale: 'A' (65) becomes 'a' (97), and other bytes stay
// as they are.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// Widens byte by byte, so it is right for ASCII text only.
std::u16string Wide(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// A missing handler becomes the text "(none)", so the tables can list misses beside hits.
std::string TypeOf(const MimeHandler* handler) {
  return handler ? Narrow(handler->mime_type) : "(none)";
}

// Host double that counts scans and reloads, notes the types it was asked about and replies with a
// preset answer. A scan registers the entries of plugins in order and stops at the first failure.
class RecordingMimeHost : public MimeHandlerHost {
 public:
  Status ScanPlugins(MimeHandlerList* list) override {
    ++scans;
    for (const Plugin& plugin : plugins) {
      RETURN_IF_ERROR(list->RegisterPlugin(plugin.name.c_str(), plugin.types.c_str(),
                                           plugin.extensions.c_str(), plugin.descriptions.c_str(),
                                           u"file", plugin.path.c_str(), true, plugin.kept));
    }
    return STATUS_OK;
  }
  void ReloadEmbeddedObjectList() override { ++reloads; }
  bool AskYesNo(std::u16string_view, std::u16string_view mime_type) override {
    asked.push_back(std::string(mime_type.begin(), mime_type.end()));
    return answer;
  }

  // Types, extensions and descriptions are parallel lists split by '|': "audio/x-new|audio/amr"
  // goes with "nw|amr" and "New sound|AMR".
  struct Plugin {
    std::u16string name, types, extensions, descriptions, path;
    bool kept;
  };
  // Changing this between two scans plays a plug-in being installed on or removed from the device.
  std::vector<Plugin> plugins;
  int scans = 0;
  int reloads = 0;
  bool answer = false;
  std::vector<std::string> asked;
};

class MimeHandlerListTest : public PagesFixture {
 protected:
  void SetUp() override {
    PagesFixture::SetUp();
    ASSERT_EQ(list_.AddBuiltInTypes(), STATUS_OK);
  }
  // Returns the index of the new row. Adding a type the list already has also gives STATUS_OK,
  // with a status value in the index, so callers must pass a new type. Null extensions are passed
  // on as null, not as an empty text.
  int32_t Add(const char* type, int32_t action, const char* extensions = nullptr,
              uint16_t flags = 0) {
    const std::u16string t = Wide(type);
    const std::u16string e = Wide(extensions ? extensions : "");
    int32_t index = 0;
    EXPECT_EQ(list_.AddHandler(action, t, nullptr, extensions ? e.c_str() : nullptr, nullptr,
                               nullptr, nullptr, nullptr, flags, &index),
              STATUS_OK);
    return index;
  }
  std::string Found(const char* type) {
    MimeHandler* handler = nullptr;
    EXPECT_EQ(list_.FindByMimeType(type, &handler), STATUS_OK);
    return TypeOf(handler);
  }
  std::string ByExtension(const char* extension) {
    const std::u16string e = Wide(extension);
    // A miss comes back as a status value in place of an index; Get then yields null, which shows
    // as "(none)".
    return TypeOf(list_.Get(list_.FindByExtension(e)));
  }
  // Tests pass a handler's stored index back to the list, so a removal has to renumber the rows
  // behind the removed one.
  void CheckIndexes() {
    for (int32_t i = 0; i < list_.GetCount(); ++i) ASSERT_EQ(list_.Get(i)->index, i);
  }

  MimeHandlerList list_;
};

TEST_F(MimeHandlerListTest, TypesAreFoundByBareTypeVersionAndXmlFallback) {
  // The versioned row is spelt "type;version". A request with version=2 finds it, while version=3
  // has no row of its own and falls back to the bare type.
  Add("application/x-test", 2);
  Add("application/x-test;2", 6);
  Add("image/xml", 2);
  struct Case {
    const char* type;
    const char* found;
  } cases[] = {
      {"text/html; charset=utf-8", "text/html"},
      {"TEXT/HTML", "text/html"},
      {"text/htm", "(none)"},
      {"text/html5", "(none)"},
      {"application/x-test; version=2", "application/x-test;2"},
      {"application/x-test; VERSION=\"2\"", "application/x-test;2"},
      {"application/x-test; version=3", "application/x-test"},
      {"application/x-test", "application/x-test"},
      {"image/svg+xml", "image/svg+xml"},
      {"image/other+xml", "image/xml"},
      {"application/atom+xml", "application/xml"},
      {"video/other+xml", "(none)"},
      {"+xml", "(none)"},
      {"", "(none)"},
      {"; charset=utf-8", "(none)"},
  };
  // A "+xml" type without its own row falls back to the xml row of the same main type. So
  // "image/other+xml" finds the image/xml row added above, while "video/other+xml" finds nothing
  // because there is no video/xml.
  for (const Case& c : cases) EXPECT_EQ(Found(c.type), c.found) << c.type;

  int32_t index = 0;
  ASSERT_EQ(list_.FindIndexByMimeType("nothing/here", &index), STATUS_OK);
  // The miss is not an error of the call: the status is OK and the index carries the value of
  // STATUS_FILE_NOT_FOUND.
  EXPECT_EQ(index, STATUS_FILE_NOT_FOUND.Value());
  int32_t action = 0;
  ASSERT_EQ(list_.FindActionByMimeType("nothing/here", &action), STATUS_OK);
  EXPECT_EQ(action, MIME_ACTION_NO_HANDLER);
}

TEST_F(MimeHandlerListTest, ExtensionsAreWholeTokensAndTheEarliestBuiltInRowWins) {
  // Dot and space both separate tokens, so this row lists mid, own and zzz. "mid.own" as a whole
  // therefore matches nothing, and "mid" stays with audio/midi, whose row comes earlier.
  Add("application/x-own", 2, "mid.own zzz");
  struct Case {
    const char* extension;
    const char* found;
  } cases[] = {
      {"der", "application/x-x509-ca-cert"},  // listed as " der"
      {"jad", "text/vnd.sun.j2me.app-descriptor"},
      {"JPG", "image/jpeg"},
      {"mid", "audio/midi"},  // also in the own handler's list
      {"htm", "text/html"},
      {"ht", "(none)"},
      {"own", "application/x-own"},
      {"zzz", "application/x-own"},
      {"mid.own", "(none)"},
      {"", "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ByExtension(c.extension), c.found) << c.extension;
  // A miss by extension carries another status value than a miss by type, so the two can't share
  // one check.
  EXPECT_EQ(list_.FindByExtension(u"nope"), STATUS_DISK_FULL.Value());
  // The later row of the descriptor type is never added.
  EXPECT_EQ(list_.GetAction(list_.FindByExtension(u"jad")), MIME_ACTION_DEVICE_HANDLER);
}

// Where Debian's list and the built-in table both name an extension they
// agree, but for the older or other types listed here: extension, our type,
// the system's first type.
TEST_F(MimeHandlerListTest, ExtensionTypesAgreeWithTheSystemList) {
  // The list belongs to the machine the test runs on; without it the test fails instead of being
  // skipped.
  std::ifstream file("/etc/mime.types");
  ASSERT_TRUE(file.good()) << "media-types is not installed";
  std::map<std::string, std::vector<std::string>> system_types;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    // A line holds a type and then its extensions, and a type without extensions adds nothing.
    // Several lines may name one extension; their types are kept in file order, so the first
    // element is the system's first type. The line is lowered because our type is lowered before
    // the comparison.
    std::istringstream words(Lower(line));
    std::string type;
    std::string extension;
    words >> type;
    while (words >> extension) system_types[extension].push_back(type);
  }
  struct Difference {
    const char* extension;
    const char* ours;
    const char* system;
  };
  // For example "gz" is application/x-gzip here and application/gzip in the system's list.
  const Difference differences[] = {
      {"asc", "application/pgp", "application/pgp-keys"},
      {"asf", "video/x-ms-asf", "application/vnd.ms-asf"},
      {"bat", "application/x-msdownload", "application/x-msdos-program"},
      {"bin", "application/x-macbinary", "application/octet-stream"},
      {"cer", "application/x-x509-ca-cert", "application/pkix-cert"},
      {"com", "application/x-msdownload", "application/x-msdos-program"},
      {"csv", "text/comma-separated-values", "text/csv"},
      {"dll", "application/x-msdownload", "application/x-msdos-program"},
      {"dot", "application/msword", "text/vnd.graphviz"},
      {"es", "application/x-ecmascript", "text/javascript"},
      {"exe", "application/x-msdownload", "application/x-msdos-program"},
      {"gz", "application/x-gzip", "application/gzip"},
      {"ico", "image/x-icon", "image/vnd.microsoft.icon"},
      {"js", "application/x-javascript", "text/javascript"},
      {"ltx", "application/x-latex", "text/x-tex"},
      {"lzh", "application/x-lha", "application/x-lzh"},
      {"m3u", "audio/x-mpegurl", "audio/mpegurl"},
      {"mdb", "application/x-msaccess", "application/msaccess"},
      {"mid", "audio/midi", "audio/sp-midi"},
      {"mif", "application/x-framemaker", "application/vnd.mif"},
      {"msi", "application/x-msdownload", "application/x-msi"},
      {"mvb", "application/x-msmediaview", "chemical/x-mopac-vib"},
      {"p12", "application/x-pkcs12", "application/pkcs12"},
      {"pem", "application/x-pem-file", "application/pem-certificate-chain"},
      {"pfx", "application/x-pkcs12", "application/pkcs12"},
      {"pgp", "application/pgp", "application/pgp-encrypted"},
      {"pot", "application/vnd.ms-powerpoint", "text/plain"},
      {"pub", "application/x-mspublisher", "application/vnd.exstream-package"},
      {"rar", "application/x-rar-compressed", "application/vnd.rar"},
      {"rm", "application/x-pn-realmedia", "audio/x-pn-realaudio"},
      {"roff", "application/x-troff", "text/troff"},
      {"rpm", "audio/x-pn-realaudio-plugin", "application/x-redhat-package-manager"},
      {"scd", "application/x-msschedule", "application/vnd.scribus"},
      {"scr", "application/x-msdownload", "application/x-silverlight"},
      {"smf", "audio/mid", "application/vnd.stardivision.math"},
      {"smi", "application/smil", "application/smil+xml"},
      {"smil", "application/smil", "application/smil+xml"},
      {"swf", "application/x-shockwave-flash", "application/vnd.adobe.flash.movie"},
      {"t", "application/x-troff", "text/troff"},
      {"tex", "application/x-tex", "text/x-tex"},
      {"tgz", "application/x-gzip", "application/x-gtar-compressed"},
      {"tr", "application/x-troff", "text/troff"},
      {"vcf", "text/x-vcard", "text/vcard"},
      {"wav", "audio/wav", "audio/x-wav"},
      {"wmf", "application/x-msmetafile", "image/wmf"},
      {"wmx", "video/x-ms-wmv", "video/x-ms-wmx"},
      {"wpd", "application/wordperfect5.1", "application/vnd.wordperfect"},
      {"xfd", "application/vnd.adobe.xfd+xml", "application/vnd.xfdl"},
      {"xml", "text/xml", "application/xml"},
  };
  std::map<std::string, std::pair<std::string, std::string>> listed;
  for (const Difference& d : differences) listed[d.extension] = {d.ours, d.system};
  int compared = 0;
  for (const auto& [extension, types] : system_types) {
    const uni_char* found = list_.GetMimeTypeForExtension(Wide(extension));
    // Extensions that just the system knows are not compared.
    if (!found) continue;
    ++compared;
    const std::string ours = Lower(Narrow(found));
    bool agrees = false;
    // Agreeing with any of the system's types is enough, not just with the first.
    for (const std::string& type : types) agrees = agrees || type == ours;
    const auto difference = listed.find(extension);
    // The difference table has to be exact both ways. An extension that agrees must not be listed,
    // and one that differs must be listed with both types as they are now, so a change on either
    // side shows up here.
    if (agrees) {
      EXPECT_EQ(difference, listed.end()) << extension << " agrees now";
    } else {
      ASSERT_NE(difference, listed.end())
          << extension << ": " << ours << ", the system has " << types[0];
      EXPECT_EQ(difference->second.first, ours) << extension;
      EXPECT_EQ(difference->second.second, types[0]) << extension;
    }
  }
  // Without this the loop could compare nothing, say after a list that yielded no extensions, and
  // still pass.
  EXPECT_GT(compared, 100);
}

TEST_F(MimeHandlerListTest, AServersPlainTypeIsUpgradedByExtensionOnlyToPassiveContent) {
  struct Case {
    const char* url;
    const char* type;
    bool by_type;
    bool trust;
    int32_t action;
    const char* type_after;
  } cases[] = {
      {"http://h.test/a.jpeg", "text/plain", false, false, 2, "image/jpeg"},
      {"http://h.test/a.jpeg", "text/plain", false, true, 2, "text/plain"},
      {"http://h.test/a.jpeg", "TEXT/PLAIN", true, false, 2, "TEXT/PLAIN"},
      {"http://h.test/a.mp3", "application/octet-stream", false, false, 0, "audio/mpeg"},
      // Never a page or a script from a server that said plain text.
      {"http://h.test/a.htm", "text/plain", false, false, 2, "text/plain"},
      {"http://h.test/a.js", "application/octet-stream", false, false, 0,
       "application/octet-stream"},
      {"http://h.test/a.gif", "image/png", false, false, 2, "image/png"},
      {"http://h.test/a.gif", "x-unknown/thing", false, false, 2, "image/gif"},
      {"http://h.test/a.html", "", false, false, 2, "text/html"},
      {"http://h.test/a", "", false, false, 99, ""},
  };
  // For a.jpeg sent as text/plain the action is 2 in all three rows, but the type is rewritten to
  // image/jpeg only if the preference is off and the decision is not by type. A specific type such
  // as image/png is kept even against the extension, an unknown one gives way to it, and with
  // neither type nor extension the action is 99.
  for (const Case& c : cases) {
    // Written for every case, so that no case runs with the setting of the one before.
    SetPref(PREF_GROUP_NETWORK, "User Prefs", "Trust Server Types", c.trust);
    // Goes in as the server's type and comes back as the type decided on.
    ByteString type;
    ASSERT_EQ(type.Set(c.type), STATUS_OK);
    UniString application;
    // No case expects -1, so an action that was never written can't pass.
    int32_t action = -1;
    ASSERT_EQ(list_.DetermineAction(Url(c.url), &application, &type, false, &action, c.by_type),
              STATUS_OK);
    EXPECT_EQ(action, c.action) << c.url << " " << c.type;
    EXPECT_STREQ(type.CStr(), c.type_after) << c.url << " " << c.type;
  }
}

TEST_F(MimeHandlerListTest, LoadedUrlsAreDecidedByTypeExtensionOrTheDefaultRow) {
  // Action 6 answers with the handler's file, set below, and not with the row's application; the
  // zip row shows the other way, action 0 with "unzip.exe".
  const int32_t player = Add("audio/x-played", 6);
  ASSERT_EQ(list_.SetHandlerApp(player, u"\\p\\play.dll", u"Player", u"Sound"), STATUS_OK);
  ASSERT_EQ(list_.SetApplication(list_.FindExact(std::string_view("application/zip"))->index,
                                 u"unzip.exe"),
            STATUS_OK);
  struct Case {
    const char* url;
    const char* type;
    bool loading;
    int32_t action;
    const char* application;
  } cases[] = {
      {"http://h.test/page", "text/html", true, 2, ""},
      {"http://h.test/a.zip", "application/zip", false, 0, "unzip.exe"},
      {"http://h.test/s", "audio/x-played", true, 6, "\\p\\play.dll"},
      {"http://h.test/x", "application/x-unknown", false, 0, ""},
      {"http://h.test/x", "application/x-unknown", true, 98, ""},
      {"http://h.test/wait", "", true, 98, ""},
      {"http://h.test/done", "", false, 0, ""},
      {"http://h.test/a.png", "", true, 2, ""},
  };
  // The load state matters where type and extension settle nothing: application/x-unknown gives 98
  // while loading and 0 once loaded, and an empty type without an extension does the same. A type
  // with a row, or the .png extension, decides even during loading.
  for (const Case& c : cases) {
    UrlHandle url = Url(c.url);
    // For an empty type the attribute is left unset instead of being set to an empty text.
    if (*c.type) {
      ASSERT_EQ(url.SetStringAttribute(URL_STR_MIME_TYPE, c.type), STATUS_OK);
    }
    ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE,
                                  c.loading ? URL_LOAD_STATE_LOADING : URL_LOAD_STATE_LOADED),
              STATUS_OK);
    UniString application;
    int32_t action = -1;
    ASSERT_EQ(list_.DetermineActionForUrl(url, &action, &application), STATUS_OK);
    EXPECT_EQ(action, c.action) << c.url << " " << c.type;
    EXPECT_EQ(Narrow(application), c.application) << c.url;
    if (std::string_view(c.url).ends_with(".png")) {
      // An extension that decided names the type on the URL.
      ByteString content_type;
      url.GetStringAttribute(URL_STR_CONTENT_TYPE, &content_type);
      EXPECT_STREQ(content_type.CStr(), "image/png") << c.url;
    }
    // The load state was set by hand with no load behind it, so it is taken back before the handle
    // goes.
    ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_UNLOADED), STATUS_OK);
  }
}

TEST_F(MimeHandlerListTest, AddingKeepsTypesUniqueAndGivesContentCodes) {
  const int32_t before = list_.GetCount();
  int32_t index = 0;
  ASSERT_EQ(list_.AddHandler(0, u"TEXT/HTML", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             0, &index),
            STATUS_OK);
  // Types are compared without regard to case, so this is the existing text/html. The call
  // succeeds, and the refusal shows in the index alone.
  EXPECT_EQ(index, STATUS_MISSING.Value());
  // The second view needs its explicit length of 7, one null and six letters, as a view made from
  // the pointer alone would end at the null. A type that starts with a null counts as empty, and
  // here the call itself fails, unlike for a duplicate.
  for (std::u16string_view empty :
       {std::u16string_view(u""), std::u16string_view(u"\0text/x", 7)}) {
    EXPECT_EQ(
        list_.AddHandler(2, empty, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &index),
        STATUS_MISSING);
  }
  EXPECT_EQ(list_.GetCount(), before);

  struct Case {
    const char* type;
    int32_t action;
    int32_t code;
  } cases[] = {
      {"application/new+xml", 2, 1},  // the code of application/xml
      {"application/other+xml", 0, 37},
      {"video/new+xml", 2, 37},
      {"application/x-plain", 2, 37},
  };
  // A new "+xml" type takes the code of its xml row if it has action 2, so application/new+xml
  // gets 1. With action 0, or without an xml row for the main type as for video, the code is 37.
  for (const Case& c : cases)
    EXPECT_EQ(list_.Get(Add(c.type, c.action))->content_code, c.code) << c.type;
  EXPECT_EQ(list_.FindExact(std::string_view("text/html"))->content_code, 0);

  list_.RemoveHandler(3);
  // One past the last row, so nothing is removed. The count below proves it: four rows added and
  // one removed leave before + 3.
  list_.RemoveHandler(list_.GetCount());
  CheckIndexes();
  EXPECT_EQ(list_.GetCount(), before + 3);
}

TEST_F(MimeHandlerListTest, AnIgnoredPluginFileIsNotChosen) {
  auto* install = static_cast<InstallPrefGroup*>(CurrentPrefGroup(PREF_GROUP_INSTALL));
  ASSERT_NE(install, nullptr);
  auto* source = new MemoryIniSource();
  // The ignore list names the bare file, while the handlers below give a path with a folder, so
  // the match is on the file name.
  ASSERT_EQ(source->Init("[Plugins]\nnpbad.dll=1\n"), STATUS_OK);
  ASSERT_EQ(install->SetPluginIgnoreSource(source), STATUS_OK);
  int32_t bad = 0;
  int32_t good = 0;
  ASSERT_EQ(list_.AddHandler(6, u"application/x-bad", nullptr, nullptr, u"\\Plugins\\npbad.dll",
                             u"Bad", nullptr, nullptr, 0, &bad),
            STATUS_OK);
  ASSERT_EQ(list_.AddHandler(6, u"application/x-good", nullptr, nullptr, u"\\Plugins\\npgood.dll",
                             u"Good", nullptr, nullptr, 0, &good),
            STATUS_OK);
  // Adding the ignored plug-in still succeeds and its row exists; what it lacks is a chosen file.
  EXPECT_TRUE(list_.Get(bad)->handler.file_path.IsEmpty());
  EXPECT_EQ(Narrow(list_.Get(good)->handler.file_path), "\\Plugins\\npgood.dll");
}

// Starts from an empty list and fills it by reading preferences from memory.
class MimePreferencesTest : public MimeHandlerListTest {
 protected:
  void SetUp() override {
    // Skips the direct parent's SetUp on purpose: that one adds the built-in rows, which here have
    // to come in behind the entries of the file.
    PagesFixture::SetUp();
    file_.CreateParts();
    user_ = new MemoryIniSource();
    file_.SetFile(user_);
  }
  // The text has to be parsed into the source before the file loads it, and the list reads from
  // the file after that. LoadFromPreferences gives back no status itself, so it runs inside a
  // RecoveryFrame, which provides one. A failed assertion here leaves this helper but not the
  // calling test.
  void Load(const char* text) {
    ASSERT_EQ(user_->Init(text), STATUS_OK);
    ASSERT_EQ(file_.Load(), STATUS_OK);
    FileTypesStore store(&file_);
    ASSERT_EQ(RecoveryFrame::Run([&] { list_.LoadFromPreferences(&store); }), STATUS_OK);
  }

  IniFile file_;
  // Installed in file_ by SetUp and remembered here, so that Load can give it new text.
  MemoryIniSource* user_ = nullptr;
};

TEST_F(MimePreferencesTest, EntriesReplaceBuiltInRowsAndReadBackAsSaved) {
  RecordingMimeHost host;
  // Set before Load, because loading is what triggers the plug-in scan and the reload counted
  // below.
  list_.SetHost(&host);
  // Extensions may contain commas themselves, so a '|' marks their end: "htm,html,|Pages" reads as
  // extensions "htm,html" and description "Pages". Without the '|', as for application/x-bare, the
  // rest is the extensions and the description is empty. application/x-short has too few fields
  // and is dropped.
  Load(
      "[File Types]\n"
      "text/html=0,viewer.exe,,,htm,html,|Pages\n"
      "application/x-mine=3,,,,mine,|\n"
      "application/x-short=2,,\n"
      "application/x-bare=2,app,,,one two\n"
      "[File Types Extension]\n"
      "application/x-mine=Mine section,128\n");
  EXPECT_EQ(host.scans, 1);
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(list_.FindExact(std::string_view("application/x-short")), nullptr);

  const MimeHandler* html = list_.FindExact(std::string_view("text/html"));
  ASSERT_NE(html, nullptr);
  EXPECT_EQ(html->action, 0);
  EXPECT_EQ(Narrow(html->application), "viewer.exe");
  EXPECT_EQ(Narrow(html->extensions), "htm,html");
  EXPECT_EQ(Narrow(html->handler.description), "Pages");
  // The file holds no content code, yet the row that replaced the built-in one has the code of
  // text/html.
  EXPECT_EQ(html->content_code, 0);
  const MimeHandler* mine = list_.FindExact(std::string_view("application/x-mine"));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->action, 3);
  EXPECT_EQ(Narrow(mine->extensions), "mine");
  EXPECT_EQ(Narrow(mine->extension_section_text), "Mine section");
  // The 128 after the section text in the extension entry is read back as this flag.
  EXPECT_EQ(mine->flags, MIME_FLAG_ACTION_SET);
  const MimeHandler* bare = list_.FindExact(std::string_view("application/x-bare"));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(Narrow(bare->extensions), "one two");
  EXPECT_TRUE(bare->handler.description.IsEmpty());
  // The built-in rows fill in behind the file's.
  EXPECT_EQ(ByExtension("gif"), "image/gif");
  CheckIndexes();

  FileTypesStore store(&file_);
  ASSERT_EQ(list_.SaveToPreferences(&store), STATUS_OK);
  // Has no host, so this load scans no plug-ins and shows the saved rows alone.
  MimeHandlerList again;
  ASSERT_EQ(RecoveryFrame::Run([&] { again.LoadFromPreferences(&store); }), STATUS_OK);
  ASSERT_EQ(again.GetCount(), list_.GetCount());
  for (int32_t i = 0; i < list_.GetCount(); ++i) {
    const MimeHandler* a = list_.Get(i);
    // Matched by type and not by index, since the order of the rows after reading back is not part
    // of the promise.
    const MimeHandler* b = again.FindExact(std::u16string_view(a->mime_type.CStr()));
    ASSERT_NE(b, nullptr) << Narrow(a->mime_type);
    EXPECT_EQ(a->action, b->action) << Narrow(a->mime_type);
    EXPECT_EQ(Narrow(a->application), Narrow(b->application));
    EXPECT_EQ(Narrow(a->extensions), Narrow(b->extensions)) << Narrow(a->mime_type);
    EXPECT_EQ(Narrow(a->handler.description), Narrow(b->handler.description));
    EXPECT_EQ(Narrow(a->extension_section_text), Narrow(b->extension_section_text));
    EXPECT_EQ(a->flags, b->flags);
    EXPECT_EQ(a->content_code, b->content_code);
  }
}

TEST_F(MimePreferencesTest, AHandlerThatCannotBeWrittenFaithfullyIsLeftOut) {
  // An empty section leaves the built-in rows alone in the list.
  Load("[File Types]\n");
  int32_t index = 0;
  // Fields are separated by commas, so "a,b.exe" would be read back as application "a" with the
  // rest shifted into the next field.
  ASSERT_EQ(list_.AddHandler(6, u"application/x-odd", u"a,b.exe", nullptr, nullptr, nullptr,
                             nullptr, nullptr, 0, &index),
            STATUS_OK);
  FileTypesStore store(&file_);
  // The status reports the row left out, but saving doesn't stop there: text/html is still found
  // when the file is read again.
  EXPECT_EQ(list_.SaveToPreferences(&store), STATUS_BAD_FORMAT);
  MimeHandlerList again;
  ASSERT_EQ(RecoveryFrame::Run([&] { again.LoadFromPreferences(&store); }), STATUS_OK);
  EXPECT_EQ(again.FindExact(std::string_view("application/x-odd")), nullptr);
  EXPECT_NE(again.FindExact(std::string_view("text/html")), nullptr);
}

TEST_F(MimePreferencesTest, PluginsRegisterRescanAndChooseApplications) {
  RecordingMimeHost host;
  host.plugins = {
      {u"Player", u"audio/x-new|audio/amr", u"nw|amr", u"New sound|AMR", u"\\p\\player.dll", false},
      {u"Keeper", u"application/x-kept", u"kp", u"Kept", u"\\p\\keeper.dll", true},
  };
  list_.SetHost(&host);
  // The 128 marks the action 0 of audio/amr-wb as set on purpose, which keeps the plug-in from
  // changing it later.
  Load("[File Types]\naudio/amr-wb=0,,,,awb,|\n[File Types Extension]\naudio/amr-wb=,128\n");
  // Registers one more type for a plug-in the scan has already listed, so the plug-in count below
  // stays at 2.
  ASSERT_EQ(list_.RegisterPlugin(u"Player", u"audio/amr-wb", u"awb", u"AMR-WB", u"file",
                                 u"\\p\\player.dll", true, false),
            STATUS_OK);

  struct Case {
    const char* type;
    int32_t action;
    const char* chosen;
  } cases[] = {
      {"audio/x-new", 6, "\\p\\player.dll"},   // made for the plug-in
      {"audio/amr", 6, "\\p\\player.dll"},     // action 0 taken over
      {"audio/amr-wb", 0, "\\p\\player.dll"},  // its action was set on purpose
      {"application/x-kept", 6, "\\p\\keeper.dll"},
  };
  // A registered plug-in becomes the chosen file in all four rows; the action turns to 6 except
  // where it was set on purpose. So audio/amr-wb ends with the player's path and still action 0.
  for (const Case& c : cases) {
    const MimeHandler* handler = list_.FindExact(std::string_view(c.type));
    ASSERT_NE(handler, nullptr) << c.type;
    EXPECT_EQ(handler->action, c.action) << c.type;
    EXPECT_EQ(Narrow(handler->handler.file_path), c.chosen) << c.type;
  }
  // Paths match without regard to case.
  EXPECT_EQ(Narrow(list_.FindPluginName(u"\\P\\PLAYER.DLL")), "Player");
  EXPECT_EQ(list_.GetPluginCount(), 2);
  list_.MovePluginToFront(u"\\p\\keeper.dll", u"Keeper");
  EXPECT_EQ(Narrow(list_.GetPlugin(0)->product_name), "Keeper");

  // The player is gone from the device: its types fall back to no decision,
  // the kept plug-in stays listed once.
  host.plugins.erase(host.plugins.begin());
  // A rescan must drop what a vanished plug-in left in the rows: audio/amr loses its file and its
  // plug-in entry and goes back from action 6 to 0. The keeper is registered a second time and
  // must not be listed twice.
  ASSERT_EQ(list_.RescanPlugins(), STATUS_OK);
  const MimeHandler* amr = list_.FindExact(std::string_view("audio/amr"));
  EXPECT_EQ(amr->action, 0);
  EXPECT_TRUE(amr->handler.file_path.IsEmpty());
  EXPECT_EQ(amr->plugins.GetCount(), 0);
  EXPECT_EQ(list_.FindExact(std::string_view("application/x-kept"))->plugins.GetCount(), 1);
  EXPECT_EQ(list_.GetPluginCount(), 1);
}

TEST_F(MimePreferencesTest, ChoosingWithAQuestionTakesOnlyYes) {
  RecordingMimeHost host;
  list_.SetHost(&host);
  Load("[File Types]\n");
  MimeHandler* wav = list_.FindExact(std::string_view("audio/wav"));
  // The blanks around path and name are there to be trimmed, as the check below shows for the
  // path.
  ASSERT_EQ(list_.AddPluginEntry(wav->index, u" \\p\\wave.dll ", u" Wave ", u"Sound", false),
            STATUS_OK);
  EXPECT_EQ(Narrow(wav->plugins.Get(0)->file_path), "\\p\\wave.dll");

  host.answer = false;
  ASSERT_EQ(list_.ChooseApplication(wav, true), STATUS_OK);
  // After a no the action stays at 2, although the product name has already been filled in from
  // the plug-in.
  EXPECT_EQ(wav->action, 2);
  EXPECT_EQ(Narrow(wav->handler.product_name), "Wave");
  host.answer = true;
  ASSERT_EQ(list_.ChooseApplication(wav, true), STATUS_OK);
  EXPECT_EQ(wav->action, 6);
  // With action 6 already in place there is nothing left to ask; the host has noted two questions
  // after three calls.
  ASSERT_EQ(list_.ChooseApplication(wav, true), STATUS_OK);
  EXPECT_EQ(host.asked, (std::vector<std::string>{"audio/wav", "audio/wav"}));
  // The row has a single plug-in entry, at 0, so 1 is the first index out of range.
  EXPECT_EQ(list_.ChoosePluginEntry(wav->index, 1), STATUS_OUT_OF_RANGE);
}

TEST_F(MimeHandlerListTest, ACopyIsDeepAndKeepsTypesUnique) {
  Add("application/x-test", 6);
  // The row just added is the last one, hence count - 1.
  ASSERT_EQ(list_.AddPluginEntry(list_.GetCount() - 1, u"\\p\\t.dll", u"T", u"Test", true),
            STATUS_OK);
  MimeHandlerList copy;
  int32_t index = 0;
  // The copy starts with its own text/html at action 0, while the built-in row has 2. Copying must
  // keep the 0 and not add a second text/html, so the counts come out equal.
  ASSERT_EQ(copy.AddHandler(0, u"text/html", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            0, &index),
            STATUS_OK);
  ASSERT_EQ(copy.CopyFrom(list_), STATUS_OK);
  EXPECT_EQ(copy.GetCount(), list_.GetCount());
  EXPECT_EQ(copy.FindExact(std::string_view("text/html"))->action, 0);
  for (int32_t i = 0; i < copy.GetCount(); ++i) EXPECT_EQ(copy.Get(i)->index, i);
  // Removing the original row shows whether the copy has plug-in entries of its own; with shared
  // ones the check below would read what is gone.
  list_.RemoveHandler(list_.GetCount() - 1);
  const MimeHandler* test = copy.FindExact(std::string_view("application/x-test"));
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(Narrow(test->plugins.Get(0)->product_name), "T");
}

TEST_F(MimeHandlerListTest, OutOfMemoryLeavesTheListAsItWas) {
  const int32_t before = list_.GetCount();
  // The body runs again and again with allocations failing, so it has to leave the list the same
  // way each time. That is why a successful add is removed at once, and why a failed one is
  // checked against the count from before.
  const uint64_t runs = SweepAllocationFailures([&] {
    int32_t index = 0;
    const Status status = list_.AddHandler(2, u"application/new+xml", u"app", u"nx", u"\\p\\n.dll",
                                           u"N", u"New", u"section", 0, &index);
    if (status.IsOk()) {
      list_.RemoveHandler(index);
      return;
    }
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    EXPECT_EQ(list_.GetCount(), before);
  });
  // An add with this many texts allocates several times; fewer runs would mean the failures in the
  // middle were never tried.
  EXPECT_GT(runs, 3u);
  // Kept outside the sweep, so each failed run has to leave the same copy empty for the next. Rows
  // or plug-ins left from a half-finished copy would show in the counts.
  MimeHandlerList copy;
  (void)SweepAllocationFailures(
      [&] {
        const Status status = copy.CopyFrom(list_);
        if (status.IsOk()) return;
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        EXPECT_EQ(copy.GetCount(), 0);
        EXPECT_EQ(copy.GetPluginCount(), 0);
      },
      2000);
}

}  // namespace

namespace {

// Installs the handler list as a module of the core, next to what PagesFixture sets up.
class MimeHandlerModuleTest : public PagesFixture {
 protected:
  Status InstallMore() override { return g_core.InstallModule(MimeHandlerModule::SLOT, &module_); }
  MimeHandlerModule module_;
};

// The module's list decides for the navigation code while it runs.
TEST_F(MimeHandlerModuleTest, TheCoresListChoosesViewerActions) {
  // No rows are added here, so what the list contains came with installing the module.
  MimeHandlerList* list = MimeHandlerModule::Current();
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->FindExact(std::string_view("...")), nullptr);
  UrlHandle url = Url("http://h.test/wait");
  ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
  NavigationManager manager;
  // The URL is loading and has neither a type nor an extension, so there is nothing to decide by
  // yet and the answer is to wait for data.
  manager.SetLoadingUrl(url);
  UniString application;
  ASSERT_EQ(manager.ChooseViewerAction(&application), STATUS_OK);
  EXPECT_EQ(manager.GetViewerAction(), MIME_ACTION_WAIT_FOR_DATA);
  ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_UNLOADED), STATUS_OK);
  // Once destroyed the module no longer offers a current list, but it can still be asked: it then
  // gives the default action for the URL.
  module_.Destroy();
  EXPECT_EQ(MimeHandlerModule::Current(), nullptr);
  EXPECT_EQ(module_.ChooseActionForUrl(url, &application), DefaultViewerAction(url));
}

}  // namespace
