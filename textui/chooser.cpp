#include "textui/chooser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/drives.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "textui/chooser_parts.h"
#include "textui/screen.h"

unsigned long DrawListCalls = 0;

namespace {

constexpr std::uint8_t ListColour = 15;   // white
constexpr std::uint8_t ListBack = 1;      // on blue
constexpr std::uint8_t CursorBack = 2;    // the highlight: on green
constexpr std::uint8_t FrameColour = 12;  // light red
constexpr std::uint8_t BoxColour = 4;     // on red

constexpr std::uint8_t AnyAttribute = 63;  // every kind of directory entry
constexpr std::uint8_t DirectoryBit = 16;
constexpr std::int32_t NoDrive = -1;               // the drive size query's failure value
constexpr std::uint8_t HighestDrive = 25;          // Y:; Z: is never asked for
constexpr std::size_t PathLimit = Text::Capacity;  // the longest path a text holds

constexpr std::uint8_t KeyEnter = 13;
constexpr std::uint8_t KeyEsc = 27;
constexpr std::uint8_t ScanHome = 71;
constexpr std::uint8_t ScanUp = 72;
constexpr std::uint8_t ScanPgUp = 73;
constexpr std::uint8_t ScanEnd = 79;
constexpr std::uint8_t ScanDown = 80;
constexpr std::uint8_t ScanPgDn = 81;

Text WithoutTrailingBackslash(Text dir) {
  if (!dir.empty() && dir[dir.size() - 1] == '\\') dir.DropLast();
  return dir;
}

constexpr int NoMoreFiles = 18;
constexpr int PathNotFound = 3;

// Runs one directory search and hands every hit to `take`, while the last
// search call reported success. A search that ends with anything but "no
// more files" or "path not found" could not read the folder whole.
template <typename Take>
void Search(ChooserList& list, Text pattern, Take take) {
  pattern.Truncate(PathLimit);
  SearchRec rec;
  // The list tells directories from files only: the read-only bit, which
  // would cost a stat of every file, is left out.
  int result = FindFirst(pattern, AnyAttribute, rec, false);
  for (; result == 0; result = FindNext(rec)) take(rec);
  if (result != NoMoreFiles && result != PathNotFound) list.Unreadable = true;
}

bool IsDot(const Text& name) { return name == Text("."); }

bool IsSeparator(unsigned char c) { return c == '\\' || c == '/' || c == ':'; }

// What one listing finds: the directories (".." first outside a root), then
// the files of every mask element, element after element (a file matching
// two elements comes twice). The elements are split at "|"; an empty one
// finds nothing. The elements that are plain masks are answered in one walk
// of the folder's listing; one that names a path of its own gets a search
// of its own.
struct FoundName {
  std::uint8_t Len = 0;
  unsigned char Ch[EntryLength - 1] = {};
  explicit FoundName(std::string_view name) {
    Len = static_cast<std::uint8_t>(std::min(name.size(), sizeof Ch));
    std::memcpy(Ch, name.data(), Len);
  }
  explicit FoundName(const Text& name)
      : FoundName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size())) {}
  Text Name() const { return Text(Ch, Len); }
};
struct Found {
  std::vector<FoundName> Dirs, Files;
};

