// The table of named HTML entities that the text rule decodes: each name
// (without "&" and ";"), in byte order, and the text it stands for.
#pragma once
#include <cstddef>

struct HtmlEntity {
  const char* Name;
  const char* Text;  // UTF-8
};

extern const HtmlEntity HtmlEntityTable[];
extern const std::size_t HtmlEntityCount;
