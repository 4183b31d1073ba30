#include "calctext/packager.h"

#include <string_view>

#include "calctext/calctext.h"
#include "cmdline/quoting.h"
#include "platform/base/codepage.h"
#include "platform/base/runtime.h"
#include "platform/console/video.h"
#include "platform/dosfs/files.h"
#include "platform/start/process.h"

namespace {

constexpr int NotStarted = 127;
constexpr int EndUnknown = 126;

// A name that begins with "-" would be taken for an option: in the current
// directory's own form it can only be a file.
const char* HereFor(std::string_view name) { return name.starts_with('-') ? "./" : ""; }

}  // namespace

std::vector<Text> PackagerWords(const Text& outputName, const std::vector<std::string>& options) {
  Text here(HereFor(outputName.Str()));
  std::vector<Text> words{Text("/C"), Text("Calcpack")};
  for (const std::string& option : options) words.push_back(Text(option));
  for (Text word :
       {here + CalcTextName(outputName), here + outputName + Text(".89s"), Text("main")})
    words.push_back(word);
  return words;
}

namespace {

bool PackagingFailed(const ChildResult& child) {
  return !child.Started || !child.Ended || child.Status != 0;
}

// The user's only output must not be erased after a failed packaging, and the
// message must not promise a file the packager took away. Without a screen the
// message goes to standard error, with the packager's own (standard output
// may be what failed it), and a packager that a signal ended ends this
// program by the same signal, so that a script's loop stops as it would for
// the packager itself.
[[noreturn]] void EndAfterFailedPackaging(const ChildResult& child, const std::string& dat,
                                          bool kept) {
  std::string why =
      child.Ended || !child.Started ? "" : " (the packager's end could not be learned)";
  ErrorWrite(kept ? "Packaging failed" + why + "; the calculator text file " + QuotedName(dat) +
                        " was kept (remove it, or choose another name, before the next run).\n"
                  : "Packaging failed" + why + "; the calculator text file " + QuotedName(dat) +
                        " is gone, nothing was kept.\n");
  if (child.Signal != 0 && RunsWithoutScreen()) EndBySignal(child.Signal);
  EndProgram(!child.Started ? NotStarted : !child.Ended ? EndUnknown : child.Status);
}

// A signal that reached the program while the packager ran was passed on to
// it, and the packager has ended: the calculator text file this run made
// goes, and the program ends by that signal.
void EndIfSignalled(const ChildResult& child) {
  if (child.Reached == 0) return;
  FileEraseMade();
  FileUnlock();
  EndAsSignalled(child.Reached);
}

}  // namespace

void RunPackager(const Text& outputName, const std::vector<std::string>& options, Place at) {
  Text interpreter = EnvironmentValue("COMSPEC");
  ChildResult child = RunInterpreter(interpreter, PackagerWords(outputName, options));
  EndIfSignalled(child);
  Text dat = CalcTextName(outputName);
  if (PackagingFailed(child))
    EndAfterFailedPackaging(child, Cp437ToUtf8(dat.Str()), FileIsThere(dat));
  FileErase(dat, at);
  FileUnlock();
}

void RunPackagerOnHost(const std::string& outputName, const PackOptions& options, Place at) {
  const std::string dat = outputName + ".dat";
  const std::string here = HereFor(outputName);
  std::vector<std::string> words = {"/C", "Calcpack"};
  for (std::string& word : PackOptionWords(options)) words.push_back(std::move(word));
  for (std::string word : {here + dat, here + outputName + options.Extension, options.Folder})
    words.push_back(std::move(word));
  ChildResult child = RunInterpreter(EnvironmentValue("COMSPEC"), words);
  EndIfSignalled(child);
  // Written but not sent: the packager has said why, and the files it wrote
  // are the run's output, so the calculator text file goes as after a send.
  if (options.Send && child.Started && child.Ended && child.Status == WrittenNotSentStatus) {
    FileEraseHost(dat, at);
    FileUnlock();
    EndProgram(1);
  }
  if (PackagingFailed(child)) EndAfterFailedPackaging(child, dat, FileExistsHost(dat));
  FileEraseHost(dat, at);
  FileUnlock();
}
