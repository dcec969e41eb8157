// PortScreenInfo: the core's view of the embedding layer's screen-properties
// object, the third object of the port-objects module. The embedding layer's
// object derives from it and supplies the screen queries.
#pragma once

class PortScreenInfo {
 public:
  virtual ~PortScreenInfo() = default;
};
