// Folder group (7): file preferences (a file name in a folder, or a path of
// its own) and folder preferences (a path that moves a folder).
#include "core/prefs/pref_rows.h"
#include "core/prefs/pref_tables.h"

using namespace pref_rows;

namespace {

constexpr const char* USER = "User Prefs";
constexpr int8_t STYLES = 5;
constexpr int8_t LOCAL_STYLES = 7;
constexpr int8_t PROFILE = 8;
constexpr int8_t LOCALE = 13;
constexpr int8_t SKIN = 18;
constexpr int8_t SECURE = 24;

constexpr PrefStringDef STRINGS[] = {
    /* 0 */ FreeText(),
    /* 1 */ FreeText(),
    /* 2 */ FreeText(),
    /* 3 */ FileIn(USER, "Browser CSS File", "browser.css", STYLES),
    /* 4 */ FileIn(USER, "Button Set", "standard_skin.zip", SKIN),
    /* 5 */ FileIn(USER, "Certificate Info CSS File", "certinfo.css", STYLES),
    /* 6 */ FreeText(),
    /* 7 */ FreeText(),
    /* 8 */ FileIn(USER, "Console Error Log", "error.log", PROFILE),
    /* 9 */ FreeText(),
    /* 10 */ FreeText(),
    /* 11 */ FreeText(),
    /* 12 */ FreeText(),
    /* 13 */ FileIn(USER, "Global History File", "global.dat", PROFILE),
    /* 14 */ FreeText(),
    /* 15 */ FileIn(USER, "Image Style File", "image.css", STYLES),
    /* 16 */ FreeText(),
    /* 17 */ FileIn(USER, "Language File", "english.lng", LOCALE),
    /* 18 */ FileIn(USER, "Local CSS File", "user.css", LOCAL_STYLES),
    /* 19 */ FileIn(USER, "MIME Style File", "mime.css", STYLES),
    /* 20 */ FreeText(),
    /* 21 */ FreeText(),
    /* 22 */ FreeText(),
    /* 23 */ FreeText(),
    /* 24 */ FreeText(),
    /* 25 */ FreeText(),
    /* 26 */ FileIn(USER, "WML CSS File", "wml.css", STYLES),
    /* 27 */ FileIn(USER, "Kiva Storage File", "kiva.dat", SECURE),
    /* 28 */ FileIn(USER, "Webfeeds Style File", "webfeed.css", STYLES),
    /* 29 */ FreeText(),
    /* 30 */ FreeText(),  // FILE_PREF_NONE
    // Folder preferences; empty keeps the built-in path.
    /* 31 */ FileIn(USER, "Local CSS Files Directory", "", 7),
    /* 32 */ FileIn(USER, "Nimbo Directory", "", 8),
    /* 33 */ FileIn(USER, "Cache Directory4", "", 12),
    /* 34 */ FileIn(USER, "Language Files Directory", "", 13),
    /* 35 */ FileIn(USER, "Skin Directory", "", 17),
    /* 36 */ FileIn(USER, "Open Dir", "", 19),
    /* 37 */ FileIn(USER, "Save Dir", "", 20),
    /* 38 */ FileIn(USER, "Temporary Download Directory", "", 23),
    /* 39 */ FileIn(USER, "Download Directory", "", 25),
};

}  // namespace

const PrefTable FOLDER_PREF_TABLE = {nullptr, 0, STRINGS, sizeof(STRINGS) / sizeof(STRINGS[0])};
