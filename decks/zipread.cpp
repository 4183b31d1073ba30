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

// A member whose bytes do not give the CRC-32 its directory entry holds was
// damaged on the way (or made to mislead): nothing of it is read.
void CheckCrc(std::string_view bytes, const ZipMember& member,
              void (*refuse)(const std::string& reason)) {
  uLong crc = crc32(0, nullptr, 0);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(n));
    at += n;
  }
  if (crc != member.Crc) Refuse(refuse, member.Name + " is damaged (its CRC-32 does not match)");
}

}  // namespace

std::uint64_t UnpackLimit(std::uint64_t packageSize) {
  const std::uint64_t scaled =
      packageSize > UnpackCeiling / UnpackRatio ? UnpackCeiling : packageSize * UnpackRatio;
  return std::clamp(scaled, UnpackFloor, UnpackCeiling);
}

UnpackBudget MemberBudget(std::uint64_t packageSize) {
  const std::uint64_t whole = UnpackLimit(packageSize);
  return {whole, whole};
}

bool MakeRoom(std::string& out, std::size_t used, std::uint64_t start, const UnpackBudget& budget,
              std::uint64_t said) {
  const std::uint64_t most = budget.Left + 1;
  if (used < out.size()) return true;
  if (out.size() >= most) return false;
  // Once the data has filled the room, a size it says, up to four times that
  // room, is taken as it is: the buffer grows to its end in one step (one
  // copy, and no room at the end left empty) and otherwise doubles.
  const std::uint64_t doubled = out.size() * 2;
  std::uint64_t wanted = out.empty() ? std::max<std::uint64_t>(start, 1) : doubled;
  if (!out.empty() && said > out.size() && said / 4 <= out.size()) wanted = said;
  out.resize(std::min(wanted, most));
  return true;
}

std::string PastBudget(std::string_view what, const UnpackBudget& budget) {
  return std::string(what) + " would unpack past " + std::to_string(budget.Whole >> 20) +
         " MiB, the most a package of its size may unpack to (100 times its size, from 128 "
         "MiB to 1 GiB)";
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
    m.Flags = static_cast<std::uint16_t>(Le(zip, at + 8, 2));
    m.Method = static_cast<std::uint16_t>(Le(zip, at + 10, 2));
    m.Crc = Le(zip, at + 16, 4);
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
  if (member.Flags & 1)
    Refuse(refuse, member.Name +
                       " is encrypted; export the deck again from its program without a password");
  const std::uint64_t at = member.LocalHeaderAt;
  if (at + LocalHeaderSize > zip.size() || zip.compare(at, 4, "PK\3\4") != 0)
    Refuse(refuse,
           "a truncated zip: the member " + member.Name + " is not where its directory says");
  const std::uint64_t data = at + LocalHeaderSize + Le(zip, at + 26, 2) + Le(zip, at + 28, 2);
  if (data + member.PackedSize > zip.size())
    Refuse(refuse, "a truncated zip: the member " + member.Name + " is cut short");
  return zip.substr(data, member.PackedSize);
}

std::string_view StoredBytes(std::string_view zip, const ZipMember& member,
                             void (*refuse)(const std::string& reason)) {
  const std::string_view packed = PackedBytes(zip, member, refuse);
  CheckCrc(packed, member, refuse);
  return packed;
}

std::string UnpackMember(std::string_view zip, const ZipMember& member,
                         void (*refuse)(const std::string& reason), UnpackBudget& budget) {
  const std::string_view packed = PackedBytes(zip, member, refuse);
  if (member.Method == 0) {
    if (packed.size() > budget.Left) Refuse(refuse, PastBudget(member.Name, budget));
    CheckCrc(packed, member, refuse);
    budget.Left -= packed.size();
    return std::string(packed);
  }
  if (member.Size > budget.Left) Refuse(refuse, PastBudget(member.Name, budget));
  if (member.Method != 8)
    Refuse(refuse, member.Name + " is packed by method " + std::to_string(member.Method) +
                       ", which is neither stored nor deflated");
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) Refuse(refuse, "zlib does not start");
  std::string out;
  // The size the directory gives, and a byte more, so that the end of the
  // data is met without growing the buffer once more; but never more at first
  // than a deflated stream of this size could hold at an ordinary ratio.
  const std::uint64_t start =
      std::min<std::uint64_t>(member.Size + 1, std::max<std::uint64_t>(packed.size() * 8, 65536));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  int status = Z_OK;
  bool past = false;
  while (status != Z_STREAM_END) {
    if (!MakeRoom(out, z.total_out, start, budget, member.Size + 1)) {
      past = true;
      break;
    }
    z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - z.total_out, 1u << 30));
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
  }
  const std::uint64_t total = z.total_out;
  const std::string message = z.msg ? z.msg : "the data ends early";
  inflateEnd(&z);
  if (past || total > budget.Left) Refuse(refuse, PastBudget(member.Name, budget));
  if (status != Z_STREAM_END) Refuse(refuse, member.Name + " does not unpack: " + message);
  out.resize(total);
  CheckCrc(out, member, refuse);
  budget.Left -= total;
  return out;
}

std::string UnpackMember(std::string_view zip, const ZipMember& member,
                         void (*refuse)(const std::string& reason)) {
  UnpackBudget budget = MemberBudget(zip.size());
  return UnpackMember(zip, member, refuse, budget);
}
