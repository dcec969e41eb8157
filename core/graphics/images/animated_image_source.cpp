/*
 * Keeps the frames of an animation in a list and plays them for several listeners, each through
 * its own cursor. AddFrame works out, as a frame arrives, which earlier frame it is drawn over,
 * and Compose later follows those links to build the whole picture. Advance moves a cursor, and
 * GetBitmap makes it hold the frame it then stands on. GetUpdateRect belongs between the two,
 * because GetBitmap overwrites the index it measures from. Composed pictures are shared between
 * cursors, counted by users and dropped in Release or FreeComposed.
 */
#include "core/graphics/images/animated_image_source.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/base/memory/core_alloc.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/images/still_image_source.h"
#include "core/port/port_bitmap.h"

namespace {

constexpr int32_t FIRST_STACK_CAPACITY = 16;

bool HasFlag(const AnimationFrame* frame, uint32_t flag) { return (frame->flags & flag) != 0; }

// Copies every row of a picture into another of the same size.
bool CopyPicture(PortBitmap* to, PortBitmap* from) {
  const int32_t width = std::min(to->GetWidth(), from->GetWidth());
  const int32_t height = std::min(to->GetHeight(), from->GetHeight());
  if (width <= 0 || height <= 0) return true;
  // The short way hands the source's own rows to SetLine, so they must already be 32-bit words and
  // as wide as the target's rows.
  if (from->Supports(0) && from->GetBitsPerPixel() == 32 && to->GetWidth() == from->GetWidth()) {
    const uint8_t* pixels = from->GetPixels();
    if (pixels) {
      const int32_t stride = from->GetStride();
      // A flag ends the loop instead of a return, so that ReleasePixels still runs after a failed
      // row.
      bool written = true;
      for (int32_t row = 0; row < height && written; ++row) {
        written = to->SetLine(reinterpret_cast<const uint32_t*>(pixels + int64_t{stride} * row),
                              row) == 0;
      }
      from->ReleasePixels();
      return written;
    }
  }
  // Rows of both pictures are read into this one buffer, so it takes the larger width. The
  // target's row is read first, which lets columns that a narrower source lacks keep their pixels.
  Own<uint32_t[]> line = MakeOwnArray<uint32_t>(size_t(std::max(to->GetWidth(), from->GetWidth())));
  if (!line) return false;
  for (int32_t row = 0; row < height; ++row) {
    if (to->GetLine(line.get(), row) == 0 || from->GetLine(line.get(), row) == 0) return false;
    if (to->SetLine(line.get(), row) != 0) return false;
  }
  return true;
}

// Clears to transparent words through the row writer: a fill in the
// picture's blending mode would leave the pixels under a zero colour alone.
bool ClearRect(PortBitmap* picture, const PixelRect* rect) {
  const PixelRect whole{0, 0, picture->GetWidth(), picture->GetHeight()};
  PixelRect cut = whole;
  // Cutting to the picture keeps the fill below inside the line buffer. A null rectangle clears
  // everything.
  if (rect) PixelRect::Intersection(&cut, *rect, whole);
  if (cut.IsEmpty()) return true;
  Own<uint32_t[]> line = MakeOwnArray<uint32_t>(size_t(whole.width));
  if (!line) return false;
  for (int32_t row = cut.y; row < cut.Bottom(); ++row) {
    // The row is read before it is written back, so the pixels beside the rectangle survive.
    if (picture->GetLine(line.get(), row) == 0) return false;
    std::fill(line.get() + cut.x, line.get() + cut.Right(), 0u);
    if (picture->SetLine(line.get(), row) != 0) return false;
  }
  return true;
}

}  // namespace

AnimatedImageSource::AnimatedImageSource(ImageData* image, int32_t width, int32_t height,
                                         int32_t loop_count)
    : width_(width), height_(height), loop_count_(loop_count), image_(image) {}

// FreeComposed walks the frames to give their counted bytes back to the manager, so it has to run
// before the frames are deleted. It reaches the manager through image_, which must still be alive
// here.
AnimatedImageSource::~AnimatedImageSource() {
  tile_.Release();
  effect_.Release();
  cursors_.DeleteAllData();
  FreeComposed();
  frames_.DeleteAll();
}

