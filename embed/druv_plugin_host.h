// DruvPluginHost: what the embedding layer asks of the plug-in host's
// ActiveX module (module 54) once the plug-ins area installs one: the
// reload of its object list and the two words the front end stores in it.
// Without one the calls that need it answer their absent values.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

class DruvPluginHost {
 public:
  static void Install(DruvPluginHost* host) { installed_ = host; }
  static DruvPluginHost* Installed() { return installed_; }

  virtual ~DruvPluginHost() = default;
  // Reads the object list's settings file again, as a reload of the MIME
  // handler list does.
  virtual void LoadObjectList() = 0;
  // The module's two instance words.
  virtual intptr_t* InstanceWords() = 0;

 private:
  inline static DruvPluginHost* installed_ = nullptr;
};
