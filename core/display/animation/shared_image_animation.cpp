/*
 * Runs animated images from delayed router messages, one chain of steps for each animation. Join
 * finds or makes an animation and adds the load as a member; the first member subscribes to the
 * step message and posts the first step. Each step advances and repaints the members in order,
 * then posts the next one, timed by the first member's frame delay. If a delay or frame is not
 * known yet, the chain halts in a waiting state until OnImageData revives it. A global list holds
 * the animations, and Leave deletes one when its last member goes.
 */
#include "core/display/animation/shared_image_animation.h"

#include <new>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"

AnimationLoad::~AnimationLoad() = default;
AnimationDocument::~AnimationDocument() = default;

namespace {

// Every animation of the core.
ListHead g_animations;
MessageRouter* g_router = nullptr;

MessageRouter* Router() { return g_router ? g_router : g_core.MainRouter(); }

// The animation's own address is the message parameter, which keeps the steps of different
// animations apart on one router.
MessageParam Self(const SharedImageAnimation* animation) {
  return reinterpret_cast<MessageParam>(animation);
}

}  // namespace

void SharedImageAnimation::SetRouter(MessageRouter* router) { g_router = router; }

// The pending step and the subscription both name this object, so they must go before it does;
// otherwise a step could reach freed memory.
SharedImageAnimation::~SharedImageAnimation() {
  if (MessageRouter* router = Router()) {
    router->CancelPending(MSG_IMAGE_ANIMATION_STEP, Self(this), 0);
    router->Unsubscribe(this, MSG_IMAGE_ANIMATION_STEP, Self(this));
  }
  members.DeleteAll();
}

// Members are appended, so the leader is the longest-standing one; when it leaves, the next takes
// over the timing.
AnimationLoad* SharedImageAnimation::Leader() const {
  return members.IsEmpty() ? nullptr : static_cast<Member*>(members.First())->load;
}

SharedImageAnimation* SharedImageAnimation::Join(AnimationLoad* load, AnimationDocument* document,
                                                 bool share) {
  if (!load || load->IsAnimationStopped()) return nullptr;
  const void* key = load->GetImageKey();
  SharedImageAnimation* animation = nullptr;
  if (share && key) {
    for (ListItem* item = g_animations.First(); item; item = item->Next()) {
      auto* candidate = static_cast<SharedImageAnimation*>(item);
      if (candidate->document == document && candidate->imageKey == key) {
        animation = candidate;
        break;
      }
    }
  }
  Own<SharedImageAnimation> made;
  if (!animation) {
    // The constructor is private: animations are made only here.
    made.reset(new (std::nothrow) SharedImageAnimation());
    if (made) {
      // An unshared animation keeps a null key, and the search above runs only for a non-null key,
      // so no later load can join it.
      made->imageKey = share ? key : nullptr;
      animation = made.get();
    }
  }
  Own<Member> member = MakeOwn<Member>();
  if (!animation || !member) {
    if (document) document->RaiseErrorStatus(STATUS_NO_MEMORY);
    return nullptr;
  }
  member->load = load;
  // On failure a new animation is not in the global list yet, and made frees it on return.
  if (animation->AddMember(std::move(member), document) != STATUS_OK) {
    if (document) document->RaiseErrorStatus(STATUS_NO_MEMORY);
    return nullptr;
  }
  ++animation->references;
  // The global list holds the animation from here; the last Leave deletes
  // it.
  if (made) made.release()->AppendTo(&g_animations);
  return animation;
}

Status SharedImageAnimation::AddMember(Own<Member> member, AnimationDocument* new_document) {
  const bool first = members.IsEmpty();
  // The newcomer takes the leader's frame before it is added, so it is in step from its first
  // display.
  if (!first) member->load->SyncFrameFrom(Leader());
  if (first) {
    // Subscribing comes before the append, so a failure leaves the animation without members.
    // ScheduleNext comes after it, because it needs a leader.
    MessageRouter* router = Router();
    if (!router || router->Subscribe(this, MSG_IMAGE_ANIMATION_STEP, Self(this)) != STATUS_OK) {
      return STATUS_NO_MEMORY;
    }
    document = new_document;
  }
  member.release()->AppendTo(&members);
  if (first) {
    ScheduleNext();
    started = 1;
  }
  return STATUS_OK;
}

SharedImageAnimation* SharedImageAnimation::Find(AnimationLoad* load, Member** member) {
  for (ListItem* item = g_animations.First(); item; item = item->Next()) {
    auto* animation = static_cast<SharedImageAnimation*>(item);
    for (ListItem* m = animation->members.First(); m; m = m->Next()) {
      if (static_cast<Member*>(m)->load == load) {
        *member = static_cast<Member*>(m);
        return animation;
      }
    }
  }
  return nullptr;
}

void SharedImageAnimation::Leave(AnimationLoad* load) {
  Member* member = nullptr;
  SharedImageAnimation* animation = Find(load, &member);
  if (!animation) return;
  delete member;  // the member list owns its items; deleting unlinks
  // Each successful Join added one reference and one member, so with three loads the first two
  // calls stop here and the third deletes the animation.
  if (--animation->references > 0 && !animation->members.IsEmpty()) return;
  // Unlinked by its own destructor as a list item.
  delete animation;
}

void SharedImageAnimation::OnImageData(AnimationLoad* load) {
  Member* member = nullptr;
  SharedImageAnimation* animation = Find(load, &member);
  if (!animation || !animation->waiting || !animation->started || animation->Leader() != load) {
    return;
  }
  // Data came, but not enough to know the delay: the animation stays waiting for the next call.
  if (load->GetFrameDelay() == -1) return;
  animation->waiting = 0;
  animation->ScheduleNext();
}

void SharedImageAnimation::ScheduleNext() {
  if (!document || !document->ShowsAnimation()) return;
  AnimationLoad* leader = Leader();
  if (!leader) return;
  // A delay of 10 becomes 100 ms. The product is taken in 64 bits, and delays above 429496729 are
  // capped at the largest uint32_t.
  const int32_t delay = leader->GetFrameDelay();
  if (delay == -1) {
    waiting = 1;
    return;
  }
  // A delay of 0 (or below) still waits one tick.
  const int64_t ms = delay > 0 ? int64_t{delay} * TICK_MS : TICK_MS;
  MessageRouter* router = Router();
  if (router && router->Post(MSG_IMAGE_ANIMATION_STEP, Self(this), 0,
                             uint32_t(ms > UINT32_MAX ? UINT32_MAX : ms))) {
    timerPosted = 1;
  }
}

void SharedImageAnimation::HandleMessage(MessageId id, MessageParam, MessageParam) {
  if (id != MSG_IMAGE_ANIMATION_STEP) return;
  // Cleared first, because the posted step has now been used up; ScheduleNext sets it again if it
  // posts another.
  timerPosted = 0;
  for (ListItem* item = members.First(); item; item = item->Next()) {
    AnimationLoad* load = static_cast<Member*>(item)->load;
    if (!load->AdvanceFrame()) {
      // Returning without ScheduleNext halts the chain; OnImageData for the leader starts it
      // again.
      waiting = 1;
      return;
    }
    if (document) document->InvalidateImage(load);
  }
  ScheduleNext();
}