Status AnimatedImageSource::CreateFromStill(ImageData* image, int32_t loop_count, int32_t disposal,
                                            int32_t delay, bool replace, bool) {
  // The cast below relies on this type check.
  if (image->Source()->GetType() != 3) return STATUS_ERROR;
  StillImageSource* still = static_cast<StillImageSource*>(image->Source());
  Own<AnimatedImageSource> animation =
      MakeOwn<AnimatedImageSource>(image, still->Width(), still->Height(), loop_count);
  if (!animation) return STATUS_NO_MEMORY;
  int32_t x = 0, y = 0;
  still->GetOffset(&x, &y);
  PortBitmap* bitmap = still->Bitmap();
  if (!bitmap) return STATUS_ERROR;
  const PixelRect rect{x, y, bitmap->GetWidth(), bitmap->GetHeight()};
  // The frame borrows the still bitmap until the animation is in place.
  Own<PortBitmap> borrowed(bitmap);
  Status status = animation->AddFrame(borrowed, rect, delay, disposal, replace);
  if (status.IsOk()) {
    status = image->ForEachListener(
        [&](ImageListener* listener) { return animation->AddListener(listener); });
  }
  // The still source owns the bitmap until success, so no second owner may delete it. If AddFrame
  // failed, the bitmap is in borrowed; if a listener failed, it is in the first frame. Both are
  // let go before the animation and the local go out of scope.
  if (status.IsError()) {
    if (AnimationFrame* first = animation->FirstFrame()) (void)first->bitmap.release();
    (void)borrowed.release();
    return status;
  }
  (void)still->TakeBitmap().release();  // now the first frame's
  image->SetSource(std::move(animation));
  return STATUS_OK;
}

Status AnimatedImageSource::GrowStack() {
  // Regrown before a frame is added, so it always holds the frame count.
  if (frame_count_ + 1 <= stack_capacity_) return STATUS_OK;
  // The old entries are not copied, as they mean something only within one Compose call. Capacity
  // goes 16, 32, 64 and so on.
  const int32_t capacity = stack_capacity_ == 0 ? FIRST_STACK_CAPACITY : stack_capacity_ * 2;
  Own<AnimationFrame*[]> grown = MakeOwnArray<AnimationFrame*>(size_t(capacity));
  if (!grown) return STATUS_NO_MEMORY;
  stack_ = std::move(grown);
  stack_capacity_ = capacity;
  return STATUS_OK;
}

Status AnimatedImageSource::AddFrame(Own<PortBitmap>& bitmap, const PixelRect& rect, int32_t delay,
                                     int32_t disposal, bool replace) {
  if (!bitmap) return STATUS_ERROR;
  // An empty rectangle also counts as full when the canvas itself has no area.
  const bool full =
      (rect.x == 0 && rect.y == 0 && rect.width == width_ && rect.height == height_) ||
      (rect.IsEmpty() && (width_ <= 0 || height_ <= 0));
  RETURN_IF_ERROR(GrowStack());
  Own<AnimationFrame> frame = MakeOwn<AnimationFrame>();
  if (!frame) return STATUS_NO_MEMORY;
  frame->rect = rect;
  frame->delay = delay;
  frame->replace = replace;
  frame->disposal = disposal;
  bool alpha = bitmap->HasAlpha();
  bool transparent = bitmap->IsTransparent();
  AnimationFrame* last = static_cast<AnimationFrame*>(frames_.Last());
  const bool first = last == nullptr;
  // A full frame needs nothing beneath it if it is the first, has no see-through pixels, or
  // replaces what is there instead of blending.
  const bool stands_alone = full && (first || (!alpha && !transparent) || replace);
  if (stands_alone) frame->flags |= ANIMATION_FRAME_STANDS_ALONE;
  const bool previous_clear = first || HasFlag(last, ANIMATION_FRAME_CLEARS);
  // With a clear canvas before this frame, going back to the previous state is the same as
  // clearing, so it is stored as 2 and can earn the flag below.
  if (frame->disposal == 3 && previous_clear) frame->disposal = 2;
  // Clearing just this frame's rectangle empties the whole canvas if the frame covers it all or
  // was drawn on a clear one. A small first frame with disposal 2 therefore gets the flag too.
  if (frame->disposal == 2 && (full || previous_clear)) frame->flags |= ANIMATION_FRAME_CLEARS;
  if (!stands_alone) {
    // Finds the nearest earlier frame that leaves something on the canvas. Reaching one that
    // clears it ends the search with no base, so the frame is drawn on an empty picture. One step
    // is enough for the two flags, since the base took over those of its own chain when it was
    // added.
    for (AnimationFrame* n = last; n; n = n->PreviousFrame()) {
      if (HasFlag(n, ANIMATION_FRAME_CLEARS)) break;
      if (n->disposal == 3) continue;  // undone before the next frame
      frame->base = n;
      alpha = alpha || HasFlag(n, ANIMATION_FRAME_ALPHA);
      transparent = transparent || HasFlag(n, ANIMATION_FRAME_TRANSPARENT);
      break;
    }
  }
  if (alpha) frame->flags |= ANIMATION_FRAME_ALPHA;
  if (transparent) frame->flags |= ANIMATION_FRAME_TRANSPARENT;
  // Nothing after this point can fail, so on each error above the caller still has its bitmap.
  frame->bitmap = std::move(bitmap);
  frame.release()->AppendTo(&frames_);
  ++frame_count_;
  return STATUS_OK;
}

