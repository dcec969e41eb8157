/*
 * Generates MIME boundary texts, finds them in data and writes them as delimiter lines. Each
 * boundary heads a linked list of observers; Generate replaces the text and then tells them, which
 * is how a BoundaryParam keeps its header value equal to the boundary used in the body.
 * MimeBoundaryList::MakeUnique runs Generate again for texts that clash. The random characters
 * come from one state shared by all boundaries.
 */
#include "core/net/mime_boundary.h"

#include <cstring>

#include "core/base/time/core_clock.h"

namespace {

constexpr char BOUNDARY_CHARACTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t BOUNDARY_RANDOM_FOR_CHILD = 8;
constexpr size_t BOUNDARY_DEFAULT_LENGTH = 24;
constexpr std::string_view BOUNDARY_LEAD = "----------";

uint64_t g_boundary_random = 0;

// splitmix64, seeded from the clock and an address: boundaries need to be
// unlikely in the data, not secret.
char RandomBoundaryCharacter() {
  uint64_t& state = g_boundary_random;
  if (state == 0) {
    CoreClock* clock = CurrentCoreClock();
    state = static_cast<uint64_t>(clock ? clock->TickMs() * 1000.0 + clock->WallMs() : 0.0) ^
            reinterpret_cast<uintptr_t>(&state) ^ 0x9E3779B97F4A7C15ull;
  }
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The remainder is 0 to 61, one index for each of the 62 characters, so the terminating zero is
  // never picked.
  return BOUNDARY_CHARACTERS[z % 62];
}

}  // namespace

// A nonzero seed makes the following characters repeatable; zero makes the next use seed itself
// from the clock.
void SeedMimeBoundaryRandom(uint64_t seed) noexcept { g_boundary_random = seed; }

MimeBoundaryObserver::~MimeBoundaryObserver() { StopObserving(); }

// An observer has a single link and so can be in one list at a time: it leaves the old list before
// joining the front of the new one. Null just ends the observing.
void MimeBoundaryObserver::Observe(MimeBoundary* boundary) noexcept {
  StopObserving();
  if (!boundary) return;
  subject_ = boundary;
  next_observer_ = boundary->observers_;
  boundary->observers_ = this;
}

void MimeBoundaryObserver::StopObserving() noexcept {
  if (!subject_) return;
  // Walking the links rather than the observers lets the first entry be removed in the same way as
  // a later one.
  for (MimeBoundaryObserver** link = &subject_->observers_; *link; link = &(*link)->next_observer_) {
    if (*link == this) {
      *link = next_observer_;
      break;
    }
  }
  subject_ = nullptr;
  next_observer_ = nullptr;
}

// StopObserving takes the head off the list, so the loop ends, and no observer keeps a pointer to
// the destroyed boundary.
MimeBoundary::~MimeBoundary() {
  while (observers_) observers_->StopObserving();
}

// Without a parent text, a minimum of 0 gives 24 characters, 10 dashes and 14 random, and a
// minimum of 30 gives 10 and 20. A parent text of 24 gives 32, whatever the minimum. The old text
// is replaced only after the steps that can fail, so on an error it stays and no observer is told.
Status MimeBoundary::Generate(const MimeBoundary* parent, size_t minimum_length) noexcept {
  const std::string_view base = parent && parent->text_.Size() ? parent->Text() : std::string_view();
  const std::string_view lead = base.empty() ? BOUNDARY_LEAD : base;
  size_t length = lead.size() + BOUNDARY_RANDOM_FOR_CHILD;
  if (base.empty()) length = minimum_length < 25 ? BOUNDARY_DEFAULT_LENGTH : minimum_length;
  Own<char[]> text = MakeOwnArray<char>(length + 1);
  if (!text) return STATUS_NO_MEMORY;
  // Kept so that MakeUnique can make the same kind of text again.
  if (base.empty()) {
    prefix_.Clear();
  } else {
    RETURN_IF_ERROR(prefix_.Set(base));
  }
  std::memcpy(text.get(), lead.data(), lead.size());
  for (size_t i = lead.size(); i < length; ++i) text[i] = RandomBoundaryCharacter();
  text[length] = 0;
  text_.Adopt(std::move(text), length);
  minimum_length_ = minimum_length;
  for (MimeBoundaryObserver* observer = observers_; observer;) {
    // Read before the call, because an observer that stops observing during the event clears its
    // own link.
    MimeBoundaryObserver* next = observer->next_observer_;
    observer->OnBoundaryEvent(MIME_BOUNDARY_CHANGED, *this);
    observer = next;
  }
  return STATUS_OK;
}

