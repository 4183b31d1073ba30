// Calcpack's checks of the calculator names it writes (the rules are
// calcformat/calcname.h's): the variable name taken from OUT's file name, the
// folder name, and the form OUT's extension asks for.
#pragma once
#include <string>
#include <string_view>

#include "calcpack/varfile.h"

// The variable name OUT gives, next to the file name it came from.
struct DerivedName {
  std::string Base;  // OUT's file name without directory and extension
  std::string Name;  // Base made a calculator name (CalcNameOf)
};

// The extension of a path's last component: from its last dot on, or empty
// when it has none.
std::string_view FileExtension(std::string_view path);

// The last path component of OUT, without what follows its last dot.
DerivedName VariableNameFor(std::string_view outPath);

// The form OUT's extension asks for: .89s TI-89 (and TI-89 Titanium), .9xs
// TI-92 Plus, .v2s Voyage 200, in either case, and the same with "t" for a
// text. Any other extension is refused.
CalcForm FormForPath(std::string_view outPath);

// The variable OUT's extension asks for: a string (.89s, .9xs, .v2s), which
// a dictionary program reads, or a text (.89t, .9xt, .v2t), which the
// calculator's Text Editor opens.
enum class VariableKind { String, Text };
VariableKind KindForPath(std::string_view outPath);

// Refuse (exit 1) a derived variable name that is empty, begins with a digit
// or is reserved.
void CheckVariableName(const DerivedName& derived, std::string_view outPath);

// The calculator folder of the FOLDER operand, folded as a variable's name
// is ("Vocab" gives "vocab"); one that folds to no usable name is refused.
std::string FolderNameFor(std::string_view given);
