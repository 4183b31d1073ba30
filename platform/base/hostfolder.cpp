#include "platform/base/hostfolder.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "cmdline/quoting.h"
#include "platform/base/syscalls.h"

namespace {

// The folder of a host path, absolute: a relative one is taken from the
// working folder, as the host takes it.
std::string AbsoluteFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
  if (!folder.empty() && folder[0] == '/') return folder;
  std::string cwd(PATH_MAX, '\0');
  if (Sys.Getcwd(cwd.data(), cwd.size()) == nullptr) return folder.empty() ? "." : folder;
  cwd.resize(std::strlen(cwd.c_str()));
  if (folder.empty() || folder == ".") return cwd;
  if (folder.rfind("./", 0) == 0) folder.erase(0, 2);
  return cwd == "/" ? "/" + folder : cwd + "/" + folder;
}

}  // namespace

bool IsUnwritableFolderError(int hostErrno) {
  return hostErrno == EACCES || hostErrno == EPERM || hostErrno == EROFS;
}

std::string CannotCreateText(const std::string& path, int hostErrno) {
  const std::size_t slash = path.rfind('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string text = "cannot create " + QuotedName(file) + " in " +
                     QuotedName(AbsoluteFolderOf(path)) + ": " + std::strerror(hostErrno);
  if (IsUnwritableFolderError(hostErrno))
    text += "; run where you can write, e.g. after copying the examples";
  return text;
}
