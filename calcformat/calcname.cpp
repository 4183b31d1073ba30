#include "calcformat/calcname.h"

#include "calcformat/utf8.h"

namespace {

bool IsCalcNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The plain letters an accented letter is typed as on the calculator's
// keyboard, small and capital alike; empty for any other character.
std::string_view FoldedLetters(char32_t cp) {
  static constexpr struct {
    std::u32string_view Letters;
    std::string_view Plain;
  } folds[] = {
      {U"éèêëÉÈÊË", "e"}, {U"àâäÀÂÄ", "a"}, {U"çÇ", "c"}, {U"îïÎÏ", "i"},
      {U"ôöÔÖ", "o"},     {U"ùûüÙÛÜ", "u"}, {U"ÿŸ", "y"}, {U"ñÑ", "n"},
      {U"œŒ", "oe"},      {U"æÆ", "ae"},    {U"ß", "ss"},
  };
  for (const auto& fold : folds)
    if (fold.Letters.find(cp) != std::u32string_view::npos) return fold.Plain;
  return {};
}

// Whether raw is to be read as UTF-8: valid, and holding at least one
// multi-byte character, as Calcpack reads a text.
bool ReadsAsUtf8(std::string_view raw) {
  bool multiByte = false;
  for (std::size_t i = 0; i < raw.size();) {
    char32_t cp;
    const std::size_t n = DecodeUtf8(raw.substr(i), cp);
    if (n == 0) return false;
    multiByte = multiByte || n > 1;
    i += n;
  }
  return multiByte;
}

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
//    lower case since calculator names are not case-sensitive. Those holding
//    Greek letters, sigma, delta, a bar or a superscript (the theta window
//    values, eye angles, sigma sums, x-bar, R-squared, delta-x) cannot come
//    out of CalcNameOf and are left out.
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

std::string NameFault(std::string_view name, bool isFolder) {
  if (name.empty()) return "is empty";
  if (IsDigit(name[0])) return "begins with a digit";
  if (IsReservedCalcName(name, isFolder)) return "is one of the calculator's own names";
  return "";
}

}  // namespace

std::string CalcNameOf(std::string_view raw, char32_t (*byteChar)(std::uint8_t code)) {
  const bool utf8 = ReadsAsUtf8(raw);
  std::string out;
  auto keep = [&](char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (IsCalcNameChar(c) && out.size() < CalcNameMax) out.push_back(c);
  };
  for (std::size_t i = 0; i < raw.size();) {
    char32_t cp = static_cast<unsigned char>(raw[i]);
    std::size_t n = 1;
    if (utf8) n = DecodeUtf8(raw.substr(i), cp);
    else if (cp >= 0x80) cp = byteChar(static_cast<std::uint8_t>(cp));
    i += n;
    if (cp < 0x80) keep(static_cast<char>(cp));
    else
      for (char c : FoldedLetters(cp)) keep(c);
  }
  return out;
}

bool IsReservedCalcName(std::string_view name, bool isFolder) {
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

std::string CalcNameFault(std::string_view name) { return NameFault(name, false); }

std::string CalcFolderFault(std::string_view folder) { return NameFault(folder, true); }

std::string CalcPartName(std::string_view stem, std::size_t number) {
  const std::string digits = std::to_string(number);
  std::string_view cut = stem.substr(0, CalcNameMax - digits.size());
  std::string name = std::string(cut) + digits;
  if (!cut.empty() && !IsDigit(cut.back()) && !IsReservedCalcName(name, false)) return name;
  return std::string(stem.substr(0, CalcNameMax - digits.size() - 1)) + "_" + digits;
}

std::string_view ModelExtension(std::string_view model) {
  if (model == "ti89") return ".89s";
  if (model == "ti92plus") return ".9xs";
  if (model == "v200") return ".v2s";
  return {};
}
