// The members of a zip held whole in memory: its central directory read, a
// member's bytes unpacked (stored or deflated) within the package's one
// unpack budget, its CRC-32 checked, an encrypted member refused by name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ZipMember {
  std::string Name;
  std::uint16_t Method = 0;  // 0 stored, 8 deflated
  std::uint16_t Flags = 0;   // the general-purpose bits; bit 0 encrypted
  std::uint32_t Crc = 0;     // of the unpacked bytes
  std::uint64_t PackedSize = 0, Size = 0;
  std::uint64_t LocalHeaderAt = 0;
};

// What one member may unpack to, every stage of it together (the deflated
// member and a zstd frame inside it): 100 times the package file's size, but
// never less than 128 MiB nor more than 1 GiB. It is reckoned from the
// package itself, so that a stage inside another cannot multiply it.
constexpr std::uint64_t UnpackCeiling = std::uint64_t{1} << 30;
constexpr std::uint64_t UnpackFloor = std::uint64_t{128} << 20;
constexpr std::uint64_t UnpackRatio = 100;
std::uint64_t UnpackLimit(std::uint64_t packageSize);

// What the stages of one member have left of the budget.
struct UnpackBudget {
  std::uint64_t Whole = 0, Left = 0;
};
UnpackBudget MemberBudget(std::uint64_t packageSize);

// Grows out so that it has room past `used`: at first to at most `start`
// bytes, then doubling (or to `said`, the size the data says it has, when
// that is at most four times the room), never past a byte more than what the
// budget leaves, so that output is held only as it is decoded and passing
// the budget shows.
// False when out already holds a byte past the budget.
bool MakeRoom(std::string& out, std::size_t used, std::uint64_t start, const UnpackBudget& budget,
              std::uint64_t said = 0);
// The refusal of a member (or its frame) that would unpack past the budget.
std::string PastBudget(std::string_view what, const UnpackBudget& budget);

// Ends through refuse: not a zip, cut short, a directory past the end.
std::vector<ZipMember> ReadZipDirectory(std::string_view zip,
                                        void (*refuse)(const std::string& reason));
const ZipMember* FindMember(const std::vector<ZipMember>& members, std::string_view name);
// The packed bytes of a member, in place; an encrypted member is refused.
std::string_view PackedBytes(std::string_view zip, const ZipMember& member,
                             void (*refuse)(const std::string& reason));
// The bytes of a stored member, in place, their CRC-32 checked.
std::string_view StoredBytes(std::string_view zip, const ZipMember& member,
                             void (*refuse)(const std::string& reason));
// The unpacked bytes, charged to budget; refused past it, on a method other
// than stored or deflated, on deflated data that does not decode, or on a
// CRC-32 that does not match. The one-argument form gives the member a budget
// of its own.
std::string UnpackMember(std::string_view zip, const ZipMember& member,
                         void (*refuse)(const std::string& reason), UnpackBudget& budget);
std::string UnpackMember(std::string_view zip, const ZipMember& member,
                         void (*refuse)(const std::string& reason));
