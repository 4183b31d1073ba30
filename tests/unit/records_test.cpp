// The dictionary's fields read from the whole file in memory (the script
// form) are the fields a seek and a read of the file give (the screen form),
// at the edges too: a field the file ends inside, positions past the end or
// wrapped round 32 bits, records past the last record number.
#include <gtest/gtest.h>

#include <string>

#include "dioexport/records.h"
#include "platform/dosfs/files.h"
#include "support/tempdir.h"

TEST(DictionaryRecords, WholeFileReadsAsTheFileServicesDo) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 5; ++i) {
    std::string translation = "mot" + std::to_string(i), head = "word" + std::to_string(i);
    bytes += translation + std::string(20 - translation.size(), ' ') + head +
             std::string(20 - head.size(), ' ');
  }
  bytes += "cut short";  // a last record the file ends inside
  WriteBytes(dir / "d.dio", bytes);
  const struct {
    std::int32_t Offset, Size;
  } layouts[] = {{0, 40}, {-40, 40}, {9, 40}, {0, 7}, {0, 1}, {2000000000, 40}, {-1, 0x7FFFFFFF}};
  for (const auto& l : layouts) {
    Dictionary file;
    file.HeaderOffset = l.Offset;
    file.RecordSize = l.Size;
    file.File = FileOpenHost(dir / "d.dio", FileAccess::ReadOnly);
    Dictionary memory = file;
    memory.Whole = &bytes;
    for (std::uint32_t record : {0u, 1u, 4u, 5u, 6u, 40u, 65535u, 65536u}) {
      EXPECT_EQ(ReadHeadWord(memory, record), ReadHeadWord(file, record))
          << l.Offset << "/" << l.Size << " record " << record;
      EXPECT_EQ(ReadTranslation(memory, record), ReadTranslation(file, record))
          << l.Offset << "/" << l.Size << " record " << record;
    }
    FileClose(file.File);
  }
}
