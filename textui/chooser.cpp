#include "textui/chooser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/base/runtime.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/files.h"
#include "textui/chooser_parts.h"
#include "textui/screen.h"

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

// The 13 characters of an entry.
void EntryChars(const EntryTable& table, std::uint32_t ref, unsigned char (&out)[EntryLength]) {
  std::uint32_t place = ref & 0x3FFFFFFF;
  switch (static_cast<EntryKind>(ref >> 30)) {
    case EntryKind::ListedDirectory:
      out[0] = '\\';
      std::memcpy(out + 1, table.Listing->Entries[place].Name, EntryLength - 1);
      break;
    case EntryKind::ListedFile:
      std::memcpy(out, table.Listing->Entries[place].Name, EntryLength - 1);
      out[EntryLength - 1] = ' ';
      break;
    case EntryKind::Own: std::memcpy(out, table.Own[place].data(), EntryLength); break;
    case EntryKind::Drive:
      std::memcpy(out, "[A:]         ", EntryLength);
      out[1] = static_cast<unsigned char>('A' + place);
      break;
  }
}

// Keeps a text the listing does not hold and gives its reference.
std::uint32_t OwnEntry(EntryTable& table, const Text& text) {
  std::array<unsigned char, EntryLength> chars{};
  std::memcpy(chars.data(), text.data(), EntryLength);
  table.Own.push_back(chars);
  return EntryRef(EntryKind::Own, static_cast<std::uint32_t>(table.Own.size() - 1));
}

// A name filled out with blanks to 12 characters.
Text Padded(Text name) {
  name.Truncate(EntryLength - 1);
  while (name.size() < EntryLength - 1) name.Append(' ');
  return name;
}

// What one listing finds, into the table's slots: the directories (".."
// first outside a root), then the files of every mask element, element after
// element (a file matching two elements comes twice). The elements are split
// at "|"; an empty one finds nothing. The elements that are plain masks are
// answered in walks of the folder's listing; one that names a path of its
// own gets a search of its own. Sets DirCount; returns whether the files
// come in the order of their names already: the listing's own order, when
// one plain mask found them all.
bool FindEntries(ChooserList& list, std::size_t drives) {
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
  EntryTable& table = list.Entries;
  bool dots = false;
  int result = SearchListing(pattern, false, table.Listing, dots);
  if (result != 0 && result != NoMoreFiles && result != PathNotFound) list.Unreadable = true;
  std::vector<std::uint32_t>& slot = table.Slot;
  if (table.Listing) {
    const std::vector<ListedEntry>& entries = table.Listing->Entries;
    if (table.Listing->ReadError) list.Unreadable = true;
    // Two bytes an entry where every place fits in them and no search of
    // its own adds texts between the files; four otherwise.
    table.Narrow = entries.size() <= 65536 && ownSearch.empty();
    std::size_t most = entries.size() * std::max<std::size_t>(masks.size(), 1);
    if (table.Narrow) table.Near.reserve(most);
    else slot.reserve(1 + most + drives);
    auto take = [&](EntryKind kind, std::uint32_t i) {
      if (table.Narrow) table.Near.push_back(static_cast<std::uint16_t>(i));
      else slot.push_back(EntryRef(kind, i));
    };
    if (dots) {
      std::uint32_t parent = OwnEntry(table, Text("\\..          "));
      if (table.Narrow) table.Dots = true;
      else slot.push_back(parent);
    }
    for (std::uint32_t i = 0; i < entries.size(); ++i)
      if (entries[i].Attr & DirectoryBit) take(EntryKind::ListedDirectory, i);
    table.NearDirs = static_cast<std::uint32_t>(table.Near.size());
    list.DirCount = static_cast<std::uint16_t>(std::min<std::size_t>(SlotCount(table), UINT16_MAX));
    // Element after element, as the searches report them.
    for (const Text& m : masks) {
      std::string_view mask(reinterpret_cast<const char*>(m.data()), m.size());
      for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const ListedEntry& e = entries[i];
        if (!(e.Attr & DirectoryBit) && DosWildcardMatch(mask, std::string_view(e.Name, e.NameLen)))
          take(EntryKind::ListedFile, i);
      }
    }
  }
  for (const Text& element : ownSearch)
    Search(list, list.CurrentDir + Text("\\") + element, [&](const SearchRec& rec) {
      if (!IsDot(rec.Name) && !(rec.Attr & DirectoryBit))
        slot.push_back(OwnEntry(table, Padded(rec.Name) + Text(" ")));
    });
  return masks.size() <= 1 && ownSearch.empty();
}

// Entries compare byte by byte as unsigned values.
bool EntryLess(const EntryTable& table, std::uint32_t a, std::uint32_t b) {
  unsigned char x[EntryLength], y[EntryLength];
  EntryChars(table, a, x);
  EntryChars(table, b, y);
  return std::memcmp(x, y, EntryLength) < 0;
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

// Gives back a table's room when more than an eighth of it stands empty.
template <typename T>
void ShrinkWhenLoose(std::vector<T>& v) {
  if (v.capacity() > v.size() + v.size() / 8) v.shrink_to_fit();
}

// The table in the wide form.
void Widen(EntryTable& table) {
  if (!table.Narrow) return;
  std::vector<std::uint32_t> slot(SlotCount(table));
  for (std::size_t i = 0; i < slot.size(); ++i) slot[i] = SlotRef(table, i);
  table.Slot = std::move(slot);
  table.Narrow = false;
  table.Near = {};
}

}  // namespace

