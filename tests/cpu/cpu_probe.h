#pragma once
// Looks at a CPU core from the tests of both cores: its state items as bytes,
// its register dump and its disassembly as strings, and a machine that
// grants the breaks the core asks for and keeps the console's lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/stream.h"
#include "common/tagged_archive.h"
#include "common/text_console.h"
#include "emu/framework/component.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/device.h"
#include "emu/framework/machine_interface.h"

namespace cputest {

// The component's own state items (SaveStateData) as bytes.
inline std::vector<uint8_t> Save(emu::CComponent& component) {
  common::CMemoryStream stream;
  stream.Open(0, -1);
  common::CTaggedArchive archive(&stream, false);
  EXPECT_TRUE(component.SaveStateData(archive));
  const uint8_t* data = stream.GetBuffer();
  return std::vector<uint8_t>(data, data + stream.GetSize());
}

inline bool Load(emu::CComponent& component, const std::vector<uint8_t>& bytes) {
  common::CMemoryStream stream;
  stream.Open(0, -1);
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.Seek(0);
  common::CTaggedArchive archive(&stream, false);
  return component.LoadStateData(archive, nullptr);
}

// The register dump as lines.
inline std::vector<std::string> Dump(emu::CDevice& device, bool itemForm) {
  common::CStringList list;
  EXPECT_TRUE(device.DumpState(&list, itemForm, nullptr));
  std::vector<std::string> lines;
  for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.GetAt(i)->GetAnsi());
  return lines;
}

// One disassembly: the seven texts, the kind, the seven widths and the result.
struct Disassembly {
  std::string address, bytes, mnemonic, flags, effect, extra1, extra2;
  int32_t kind = -1;
  int32_t widths[7] = {-1, -1, -1, -1, -1, -1, -1};
  int32_t result = 0;
};

inline Disassembly Disassemble(emu::ICpu& cpu) {
  common::CAnsiString texts[7];
  Disassembly d;
  d.result = cpu.Disassemble(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                             texts[6], &d.kind, &d.widths[0], &d.widths[1], &d.widths[2],
                             &d.widths[3], &d.widths[4], &d.widths[5], &d.widths[6]);
  std::string* fields[7] = {&d.address, &d.bytes, &d.mnemonic, &d.flags,
                            &d.effect,  &d.extra1, &d.extra2};
  for (int i = 0; i < 7; ++i) *fields[i] = texts[i].GetAnsi();
  return d;
}

// A machine that grants every break: it breaks the CPU (or only stops it)
// unless told not to grant.
class CBreakingMachine : public emu::IMachine {
 public:
  explicit CBreakingMachine(emu::ICpu* cpu) : cpu_(cpu) {}
  emu::ICpu* GetCpu() override { return cpu_; }
  common::CTextConsole* GetConsole() override { return &console; }
  bool IsLoadingState() override { return false; }
  bool CanContinue(int32_t) override { return true; }
  void GetCpuFrequency(int64_t* out) override { *out = 0; }
  void GetCpuTime(int64_t* out) override { *out = 0; }
  bool RebindResources(emu::CResourceBinding*) override { return true; }
  void WakeCpus() override {}
  void HoldBreaks(bool) override {}
  bool RequestBreak(bool*, bool*) override {
    ++requests;
    if (!grant) return false;
    if (stopOnly) {
      cpu_->StopExecution();
    } else {
      cpu_->Break();
    }
    return true;
  }

  // The console's lines with their colours.
  std::vector<std::pair<std::string, uint32_t>> ColouredLines() {
    console.FlushPending();
    std::vector<std::pair<std::string, uint32_t>> lines;
    for (int i = 0; i < console.GetLineCount(); ++i) {
      common::CAnsiString text;
      uint32_t colour = 0;
      console.GetLine(i, text, &colour);
      if (!text.IsEmpty()) lines.emplace_back(text.GetAnsi(), colour);
    }
    return lines;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const auto& line : ColouredLines()) lines.push_back(line.first);
    return lines;
  }

  int requests = 0;
  bool stopOnly = false;
  bool grant = true;
  common::CTextConsole console;

 private:
  emu::ICpu* cpu_;
};

}  // namespace cputest
