// DruvKivaListener: the instance's link to the Kiva password store. The
// store's questions reach the host as messages 49 (save this login?) and
// 50 (which login?), each pending until the host answers it, and the host
// lists, deletes and uses the stored pages and site logins by index: the
// pages first, then the logins. A pending request is answered exactly
// once: by the host, by a newer request, by cancelling, or when the
// listener goes.
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>

#include "embed/druv_listener.h"
#include "embed/listeners/druv_host_sender.h"
#include "embed/lists/druv_kiva_store.h"

class DruvWindow;

class DruvKivaListener final : public DruvListener, public DruvKivaEvents {
 public:
  static constexpr int32_t CODE_ASK_SAVE = 49;
  static constexpr int32_t CODE_CHOOSE_LOGIN = 50;
  static constexpr int32_t CODE_FORM_STORED = 51;
  // The answer that drops a save request, and the host's "not now".
  static constexpr int32_t ANSWER_DROP = 2;
  static constexpr int32_t HOST_DECLINED = -3;

  // Counts the store's entries and registers with it, when there is one.
  explicit DruvKivaListener(DruvInstance* instance) noexcept;
  ~DruvKivaListener() override;
  DruvKivaListener(const DruvKivaListener&) = delete;
  DruvKivaListener& operator=(const DruvKivaListener&) = delete;

  int32_t AskSave(DruvKivaSaveRequest* request) override;
  int32_t ChooseLogin(DruvKivaChoice* choice) override;
  void LoginAdded() override { ++logins_; }
  void LoginRemoved() override;
  void PageAdded() override { ++pages_; }
  void PageRemoved() override;

  void AnswerSave(int32_t answer);
  // 0; -1 without a pending choice; -4 for an index it has no login at.
  int32_t ChooseLogin(int32_t index);
  int32_t CancelChoice();
  int32_t DeleteChoiceLogin(int32_t index);
  // 0, the store's negative status, or -1 without a document.
  int32_t FillForm(DruvWindow* window);
  int32_t GetCount() const { return pages_ + logins_; }
  // A new UTF-8 copy the host frees: 0; -1 for an index out of range or
  // an empty text; -2 when the copy cannot be made.
  int32_t GetItemSite(int32_t index, char** out);
  int32_t GetItemUser(int32_t index, char** out);
  // 0, or -1 for an index out of range.
  int32_t DeleteItem(int32_t index);
  // Once the window's load finished: message 51 for the window when its
  // current document carries the pending-form mark, answering 1; else 0;
  // -1 without a navigation manager.
  int32_t AnnounceForm(DruvWindow* window);

  // The host part of a URL text: after the first "://" up to the next "/";
  // without "://" the text up to its first "/".
  static std::u16string_view SiteOf(std::u16string_view url);

 private:
  bool ChoiceIndexOk(int32_t index);

  DruvHostSender sender_;
  DruvKivaStore* store_;
  DruvKivaChoice* choice_ = nullptr;
  DruvKivaSaveRequest* save_ = nullptr;
  int32_t pages_ = 0;
  int32_t logins_ = 0;
};