// Walks the list from the start, so the cost grows with the index. Past the end it gives null.
AnimationFrame* AnimatedImageSource::FrameAt(int32_t index) const {
  AnimationFrame* frame = FirstFrame();
  for (int32_t i = 0; frame && i < index; ++i) frame = frame->NextFrame();
  return frame;
}

AnimationCursor* AnimatedImageSource::FindCursor(ImageListener* listener) const {
  AnimationCursor* cursor = nullptr;
  if (!listener || cursors_.GetData(listener, &cursor).IsError()) return nullptr;
  return cursor;
}

Own<PortBitmap> AnimatedImageSource::MakeFullSize(const AnimationFrame* frame) const {
  const bool alpha =
      frame->base ? HasFlag(frame, ANIMATION_FRAME_ALPHA) : frame->bitmap->HasAlpha();
  // Always with a transparent colour, so 32-bit: a picture may show cleared
  // canvas, and one in 16 bits would pass its rounded colours on to every
  // later frame composed over it.
  PortBitmap* made = nullptr;
  if (PortBitmap::Create(&made, width_, height_, alpha, true, 0, false, false).IsError())
    return nullptr;
  return Own<PortBitmap>(made);
}

bool AnimatedImageSource::DrawOver(PortBitmap* picture, PortBitmap* frame, int32_t x, int32_t y,
                                   bool replace) {
  // Right and bottom edges are cut here, the left and top by the skips below. A frame 10 wide at x
  // = -3 keeps width 10 and skips 3, so its columns 3 to 9 land on 0 to 6; at x = 95 in a picture
  // 100 wide only 5 columns remain.
  const int32_t width = std::min<int64_t>(frame->GetWidth(), int64_t{picture->GetWidth()} - x);
  const int32_t height = std::min<int64_t>(frame->GetHeight(), int64_t{picture->GetHeight()} - y);
  if (width <= 0 || height <= 0) return true;
  // Parts of the frame left of or above the picture are cut off too.
  const int32_t skip_x = x < 0 ? -x : 0, skip_y = y < 0 ? -y : 0;
  if (skip_x >= width || skip_y >= height) return true;
  Own<uint32_t[]> source = MakeOwnArray<uint32_t>(size_t(frame->GetWidth()));
  Own<uint32_t[]> target = MakeOwnArray<uint32_t>(size_t(picture->GetWidth()));
  if (!source || !target) return false;
  // Three ways to write a pixel: blend by alpha, skip pixels of zero alpha, or copy all. With
  // replace set it is the last, so transparent pixels of the frame overwrite the picture as well.
  const bool alpha = frame->HasAlpha() && !replace;
  const bool transparent = !alpha && frame->IsTransparent() && !replace;
  for (int32_t row = skip_y; row < height; ++row) {
    if (frame->GetLine(source.get(), row) == 0 || picture->GetLine(target.get(), y + row) == 0)
      return false;
    for (int32_t column = skip_x; column < width; ++column) {
      const uint32_t s = source[size_t(column)];
      uint32_t& d = target[size_t(x + column)];
      const uint32_t a = s >> 24;
      if (alpha) {
        if (a == 255) {
          d = s;
        } else if (a != 0) {
          d = BlendPixel(s, d);
        }
      } else if (!transparent || a != 0) {
        d = s;
      }
    }
    // Rows are written as they are finished, so a failure further down leaves the picture partly
    // drawn; Compose and AddListener throw theirs away.
    if (picture->SetLine(target.get(), y + row) != 0) return false;
  }
  return true;
}

