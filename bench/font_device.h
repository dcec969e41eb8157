// A stand-in device with DejaVu Sans in "\Windows\Fonts" for as long as the
// program runs, and one font of the size made from it through the
// platform's font engine.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platforms/winmob/port/fonts/gdi_font_engine.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "wince/stand_in.h"

namespace bench_support {

inline constexpr const char* DEJAVU_SANS_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FontDevice {
  explicit FontDevice(int size) {
    char pattern[] = "/tmp/nimbo-font-device-XXXXXX";
    root = mkdtemp(pattern);
    mkdir((root + "/Windows").c_str(), 0755);
    mkdir((root + "/Windows/Fonts").c_str(), 0755);
    std::ifstream in(DEJAVU_SANS_FILE, std::ios::binary);
    std::ofstream(root + "/Windows/Fonts/DejaVuSans.ttf", std::ios::binary) << in.rdbuf();
    wince::StandIn::SetDeviceRoot(root);
    PortPixelRoutines::Install();
    (void)engine.EnumerateFonts();
    font = engine.CreateFont(0, size, false, false);
  }
  ~FontDevice() {
    engine.ReleaseFont(font);
    nftw(
        root.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 8,
        FTW_DEPTH | FTW_PHYS);
  }
  std::string root;
  GdiFontEngine engine;
  PortEngineFont* font = nullptr;
};

}  // namespace bench_support
