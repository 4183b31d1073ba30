/*
 * Reads calculator variable files through libtifiles and copies the findings into structs that own
 * their data. Both readers set the library up on first use, create a content for the path's model
 * and fill it; on a nonzero Result the entry fields keep their defaults. The Data they return can
 * go to CalcStringAsUtf8.
 */
#include "support/tifiles_read.h"

#include <clocale>

// C++ has no restrict keyword, so the C headers get the compiler's own spelling while they are
// included.
#define restrict __restrict__
#include <tilp2/ticonv.h>
#include <tilp2/tifiles.h>
#undef restrict

namespace {

void InitTifiles() {
  static bool done = false;
  if (done) return;
  // tifiles_library_init sets the process locale from the environment; the
  // tests keep the one they started with.
  std::string locale = std::setlocale(LC_ALL, nullptr);
  tifiles_library_init();
  // The name was copied into a string because a later setlocale call may overwrite the buffer
  // returned.
  std::setlocale(LC_ALL, locale.c_str());
  done = true;
}

}  // namespace

TiRead ReadWithTifiles(const std::string& path) {
  InitTifiles();
  TiRead r;
  CalcModel model = tifiles_file_get_model(path.c_str());
  r.FileModel = model;
  FileContent* content = tifiles_content_create_regular(model);
  r.Result = tifiles_file_read_regular(path.c_str(), content);
  // After a failed read the library has already freed the content.
  if (r.Result != 0) return r;
  r.Model = content->model;
  r.Entries = content->num_entries;
  r.Computed = content->checksum;
  r.Stored = content->stored_checksum;
  // Only the first variable is copied; Entries still gives the full count.
  if (r.Entries > 0) {
    const VarEntry* e = content->entries[0];
    r.Folder = e->folder;
    r.Name = e->name;
    r.Type = e->type;
    r.Attr = e->attr;
    r.Data.assign(e->data, e->data + e->size);
  }
  tifiles_content_delete_regular(content);
  return r;
}

TiGroupRead ReadAllWithTifiles(const std::string& path) {
  InitTifiles();
  TiGroupRead r;
  FileContent* content = tifiles_content_create_regular(tifiles_file_get_model(path.c_str()));
  r.Result = tifiles_file_read_regular(path.c_str(), content);
  if (r.Result != 0) return r;
  r.Model = content->model;
  for (unsigned k = 0; k < content->num_entries; ++k) {
    const VarEntry* e = content->entries[k];
    r.Entries.push_back(TiEntry{e->folder, e->name, e->type, e->attr,
                                std::vector<std::uint8_t>(e->data, e->data + e->size)});
  }
  tifiles_content_delete_regular(content);
  return r;
}

std::string CalcStringAsUtf8(const std::vector<std::uint8_t>& data) {
  const std::size_t n = data.size();
  // Five bytes frame an empty text. For "fr", 00 05 00 66 72 00 2D, offsets 3 and 4 are kept; the
  // length word's value is not compared.
  if (n < 5 || data[2] != 0x00 || data[n - 2] != 0x00 || data[n - 1] != 0x2D)
    return "(not a string)";
  const std::string ti(data.begin() + 3, data.end() - 2);
  // Both calls return new texts, each freed by the library's own function.
  unsigned short* utf16 = ticonv_charset_ti_to_utf16(CALC_TI89, ti.c_str());
  if (utf16 == nullptr) return "(not converted)";
  char* utf8 = ticonv_utf16_to_utf8(utf16);
  // Freed before the check below, so both outcomes release it.
  ticonv_utf16_free(utf16);
  if (utf8 == nullptr) return "(not converted)";
  std::string out = utf8;
  ticonv_utf8_free(utf8);
  return out;
}
