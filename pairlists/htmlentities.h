// The table of named HTML entities that the text rule decodes: each name
// (without "&" and ";"), in byte order, and the text it stands for.
#pragma once
#include <cstddef>

// The texts are held in place, not pointed to, so that the table needs no
// relocation when a program starts and costs nothing until it is read.
struct HtmlEntity {
  char Name[32];
  char Text[8];  // UTF-8
};

extern const HtmlEntity HtmlEntityTable[];
extern const std::size_t HtmlEntityCount;
