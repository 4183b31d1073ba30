#include "calctext/cables.h"

#include <cctype>

const CableWord CableWords[10] = {{"silverlink", "SilverLink"},
                                  {"directlink", "DirectLink"},
                                  {"graylink", "GrayLink"},
                                  {"blacklink", "BlackLink"},
                                  {"parallel", "Parallel"},
                                  {"linkport", "linkport"},
                                  {"vti", "VTi"},
                                  {"tiemu", "TiEmu"},
                                  {"tcpc", "TCPC"},
                                  {"tcps", "TCPS"}};

const CableWord* CableNamed(std::string_view word) {
  for (const CableWord& cable : CableWords) {
    const std::string_view known = cable.Word;
    if (known.size() != word.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < word.size() && same; ++k)
      same = std::tolower(static_cast<unsigned char>(word[k])) == known[k];
    if (same) return &cable;
  }
  return nullptr;
}

const char* CableWordList() {
  return "silverlink, directlink, graylink, blacklink, parallel, linkport, vti, tiemu, tcpc or "
         "tcps";
}
