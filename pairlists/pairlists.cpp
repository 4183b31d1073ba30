#include "pairlists/pairlists.h"

#include <string>
#include <vector>

#include "calcformat/stringobject.h"
#include "calctext/calctext.h"
#include "calctext/handoff.h"
#include "cmdline/quoting.h"
#include "decks/package.h"
#include "pairlists/arguments.h"
#include "pairlists/cardtable.h"
#include "pairlists/filekind.h"
#include "pairlists/givenlists.h"
#include "pairlists/linereader.h"
#include "pairlists/packagecards.h"
#include "platform/base/codepage.h"
#include "platform/base/runtime.h"
#include "platform/base/wholeinput.h"
#include "platform/base/windows1252.h"
#include "platform/console/video.h"
#include "platform/dosfs/files.h"
#include "textui/chooser.h"
#include "textui/lineinput.h"
#include "textui/screen.h"

namespace {

const Text Prompt("Output filename (without extension) : ");
const Text AnyFile("*.*");

// Only the first file's end ends the pairing; a missing translation is empty.
void PairLines(LineReader& heads, LineReader& translations, CalcTextOut output) {
  while (!ReaderAtEnd(heads)) {
    Text head = ReaderLine(heads);
    Text translation = ReaderLine(translations);
    WriteEntryHead(output, head);
    WritePiece(output, translation);
  }
}

// The header of the two-list forms: the languages of --languages, as given.
std::string ListsHeader(const PairlistsRequest& request) {
  if (request.HeadLanguage.empty()) return DefaultCalcHeader();
  return CalcHeader(request.HeadLanguage, request.TranslationLanguage);
}

// Where the output goes: the name typed in the name box (a DOS name), or the
// name given on the command line (a host name, made exactly as given).
struct Output {
  Text Typed;
  std::string Given;
};

Output TypedOutput() {
  ClearScreen();
  return Output{LineInput(Prompt, Digits | Letters | NoSpace), {}};
}

// Where NAME.dat goes and how the packager is asked. charset: a character
// set the user named for the lists, which the packager is told so that it
// reads the bytes as they were written. charsSaid: the characters the
// calculator lacks were said by note or line, and the packager is asked not
// to say them again by its offsets in NAME.dat.
CalcTextTarget Target(const PairlistsRequest& request, const Output& output,
                      const std::string& charset = "", bool charsSaid = false) {
  CalcTextTarget target;
  if (output.Given.empty()) {
    target.Typed = output.Typed;
    if (!charset.empty()) target.ScreenWords = {"--charset=" + charset};
    return target;
  }
  target.Given = output.Given;
  target.Packing = request.Packing;
  target.Packing.Charset = charset;
  target.Packing.QuietChars = charsSaid;
  return target;
}

void PairTwoLists(const PairlistsRequest& request, LineReader& first, LineReader& second,
                  const Output& output, const std::string& packagerCharset = "") {
  WriteAndHandOff(
      Target(request, output, packagerCharset),
      [&](CalcTextOut out) {
        WriteOpeningAndHeader(out, std::string_view(ListsHeader(request)));
        PairLines(first, second, out);
        WriteClosingAndType(out);
      },
      0,
      [&] {
        ReaderClose(first);
        ReaderClose(second);
      });
}

[[noreturn]] void RefuseFile(const std::string& fileName, const std::string& reason) {
  ErrorWrite("pairlists: " + fileName + ": " + reason + "\n");
  EndProgram(1);
}

// The name a refusal gives a file: standard input by that name, any other
// quoted as every name from outside is.
std::string ShownName(const std::string& path) {
  return path == StandardInputName ? "standard input" : QuotedName(path);
}

// The most the script forms read of a file: a table or a word list past 256
// MiB, or a package past 1 GiB, is no deck a calculator can take, and an
// endless pipe or a device such as /dev/zero must end somewhere.
constexpr std::size_t TextInputLimit = std::size_t{256} << 20;
constexpr std::size_t PackageInputLimit = std::size_t{1} << 30;

std::size_t TextLimit(std::string_view) { return TextInputLimit; }
std::size_t TextOrPackageLimit(std::string_view start) {
  return LooksLikeZip(start) ? PackageInputLimit : TextInputLimit;
}

// A file the command line names, read whole, refused past its limit.
std::string ReadGivenFile(const std::string& path, InputLimit limit) {
  std::string bytes = ReadWholeInput(path, limit);
  if (bytes.size() > limit(bytes))
    RefuseFile(ShownName(path), std::string("larger than ") +
                                    (limit(bytes) == PackageInputLimit ? "1 GiB" : "256 MiB") +
                                    "; nothing was written");
  return bytes;
}

bool HighBytes(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// A word list named on the command line, read whole, and the character set of
// its bytes: under Raw its bytes as they are; else UTF-16 decoded to UTF-8;
// else the set the user named; else UTF-8 when it holds UTF-8, code page 437
// when it holds other bytes from 0x80 up, and Auto (any set) when it is
// ASCII.
struct GivenList {
  std::string Bytes;
  CalcCharset Set = CalcCharset::Auto;
};

GivenList ReadGivenList(const std::string& path, const PairlistsRequest& request) {
  GivenList list{ReadGivenFile(path, TextLimit), request.Reading.Charset};
  if (list.Set == CalcCharset::Raw) return list;
  TableRefusals refusals;
  refusals.File = ShownName(path);
  std::string decoded;
  if (Utf16Decoded(list.Bytes, decoded, refusals)) {
    list.Bytes = std::move(decoded);
    list.Set = CalcCharset::Utf8;
  } else if (list.Set == CalcCharset::Auto && HoldsUtf8(list.Bytes)) {
    list.Set = CalcCharset::Utf8;
  } else if (list.Set == CalcCharset::Auto && HighBytes(list.Bytes)) {
    list.Set = CalcCharset::Cp437;
  }
  return list;
}

std::string AsUtf8(const GivenList& list) {
  switch (list.Set) {
    case CalcCharset::Cp437: return Cp437ToUtf8(list.Bytes);
    case CalcCharset::Windows1252: return Windows1252ToUtf8(list.Bytes);
    default: return list.Bytes;
  }
}

// Two lists named on the command line. Lists of one character set are
// written byte for byte; lists of two are both written in UTF-8. The packager
// is told the set when the user named one.
void PairGivenLists(const PairlistsRequest& request, const Output& output) {
  GivenList heads = ReadGivenList(request.Heads, request);
  GivenList translations = ReadGivenList(request.Translations, request);
  CalcCharset set = heads.Set == CalcCharset::Auto ? translations.Set : heads.Set;
  if (heads.Set != CalcCharset::Auto && translations.Set != CalcCharset::Auto &&
      heads.Set != translations.Set) {
    heads.Bytes = AsUtf8(heads);
    translations.Bytes = AsUtf8(translations);
    set = CalcCharset::Utf8;
  }
  const std::string told =
      request.CharsetGiven
          ? std::string(CharsetWordOf(set == CalcCharset::Auto ? request.Reading.Charset : set))
          : "";
  const bool strict = request.Packing.Strict;
  const GivenLines first = SplitGivenList(heads.Bytes, set, ShownName(request.Heads), strict);
  const GivenLines second =
      SplitGivenList(translations.Bytes, set, ShownName(request.Translations), strict);
  const std::string header = ListsHeader(request);
  const bool headsSaid = SayListChars(first, header, strict);
  const bool charsSaid = SayListChars(second, "", strict) || headsSaid;
  WriteAndHandOff(Target(request, output, told, charsSaid), [&](CalcTextOut out) {
    WriteOpeningAndHeader(out, std::string_view(header));
    for (std::size_t k = 0; k < first.Lines.size(); ++k)
      WriteEntry(out, first.Lines[k], k < second.Lines.size() ? second.Lines[k] : "");
    WriteClosingAndType(out);
  });
}

// The packager's character set for lists picked on the screen: the set the
// user named, the bytes written as they are.
std::string ScreenListsCharset(const PairlistsRequest& request) {
  if (!request.CharsetGiven || request.Reading.Charset == CalcCharset::Auto) return "";
  return std::string(CharsetWordOf(request.Reading.Charset));
}

// The whole table in memory: the reader needs all of it at once. The screen
// form reads it as DOS would, 32 KiB a request; the script form in one.
std::string WholeFile(FileHandle file) {
  std::string bytes;
  unsigned char buffer[32768];
  for (std::uint16_t n; (n = FileRead(file, buffer, sizeof buffer)) > 0;)
    bytes.append(reinterpret_cast<const char*>(buffer), n);
  FileClose(file);
  return bytes;
}

// The cards of the file picked as a table: a package's, or a text table's.
// A package's bytes are given up as soon as its collection is unpacked.
CardDeck ReadCards(const PairlistsRequest& request, std::string& bytes,
                   const std::string& fileName) {
  switch (KindOfFile(bytes)) {
    case FileKind::Package: return ReadPackageCards(bytes, fileName, request.Package);
    case FileKind::Table:
      if (!request.Package.Decks.empty() || !request.Package.HeadField.empty())
        RefuseFile(fileName,
                   std::string("a text table, which has no ") +
                       (request.Package.Decks.empty() ? "field names (its columns are numbers)"
                                                      : "decks"));
      return ReadCardTable(bytes, fileName, request.Reading);
    case FileKind::Other: break;
  }
  RefuseFile(fileName, "not a table, an Anki package or a Mnemosyne card set");
}

// A table of cards, read and checked whole before anything is written.
void WriteTable(const PairlistsRequest& request, std::string bytes, const std::string& fileName,
                const Output& output) {
  CardDeck deck = ReadCards(request, bytes, fileName);
  // A table read raw holds the calculator's own bytes, which the packager is
  // told to write as they are; any other deck is UTF-8, its own guess.
  const std::string charset = deck.Raw ? std::string(CharsetWordOf(CalcCharset::Raw)) : "";
  // The text's room made once: the framing, the header and each entry's
  // marks and fields.
  std::size_t size = 4 + deck.Header.size();
  for (const Card& card : deck.Cards) size += 2 + card.Head.size() + card.Translation.size();
  WriteAndHandOff(
      Target(request, output, charset, deck.CharsSaid),
      [&](CalcTextOut out) {
        WriteOpeningAndHeader(out, std::string_view(deck.Header));
        for (const Card& card : deck.Cards) WriteEntry(out, card.Head, card.Translation);
        if (deck.TrailingBar) WriteByte(out, CalcEntryBar);
        WriteClosingAndType(out);
      },
      size);
}

// --list: what a package holds, on standard output; nothing is written.
void ListPackage(const std::string& bytes, const std::string& fileName) {
  if (KindOfFile(bytes) != FileKind::Package)
    RefuseFile(fileName, "not an Anki package or a Mnemosyne card set, which --list lists");
  PackageContents contents;
  ReadPackageFile(bytes, fileName, contents);
  OutputWrite(PrintableText(PackageListing(contents), LineBreaks::Kept));
}

}  // namespace

void PairlistsMain(const PairlistsRequest& request) {
  if (RunsWithoutScreen()) {
    const Output output{{}, request.Name};
    if (request.List)
      ListPackage(ReadGivenFile(request.Heads, TextOrPackageLimit), ShownName(request.Heads));
    else if (request.Table)
      WriteTable(request, ReadGivenFile(request.Heads, TextOrPackageLimit),
                 ShownName(request.Heads), output);
    else PairGivenLists(request, output);
    EndProgram(0);
  }

  ClearScreen();
  CurrentFrame = DoubleFrame;
  // Esc in a chooser ends the run by returning: the ordinary end needs no
  // unwinding.
  if (request.Table) {
    Text path = ChooseFile(AnyFile);
    if (path.empty()) return;
    Output output = TypedOutput();
    WriteTable(request, WholeFile(FileOpen(path, FileAccess::ReadOnly)),
               QuotedName(Cp437ToUtf8(path.Str())), output);
    return;
  }
  Text firstPath = ChooseFile(AnyFile);
  if (firstPath.empty()) return;
  Text secondPath = ChooseFile(AnyFile);
  if (secondPath.empty()) return;
  Output output = TypedOutput();
  LineReader first, second;
  ReaderOpen(first, firstPath);
  ReaderOpen(second, secondPath);
  PairTwoLists(request, first, second, output, ScreenListsCharset(request));
}

ProgramRun PairlistsTakeCommandLine(const CommandLine& line) {
  PairlistsTaken taken = PairlistsTakeArguments(line);
  return {taken.WithoutScreen, [request = std::move(taken.Request)] { PairlistsMain(request); }};
}
