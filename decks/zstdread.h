// zstd data decoded streaming as `zstd -d` decodes it: every frame in turn
// (a frame may not say its size), skippable frames skipped, the output held
// only as it is decoded and charged to the member's unpack budget.
#pragma once
#include <string>
#include <string_view>

#include "decks/zipread.h"

// what names the data in a refusal ("collection.anki21b").
std::string DecodeZstd(std::string_view frames, std::string_view what, UnpackBudget& budget,
                       void (*refuse)(const std::string& reason));
