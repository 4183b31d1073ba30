// Short names: the DOS name rules and the aliases of host names. A host name
// that is a valid DOS name stands as itself; any other gets an alias
// (VOCABU~1.TXT) that stays with it for the run.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/text.h"
#include "platform/dosfs/listing.h"

// Case folding of code page 437: ASCII letters and the accented letters that
// have both cases in the code page.
unsigned char DosUpper(unsigned char c);
std::string FoldDos(std::string_view s);

// Whether a name is a valid DOS 8.3 name as it stands: a base of 1 to 8
// characters, optionally one dot and 1 to 3 more; no control character, no
// blank, none of *?/\|<>:"+=,;[] (code page 437 characters from 0x80 are
// allowed).
bool IsValidDosName(const Text& name);

// The DOS name of a host name that needs no alias (its code page 437 form),
// or false.
bool PlainDosName(std::string_view host, std::string& cp);

// Gives the entries of a listing just read that have no DOS name yet
// (NameLen 0) their aliases. Aliases are numbered per stem (base and
// extension) in the order of the sorted host names, skipping a number whose
// alias is another entry's DOS name (case ignored); from ~10 on the base is
// shortened so that the name keeps 8 characters. Leading dots do not count
// for the alias (.profile gives PROFIL~1). An alias once given in a folder
// stays with its host name for the rest of the run while that name exists and
// no real name takes it, so entries that come and go do not renumber the
// aliases of a path already handed out. A listing whose read failed (its
// ReadError) gives no new alias: its entries that would need one are dropped,
// and the remembered aliases stay as they were. A whole listing becomes the
// folder's remembered one. The listing's AliasedByHost then holds the places
// of its aliased entries in the order of their host names.
void GiveAliases(const std::shared_ptr<FolderListing>& read);

// The alias a folder on a path gets when its parent cannot be listed: the one
// remembered for it, or the first of its stem that no remembered alias and no
// host entry of exactly that name holds; it is remembered, so that it
// resolves back to its own host name.
std::string AliasInUnlistedFolder(const std::string& hostFolder, const std::string& hostName);
// The host name a remembered alias of that folder stands for (case ignored),
// or false.
bool RememberedHostName(const std::string& hostFolder, const Text& alias, std::string& hostName);
