// The program's version text: the product word, the embedding interface's
// version, then the build's number, time and date. In a file of its own:
// the only one the build time changes.
#include "embed/druv_calls_api.h"

namespace {

// Interface version 1.0.0, build 1.
constexpr const char VERSION_TEXT[] =
    "Nimbo-WinCE-SDK-1.0.0 (build: #1, " __TIME__ " " __DATE__ ")";

}  // namespace

const char* DRUV_GetVersion() { return VERSION_TEXT; }
