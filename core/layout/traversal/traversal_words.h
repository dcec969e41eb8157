// What the visitors that copy or match text ask of a word as the walk
// reports it.
#pragma once

#include "core/layout/traversal/box_traversal.h"

// The word is followed by white space: its own, or that of the empty
// words after it (punctuation leaves its space to an empty word, which the
// walk does not report).
bool IsFollowedBySpace(const TraversalWordVisit& word) noexcept;
// The word is the first reported of its box and the empty words before it
// hold white space: the space the text begins with.
bool IsPrecededBySpace(const TraversalWordVisit& word) noexcept;
