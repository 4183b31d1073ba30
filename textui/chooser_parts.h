// The state of one ChooseFile call and the operations on it. ChooseFile is the
// only user in the programs; the header exists so that tests can drive the
// list operations on a list of their own.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/text.h"
#include "platform/dosfs/listing.h"

// One list entry is a text of 13 characters. The first character tells the
// kind: "\" + name padded to 12 for a directory, name padded to 12 + one
// blank for a file, "[A:]" + 9 blanks for a drive.
constexpr std::size_t EntryLength = 13;

// What the heap account charges for the list: a table of one slot per entry,
// the size of a DOS far pointer, and a 14-byte block (a length byte and the
// text) per entry. The list itself is kept in host memory of its own.
constexpr std::size_t EntrySlotCost = 4;
constexpr std::size_t EntryBlockSize = EntryLength + 1;

// A list entry as the table keeps it: its kind in the top two bits and a
// place below them, so that the names stay where the folder's listing keeps
// them and are not copied.
enum class EntryKind : std::uint32_t {
  ListedDirectory = 0,  // the place of an entry of Listing
  ListedFile = 1,       // the place of an entry of Listing
  Own = 2,              // the place of a text in Own
  Drive = 3,            // the drive number less one
};
constexpr std::uint32_t EntryRef(EntryKind kind, std::uint32_t place) {
  return static_cast<std::uint32_t>(kind) << 30 | place;
}

// The table of entries, in one of two forms. The wide form: slot i, counted
// from 1, is Slot[i - 1]. The narrow form, taken when the listing has at
// most 65,536 entries and the list holds nothing else but the parent entry
// and the drives: the parent entry first when Dots, then the listing's
// places of the directories (the first NearDirs of Near) and of the files,
// two bytes each, then the drives; Slot is empty. Own holds the texts of
// entries that the listing does not hold ("\.." and the hits of a mask
// with a path of its own). "No table" is Held false.
struct EntryTable {
  bool Held = false;  // the heap account holds the list's table and blocks
  std::shared_ptr<const FolderListing> Listing;
  std::vector<std::uint32_t> Slot;
  std::vector<std::array<unsigned char, EntryLength>> Own;
  bool Narrow = false;
  bool Dots = false;  // narrow: slot 1 is Own[0], the parent entry
  std::vector<std::uint16_t> Near;
  std::uint32_t NearDirs = 0;
  std::uint32_t Drives = 0;  // narrow: the drive entries after Near
};

// The number of slots in the table.
std::size_t SlotCount(const EntryTable& table);
// The reference of slot i, counted from 0.
std::uint32_t SlotRef(const EntryTable& table, std::size_t i);

struct ChooserList {
  Text Mask;
  std::uint16_t BoxWidth = 0;   // the right frame column is BoxLeft + BoxWidth
  std::uint16_t BoxHeight = 0;  // the bottom frame row is BoxTop + BoxHeight
  std::uint16_t BoxLeft = 0;
  std::uint16_t BoxTop = 0;
  std::uint16_t ListWidth = 0;  // columns of the list area
  std::uint16_t LastRow = 0;    // index of the last visible list row
  std::uint16_t Count = 0;      // directories + files + drives
  std::uint16_t DirCount = 0;
  std::uint16_t FileCount = 0;
  EntryTable Entries;
  std::uint16_t TopIndex = 0;   // entry (from 1) shown on list row 0
  std::uint16_t CursorRow = 0;  // list row of the highlight bar
  Text StartDir;                // current directory at the call, no trailing "\"
  Text CurrentDir;              // directory listed now, no trailing "\"
  std::uint8_t Key = 0;         // last key code read
  bool Unreadable = false;      // the folder listed now could not be read whole
  Text Note;                    // the note shown under the window, if any
};

// A list for a mask, with the window's place and size on the screen, as
// ChooseFile starts it: nothing listed yet.
ChooserList NewChooserList(const Text& mask);
// Gives back the old list, blanks the list area, lists CurrentDir (drive
// probe, directories, file entries of every mask element, drives), puts the
// highlight on entry 1 and sorts the directories and the files each in their
// section, the parent entry staying on top. Draws no rows. When a search of
// the folder ends with an error (the folder or part of it could not be read),
// the list holds what the searches gave and a note under the window says so;
// a later listing that reads its folder whole blanks it again.
void ScanDirectory(ChooserList& list);
// Gives back every entry block and then the table; nothing without a table.
void FreeList(ChooserList& list);
// Blanks the list area, white on blue.
void ClearListArea(ChooserList& list);
// Sorts entries first to last (from 1, both inclusive) into ascending byte
// order; nothing when first > last.
void SortEntries(ChooserList& list, std::uint16_t first, std::uint16_t last);
// Writes the visible rows, the highlight row white on green.
void DrawList(ChooserList& list);
// Applies the extended key code 72 Up, 80 Down, 71 Home or 79 End to TopIndex
// and CursorRow, redrawing when the list moved (Home and End always);
// ignores every other code.
void MoveCursor(ChooserList& list, std::uint8_t code);
// Acts on the selected entry: a file entry's 13 characters are returned; a
// directory or drive entry changes directory or drive, lists the new current
// directory, redraws and gives the empty text. A file or directory whose path
// (CurrentDir + "\" + name) would pass 255 characters is refused: a note
// under the window says so, nothing changes, and the empty text is returned.
Text OpenEntry(ChooserList& list);

// The entry number `index` (from 1) as a text.
Text EntryText(const ChooserList& list, std::uint16_t index);
