// Files the URL service gives for internal paths ("nimbo:" and a name):
// another module registers a source, and the loader of internal pages is
// joined to it when it is registered.
#pragma once

#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class UrlHandle;

// What joins a source to the loader; it goes with the source.
class InternalFileSourceLink {
 public:
  virtual ~InternalFileSourceLink() = default;
};

class InternalFileSource : public ListItem {
 public:
  // The path it answers, compared exactly; the text must outlive the source.
  explicit InternalFileSource(std::string_view name) noexcept : name_(name) {}
  std::string_view Name() const noexcept { return name_; }
  // Sets what the URL needs to know of the file and names it; an error
  // gives no file.
  virtual Status Open(const UrlHandle& url, UniString* file) = 0;
  void Attach(Own<InternalFileSourceLink> link) noexcept { link_ = std::move(link); }

 private:
  std::string_view name_;
  Own<InternalFileSourceLink> link_;
};

// Told of each source registered; an error refuses the registration.
using InternalFileSourceJoiner = Status (*)(InternalFileSource* source);
void SetInternalFileSourceJoiner(InternalFileSourceJoiner joiner) noexcept;
InternalFileSourceJoiner GetInternalFileSourceJoiner() noexcept;

// "nimbo:style/image.css": the style sheet of image documents, the file of
// file preference 15 ("Image Style File"), CSS in UTF-8.
class ImageStyleSheetSource final : public InternalFileSource {
 public:
  ImageStyleSheetSource() noexcept : InternalFileSource("style/image.css") {}
  Status Open(const UrlHandle& url, UniString* file) override;
};
