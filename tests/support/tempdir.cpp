#include "support/tempdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") +
                     "/ct"
                     "XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + tmpl);
  return tmpl;
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  // Folders without write permission would stop the removal of their entries.
  for (auto it = fs::recursive_directory_iterator(
           path, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
  ec.clear();
  fs::remove_all(path, ec);
}

void MakeDirs(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) throw std::runtime_error("cannot make " + path + ": " + ec.message());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) MakeDirs(p.parent_path().string());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TempDir::TempDir() : Path(MakeTempDir()) {
  std::error_code ec;
  StartCwd = fs::current_path(ec).string();
}

TempDir::~TempDir() {
  if (!StartCwd.empty() && chdir(StartCwd.c_str()) != 0) {
    // The start folder has gone; removing ours still works.
  }
  RemoveTree(Path);
}

std::string MakeFolderOfDosLength(const std::string& hostRoot, std::size_t dosLength) {
  std::string relative;
  std::size_t length = 2;  // "C:"
  for (int n = 1; length < dosLength; ++n) {
    // Each folder costs a backslash and 1 to 8 characters; never leave a rest
    // of 1, which no folder could take.
    std::size_t rest = dosLength - length;
    std::size_t take = std::min<std::size_t>(8, rest - 1);
    if (rest - 1 - take == 1) --take;
    std::string name = std::to_string(n);
    name = std::string("DEEPFOLD").substr(0, take > name.size() ? take - name.size() : 0) +
           name.substr(name.size() > take ? name.size() - take : 0);
    relative += (relative.empty() ? "" : "/") + name;
    length += 1 + take;
  }
  MakeDirs(hostRoot + "/" + relative);
  return relative;
}