// Returns 2 for a whole match, 1 when the data ends in the beginning of the text, and 0 otherwise,
// with *position left alone. For the text "--ab" and the data "xy--a" the tail "--a" fits, giving
// 1 and position 2; more data must decide whether the boundary is really there.
int MimeBoundary::FindInData(const char* data, size_t length, size_t* position) const noexcept {
  const std::string_view text = Text();
  if (text.empty() || !data) return 0;
  const std::string_view haystack(data, length);
  const size_t found = haystack.find(text);
  if (found != std::string_view::npos) {
    if (position) *position = found;
    return 2;
  }
  // The longest tail of the data that begins the text.
  const size_t longest = std::min(length, text.size() - 1);
  for (size_t tail = longest; tail > 0; --tail) {
    if (haystack.substr(length - tail) == text.substr(0, tail)) {
      if (position) *position = length - tail;
      return 1;
    }
  }
  return 0;
}

// Must count exactly what WriteDelimiter puts out, since that relies on it for the room check. For
// a text of 24 characters it is 30 for the next form, 32 for the closing form and 28 for any
// other.
size_t MimeBoundary::DelimiterLength(int form) const noexcept {
  return (form == MIME_DELIMITER_NEXT || form == MIME_DELIMITER_CLOSE ? 2 : 0) + 2 + text_.Size() +
         (form == MIME_DELIMITER_CLOSE ? 2 : 0) + 2;
}

// Returns the end of what was written, without a terminating zero. Getting the buffer itself back
// means that it was null or too small and nothing was written.
char* MimeBoundary::WriteDelimiter(char* buffer, size_t room, int form) const noexcept {
  if (!buffer || room < DelimiterLength(form)) return buffer;
  char* out = buffer;
  auto put = [&out](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    out += text.size();
  };
  if (form == MIME_DELIMITER_NEXT || form == MIME_DELIMITER_CLOSE) put("\r\n");
  put("--");
  put(Text());
  if (form == MIME_DELIMITER_CLOSE) put("--");
  put("\r\n");
  return out;
}

Status MimeBoundaryList::MakeUnique() noexcept {
  for (auto* boundary = First(); boundary; boundary = static_cast<MimeBoundary*>(boundary->Next())) {
    // A new text is compared again from the start, as it could clash as well. Two empty texts also
    // clash, so the later one is given a text.
    for (;;) {
      bool clash = false;
      // Only against the earlier ones: a parent comes before its children
      // and keeps its text, so theirs still begin with it.
      for (auto* other = First(); other != boundary && !clash; other = static_cast<MimeBoundary*>(other->Next())) {
        clash = other->Text() == boundary->Text();
      }
      if (!clash) break;
      // Made again of the same parts: the parent's text or the lead.
      MimeBoundary parent;
      // With no prefix the temporary parent stays empty, and Generate falls back to the lead.
      if (boundary->prefix_.Size()) RETURN_IF_ERROR(parent.text_.Set(boundary->prefix_.View()));
      RETURN_IF_ERROR(boundary->Generate(&parent, boundary->minimum_length_));
    }
  }
  return STATUS_OK;
}

// A boundary without a text yet is no error: the value is filled in when Generate reports the
// first one. The quote choice is kept for those later updates.
Status BoundaryParam::Bind(std::string_view name, MimeBoundary* boundary, bool quote) noexcept {
  RETURN_IF_ERROR(SetName(name));
  quote_ = quote;
  Observe(boundary);
  return boundary && !boundary->Text().empty() ? SetValue(boundary->Text(), quote) : STATUS_OK;
}

void BoundaryParam::OnBoundaryEvent(int event, const MimeBoundary& boundary) noexcept {
  // Out of memory drops the old text: a stale boundary would not match the body.
  if (event == MIME_BOUNDARY_CHANGED && !SetValue(boundary.Text(), quote_).IsOk()) ClearValue();
}
