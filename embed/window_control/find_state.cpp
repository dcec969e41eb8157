/*
 * Carries one window's text search across separate host requests. SearchWithState fills or updates
 * the caller's slot first and then searches with it. The setters for text and search values
 * compare before they write, so a difference raises the restart flag while a repeated request goes
 * on from its last match.
 */
#include "embed/window_control/find_state.h"

#include "embed/calls/druv_document_services.h"

Own<FindState> FindState::Make(std::u16string_view text, const intptr_t (&values)[VALUE_COUNT],
                               const intptr_t (&further)[FURTHER_COUNT]) {
  Own<FindState> state(new (std::nothrow) FindState());
  if (!state) return nullptr;
  if (state->text_.Set(text.data(), static_cast<int>(text.size())).IsError()) return nullptr;
  for (int i = 0; i < VALUE_COUNT; ++i) state->values_[i] = values[i];
  state->SetFurther(further);
  return state;
}

Status FindState::SetText(std::u16string_view text) {
  if (Text() == text) return STATUS_OK;
  // Read before Set overwrites the old length.
  const bool was_empty = text_.Length() == 0;
  RETURN_IF_ERROR(text_.Set(text.data(), static_cast<int>(text.size())));
  if (!was_empty) StartAfresh();
  return STATUS_OK;
}

void FindState::SetValue(int index, intptr_t value) {
  if (values_[index] == value) return;
  values_[index] = value;
  StartAfresh();
}

// No comparison here: a change in these values alone keeps the last match and the restart flag.
void FindState::SetFurther(const intptr_t (&further)[FURTHER_COUNT]) {
  for (int i = 0; i < FURTHER_COUNT; ++i) further_[i] = further[i];
}

int32_t SearchWithState(Own<FindState>* slot, DruvPageSearch* search, BrowserWindow* window,
                        std::u16string_view text, const intptr_t (&values)[FindState::VALUE_COUNT],
                        const intptr_t (&further)[FindState::FURTHER_COUNT]) {
  if (!*slot) {
    *slot = FindState::Make(text, values, further);
    if (!*slot) return STATUS_NO_MEMORY.Value();
  } else {
    FindState* state = slot->get();
    if (state->SetText(text).IsError()) return STATUS_NO_MEMORY.Value();
    for (int i = 0; i < FindState::VALUE_COUNT; ++i) state->SetValue(i, values[i]);
    state->SetFurther(further);
  }
  FindState* state = slot->get();
  // The slot is already filled or updated by now, and its restart flag stays as it is.
  if (!search) return 0;
  int32_t found = search->SearchFrom(window, state);
  // Wraps round: with further {0, 1} and an unchanged text, a miss after the last match forgets
  // that match and searches again.
  if (found != DruvPageSearch::FOUND && further[FindState::FURTHER_COUNT - 1] != 0 &&
      !state->Restart() && found != STATUS_NO_MEMORY.Value()) {
    state->ClearLastMatch();
    found = search->SearchFrom(window, state);
  }
  // Cleared only now because the condition above reads it.
  state->ClearRestart();
  if (found == STATUS_NO_MEMORY.Value()) return found;
  return found == DruvPageSearch::FOUND ? 1 : 0;
}
