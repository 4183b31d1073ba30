#include "calcpack/send.h"

#include <ostream>

#include "calcpack/groupreader.h"
#include "calcpack/objectfile.h"
#include "calcpack/refusal.h"
#include "calcpack/safeprint.h"
#include "calcpack/varreader.h"
#include "linksend/sendrequest.h"
#include "platform/base/programparts.h"

namespace {

// Where the lines that say a file was sent go; set for the one send of a run.
std::ostream* SaidTo = nullptr;

void SaySent(const SendFile& file, const std::string& cable) {
  const std::size_t n = file.Variables.size();
  *SaidTo << "Calcpack: " << file.Shown << ": sent on the " << cable << " cable";
  if (n > 1) *SaidTo << ", " << n << " variables";
  *SaidTo << "\n" << std::flush;
}

void RefuseSend(const std::string& reason) { Refuse(reason); }

SenderCall Sender = nullptr;

SendVariable ToSend(const ReadVariable& v, const std::string& shown) {
  if (v.Stored != v.Computed)
    Refuse(shown + " is damaged: the checksum of " + PrintableCalcName(v.Name) +
           " is wrong; nothing sent");
  SendVariable s;
  s.Folder = v.Folder;
  s.Name = v.Name;
  s.Type = v.Type;
  s.Attribute = v.Attribute;
  s.Shown = PrintableCalcName(v.Folder) + "\\" + PrintableCalcName(v.Name);
  const std::size_t length = v.Object.size();
  s.Data = {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
  s.Data.insert(s.Data.end(), v.Object.begin(), v.Object.end());
  return s;
}

}  // namespace

void LoadSender() {
  if (Sender == nullptr)
    Sender = reinterpret_cast<SenderCall>(ProgramPartSymbol("Calcpack", SenderFile, SenderSymbol));
}

void SendFiles(const std::vector<std::string>& paths, const std::string& cableShown,
               const std::string& model, std::ostream& out) {
  SendRequest request;
  request.Cable = cableShown;
  request.Model = model;
  std::string firstModel, firstShown;
  for (const std::string& path : paths) {
    const std::string shown = ShownPath(path);
    std::vector<ReadVariable> read;
    if (IsGroupPath(path)) read = ReadGroupFile(path);
    else read.push_back(ReadVariableFile(path));
    SendFile file;
    file.Shown = shown;
    for (const ReadVariable& v : read) file.Variables.push_back(ToSend(v, shown));
    if (firstModel.empty()) {
      firstModel = read.front().Model;
      firstShown = shown;
    } else if (model.empty() && read.front().Model != firstModel) {
      Refuse(shown + " is a " + read.front().Model + " file and " + firstShown + " a " +
             firstModel + " one; send them apart, or name the calculator with --model");
    }
    request.Files.push_back(std::move(file));
  }
  if (request.Model.empty()) request.Model = firstModel;
  request.Sent = SaySent;
  request.Refuse = RefuseSend;
  SaidTo = &out;
  LoadSender();
  Sender(&request);
}
