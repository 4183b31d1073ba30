// One zstd frame decoded streaming (a frame may not say its size), with the
// same bound on what it may grow to as a zip member.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// what names the data in a refusal ("collection.anki21b").
std::string DecodeZstd(std::string_view frame, std::string_view what, std::uint64_t limit,
                       void (*refuse)(const std::string& reason));