std::size_t SlotCount(const EntryTable& table) {
  return table.Narrow ? table.Dots + table.Near.size() + table.Drives : table.Slot.size();
}

std::uint32_t SlotRef(const EntryTable& table, std::size_t i) {
  if (!table.Narrow) return table.Slot[i];
  if (table.Dots && i == 0) return EntryRef(EntryKind::Own, 0);
  std::size_t j = i - table.Dots;
  if (j < table.NearDirs) return EntryRef(EntryKind::ListedDirectory, table.Near[j]);
  if (j < table.Near.size()) return EntryRef(EntryKind::ListedFile, table.Near[j]);
  return EntryRef(EntryKind::Drive, static_cast<std::uint32_t>(j - table.Near.size()));
}

Text EntryText(const ChooserList& list, std::uint16_t index) {
  unsigned char chars[EntryLength];
  EntryChars(list.Entries, SlotRef(list.Entries, index - 1), chars);
  return Text(chars, EntryLength);
}

void FreeList(ChooserList& list) {
  EntryTable& table = list.Entries;
  if (!table.Held) return;
  HeapRelease(EntryBlockSize, SlotCount(table));
  HeapRelease(EntrySlotCost * SlotCount(table), 1);
  table = EntryTable();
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

  // The walks of the folder find every entry before the account is asked,
  // so the table is charged once with its exact size, then the blocks. The
  // count is capped at what Count holds, so that a huge directory runs out
  // of heap (no heap of ours holds 65,535 entries) instead of wrapping round
  // to a small table.
  EntryTable& table = list.Entries;
  list.DirCount = 0;
  bool filesInOrder = FindEntries(list, drives);
  SharedListingsEnd();
  std::size_t names = std::min<std::size_t>(SlotCount(table), UINT16_MAX - drives);
  if (table.Narrow) {
    table.Near.resize(names - table.Dots);
    table.NearDirs = std::min<std::uint32_t>(table.NearDirs, table.Near.size());
    table.Drives = drives;
    ShrinkWhenLoose(table.Near);
  } else {
    table.Slot.resize(names);
    for (std::uint8_t i = 0; i < drives; ++i) table.Slot.push_back(EntryRef(EntryKind::Drive, i));
    ShrinkWhenLoose(table.Slot);
  }
  const std::size_t slots = SlotCount(table);
  HeapChargeForList(EntrySlotCost * slots, 1, EntrySlotCost, EntryBlockSize);
  HeapChargeForList(EntryBlockSize, slots, EntrySlotCost, EntryBlockSize, Repeat(2));
  table.Held = true;

  list.DirCount = std::min<std::uint16_t>(list.DirCount, static_cast<std::uint16_t>(names));
  list.FileCount = static_cast<std::uint16_t>(names - list.DirCount);
  list.Count = static_cast<std::uint16_t>(slots);
  list.TopIndex = 1;
  list.CursorRow = 0;

  // The directories come in the listing's order, the parent entry on top;
  // the files of several mask elements, or of a search of their own, are
  // sorted in their section; the drives are never sorted.
  if (!filesInOrder) SortEntries(list, list.DirCount + 1, list.DirCount + list.FileCount);

  ShowNote(list, list.Unreadable ? UnreadableNote : Text());
}

void SortEntries(ChooserList& list, std::uint16_t first, std::uint16_t last) {
  if (first > last || first == 0) return;
  EntryTable& table = list.Entries;
  if (table.Narrow) {
    // Within the directories or within the files the narrow form sorts its
    // places; a range across them takes the wide form first.
    std::size_t from = first - 1 - table.Dots, to = last - table.Dots;
    bool dirs = first > table.Dots && to <= table.NearDirs;
    bool files = from >= table.NearDirs && first > table.Dots && to <= table.Near.size();
    if (dirs || files) {
      EntryKind kind = dirs ? EntryKind::ListedDirectory : EntryKind::ListedFile;
      std::sort(table.Near.begin() + from, table.Near.begin() + to,
                [&](std::uint16_t a, std::uint16_t b) {
                  return EntryLess(table, EntryRef(kind, a), EntryRef(kind, b));
                });
      return;
    }
    Widen(table);
  }
  auto begin = table.Slot.begin();
  std::sort(begin + (first - 1), begin + last,
            [&](std::uint32_t a, std::uint32_t b) { return EntryLess(table, a, b); });
}

void DrawList(ChooserList& list) {
  for (std::uint16_t r = 0; r <= list.LastRow; ++r) {
    std::size_t index = std::size_t(list.TopIndex) + r;
    if (index > list.Count) break;
    // The row's characters made in place: every key of a held Down draws
    // the rows again, so no Text is built and joined for them.
    unsigned char chars[EntryLength];
    EntryChars(list.Entries, SlotRef(list.Entries, index - 1), chars);
    unsigned char row[EntryLength + 2];
    row[0] = ' ';
    std::memcpy(row + 1, chars, EntryLength);
    row[EntryLength + 1] = ' ';
    PutChars(list.BoxLeft + 2, list.BoxTop + 1 + r, row, sizeof row, ListColour,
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

ChooserList NewChooserList(const Text& mask) {
  ChooserList list;
  list.Mask = mask;
  list.BoxWidth = 18;
  list.BoxHeight = 12;
  list.BoxLeft = ScreenColumns / 2 - list.BoxWidth / 2;
  list.BoxTop = ScreenRows / 2 - list.BoxHeight / 2;
  list.ListWidth = 15;
  list.LastRow = 10;
  list.Count = 0;
  return list;
}

Text ChooseFile(const Text& mask) {
  ChooserList list = NewChooserList(mask);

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
