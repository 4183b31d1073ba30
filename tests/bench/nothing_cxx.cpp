// A do-nothing C++ program linked as the programs are (the shared libstdc++)
// that sets the locale from the environment, as they do first: the system
// calls it makes are the runtime's share of theirs.
#include <clocale>
#include <iostream>

int main() {
  std::setlocale(LC_ALL, "");
  std::cout.flush();
  return 0;
}
