// The bgsound element's file plays through the sound output when the page
// finishes loading: WAV and MIDI each by their own call, the loop attribute as
// the count (negative: endlessly), nothing without both sound preferences
// or before the file has loaded.
#include "core/pages/loading/background_sound.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/layout/replaced/plugin_content_host.h"
#include "core/net/loaders/file_loader.h"
#include "core/pages/tests/page_display_doubles.h"
#include "core/prefs/pref_group.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"

namespace {

class SoundRecorder : public BackgroundSoundPlayer {
 public:
  void PlayWave(std::u16string_view file, int32_t repeat) override {
    played.push_back("wave " + Narrow(file) + " " + std::to_string(repeat));
  }
  void PlayMidi(std::u16string_view file, int32_t repeat) override {
    played.push_back("midi " + Narrow(file) + " " + std::to_string(repeat));
  }
  static std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += static_cast<char>(c);
    return out;
  }
  std::vector<std::string> played;
};

class BackgroundSoundTest : public PageServicesFixture {
 protected:
  void SetUp() override {
    PageServicesFixture::SetUp();
    SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
    services_.sounds = &sounds_;
    SetPluginServices(services_);
    prefs_.Folder().PutFile(u"\\site\\tune.wav", "RIFF\x24\0\0\0WAVEfmt ");
    prefs_.Folder().PutFile(u"\\site\\tune.mid", "MThd\0\0\0\x06");
  }
  void TearDown() override {
    kept_.clear();
    SetPluginServices(PluginServices());
    SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
    PageServicesFixture::TearDown();
  }
  void LoadFile(const char* name) {
    UrlHandle url = Url(name);
    int started = 0;
    ASSERT_EQ(url.StartLoad(g_core.MainRouter(), UrlHandle(), &started), STATUS_OK);
    for (int i = 0; i < 50 && url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADED; ++i)
      RunDue();
    ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    kept_.push_back(url);  // its data stays while it is referenced
  }

  SoundRecorder sounds_;
  PluginServices services_;
  std::vector<UrlHandle> kept_;
};

TEST_F(BackgroundSoundTest, TheBgsoundFilePlaysByItsKindWithItsLoopCount) {
  const std::string endless = std::to_string(std::numeric_limits<int32_t>::max());
  struct Row {
    const char* markup;
    const char* played;  // null: nothing
  };
  const std::vector<std::pair<std::u16string, std::string>> rows = {
      {u"<bgsound src='file:///site/tune.wav' loop=3>", "wave /site/tune.wav 3"},
      {u"<bgsound src='file:///site/tune.mid'>", "midi /site/tune.mid 1"},
      {u"<bgsound src='file:///site/tune.wav' loop=-1>", "wave /site/tune.wav " + endless},
      // Only the first bgsound is the page's.
      {u"<bgsound src='file:///site/tune.mid' loop=2><bgsound src='file:///site/tune.wav'>",
       "midi /site/tune.mid 2"},
      {u"<p>no sound</p>", ""},
  };
  LoadFile("file:///site/tune.wav");
  LoadFile("file:///site/tune.mid");
  int page = 0;
  for (const auto& [markup, played] : rows) {
    SCOPED_TRACE(played);
    sounds_.played.clear();
    ShownPage shown("page", &log_);
    // The page's load ends as it is parsed, and plays its sound once.
    Load(&shown, ("http://pages.test/sound" + std::to_string(++page) + ".html").c_str(), markup);
    ASSERT_EQ(sounds_.played.size(), played.empty() ? 0u : 1u);
    if (played.empty()) continue;
    // The file's name is the local one, in whatever form the port writes it.
    const std::string& got = sounds_.played[0];
    EXPECT_EQ(got.substr(0, 5), played.substr(0, 5));
    EXPECT_NE(got.find("tune."), std::string::npos) << got;
    EXPECT_EQ(got.substr(got.rfind(' ')), played.substr(played.rfind(' ')));
  }
}

TEST_F(BackgroundSoundTest, NothingPlaysWithoutBothPreferencesOrBeforeTheFileHasLoaded) {
  LoadFile("file:///site/tune.wav");
  struct Row {
    const char* section;
    const char* key;
  };
  for (const Row& row : {Row{"Multimedia", "Play Background Sound"}, Row{"Sounds", "Enabled"}}) {
    SetPref(PREF_GROUP_UI, row.section, row.key, 0);
    ShownPage shown("page", &log_);
    Load(&shown, (std::string("http://pages.test/off-") + row.key[0] + ".html").c_str(),
         u"<bgsound src='file:///site/tune.wav'>");
    ASSERT_EQ(PlayBackgroundSound(shown.page.get()), STATUS_OK);
    EXPECT_TRUE(sounds_.played.empty()) << row.key;
    SetPref(PREF_GROUP_UI, row.section, row.key, 1);
  }
  // A file not loaded yet plays nothing.
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/unloaded.html", u"<bgsound src='file:///site/absent.wav'>");
  ASSERT_EQ(PlayBackgroundSound(shown.page.get()), STATUS_OK);
  EXPECT_TRUE(sounds_.played.empty());
  // Without a sound output nothing plays, and that is no failure.
  SetPluginServices(PluginServices());
  ShownPage quiet("page", &log_);
  Load(&quiet, "http://pages.test/quiet.html", u"<bgsound src='file:///site/tune.wav'>");
  EXPECT_EQ(PlayBackgroundSound(quiet.page.get()), STATUS_OK);
  EXPECT_EQ(PlayBackgroundSound(nullptr), STATUS_OK);
  // Asked again with the output back, the loaded page plays.
  SetPluginServices(services_);
  EXPECT_EQ(PlayBackgroundSound(quiet.page.get()), STATUS_OK);
  EXPECT_EQ(sounds_.played.size(), 1u);
}

}  // namespace
