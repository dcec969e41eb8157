// The charset settings a page's readers decode under: the forced encoding
// and type of the window the page is shown in, read each time a decoder
// chooses its charset, so a changed setting reaches the next reader.
//
// Core thread only.
#pragma once

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/encodings/mime/data_decoder.h"
#include "core/url/resource/url_reader.h"

class BaseDocument;

// The second word of the restart message posted when decoding found the
// data in another charset than the one they were read with (the reader's
// detection or a meta element).
inline constexpr MessageParam URL_RESTART_NEW_CHARSET = 1;

// Owned by its page, which hands it to the readers it makes; it outlives
// them.
class PageDecodingWindow final : public DataDecoderWindow {
 public:
  explicit PageDecodingWindow(const BaseDocument* page) noexcept : page_(page) {}

  // The window's forced encoding; null when it forces none or the page
  // has no window.
  const char* ForcedCharsetSetting() const override;
  int Kind() const override;

  // The window word a page's reader is made with; null for a page without
  // a window, whose readers decode under the global setting.
  Window* ReaderWindow() noexcept;
  static DataDecoderWindow* OfReaderWindow(Window* window) noexcept;

 private:
  const BaseDocument* page_;
};

// Answers the readers' window questions for the windows' pages. Readers
// not made by a page know no window. A charset found while decoding has
// the handler told to read the data again from the start; the reader
// asks from inside a fetch, so the page hears of it from the queue.
class PageReaderWindows final : public UrlReaderWindows {
 public:
  DataDecoderWindow* DecodingWindow(Window* window) override;
  Window* WindowOf(MessageRouter*) override { return nullptr; }
  void AskReload(MessageRouter* handler, UrlRecord* record) override;
};
