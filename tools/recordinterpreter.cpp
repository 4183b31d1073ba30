// A stand-in command interpreter for tests. It records the words it was given,
// one per line, in $RECORD_DIR/args, copies the first word ending in ".dat" to
// $RECORD_DIR/copy.dat before the caller erases it, removes that file when
// $RECORD_REMOVE is set, and ends with the exit code $RECORD_STATUS (0 when
// unset), or by the signal $RECORD_SIGNAL when that is set. With $RECORD_WAIT
// set it first writes its pid to $RECORD_DIR/pid and waits up to ten seconds
// for a signal, then writes $RECORD_DIR/late, as a packager that outlived its
// caller would write its file.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  const char* dir = std::getenv("RECORD_DIR");
  if (!dir) {
    std::cerr << "recordinterpreter: RECORD_DIR is not set\n";
    return 99;
  }
  std::string base(dir);
  std::ofstream args(base + "/args");
  std::string dat;
  for (int i = 1; i < argc; ++i) {
    std::string word(argv[i]);
    args << word << "\n";
    if (dat.empty() && word.size() >= 4 && word.compare(word.size() - 4, 4, ".dat") == 0)
      dat = word;
  }
  if (!dat.empty()) {
    std::ifstream in(dat, std::ios::binary);
    if (in) {
      std::ofstream copy(base + "/copy.dat", std::ios::binary);
      copy << in.rdbuf();
    }
    if (std::getenv("RECORD_REMOVE")) std::remove(dat.c_str());
  }
  if (std::getenv("RECORD_WAIT")) {
    std::ofstream(base + "/pid") << getpid() << "\n";
    sleep(10);
    std::ofstream(base + "/late") << "written after its caller ended\n";
  }
  if (const char* sig = std::getenv("RECORD_SIGNAL")) std::raise(std::atoi(sig));
  const char* status = std::getenv("RECORD_STATUS");
  return status ? std::atoi(status) : 0;
}
