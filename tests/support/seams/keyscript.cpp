#include "support/seams/keyscript.h"

#include <deque>

#include "platform/console/keyboard.h"
#include "support/seams/standin.h"

void KeyScript(std::vector<int> codes) {
  // A key is one code, or two for a key without a character (0, then its
  // scan code), as ReadKey hands them out.
  std::deque<std::vector<int>> keys;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 0 && i + 1 < codes.size()) {
      keys.push_back({0, codes[i + 1]});
      ++i;
    } else {
      keys.push_back({codes[i]});
    }
  }
  KeysForget();
  StandInKeys(std::move(keys), true);
  StandInOpen();
}

void KeyScriptClear() {
  StandInKeys({}, false);
  StandInClose();
  KeysForget();
}
