// What deciding how an object element is shown asks of the layers above
// the tree: the MIME handler list's answer for a type, whether the page
// shows SVG documents in frames, and the applet class id setting.
#pragma once

#include <cstdint>
#include <string_view>

class ObjectTypeHost {
 public:
  virtual ~ObjectTypeHost();
  // A plug-in is the type's handler.
  virtual bool IsPluginType(std::u16string_view mime_type) = 0;
  // The content code of the type's handler; -1 without one.
  virtual int32_t HandlerContentCode(std::u16string_view mime_type) = 0;
  // The page document shows SVG content (code 2) as a frame.
  virtual bool ShowsSvgAsFrame() = 0;
  // The class id that names the maker's applet control; empty for none.
  virtual std::u16string_view AppletClassId() = 0;
};
