#include "decks/zipread.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace {

std::uint32_t Le(std::string_view s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(s[at + k]);
  return v;
}

[[noreturn]] void Refuse(void (*refuse)(const std::string&), const std::string& reason) {
  refuse(reason);
  std::abort();
}

constexpr std::size_t EndRecordSize = 22;
constexpr std::size_t DirectoryEntrySize = 46;
constexpr std::size_t LocalHeaderSize = 30;

// The end-of-directory record: the last "PK\5\6" whose comment reaches the
// end of the file.
std::size_t FindEndRecord(std::string_view zip) {
  if (zip.size() < EndRecordSize) return std::string_view::npos;
  const std::size_t lowest =
      zip.size() > EndRecordSize + 0xFFFF ? zip.size() - EndRecordSize - 0xFFFF : 0;
  for (std::size_t at = zip.size() - EndRecordSize + 1; at-- > lowest;)
    if (zip.compare(at, 4, "PK\5\6") == 0 && at + EndRecordSize + Le(zip, at + 20, 2) == zip.size())
      return at;
  return std::string_view::npos;
}

}  // namespace

std::uint64_t UnpackLimit(std::uint64_t packedSize) {
  return std::min(UnpackCeiling, packedSize * UnpackRatio);
}

std::vector<ZipMember> ReadZipDirectory(std::string_view zip,
                                        void (*refuse)(const std::string& reason)) {
  const std::size_t end = FindEndRecord(zip);
  if (end == std::string_view::npos)
    Refuse(refuse, "a truncated zip: its directory at the end is missing");
  const std::uint32_t count = Le(zip, end + 10, 2);
  const std::uint32_t size = Le(zip, end + 12, 4);
  const std::uint32_t offset = Le(zip, end + 16, 4);
  if (count == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF)
    Refuse(refuse, "a zip64 archive, which holds more than a deck needs");
  if (std::uint64_t{offset} + size > end)
    Refuse(refuse, "a truncated zip: its directory lies past the end of the file");
  std::vector<ZipMember> members;
  std::size_t at = offset;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (at + DirectoryEntrySize > end || zip.compare(at, 4, "PK\1\2") != 0)
      Refuse(refuse, "a damaged zip: its directory entry " + std::to_string(k + 1) + " is not one");
    ZipMember m;
    m.Method = static_cast<std::uint16_t>(Le(zip, at + 10, 2));
    m.PackedSize = Le(zip, at + 20, 4);
    m.Size = Le(zip, at + 24, 4);
    const std::size_t nameLength = Le(zip, at + 28, 2);
    const std::size_t extra = Le(zip, at + 30, 2), comment = Le(zip, at + 32, 2);
    m.LocalHeaderAt = Le(zip, at + 42, 4);
    if (at + DirectoryEntrySize + nameLength + extra + comment > end)
      Refuse(refuse,
             "a damaged zip: its directory entry " + std::to_string(k + 1) + " is cut short");
    m.Name = std::string(zip.substr(at + DirectoryEntrySize, nameLength));
    members.push_back(std::move(m));
    at += DirectoryEntrySize + nameLength + extra + comment;
  }
  return members;
}

const ZipMember* FindMember(const std::vector<ZipMember>& members, std::string_view name) {
  for (const ZipMember& m : members)
    if (m.Name == name) return &m;
  return nullptr;
}

std::string_view PackedBytes(std::string_view zip, const ZipMember& member,
                             void (*refuse)(const std::string& reason)) {
  const std::uint64_t at = member.LocalHeaderAt;
  if (at + LocalHeaderSize > zip.size() || zip.compare(at, 4, "PK\3\4") != 0)
    Refuse(refuse,
           "a truncated zip: the member " + member.Name + " is not where its directory says");
  const std::uint64_t data = at + LocalHeaderSize + Le(zip, at + 26, 2) + Le(zip, at + 28, 2);
  if (data + member.PackedSize > zip.size())
    Refuse(refuse, "a truncated zip: the member " + member.Name + " is cut short");
  return zip.substr(data, member.PackedSize);
}

std::string UnpackMember(std::string_view zip, const ZipMember& member,
                         void (*refuse)(const std::string& reason)) {
  const std::string_view packed = PackedBytes(zip, member, refuse);
  const std::uint64_t limit = UnpackLimit(member.PackedSize);
  const std::string tooBig =
      "the member " + member.Name + " would unpack past " +
      (limit == UnpackCeiling ? std::string("1 GiB")
                              : std::to_string(UnpackRatio) + " times its packed size");
  if (member.Size > limit) Refuse(refuse, tooBig);
  if (member.Method == 0) return std::string(packed);
  if (member.Method != 8)
    Refuse(refuse, "the member " + member.Name + " is packed by method " +
                       std::to_string(member.Method) + ", which is neither stored nor deflated");
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) Refuse(refuse, "zlib does not start");
  std::string out;
  // The size the directory gives, and a byte more, so that the end of the
  // data is met without growing (and copying) the buffer once more.
  out.resize(std::min<std::uint64_t>(std::max<std::uint64_t>(member.Size + 1, 4096), limit + 1));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (z.total_out == out.size()) {
      if (out.size() > limit) break;
      out.resize(std::min<std::uint64_t>(out.size() * 2, limit + 1));
    }
    z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
  }
  const std::uint64_t total = z.total_out;
  const std::string message = z.msg ? z.msg : "the data ends early";
  inflateEnd(&z);
  if (total > limit) Refuse(refuse, tooBig);
  if (status != Z_STREAM_END)
    Refuse(refuse, "the member " + member.Name + " does not unpack: " + message);
  out.resize(total);
  return out;
}
