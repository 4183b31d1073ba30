// The texts every program of calctools says alike: the version, the line
// that follows a refused command line, and a failed write of its output.
#pragma once
#include <string>
#include <string_view>

// The whole --version text, "PROGRAM (calctools) VERSION" first.
std::string VersionText(std::string_view program);

// "Try 'PROGRAM --help' for more information.", without a line end.
std::string TryHelpText(std::string_view program);

// "PROGRAM: write error: " and the system's words for the error number,
// without a line end.
std::string WriteErrorText(std::string_view program, int error);
