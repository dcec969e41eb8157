// DruvListener: the base of the listener objects an instance or a window
// holds for the host, so each slot deletes whatever object fills it.
#pragma once

class DruvListener {
 public:
  virtual ~DruvListener() = default;
};
