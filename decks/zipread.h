// The members of a zip held whole in memory: its central directory read, a
// member's bytes unpacked (stored or deflated) with a bound on what it may
// grow to, so that a small file that would unpack to gigabytes is refused
// before the memory is taken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ZipMember {
  std::string Name;
  std::uint16_t Method = 0;  // 0 stored, 8 deflated
  std::uint64_t PackedSize = 0, Size = 0;
  std::uint64_t LocalHeaderAt = 0;
};

// Most a member may unpack to: 1 GiB, and 100 times its packed size.
constexpr std::uint64_t UnpackCeiling = std::uint64_t{1} << 30;
constexpr std::uint64_t UnpackRatio = 100;
std::uint64_t UnpackLimit(std::uint64_t packedSize);

// Ends through refuse: not a zip, cut short, a directory past the end.
std::vector<ZipMember> ReadZipDirectory(std::string_view zip,
                                        void (*refuse)(const std::string& reason));
const ZipMember* FindMember(const std::vector<ZipMember>& members, std::string_view name);
// The packed bytes of a member, in place.
std::string_view PackedBytes(std::string_view zip, const ZipMember& member,
                             void (*refuse)(const std::string& reason));
// The unpacked bytes; refused past UnpackLimit, on a method other than stored
// or deflated, or on deflated data that does not decode.
std::string UnpackMember(std::string_view zip, const ZipMember& member,
                         void (*refuse)(const std::string& reason));
