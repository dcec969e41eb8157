// The entity map: local files that stand for external entities, listed in
// "xmlentities.ini" in the user's profile folder, else in the program's
// folder, and read again when the file's modification time changes.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/strings/uni_string.h"
#include "core/xml/xml_text_source.h"

class XmlEntityMap : public XmlEntityFiles {
 public:
  static constexpr const uni_char* FILE_NAME = u"xmlentities.ini";
  static constexpr const char* FILE_NAME_ASCII = "xmlentities.ini";
  // Folder ids of the folder table.
  static constexpr int32_t FOLDER_PROFILE = 9;
  static constexpr int32_t FOLDER_PROGRAM = 4;
  // Relative "Filename" values are read from here.
  static constexpr int32_t FOLDER_FILES = 3;

  struct Entry {
    UniString public_id;
    UniString system_id;
    UniString file_name;
    bool always_use_file = false;
  };

  XmlEntityMap() noexcept = default;
  XmlEntityMap(const XmlEntityMap&) = delete;
  XmlEntityMap& operator=(const XmlEntityMap&) = delete;
  ~XmlEntityMap() override;

  // Reads the profile's file, else the program's, when it is not the one
  // read or its modification time changed; neither there empties the map.
  // A file that cannot be read leaves the map empty; STATUS_NO_MEMORY is
  // answered.
  Status Refresh() noexcept;
  // After a refresh: the first entry whose non-empty "Public ID" equals the
  // public identifier or whose non-empty "System ID" equals the URL. Its file
  // is given when external loading is not allowed or the entry says
  // "Always Use File".
  Status Find(std::u16string_view public_id, std::u16string_view url, bool allowed, UniString* file,
              bool* listed) noexcept override;
  // The mapped file's text, decoded by its BOM or XML declaration, else as
  // UTF-8.
  Status ReadInto(std::u16string_view file, XmlTextSource* source, bool* opened) noexcept override;

  int32_t Count() const noexcept { return entries_.GetCount(); }
  const Entry* Get(int32_t index) const noexcept { return entries_.Get(index); }
  // The folder the map was read from, 0 for none.
  int32_t Folder() const noexcept { return folder_; }

  // Names a mapped file may have: no path, no drive, no step up.
  static bool IsAcceptableFileName(std::u16string_view name) noexcept;

 private:
  Status Read(int32_t folder);

  OwningPtrVector<Entry> entries_;
  int32_t folder_ = 0;
  uint32_t modification_time_ = 0;
};
