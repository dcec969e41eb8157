// RenderProfile: a device of its own for one run: a fresh temporary device
// root whose font folder holds only Debian's DejaVu files (so text is drawn
// by FreeType from those faces alone) and whose profile has only the
// preferences the run asks for. Removed again when the run ends.
#pragma once

#include <string>

#include "tools/nimbo-render/render_options.h"

// Removes the folder and everything in it.
void RemoveFolderTree(const std::string& root);

// The profile's preference file for the options.
std::string RenderPreferencesText(const RenderOptions& options);

class RenderProfile {
 public:
  // The device path of the preference file under the root.
  static constexpr const char* PREFERENCES_FILE = "Application Data/Nimbo 1.0/nimbo.ini";
  static constexpr const char* FONT_FOLDER = "Windows/Fonts";
  static constexpr const char* DEJAVU_FOLDER = "/usr/share/fonts/truetype/dejavu";

  RenderProfile() = default;
  ~RenderProfile() { Remove(); }
  RenderProfile(const RenderProfile&) = delete;
  RenderProfile& operator=(const RenderProfile&) = delete;

  // Makes the folder and its files and points the stand-in at it; false
  // with the reason in error.
  [[nodiscard]] bool Create(const RenderOptions& options, std::string* error);
  void Remove();
  const std::string& Root() const { return root_; }

 private:
  static void MountPageFolder(const std::string& url);
  std::string root_;
};
