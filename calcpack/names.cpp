#include "calcpack/names.h"

#include <cstddef>

#include "calcpack/refusal.h"

namespace {

bool IsCalcNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The calculator's own names: the operating system keeps them for its own
// variables (graph functions, data columns, window and statistics values), so
// a string of ours under one of them would collide with a setting or a result.
//
// 1. Numbered names, 1 to 99 without a leading zero:
//      y1..y99 functions, r1..r99 polar, xt1..xt99 and yt1..yt99 parametric,
//      z1..z99 3D, u1..u99 sequence, ui1..ui99 sequence initial values,
//      yi1..yi99 differential-equation initial values, c1..c99 data columns.
// 2. The system variables: every name the operating system encodes as a
//    system-variable tag of its own rather than as a name (window, zoom,
//    statistics, table, differential-equation and error settings), listed in
//    lower case since calculator names are not case-sensitive. Those holding Greek letters, sigma,
//    delta, a bar or a superscript (the theta window values, eye angles, sigma sums, x-bar,
//    R-squared, delta-x) cannot come out of CleanName and are left out.
// 3. "main", the folder every calculator has: not a variable name, but a
//    valid folder.
//
// Not reserved, and so accepted: single letters such as x, y, t, r, e or i
// (ordinary variables; the calculator's e and i constants are characters of
// their own), and y0, c0, y100 and the like. The names of built-in functions
// and commands are words of the language, not variables the system keeps, and
// are not checked here.
constexpr std::string_view NumberedPrefixes[] = {"y", "r", "xt", "yt", "z", "u", "ui", "yi", "c"};

// clang-format off
constexpr std::string_view SystemVariables[] = {
    // statistics results
    "sx", "sy", "nstat", "minx", "miny", "q1", "q3", "medstat", "maxx", "maxy", "corr",
    "medx1", "medx2", "medx3", "medy1", "medy2", "medy3", "regeq", "regcoef", "seed1", "seed2",
    // graph cursor, zoom factors and window
    "xc", "yc", "zc", "tc", "rc", "nc", "xfact", "yfact", "zfact", "xmin", "xmax", "xscl",
    "ymin", "ymax", "yscl", "xres", "xgrid", "ygrid", "zmin", "zmax", "zscl", "tmin", "tmax",
    "tstep", "nmin", "nmax", "plotstrt", "plotstep", "ncontour",
    // the saved zoom window
    "zxmin", "zxmax", "zxscl", "zymin", "zymax", "zyscl", "zxres", "ztmin", "ztmax", "ztstep",
    "zxgrid", "zygrid", "zzmin", "zzmax", "zzscl", "znmin", "znmax", "zpltstep", "zpltstrt",
    // differential equations
    "fldpic", "tplot", "diftol", "t0", "dtime", "ncurves", "fldres", "estep", "zt0de",
    "ztmaxde", "ztstepde", "ztplotde",
    // table, data and matrix editor, errors
    "tblinput", "tblstart", "sysmath", "sysdata", "ok", "errornum",
};
// clang-format on

// "1" to "99": one or two digits, no leading zero.
bool IsOneTo99(std::string_view s) {
  if (s.empty() || s.size() > 2 || s[0] == '0') return false;
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The last part of a path, cut at its last dot: the base before it and the
// extension from the dot on (empty when the name has no dot).
struct FileNameParts {
  std::string_view Base, Extension;
};
FileNameParts SplitFileName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return {file, {}};
  return {file.substr(0, dot), file.substr(dot)};
}

// Why a cleaned name cannot be used, or empty when it can.
std::string NameFault(std::string_view name, bool isFolder) {
  if (name.empty()) return "is empty";
  if (IsDigit(name[0])) return "begins with a digit";
  if (IsReservedName(name, isFolder)) return "is one of the calculator's own names";
  return "";
}

}  // namespace

std::string CleanName(std::string_view raw) {
  std::string out;
  for (char c : LowerAscii(raw)) {
    if (out.size() == CalcNameMax) break;
    if (IsCalcNameChar(c)) out.push_back(c);
  }
  return out;
}

DerivedName VariableNameFor(std::string_view outPath) {
  std::string_view base = SplitFileName(outPath).Base;
  return DerivedName{std::string(base), CleanName(base)};
}

bool IsReservedName(std::string_view name, bool isFolder) {
  if (name == "main") return !isFolder;
  for (std::string_view prefix : NumberedPrefixes) {
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
        IsOneTo99(name.substr(prefix.size())))
      return true;
  }
  for (std::string_view sys : SystemVariables)
    if (name == sys) return true;
  return false;
}

CalcForm FormForPath(std::string_view outPath) {
  std::string ext = LowerAscii(SplitFileName(outPath).Extension);
  if (ext == ".89s") return CalcForm::Ti89;
  if (ext == ".9xs") return CalcForm::Ti92Plus;
  if (ext == ".v2s") return CalcForm::Voyage200;
  Refuse(std::string(outPath) +
         ": the variable file must end in .89s (TI-89), .9xs (TI-92 Plus) or .v2s (Voyage 200)");
}

void CheckVariableName(const DerivedName& derived, std::string_view outPath) {
  std::string fault = NameFault(derived.Name, false);
  if (fault.empty()) return;
  std::string what = derived.Name == derived.Base ? "the variable name \"" + derived.Name + "\""
                                                  : "the variable name \"" + derived.Name +
                                                        "\" made of \"" + derived.Base + "\"";
  Refuse(std::string(outPath) + ": " + what + " " + fault);
}

void CheckFolderName(std::string_view folder) {
  std::string quoted = "the folder name \"" + std::string(folder) + "\"";
  if (folder.empty()) Refuse(quoted + " is empty");
  if (folder.size() > CalcNameMax) Refuse(quoted + " is longer than 8 characters");
  if (LowerAscii(folder) != folder) Refuse(quoted + " is not in lower case");
  for (char c : folder)
    if (!IsCalcNameChar(c)) Refuse(quoted + " holds a character other than a-z, 0-9 and _");
  std::string fault = NameFault(folder, true);
  if (!fault.empty()) Refuse(quoted + " " + fault);
}