void FindEntries(ChooserList& list, Found& found) {
  std::vector<Text> masks, ownSearch;
  Text remaining = list.Mask;
  do {
    Text element = remaining;
    remaining = Text();
    for (std::size_t i = 0; i < element.size(); ++i) {
      if (element[i] == '|') {
        remaining = element.Sub(i + 1);
        element.Truncate(i);
        break;
      }
    }
    bool plain = list.CurrentDir.size() + 1 + element.size() <= PathLimit;
    for (std::size_t i = 0; i < element.size(); ++i)
      if (IsSeparator(element[i])) plain = false;
    (plain ? masks : ownSearch).push_back(DosCallText(element));
  } while (!remaining.empty());

  Text pattern = list.CurrentDir + Text("\\*.*");
  pattern.Truncate(PathLimit);
  std::shared_ptr<const FolderListing> listing;
  bool dots = false;
  int result = SearchListing(pattern, false, listing, dots);
  if (result != 0 && result != NoMoreFiles && result != PathNotFound) list.Unreadable = true;
  if (listing) {
    if (listing->ReadError) list.Unreadable = true;
    if (dots) found.Dirs.push_back(FoundName(std::string_view("..")));
    std::size_t files = 0;
    for (const ListedEntry& e : listing->Entries) {
      std::string_view name(e.Name, e.NameLen);
      if (e.Attr & DirectoryBit) {
        found.Dirs.push_back(FoundName(name));
        continue;
      }
      for (const Text& m : masks)
        if (DosWildcardMatch(std::string_view(reinterpret_cast<const char*>(m.data()), m.size()),
                             name))
          ++files;
    }
    // Element after element, as the searches report them.
    found.Files.reserve(files);
    for (const Text& m : masks) {
      std::string_view mask(reinterpret_cast<const char*>(m.data()), m.size());
      for (const ListedEntry& e : listing->Entries) {
        std::string_view name(e.Name, e.NameLen);
        if (!(e.Attr & DirectoryBit) && DosWildcardMatch(mask, name))
          found.Files.push_back(FoundName(name));
      }
    }
  }
  for (const Text& element : ownSearch)
    Search(list, list.CurrentDir + Text("\\") + element, [&](const SearchRec& rec) {
      if (!IsDot(rec.Name) && !(rec.Attr & DirectoryBit))
        found.Files.push_back(FoundName(rec.Name));
    });
}

// A name filled out with blanks to 12 characters.
Text Padded(Text name) {
  name.Truncate(EntryLength - 1);
  while (name.size() < EntryLength - 1) name.Append(' ');
  return name;
}

// Allocates the 14-byte block for an entry text of 13 characters and puts it
// in the next slot.
void StoreEntry(ChooserList& list, std::size_t& stored, const Text& text) {
  auto* block =
      static_cast<unsigned char*>(HeapGetForList(EntryBlockSize, EntrySlotCost, EntryBlockSize));
  block[0] = static_cast<unsigned char>(EntryLength);
  std::memcpy(block + 1, text.data(), EntryLength);
  list.Entries.Slot[stored++] = block;
}

void TableGet(ChooserList& list, std::size_t slots) {
  list.Entries.HeapBlock = HeapGetForList(EntrySlotCost * slots, EntrySlotCost, EntryBlockSize);
  list.Entries.Slot.assign(slots, nullptr);
}

void TableFree(ChooserList& list) {
  HeapFree(list.Entries.HeapBlock, EntrySlotCost * list.Entries.Slot.size());
  list.Entries.HeapBlock = nullptr;
  list.Entries.Slot.clear();
  list.Entries.Slot.shrink_to_fit();
}

// Texts compare byte by byte as unsigned values over the shorter length, then
// the shorter first.
bool EntryLess(const unsigned char* a, const unsigned char* b) {
  int order = std::memcmp(a + 1, b + 1, std::min(a[0], b[0]));
  return order != 0 ? order < 0 : a[0] < b[0];
}

bool ContainsParent(const Text& entry) {
  for (std::size_t i = 0; i + 3 <= entry.size(); ++i)
    if (entry[i] == '\\' && entry[i + 1] == '.' && entry[i + 2] == '.') return true;
  return false;
}

// The note under the window (a folder that could not be read, a path too
// long to hold), in the screen's own colours, so that blanking it leaves the
// cleared screen.
const Text UnreadableNote("The folder could not be read.");
const Text TooLongNote("The path would be longer than 255 characters.");

void PutNote(const ChooserList& list, const Text& note, bool shown) {
  std::uint16_t row = list.BoxTop + list.BoxHeight + 1;
  std::uint16_t left = list.BoxLeft + list.BoxWidth / 2 - note.size() / 2;
  std::uint8_t attribute = TextAttribute();
  if (shown) PutText(left, row, note, attribute & 15, attribute >> 4);
  else HLine(left, left + note.size() - 1, row, ' ', attribute & 15, attribute >> 4);
}

// Shows a note in place of the one shown (the empty text: none).
void ShowNote(ChooserList& list, const Text& note) {
  if (list.Note == note) return;
  if (!list.Note.empty()) PutNote(list, list.Note, false);
  if (!note.empty()) PutNote(list, note, true);
  list.Note = note;
}

