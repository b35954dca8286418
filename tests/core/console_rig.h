#pragma once
// What the console tests need beyond the core rig: the console's lines with
// their colours, and a test computer with drives (two floppy drives and one
// ROM drive) and a device that answers console commands of its own:
//   PING [x]  done (answer 256), the parameter recorded
//   BAD       parameter 2 is wrong
//   BUSY      refused in this state
//   HELP      recorded with the text the iterator stands on
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "common/text_console.h"
#include "core/core_rig.h"
#include "emu/framework/device.h"

namespace coretest {

constexpr uint32_t kDefaultColour = 0xFFC8C8C8u;
constexpr uint32_t kRefusalColour = 0xFFFF6060u;
constexpr uint32_t kUnknownColour = 0xFFFF4040u;
constexpr uint32_t kHelpColour = 0xFFFFA0A0u;
constexpr uint32_t kKeysColour = 0xFF00FF00u;
constexpr uint32_t kInfoColour = 0xFF9696FFu;

struct CConsoleLine {
  std::string text;
  uint32_t colour;
  bool operator==(const CConsoleLine& other) const {
    return text == other.text && colour == other.colour;
  }
};
std::ostream& operator<<(std::ostream& out, const CConsoleLine& line);
using CTranscript = std::vector<CConsoleLine>;

// The console's lines with their colours (pending ones included).
CTranscript ColouredLines(common::CTextConsole& console);

class CCommandDevice : public emu::CDevice {
 public:
  uint32_t ExecuteCommand(const common::CString& command, common::CTokenIterator* parameters,
                          bool flag, bool* wrongState) override;
  // "WORD parameter" for every command the device was offered.
  std::vector<std::string> Calls();

 private:
  std::mutex guard_;
  std::vector<std::string> calls_;
};

class CMediaComputer : public CTestComputer {
 public:
  CMediaComputer() : CTestComputer(LoopProgram(), "Media Computer", "mediapc") {}
  bool CreateParts() override;
  void DestroyParts() override;
  emu::CComputer* CreateInstance() override { return new CMediaComputer(); }
  CCommandDevice* Commands() const { return commands_; }

 private:
  CCommandDevice* commands_ = nullptr;
};

}  // namespace coretest
