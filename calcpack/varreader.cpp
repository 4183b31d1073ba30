#include "calcpack/varreader.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include <glib.h>

// The library's headers use the C keyword restrict.
#define restrict __restrict__
#include <tilp2/tifiles.h>
#undef restrict

#include "calcpack/objectfile.h"
#include "calcpack/refusal.h"
#include "calcpack/safeprint.h"

namespace {

// Where the fields of a one-variable file lie (see varfile.h).
constexpr std::size_t FileSizeAt = 0x4C;
constexpr std::size_t LengthWordAt = 0x56;
constexpr std::size_t ObjectAt = 0x58;
// The longest file a string variable can make.
constexpr std::size_t MaxFileLength = ObjectAt + 0xFFFF + 2;

// libtifiles reports on standard error through glib (its version at start,
// its view of a damaged file); Calcpack says what is wrong in its own words.
void DropLibraryMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void InitLibrary() {
  static bool done = false;
  if (done) return;
  const auto all =
      static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
  for (const char* domain : {"tifiles", "ticonv"})
    g_log_set_handler(domain, all, DropLibraryMessage, nullptr);
  // The library sets the process locale from the environment; ours is put back.
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  tifiles_library_init();
  std::setlocale(LC_ALL, locale.c_str());
  done = true;
}

std::size_t Little32At(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::size_t>(b[at + 3]) << 24);
}

std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
  return buf;
}

[[noreturn]] void RefuseTruncated(const std::string& path, std::size_t has, std::size_t says,
                                  const char* what) {
  Refuse(path + " is truncated: " + std::to_string(has) + " bytes, where " + what + " needs " +
         std::to_string(says));
}

// Our own checks of the layout: the bytes are all there that the header and
// the length word say.
void CheckLength(const Bytes& file, const std::string& path) {
  const std::size_t has = file.size();
  if (has < ObjectAt) RefuseTruncated(path, has, ObjectAt + 2, "the smallest variable file");
  const std::size_t fileSize = Little32At(file, FileSizeAt);
  if (fileSize > has) RefuseTruncated(path, has, fileSize, "its header");
  const std::size_t length = (file[LengthWordAt] << 8) | file[LengthWordAt + 1];
  if (ObjectAt + length + 2 > has)
    RefuseTruncated(path, has, ObjectAt + length + 2, "its string's length word");
}

// The model to name: the file's extension tells a Voyage 200 or a TI-89
// Titanium file from the TI-92 Plus or TI-89 file whose signature it shares.
CalcModel ShownModel(CalcModel signature, CalcModel extension) {
  if (signature == CALC_TI92P && extension == CALC_V200) return CALC_V200;
  if (signature == CALC_TI89 && extension == CALC_TI89T) return CALC_TI89T;
  return signature;
}

// The variable's data: the length word, then a string object.
void CheckStringData(const Bytes& data, const std::string& path) {
  const std::size_t n = data.size();
  if (n < 5 || static_cast<std::size_t>((data[0] << 8) | data[1]) != n - 2)
    Refuse(path + ": the string's length word does not match its " + std::to_string(n) + " bytes");
  if (data[2] != 0x00 || data[n - 2] != 0x00 || data[n - 1] != 0x2D)
    Refuse(path + ": the string object is damaged: it must begin with 0x00 and end with 0x00 0x2D");
}

// A question to libtifiles, which opens and reads the file again for each:
// it answers "no" alike for a file that is not what it asks and for one it
// could not open or read, and goes on past a failed read of its own. A call
// that failed beneath it leaves errno set; the answer is then no answer, and
// the run says that the file could not be read.
template <class Question>
auto LibraryAsks(const std::string& path, Question question) {
  errno = 0;
  const auto answer = question();
  if (const int e = errno) Refuse("cannot read " + path + ": " + std::strerror(e));
  return answer;
}

}  // namespace

ReadVariable ReadVariableFile(const std::string& path) {
  InitLibrary();
  const Bytes file = ReadRegularFile(path, MaxFileLength, "a variable file");
  const bool ti = LibraryAsks(path, [&] { return tifiles_file_is_ti(path.c_str()) != 0; });
  if (!ti) Refuse(path + " is not a calculator variable file (it has no TI file signature)");
  const CalcModel extension =
      LibraryAsks(path, [&] { return tifiles_file_get_model(path.c_str()); });
  const bool regular =
      LibraryAsks(path, [&] { return tifiles_file_is_regular(path.c_str()) != 0; });
  if (!regular || !tifiles_calc_is_ti9x(extension))
    Refuse(path + " is not a variable file of the TI-89 family (.89s, .9xs, .v2s)");
  CheckLength(file, path);

  FileContent* content = tifiles_content_create_regular(extension);
  // After a failed read the library has already freed the content.
  const bool read = content != nullptr && LibraryAsks(path, [&] {
                      return tifiles_file_read_regular(path.c_str(), content) == 0;
                    });
  if (!read) Refuse(path + " is not a variable file libtifiles can read");
  ReadVariable v;
  const unsigned entries = content->num_entries;
  const VarEntry* e = entries == 1 ? content->entries[0] : nullptr;
  if (e != nullptr) {
    v.Model = tifiles_model_to_string(ShownModel(content->model, extension));
    v.Folder = e->folder;
    v.Name = e->name;
    v.Type = e->type;
    v.TypeName = tifiles_vartype2string(content->model, e->type);
    v.Object.assign(e->data, e->data + e->size);
  }
  v.Stored = content->stored_checksum;
  tifiles_content_delete_regular(content);
  if (e == nullptr)
    Refuse(path + " holds " + std::to_string(entries) + " variables; one string is shown");
  if (v.Type != StringTypeId)
    Refuse(path + ": the variable " + PrintableCalcName(v.Name) + " is not a string (type " +
           Hex(v.Type, 2) + (v.TypeName.empty() ? "" : " " + v.TypeName) + ")");
  CheckStringData(v.Object, path);
  std::uint32_t sum = 0;
  for (std::uint8_t b : v.Object) sum += b;
  v.Computed = static_cast<std::uint16_t>(sum & 0xFFFF);
  v.Object.erase(v.Object.begin(), v.Object.begin() + 2);
  return v;
}