// Whether CurrentDir + "\" + name is a path a text can hold.
bool FitsBelow(const ChooserList& list, const Text& name) {
  Text trimmed = name;
  while (!trimmed.empty() && trimmed[trimmed.size() - 1] == ' ') trimmed.DropLast();
  return list.CurrentDir.size() + 1 + trimmed.size() <= PathLimit;
}

}  // namespace

Text EntryText(const ChooserList& list, std::uint16_t index) {
  const unsigned char* block = list.Entries.Slot[index - 1];
  return Text(block + 1, block[0]);
}

void FreeList(ChooserList& list) {
  if (!list.Entries.HeapBlock) return;
  for (unsigned char* block : list.Entries.Slot) HeapFree(block, EntryBlockSize);
  TableFree(list);
}

void ClearListArea(ChooserList& list) {
  FillArea(list.BoxLeft + 2, list.BoxTop + 1, list.BoxLeft + 1 + list.ListWidth,
           list.BoxTop + 1 + list.LastRow, ' ', ListColour, ListBack);
}

void ScanDirectory(ChooserList& list) {
  FreeList(list);
  ClearListArea(list);
  list.Unreadable = false;

  // Every search of this listing answers from one read of the folder, so the
  // passes agree with each other; the next listing reads it anew.
  SharedListingsBegin();

  // Drive probe: from Y: down to the highest drive that answers; every letter
  // from A up to it gets an entry.
  std::uint8_t drives = HighestDrive;
  while (drives > 0 && DriveSpace(drives) == NoDrive) --drives;

  // One walk of the folder finds every entry, so the table is allocated
  // once with its exact size. The sum is kept wide and capped at what Count
  // holds, so that a huge directory runs out of heap (no heap of ours holds
  // 65,535 entries) instead of wrapping round to a small table.
  Found found;
  FindEntries(list, found);
  SharedListingsEnd();
  std::size_t slots = drives + found.Dirs.size() + found.Files.size();
  slots = std::min<std::size_t>(slots, UINT16_MAX);
  TableGet(list, slots);

  std::size_t nameSlots = slots - drives;
  std::size_t stored = 0;
  list.DirCount = 0;
  list.FileCount = 0;
  for (const FoundName& name : found.Dirs) {
    if (stored == nameSlots) break;
    StoreEntry(list, stored, Text("\\") + Padded(name.Name()));
    ++list.DirCount;
  }
  for (const FoundName& name : found.Files) {
    if (stored == nameSlots) break;
    StoreEntry(list, stored, Padded(name.Name()) + Text(" "));
    ++list.FileCount;
  }
  Text drive("[A:]         ");
  for (std::uint8_t i = 0; i < drives; ++i) {
    drive.Ch[1] = static_cast<unsigned char>('A' + i);
    StoreEntry(list, stored, drive);
  }
  list.Count = static_cast<std::uint16_t>(stored);

  list.TopIndex = 1;
  list.CursorRow = 0;

  // The parent entry, reported before every other directory, stays on top;
  // the drives are never sorted.
  std::uint16_t firstFile = list.DirCount + 1;
  std::uint16_t lastFile = list.DirCount + list.FileCount;
  if (list.Count > 0 && ContainsParent(EntryText(list, 1))) {
    if (list.DirCount > 1) SortEntries(list, 2, list.DirCount);
  } else {
    SortEntries(list, 1, list.DirCount);
  }
  SortEntries(list, firstFile, lastFile);

  ShowNote(list, list.Unreadable ? UnreadableNote : Text());
}

void SortEntries(ChooserList& list, std::uint16_t first, std::uint16_t last) {
  if (first > last || first == 0) return;
  auto begin = list.Entries.Slot.begin();
  std::sort(begin + (first - 1), begin + last, EntryLess);
}

void DrawList(ChooserList& list) {
  ++DrawListCalls;
  for (std::uint16_t r = 0; r <= list.LastRow; ++r) {
    std::size_t index = std::size_t(list.TopIndex) + r;
    if (index > list.Count) break;
    Text row = Text(" ") + EntryText(list, static_cast<std::uint16_t>(index)) + Text(" ");
    PutText(list.BoxLeft + 2, list.BoxTop + 1 + r, row, ListColour,
            r == list.CursorRow ? CursorBack : ListBack);
  }
}

