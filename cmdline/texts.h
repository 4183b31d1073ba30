// The texts every program of calctools says alike: the version, the line
// that follows a refused command line, and a failed write of its output.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The whole --version text, "PROGRAM (calctools) VERSION" first.
std::string VersionText(std::string_view program);

// "Try 'PROGRAM --help' for more information.", without a line end.
std::string TryHelpText(std::string_view program);

// The refusal of a line short of operands, naming what is missing as the
// usage names it, after the last operand given: "missing NAME after
// deck.apkg", "missing RECORD-SIZE after 0", "missing IN.dat, OUT.89s and
// FOLDER". `wanted` are the names of all the form's operands, in order.
std::string MissingOperandsText(const std::vector<std::string>& given,
                                const std::vector<std::string>& wanted);

// "PROGRAM: write error: " and the system's words for the error number,
// without a line end.
std::string WriteErrorText(std::string_view program, int error);
