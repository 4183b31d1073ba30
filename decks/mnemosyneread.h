// Mnemosyne's card sets (.cards): a zip of cards.xml, a log of the tags,
// facts and cards it adds, and METADATA. Each fact is one note; its tags are
// its decks, and its card type (or the type a cloned type is made from) gives
// its note type.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "decks/package.h"
#include "decks/zipread.h"

bool IsMnemosyneCardSet(const std::vector<ZipMember>& members);

void ReadMnemosyneCardSet(std::string_view zip, const std::vector<ZipMember>& members,
                          void (*refuse)(const std::string& reason), PackageContents& contents);
