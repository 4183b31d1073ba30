#include "scratch.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string MakeFolder() {
  struct stat st;
  std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
  std::string path = base + "/fz" + "XXXXXX";
  if (!mkdtemp(path.data())) std::abort();
  return path;
}

void RemoveFolder() {
  for (const std::string& name : ScratchNames()) unlink((ScratchFolder() + "/" + name).c_str());
  rmdir(ScratchFolder().c_str());
}

}  // namespace

const std::string& ScratchFolder() {
  static const std::string folder = MakeFolder();
  [[maybe_unused]] static const bool removedAtExit = std::atexit(RemoveFolder) == 0;
  return folder;
}

std::string ScratchWrite(const std::string& name, const std::string& bytes) {
  std::string path = ScratchFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) std::abort();
  return path;
}

std::string ScratchRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ScratchExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ScratchNames() {
  std::vector<std::string> names;
  if (DIR* d = opendir(ScratchFolder().c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}
