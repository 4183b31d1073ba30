#include "calcpack/objectfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "calcformat/stringobject.h"
#include "calcpack/refusal.h"
#include "cmdline/quoting.h"
#include "platform/base/syscalls.h"

namespace {

std::string Hex(std::uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// What a file that is not a regular one is, for the refusal.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other than a regular file";
}

[[noreturn]] void RefuseTooLong(const std::string& path, const std::string& detail) {
  Refuse(path + " is longer than the " + std::to_string(MaxObjectLength) +
         " bytes a calculator string can hold" + detail +
         "; --split writes it as several strings and a group file");
}

}  // namespace

Bytes ReadObjectFile(const std::string& path, std::size_t limit) {
  return ReadInputFile(path, limit, "a calculator text file");
}

std::string ShownPath(const std::string& path) {
  return path == StandardInput ? "standard input" : QuotedName(path);
}

bool IsStandardInput(const std::string& path) { return path == StandardInput; }

Bytes ReadInputFile(const std::string& path, std::size_t limit, const std::string& kind,
                    bool* regular) {
  const std::string shown = ShownPath(path);
  int fd = 0;
  // A regular file's size is known: room for one byte more tells whether it
  // grew while it was read, and spares clearing room it will not fill.
  std::size_t room = limit + 1;
  if (regular != nullptr) *regular = false;
  if (!IsStandardInput(path)) {
    // A FIFO is opened once its writer is there and read to the writer's end,
    // as a pipe is; a folder, a socket or a block device is refused unread.
    fd = RetriedOnSignal([&] { return Sys.Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0); });
    if (fd < 0) Refuse("cannot open " + shown + ": " + std::strerror(errno));
    struct stat st;
    if (RetriedOnSignal([&] { return Sys.Fstat(fd, &st); }) != 0) {
      const int err = errno;
      Sys.Close(fd);
      Refuse("cannot read " + shown + ": " + std::strerror(err));
    }
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) {
      Sys.Close(fd);
      Refuse("cannot read " + shown + ": it is " + KindOf(st.st_mode) + ", not " + kind);
    }
    if (regular != nullptr) *regular = S_ISREG(st.st_mode);
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) < limit)
      room = static_cast<std::size_t>(st.st_size) + 1;
  }
  auto fail = [&](int err) {
    if (!IsStandardInput(path)) Sys.Close(fd);
    if (err == EISDIR) Refuse("cannot read " + shown + ": it is a folder, not " + kind);
    Refuse("cannot read " + shown + ": " + std::strerror(err));
  };
  Bytes bytes(room);
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = Sys.Read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got == bytes.size() && got < limit + 1) bytes.resize(limit + 1);  // it grew
  }
  if (!IsStandardInput(path)) Sys.Close(fd);
  bytes.resize(got);
  return bytes;
}

void CheckStringObject(const Bytes& object, const std::string& path, std::size_t limit) {
  const std::size_t n = object.size();
  if (n == 0) Refuse(path + " is empty; a calculator text file holds 0x00, the text, 0x00, 0x2D");
  if (n > limit) {
    if (limit == MaxTextFileLength) RefuseTooLong(path, "");
    Refuse(path + " is longer than the " + std::to_string(limit) + " bytes of " +
           std::to_string(MaxSplitParts) + " calculator strings");
  }
  if (object[0] != CalcOpeningByte)
    Refuse(path + " does not begin with the byte 0x00 of a calculator string (it begins with " +
           Hex(object[0]) + ")");
  if (n < CalcFramingLength)
    Refuse(path + " is too short for a calculator string (" + std::to_string(n) +
           " bytes; the shortest is 0x00 0x00 0x2D)");
  if (object[n - 2] != CalcClosingByte || object[n - 1] != CalcTypeByte)
    Refuse(path + " does not end with the bytes 0x00 0x2D of a calculator string (it ends with " +
           Hex(object[n - 2]) + " " + Hex(object[n - 1]) + ")");
  if (const void* zero = std::memchr(object.data() + 1, 0x00, n - CalcFramingLength)) {
    const auto at =
        static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - object.data());
    Refuse(path + " holds a 0x00 byte at offset " + std::to_string(at) +
           ", inside the text, where the calculator would cut the string");
  }
}

void CheckObjectLength(std::size_t length, std::size_t convertedFrom, const std::string& path) {
  if (length <= MaxObjectLength) return;
  RefuseTooLong(path, length == convertedFrom ? ""
                                              : " (" + std::to_string(length) +
                                                    " bytes in the calculator's character set)");
}
