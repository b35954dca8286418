/*
 * Turns a console's lines into text and colour pairs that a test can compare and print, and builds
 * a test computer with drives and a device that logs each command it is asked to run. The log is
 * appended to and copied out under one mutex, so a caller gets its own list, unaffected by
 * commands that arrive later.
 */
#include "core/console_rig.h"

#include "common/tokenizer.h"
#include "emu/framework/drive_manager.h"

namespace coretest {

std::ostream& operator<<(std::ostream& out, const CConsoleLine& line) {
  return out << "{\"" << line.text << "\", " << std::hex << line.colour << std::dec << "}";
}

CTranscript ColouredLines(common::CTextConsole& console) {
  console.FlushPending();
  CTranscript lines;
  common::CAnsiString text;
  uint32_t colour = 0;
  for (int i = 0; console.GetLine(i, text, &colour); ++i) lines.push_back({text.GetAnsi(), colour});
  return lines;
}

uint32_t CCommandDevice::ExecuteCommand(const common::CString& command,
                                        common::CTokenIterator* parameters, bool, bool* wrongState) {
  const std::string word = common::CAnsiString(command).GetAnsi();
  // Stays empty when the iterator is null or has no token, so a bare PING is logged as "PING "
  // with the space at its end.
  common::CAnsiString parameter;
  if (parameters && parameters->GetToken()) parameters->GetText(parameter);
  {
    std::lock_guard<std::mutex> hold(guard_);
    calls_.push_back(word + " " + parameter.GetAnsi());
  }
  if (word == "PING") return 256;
  if (word == "BAD") return 2;
  if (word == "BUSY") {
    *wrongState = true;
    return 0;
  }
  return 0;
}

std::vector<std::string> CCommandDevice::Calls() {
  std::lock_guard<std::mutex> hold(guard_);
  return calls_;
}

bool CMediaComputer::CreateParts() {
  if (!CTestComputer::CreateParts()) return false;
  emu::CDriveManager* drives = GetPartDriveManager();
  if (!drives || !drives->SetFddCount(2) || !drives->SetRomCount(1)) return false;
  commands_ = new CCommandDevice();
  return AddChild(commands_, "Commands", "CMD");
}

void CMediaComputer::DestroyParts() {
  CTestComputer::DestroyParts();
  // Commands() answers null again once the parts are gone.
  commands_ = nullptr;
}

}  // namespace coretest
