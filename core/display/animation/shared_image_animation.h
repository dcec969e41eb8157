// SharedImageAnimation: one timer for every copy of an animated image on a
// page. The inline loads of a document that show the same image join one
// animation, so they step together and show the same frame; each step
// repaints every member's area. "Show Animation" for the document's host
// stops it. A frame delay of 0 is timed as one tick, so an animation never
// keeps the core thread busy.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"

class MessageRouter;

// An inline load as its animation sees it; the images and documents code
// fills it.
class AnimationLoad {
 public:
  virtual ~AnimationLoad();
  // Marked as not animating (an image that must stay still).
  virtual bool IsAnimationStopped() = 0;
  // Loads of one image share it; null shares with nothing.
  virtual const void* GetImageKey() = 0;
  // The current frame's delay in hundredths of a second; -1 while unknown.
  virtual int32_t GetFrameDelay() = 0;
  // Steps to the next frame; false when it is not decoded yet.
  virtual bool AdvanceFrame() = 0;
  // Shows the frame the other load shows.
  virtual void SyncFrameFrom(AnimationLoad* other) = 0;
};

// The document of the loads.
class AnimationDocument {
 public:
  virtual ~AnimationDocument();
  // "Show Animation" (user interface group, index 3) for the document's
  // host.
  virtual bool ShowsAnimation() = 0;
  // Repaints the area the load's image covers.
  virtual void InvalidateImage(AnimationLoad* load) = 0;
  // Shows a failure on the document's window.
  virtual void RaiseErrorStatus(Status status) = 0;
};

class SharedImageAnimation : public ListItem, public MessageListener {
 public:
  // One tick of the frame delays.
  static constexpr uint32_t TICK_MS = 10;

  ~SharedImageAnimation() override;

  // The load's animation: a shared one of the document and image when
  // asked and there is one, else a new one. Null for a load that does not
  // animate, or when memory runs out (shown on the document's window).
  static SharedImageAnimation* Join(AnimationLoad* load, AnimationDocument* document, bool share);
  // The load leaves; the last one to leave deletes the animation, its
  // pending step cancelled.
  static void Leave(AnimationLoad* load);
  // More data arrived for the load: a waiting animation led by it goes on
  // once the frame's delay is known.
  static void OnImageData(AnimationLoad* load);
  // The router of the steps; null is the core's main router.
  static void SetRouter(MessageRouter* router);

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  int32_t MemberCount() const { return references; }
  bool IsTimerPosted() const { return timerPosted != 0; }
  bool IsWaiting() const { return waiting != 0; }

 private:
  struct Member : ListItem {
    AnimationLoad* load = nullptr;
  };

  SharedImageAnimation() = default;
  [[nodiscard]] Status AddMember(Own<Member> member, AnimationDocument* document);
  void ScheduleNext();
  AnimationLoad* Leader() const;
  static SharedImageAnimation* Find(AnimationLoad* load, Member** member);

  ListHead members;
  AnimationDocument* document = nullptr;
  int32_t timerPosted = 0;
  int32_t waiting = 0;
  int32_t started = 0;
  int32_t references = 0;
  const void* imageKey = nullptr;
};