uint32_t AnimatedImageSource::BlendPixel(uint32_t source, uint32_t destination) {
  const int32_t a = int32_t(source >> 24), da = int32_t(destination >> 24);
  // A fully clear destination must not tint the result with its leftover colour.
  if (da == 0) return source;
  // The weight is the source's share of the summed alpha, in 256ths. For a = da = 64 it is 16384 /
  // 129 = 127, about half, and the alpha below becomes 64 + (192 * 64 >> 8) = 112. Over an opaque
  // pixel, a = 128 gives 128, so a channel goes from 100 towards 200 as far as 150.
  const int32_t w = (a * 256) / (std::min(a + da, 255) + 1);
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 24; shift += 8) {
    const int32_t c = int32_t((destination >> shift) & 0xFF),
                  sc = int32_t((source >> shift) & 0xFF);
    out |= uint32_t((c + (((sc - c) * w) >> 8)) & 0xFF) << shift;
  }
  const int32_t alpha = da + (((256 - da) * a) >> 8);
  return out | (uint32_t(std::min(alpha, 255)) << 24);
}

// Builds the picture shown while the target is on screen, before its own disposal. Say frame 0 is
// full and kept, 1 is partial and kept, 2 is partial with disposal 2, and 3 is the target drawn
// over 2: the walk stacks 2 and 1 and stops at 0, then 0 is copied, 1 is drawn, the rectangle of 2
// is cleared and 3 is drawn. Null means a step failed.
Own<PortBitmap> AnimatedImageSource::Compose(AnimationFrame* target) {
  Own<PortBitmap> picture = MakeFullSize(target);
  if (!picture) return nullptr;
  if (!target->base) {
    if (HasFlag(target, ANIMATION_FRAME_STANDS_ALONE)) {
      if (!CopyPicture(picture.get(), target->bitmap.get())) return nullptr;
      return picture;
    }
    if (!ClearRect(picture.get(), nullptr) ||
        !DrawOver(picture.get(), target->bitmap.get(), target->rect.x, target->rect.y,
                  target->replace)) {
      return nullptr;
    }
    return picture;
  }
  // The chain is walked with the stack, never by recursion.
  int32_t depth = 0;
  AnimationFrame* n = target->base;
  // Goes down until a frame can supply a picture without anything below it. AddFrame keeps the
  // stack at least as large as the frame count, so the depth test does not cut a chain short.
  while (!HasFlag(n, ANIMATION_FRAME_STANDS_ALONE) && !n->composed && n->base &&
         depth < stack_capacity_) {
    stack_[size_t(depth++)] = n;
    n = n->base;
  }
  bool ok = true;
  if (n->composed) {
    ok = CopyPicture(picture.get(), n->composed.get());
  } else if (HasFlag(n, ANIMATION_FRAME_STANDS_ALONE)) {
    ok = CopyPicture(picture.get(), n->bitmap.get());
  } else {
    // There is nothing beneath to blend with, so the pixels are copied as they are.
    ok = ClearRect(picture.get(), nullptr) &&
         DrawOver(picture.get(), n->bitmap.get(), n->rect.x, n->rect.y, true);
  }
  // The picture so far shows this frame still in place, also when it came from a composed one, so
  // its disposal is applied now.
  if (ok && n->disposal == 2) ok = ClearRect(picture.get(), &n->rect);
  AnimationFrame* under = n;
  while (ok && depth > 0) {
    AnimationFrame* popped = stack_[size_t(--depth)];
    // A frame that is cleared afterwards need not be drawn at all: clearing its rectangle leaves
    // the same canvas. Even that is skipped when the frame beneath has just cleared the same
    // rectangle. Disposal 3 does not turn up here, as AddFrame passes over such frames when it
    // picks a base.
    if (popped->disposal != 2) {
      ok = DrawOver(picture.get(), popped->bitmap.get(), popped->rect.x, popped->rect.y,
                    popped->replace);
    } else if (!(under->disposal == 2 && under->rect.x == popped->rect.x &&
                 under->rect.y == popped->rect.y && under->rect.width == popped->rect.width &&
                 under->rect.height == popped->rect.height)) {
      ok = ClearRect(picture.get(), &popped->rect);
    }
    under = popped;
  }
  if (ok)
    ok = DrawOver(picture.get(), target->bitmap.get(), target->rect.x, target->rect.y,
                  target->replace);
  if (!ok) return nullptr;
  return picture;
}

