// Calculator names: how a file name becomes the name of a variable, which
// names a variable or folder cannot take, and the names of the parts of a
// text split across several variables. The programs check a name with these
// before they write anything, and Calcpack with the same rules when it packs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A variable or folder name has 1 to 8 characters.
constexpr std::size_t CalcNameMax = 8;

// The calculator name of raw (UTF-8 when it is valid UTF-8 holding a
// multi-byte character; otherwise a character a byte, byteChar giving the
// character of a byte above 0x7F in the host's own set): accented letters
// folded to plain ones (é to e, œ to oe, ß to ss), capitals lowered, every
// character but a-z, 0-9 and "_" dropped, cut to CalcNameMax characters.
std::string CalcNameOf(std::string_view raw, char32_t (*byteChar)(std::uint8_t code));

// A name the calculator keeps for its own variables (see calcname.cpp).
// isFolder: "main" is the calculator's own folder and may be named as one.
bool IsReservedCalcName(std::string_view name, bool isFolder);

// Why a cleaned variable name cannot be used ("is empty", "begins with a
// digit", "is one of the calculator's own names"), or "" when it can.
std::string CalcNameFault(std::string_view name);

// Why a folder name, folded by CalcNameOf as a variable's name is
// ("Vocab" is the folder "vocab"), cannot be used, or "" when it can: it is
// empty, begins with a digit or is one the calculator keeps ("main" is the
// calculator's own folder and may be named).
std::string CalcFolderFault(std::string_view folder);

// The most parts a text is split into: their numbers take two digits.
constexpr std::size_t MaxSplitParts = 99;

// The variable name of part number (from 1) of a split text whose stem is
// name: the stem cut so that it and the number fit in CalcNameMax
// characters ("animaux1", "animau10"). A "_" goes between them where the cut
// stem ends in a digit, so that no two parts share a name, or where stem and
// number would make one of the calculator's own names ("y_1").
std::string CalcPartName(std::string_view stem, std::size_t number);

// The file extensions of a model named as the programs' --model takes it
// ("ti89", "ti92plus", "v200"): ".89s", ".9xs", ".v2s"; an empty view for
// any other word.
std::string_view ModelExtension(std::string_view model);
