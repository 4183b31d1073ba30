// Anki's packages, every generation: the collection picked as Anki picks it
// (the "meta" member's version, else collection.anki21, else
// collection.anki2), unpacked (zstd for collection.anki21b), opened read-only
// from memory, and its decks, note types and notes taken out, from the JSON
// of the older schema or the tables of the newer one.
#pragma once
#include <string_view>
#include <vector>

#include "decks/package.h"
#include "decks/zipread.h"

// Whether the zip's members are those of an Anki package.
bool IsAnkiPackage(const std::vector<ZipMember>& members);

// Holds the notes in contents, or gives them to the request's Take.
void ReadAnkiPackage(const PackageRequest& request, const std::vector<ZipMember>& members,
                     PackageContents& contents);

// The version the "meta" member gives (protobuf field 1), 0 when it gives none.
int AnkiMetaVersion(std::string_view meta);