// The frame keeps ownership of the result. A composed picture may go once this cursor moves its
// hold to another frame, is synchronised or is removed, so the pointer should not be kept beyond
// that. Without a listener the first frame's own bitmap is returned and nothing is held.
PortBitmap* AnimatedImageSource::GetBitmap(ImageListener* listener) {
  if (!listener) {
    AnimationFrame* first = FirstFrame();
    return first ? first->bitmap.get() : nullptr;
  }
  AnimationCursor* cursor = FindCursor(listener);
  if (!cursor) return nullptr;
  AnimationFrame* frame = FrameAt(cursor->index);
  if (!frame) return nullptr;
  const bool direct = HasFlag(frame, ANIMATION_FRAME_STANDS_ALONE) && frame->bitmap->Supports(1);
  bool composed_now = false;
  if (!direct && !frame->composed) {
    frame->composed = Compose(frame);
    if (!frame->composed) return nullptr;
    composed_now = true;
  }
  // The new hold is taken before the old one is dropped. If both are the same frame with one user,
  // the count goes 1, 2, 1; the other order would reach 0 and free the picture about to be
  // returned.
  ++frame->users;
  AnimationFrame* held = cursor->held;
  cursor->held = frame;
  cursor->previous_index = cursor->index;
  if (held) Release(held);
  if (composed_now) {
    // Counted as the platform counts a transparent full-size bitmap, whatever kind it is.
    frame->accounted_bytes = PortBitmap::GetByteCount(width_, height_, true, false, false);
    ImageManagerImpl* manager = image_ ? image_->Manager() : nullptr;
    if (manager) {
      manager->AddBytes(frame->accounted_bytes);
      manager->Purge();
    }
  }
  return direct ? frame->bitmap.get() : frame->composed.get();
}

// The last user takes the picture and its counted bytes with it; a later GetBitmap composes it
// again. Frames whose picture was not counted have zero bytes here and leave the total alone.
void AnimatedImageSource::Release(AnimationFrame* frame) {
  if (--frame->users > 0) return;
  frame->users = 0;
  if (frame->accounted_bytes != 0 && image_ && image_->Manager())
    image_->Manager()->AddBytes(-frame->accounted_bytes);
  frame->accounted_bytes = 0;
  frame->composed.reset();
}

// Resets the user counts without looking at cursors, so it may run only when none is left holding
// a frame. Both callers see to that.
void AnimatedImageSource::FreeComposed() {
  for (AnimationFrame* frame = FirstFrame(); frame; frame = frame->NextFrame()) {
    if (frame->accounted_bytes != 0 && image_ && image_->Manager()) {
      image_->Manager()->AddBytes(-frame->accounted_bytes);
    }
    frame->accounted_bytes = 0;
    frame->users = 0;
    frame->composed.reset();
  }
}

Status AnimatedImageSource::AddListener(ImageListener* listener) {
  // Adding a listener again only raises its count, so it needs as many RemoveListener calls before
  // the cursor goes.
  if (AnimationCursor* cursor = FindCursor(listener)) {
    ++cursor->ref_count;
    return STATUS_OK;
  }
  Own<AnimationCursor> cursor = MakeOwn<AnimationCursor>();
  if (!cursor) return STATUS_NO_MEMORY;
  cursor->listener = listener;
  // If the table refuses the entry, the local still owns the cursor and deletes it; ownership
  // passes over only after success.
  RETURN_IF_ERROR(cursors_.Add(listener, cursor.get()));
  (void)cursor.release();
  AnimationFrame* first = FirstFrame();
  if (first && !first->composed) {
    // Not counted: frame 0's picture stays while the animation has cursors.
    Own<PortBitmap> picture = MakeFullSize(first);
    bool ok = picture != nullptr;
    if (ok) {
      ok = ClearRect(picture.get(), nullptr) &&
           DrawOver(picture.get(), first->bitmap.get(), first->rect.x, first->rect.y,
                    first->replace);
    }
    // Undoes the registration, so a failed call leaves no cursor behind.
    if (!ok) {
      AnimationCursor* removed = nullptr;
      (void)cursors_.Remove(listener, reinterpret_cast<void**>(&removed));
      delete removed;  // made above, never held a frame
      return STATUS_NO_MEMORY;
    }
    first->composed = std::move(picture);
  }
  return STATUS_OK;
}

void AnimatedImageSource::RemoveListener(ImageListener* listener) {
  AnimationCursor* cursor = FindCursor(listener);
  if (!cursor || --cursor->ref_count > 0) return;
  (void)cursors_.Remove(listener, nullptr);
  if (cursor->held) Release(cursor->held);
  delete cursor;  // the table's entry, removed above
  // The last listener takes the derived bitmaps with it. The decoded frames stay, so a listener
  // added later can play from the start.
  if (cursors_.GetCount() == 0) {
    tile_.Release();
    effect_.Release();
    FreeComposed();
  }
}

