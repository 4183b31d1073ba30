// A do-nothing C++ program linked as the programs are (the shared libstdc++)
// that sets the character type from the environment, as they do: the system
// calls it makes are the runtime's share of theirs.
#include <clocale>
#include <iostream>

int main() {
  std::setlocale(LC_CTYPE, "");
  std::cout.flush();
  return 0;
}
