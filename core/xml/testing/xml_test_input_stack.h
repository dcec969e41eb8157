// Test support: an input stack held in memory. The document (and every
// entity) arrives in chosen pieces, delivered one at a time or all at once;
// external entities come from a table, only when the stack's policy allows
// them and only when asked for; every source can be rewound.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/xml/xml_reader_io.h"

class XmlTestSource : public XmlInputSource {
 public:
  // The text cut before each offset of splits (ascending, inside the text).
  // Pieces and chunks are views of one copy of the text, so merging two
  // chunks only widens a view: no copying, however many pieces there are.
  XmlTestSource(std::u16string_view text, const std::vector<int32_t>& splits, std::u16string_view url,
                bool has_url)
      : text_(text), url_(url), has_url_(has_url) {
    std::u16string_view all = text_;
    size_t start = 0;
    for (int32_t split : splits) {
      size_t at = static_cast<size_t>(split);
      if (at <= start || at >= all.size()) continue;
      pieces_.push_back(all.substr(start, at - start));
      start = at;
    }
    pieces_.push_back(all.substr(start));
  }

  // Makes the next piece readable; false when every piece was.
  bool DeliverNext() {
    if (delivered_ == pieces_.size()) return false;
    if (chunks_.size() == 1 && offset_ >= chunks_.front().size()) {
      chunks_.clear();
      offset_ = 0;
    }
    chunks_.push_back(pieces_[delivered_++]);
    return true;
  }
  void DeliverAll() {
    while (DeliverNext()) {
    }
  }
  size_t PieceCount() const noexcept { return pieces_.size(); }
  int32_t MergeCount() const noexcept { return merges_; }

  const uni_char* GetDescription() const noexcept override { return u"test source"; }
  const uni_char* GetUrl() const noexcept override {
    return has_url_ ? url_.c_str() : XmlInputSource::GetUrl();
  }
  const uni_char* GetData() const noexcept override {
    return chunks_.empty() ? u"" : chunks_.front().data() + offset_;
  }
  int32_t GetAvailable() const noexcept override {
    return chunks_.empty() ? 0 : static_cast<int32_t>(chunks_.front().size() - offset_);
  }
  void Consume(int32_t n) noexcept override {
    offset_ += static_cast<size_t>(n);
    // A used-up chunk goes at once, unless it is the last one.
    while (chunks_.size() > 1 && offset_ >= chunks_.front().size()) {
      offset_ -= chunks_.front().size();
      chunks_.pop_front();
    }
  }
  bool Merge() override {
    if (chunks_.size() < 2) return false;
    // Chunks are consecutive pieces of the text.
    std::u16string_view front = chunks_.front();
    chunks_.pop_front();
    chunks_.front() = std::u16string_view(front.data() + offset_, front.size() - offset_ + chunks_.front().size());
    offset_ = 0;
    ++merges_;
    return true;
  }
  bool HasEnded() const noexcept override {
    if (!IsComplete()) return false;
    size_t unread = 0;
    for (std::u16string_view chunk : chunks_) unread += chunk.size();
    return unread == offset_;
  }
  bool IsComplete() const noexcept override { return delivered_ == pieces_.size(); }
  RewindResult Rewind() override {
    chunks_.clear();
    offset_ = 0;
    delivered_ = 0;
    DeliverAll();
    return REWIND_DONE;
  }

 private:
  std::u16string text_;
  std::vector<std::u16string_view> pieces_;
  size_t delivered_ = 0;
  std::deque<std::u16string_view> chunks_;
  size_t offset_ = 0;
  int32_t merges_ = 0;
  std::u16string url_;
  bool has_url_;
};

class XmlTestInputStack : public XmlInputStack {
 public:
  struct Entity {
    std::u16string public_id;
    std::u16string system_id;
    std::u16string text;
    std::vector<int32_t> splits;
  };

  XmlTestInputStack(std::u16string_view document, const std::vector<int32_t>& splits = {},
                    bool external_entities_allowed = false, std::u16string_view url = u"test:document")
      : XmlInputStack(external_entities_allowed), document_(document, splits, url, true) {
    SetDocumentSource(&document_);
  }

  XmlTestSource& Document() noexcept { return document_; }
  // External entities by system identifier, or by public identifier when
  // the entry has one.
  void AddEntity(Entity entity) { entities_.push_back(std::move(entity)); }
  // Whether opened entities arrive whole or piece by piece (DeliverNext).
  void SetDeliverEntitiesWhole(bool whole) noexcept { deliver_whole_ = whole; }
  // Every system identifier asked for, loaded or not.
  const std::vector<std::u16string>& Requests() const noexcept { return requests_; }

  Status PushText(XmlInputSource** result, const uni_char* text, int32_t length) noexcept override {
    *result = nullptr;
    return RecoveryFrame::Run([&] {
      Push(result, std::u16string_view(text, static_cast<size_t>(length)), {}, u"", false, true);
    });
  }

  Status OpenExternalEntity(XmlInputSource** result, const uni_char* public_id, const uni_char* system_id,
                            const uni_char* base_url) noexcept override {
    *result = nullptr;
    return RecoveryFrame::Run([&] {
      requests_.emplace_back(system_id ? system_id : u"");
      if (!ExternalEntitiesAllowed()) return;
      for (const Entity& entity : entities_) {
        bool by_public = public_id && !entity.public_id.empty() && entity.public_id == public_id;
        bool by_system = system_id && entity.system_id == system_id;
        if (!by_public && !by_system) continue;
        std::u16string url = base_url ? base_url : u"";
        url += system_id ? system_id : u"";
        Push(result, entity.text, entity.splits, url, true, deliver_whole_);
        return;
      }
    });
  }

  void Pop(XmlInputSource* source) noexcept override {
    if (!source || source == &document_) return;
    if (source == Current()) SetCurrent(source->Enclosing());
    for (size_t i = 0; i < pushed_.size(); ++i) {
      if (pushed_[i].get() != source) continue;
      pushed_.erase(pushed_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }

 private:
  void Push(XmlInputSource** result, std::u16string_view text, const std::vector<int32_t>& splits,
            std::u16string_view url, bool has_url, bool whole) {
    Own<XmlTestSource> source = MakeOwn<XmlTestSource>(text, splits, url, has_url);
    if (!source) RaiseNoMemory();
    if (whole) source->DeliverAll();
    source->SetEnclosing(Current());
    pushed_.push_back(std::move(source));
    SetCurrent(pushed_.back().get());
    *result = pushed_.back().get();
  }

  XmlTestSource document_;
  std::vector<Entity> entities_;
  std::vector<Own<XmlTestSource>> pushed_;
  std::vector<std::u16string> requests_;
  bool deliver_whole_ = true;
};