bool AnimatedImageSource::IsLoopingPossible(const AnimationCursor& cursor) const {
  // Until the animation is complete, the last frame in the list may not be the final one, so there
  // is no wrapping yet. The count is of plays, not wraps: with 3, loops may go to 1 and 2, and at
  // 2 the test 2 + 1 < 3 fails, which ends the third play. Zero loops forever.
  return complete_ && (loop_count_ == 0 || cursor.loops + 1 < loop_count_);
}

int32_t AnimatedImageSource::GetDelay(ImageListener* listener) {
  AnimationCursor* cursor = FindCursor(listener);
  if (!cursor) return -1;
  AnimationFrame* frame = FrameAt(cursor->index);
  if (!frame) return -1;
  // -1 tells the caller there is no next step at present. The answer can change for the same
  // cursor when another frame is added or SetComplete is called.
  if (!frame->NextFrame() && !IsLoopingPossible(*cursor)) return -1;
  return frame->delay;
}

int32_t AnimatedImageSource::Advance(ImageListener* listener) {
  AnimationCursor* cursor = FindCursor(listener);
  if (!cursor) return 0;
  // Only the position moves; the held frame and previous_index stay as they are until GetBitmap.
  if (cursor->index + 1 < frame_count_) {
    ++cursor->index;
  } else if (IsLoopingPossible(*cursor)) {
    cursor->index = 0;
  } else {
    return 0;
  }
  // Index 0 is reached here only by wrapping, since the other branch leaves at least 1.
  if (cursor->index == 0) ++cursor->loops;
  return 1;
}

PixelRect AnimatedImageSource::GetUpdateRect(ImageListener* listener) {
  AnimationCursor* cursor = FindCursor(listener);
  if (!cursor) return PixelRect{};
  // At the start of a play, or with no frame shown yet, there is no earlier picture to compare
  // with, so everything is redrawn.
  if (cursor->index == 0 || cursor->previous_index < 0) {
    cursor->previous_index = -1;
    return PixelRect{0, 0, width_, height_};
  }
  AnimationFrame* current = FrameAt(cursor->index);
  AnimationFrame* start = FrameAt(cursor->previous_index);
  if (!current || !start) return PixelRect{0, 0, width_, height_};
  while (start->disposal == 3 && start->PreviousFrame()) start = start->PreviousFrame();
  // A kept start frame is already on screen and adds nothing, while a cleared one leaves an area
  // to repaint. Say frame 4 was shown, with disposal 3, after a kept frame 3, and the cursor is
  // now at 5: the start moves back to 3, and the result joins the rectangles of 4 and 5.
  PixelRect rect = start->disposal != 1 ? start->rect : PixelRect{};
  for (AnimationFrame* frame = start->NextFrame(); frame && frame != current;
       frame = frame->NextFrame()) {
    rect.UnionWith(frame->rect);
  }
  rect.UnionWith(current->rect);
  return rect;
}

void AnimatedImageSource::SyncAnimation(ImageListener* listener, ImageListener* from_listener) {
  AnimationCursor* cursor = FindCursor(listener);
  AnimationCursor* from = FindCursor(from_listener);
  if (!cursor || !from || cursor == from) return;
  cursor->index = from->index;
  cursor->loops = from->loops;
  cursor->previous_index = from->previous_index;
  // The held frame belongs to the old position. Dropping it here frees its picture if no other
  // cursor uses it, and the next GetBitmap takes hold of the new one.
  if (AnimationFrame* held = cursor->held) {
    cursor->held = nullptr;
    Release(held);
  }
}

int32_t AnimatedImageSource::BitsPerPixel() {
  AnimationFrame* first = FirstFrame();
  return first ? first->bitmap->GetBitsPerPixel() : 0;
}

PortBitmap* AnimatedImageSource::GetTileBitmap(ImageListener* listener, int32_t width,
                                               int32_t height) {
  // Goes through GetBitmap so that the cursor holds the frame the tile is made from; the picture
  // itself may be what comes back.
  PortBitmap* picture = GetBitmap(listener);
  if (!picture) return nullptr;
  // A kept tile of an earlier frame would show the wrong picture.
  tile_.Release();
  return tile_.Get(picture, width, height);
}