void MoveCursor(ChooserList& list, std::uint8_t code) {
  switch (code) {
    case ScanDown:
      if (list.TopIndex + list.CursorRow < list.Count) {
        if (list.CursorRow < list.LastRow) ++list.CursorRow;
        else ++list.TopIndex;
        DrawList(list);
      }
      break;
    case ScanUp:
      if (list.TopIndex + list.CursorRow > 1) {
        if (list.CursorRow == 0) --list.TopIndex;
        else --list.CursorRow;
        DrawList(list);
      }
      break;
    case ScanHome:
      list.TopIndex = 1;
      list.CursorRow = 0;
      DrawList(list);
      break;
    case ScanEnd:
      if (list.Count == 0) break;  // no entry to go to
      if (list.LastRow + 1 < list.Count) {
        list.TopIndex = list.Count - list.LastRow;
        list.CursorRow = list.LastRow;
      } else {
        list.TopIndex = 1;
        list.CursorRow = list.Count - 1;
      }
      DrawList(list);
      break;
    default: break;
  }
}

Text OpenEntry(ChooserList& list) {
  if (list.Count == 0) return Text();  // no entry to act on
  Text entry = EntryText(list, list.TopIndex + list.CursorRow);
  if (entry[0] != '\\' && entry[0] != '[') {  // a file
    // A path a text cannot hold is never handed out cut short.
    if (FitsBelow(list, entry)) return entry;
    ShowNote(list, TooLongNote);
    return Text();
  }

  if (entry[0] == '[') {
    // A drive that does not answer (none, or no medium) changes nothing: the
    // same directory is listed anew.
    std::uint8_t number = static_cast<std::uint8_t>(entry[1] - 'A' + 1);
    if (DriveSpace(number) != NoDrive) ChangeDirectory(entry.Sub(1, 2));
  } else {
    Text name = entry.Sub(1);
    while (!name.empty() && name[name.size() - 1] == ' ') name.DropLast();
    if (name != Text("..") && !FitsBelow(list, name)) {
      ShowNote(list, TooLongNote);
      return Text();
    }
    ChangeDirectory(name);
  }
  list.CurrentDir = WithoutTrailingBackslash(CurrentDirectory());
  ScanDirectory(list);
  DrawList(list);
  return Text();
}

Text ChooseFile(const Text& mask) {
  ChooserList list;
  list.Mask = mask;
  list.BoxWidth = 18;
  list.BoxHeight = 12;
  list.BoxLeft = ScreenColumns / 2 - list.BoxWidth / 2;
  list.BoxTop = ScreenRows / 2 - list.BoxHeight / 2;
  list.ListWidth = 15;
  list.LastRow = 10;
  list.Count = 0;

  FramedBox(list.BoxLeft, list.BoxTop, list.BoxLeft + list.BoxWidth, list.BoxTop + list.BoxHeight,
            FrameColour, BoxColour);

  // A root such as C:\ becomes the bare drive C:.
  list.StartDir = WithoutTrailingBackslash(CurrentDirectory());
  list.CurrentDir = list.StartDir;

  ScanDirectory(list);
  DrawList(list);

  Text result;
  do {
    list.Key = ReadKey();
    if (list.Key == 0) {
      list.Key = ReadKey();
      MoveCursor(list, list.Key);
      std::uint8_t page = 0;
      if (list.Key == ScanPgUp) page = ScanUp;
      if (list.Key == ScanPgDn) page = ScanDown;
      if (page != 0)
        for (std::uint16_t step = 0; step <= list.LastRow; ++step) MoveCursor(list, page);
    }
    // An extended key whose second code is 27 or 13 acts as Esc or Enter.
    if (list.Key == KeyEsc) result = Text();
    if (list.Key == KeyEnter) {
      Text picked = OpenEntry(list);
      if (!picked.empty()) {
        list.Key = KeyEsc;
        result = list.CurrentDir + Text("\\") + picked;
      }
    }
  } while (list.Key != KeyEsc);

  FreeList(list);
  ShowNote(list, Text());
  ChangeDirectory(list.StartDir);
  return result;
}
