// The 8255 register file: register order at the ports, mode words, bit
// set/reset of port C, directions, the outward hooks, trace lines, breaks,
// the saved state from hand-written bytes, the menu and the settings keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/value_map.h"
#include "devices/board_rig.h"
#include "devices/menu_texts.h"
#include "devices/state_bytes.h"
#include "emu/devices/ppi_i8255.h"
#include "emu/framework/emulator_menu.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using frameworktest::CBytes;
using Lines = std::vector<std::string>;

namespace {

// The board's side of the two hooks.
struct CHooks {
  struct Read {
    uint32_t port;
    bool quiet;
  };
  // Pairs of port and byte in call order. The byte is the value the device hands out, which for
  // port C is the merged latch and not always the byte the CPU wrote.
  std::vector<std::pair<uint32_t, uint8_t>> writes;
  std::vector<Read> reads;
  // While false, OnRead returns false and leaves the destination untouched, so a test can see what
  // the device answers by itself.
  bool answer = true;
  // Differs from the bytes the read tests put in the latches, so a read result shows whether it
  // came from the hook or from a latch.
  uint8_t value = 0x5A;

  // Static because AttachPorts takes plain function pointers; the context brings the object back.
  // The request is recorded before the answer is decided, so refused reads are counted too.
  static bool OnRead(void* context, uint32_t port, uint32_t size, void* destination,
                     bool quiet) {
    CHooks* hooks = static_cast<CHooks*>(context);
    EXPECT_EQ(size, 1u);
    hooks->reads.push_back({port, quiet});
    if (hooks->answer) *static_cast<uint8_t*>(destination) = hooks->value;
    return hooks->answer;
  }
  static bool OnWrite(void* context, uint32_t port, uint32_t size, const void* source) {
    CHooks* hooks = static_cast<CHooks*>(context);
    EXPECT_EQ(size, 1u);
    hooks->writes.emplace_back(port, *static_cast<const uint8_t*>(source));
    return true;
  }
};

struct CPpiRig : boardtest::CBoardRig {
  // Ports are attached before the start, so the device is already bound when the machine starts.
  // The checks are EXPECT because gtest's ASSERT macros return from the function, which a
  // constructor does not allow.
  explicit CPpiRig(uint32_t base = 0x00, bool reversed = true) : base(base) {
    ppi = new emu::CPpiI8255();
    machine.AddChild(ppi, "PPI_1 I8255", "PPI_1");
    EXPECT_TRUE(ppi->AttachPorts(&hooks, &CHooks::OnRead, &CHooks::OnWrite,
                                 static_cast<int32_t>(base), true, true, true, reversed));
    EXPECT_TRUE(Start());
  }
  // Ports in the reversed order of the Vector-06C.
  void Control(uint8_t v) { Out(base + 0, v); }
  void C(uint8_t v) { Out(base + 1, v); }
  void B(uint8_t v) { Out(base + 2, v); }
  // These four shorthands fit only a rig built with reversed = true. In the direct order base + 3
  // is the control register, so A() would write a control word there; such a rig must go through
  // Out with its own offsets.
  void A(uint8_t v) { Out(base + 3, v); }
  // Several tests call this only after their setup writes, so that the trace holds just the
  // accesses under test.
  void TraceAll() {
    for (int r = 0; r < emu::CPpiI8255::kRegisterCount; ++r) {
      ppi->traceRead[r] = true;
      ppi->traceWrite[r] = true;
    }
  }

  uint32_t base;
  CHooks hooks;
  emu::CPpiI8255* ppi = nullptr;
};

}  // namespace

// Each case checks the address mapping both ways, then proves it with a real port write, on a
// fresh rig so that no earlier write can satisfy the check.
TEST(Ppi, RegistersSitAtTheirOffsetsInEitherOrder) {
  struct Case {
    bool reversed;
    uint32_t offset;
    int reg;
  };
  const Case cases[] = {
      {false, 0, emu::CPpiI8255::kRegisterA}, {false, 1, emu::CPpiI8255::kRegisterB},
      {false, 2, emu::CPpiI8255::kRegisterC}, {false, 3, emu::CPpiI8255::kRegisterCtrl},
      {true, 0, emu::CPpiI8255::kRegisterCtrl}, {true, 1, emu::CPpiI8255::kRegisterC},
      {true, 2, emu::CPpiI8255::kRegisterB},  {true, 3, emu::CPpiI8255::kRegisterA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reversed << " +" << c.offset);
    // The base is not zero, so a mapping that forgot to add or subtract it would fail.
    CPpiRig rig(0x04, c.reversed);
    EXPECT_EQ(rig.ppi->RegisterOf(0x04 + c.offset), c.reg);
    EXPECT_EQ(rig.ppi->PortOf(c.reg), 0x04 + c.offset);
    // The control register needs a byte with bit 7 set. 0x55 has it clear, would be taken as a bit
    // set/reset word, and would leave the control word at 0.
    rig.Out(0x04 + c.offset, c.reg == emu::CPpiI8255::kRegisterCtrl ? 0x8A : 0x55);
    switch (c.reg) {
      case emu::CPpiI8255::kRegisterA:
        EXPECT_EQ(rig.ppi->GetA(), 0x55);
        break;
      case emu::CPpiI8255::kRegisterB:
        EXPECT_EQ(rig.ppi->GetB(), 0x55);
        break;
      case emu::CPpiI8255::kRegisterC:
        EXPECT_EQ(rig.ppi->GetC(), 0x55);
        break;
      default:
        EXPECT_EQ(rig.ppi->GetControl(), 0x8A);
        break;
    }
    // A port write reaches the hook with the register's port; a control
    // word calls no hook.
    if (c.reg == emu::CPpiI8255::kRegisterCtrl) {
      EXPECT_TRUE(rig.hooks.writes.empty());
    } else {
      ASSERT_EQ(rig.hooks.writes.size(), 1u);
      EXPECT_EQ(rig.hooks.writes[0], std::make_pair(0x04 + c.offset, uint8_t{0x55}));
    }
  }
}

TEST(Ppi, StartLeavesEveryPortAnOutputHoldingZero) {
  CPpiRig rig;
  EXPECT_GE(rig.busRate, 50);
  // The latch is filled first: after the next line A is an input and the write would be ignored,
  // leaving nothing for the restart to clear.
  rig.A(0x12);
  rig.Control(0x9B);  // every port an input
  // Makes sure the state really differs from that of a start; otherwise the checks below would
  // hold without the restart doing anything.
  ASSERT_TRUE(rig.ppi->IsAInput());
  rig.Stop();
  ASSERT_TRUE(rig.Start());
  // 0 is the value of a start and not a mode word, as bit 7 is clear. Its direction bits are all
  // 0, which reads as every port an output in mode 0.
  EXPECT_EQ(rig.ppi->GetControl(), 0);
  EXPECT_EQ(rig.ppi->GetA(), 0);
  EXPECT_FALSE(rig.ppi->IsAInput() || rig.ppi->IsBInput() || rig.ppi->IsCUpperInput() ||
               rig.ppi->IsCLowerInput());
  EXPECT_EQ(rig.ppi->GetGroupAMode(), 0);
  EXPECT_EQ(rig.ppi->GetGroupBMode(), 0);
}

TEST(Ppi, ModeWordsDecodeTheDirectionsAndGroupModes) {
  struct Case {
    uint8_t word;
    bool a, cUpper, b, cLower;
    int32_t modeA, modeB;
    const char* line;
  };
  // In 0x8A (1000 1010) bit 3 makes the upper half of C an input and bit 1 makes B one. 0xB5 (1011
  // 0101) has 01 in bits 6-5 for group A mode 1, bit 4 for A, bit 2 for group B mode 1 and bit 0
  // for the lower half of C. 0xC0 and 0xE0 differ only in bit 5, and both give group A mode 2.
  const Case cases[] = {
      {0x8A, false, true, true, false, 0, 0,
       "[PPI_1] =>CTRL = 8Ah (ModeACh=basicIO, RegA=out, RegCh=in, ModeBCl=basicIO, RegB=in, "
       "RegCl=out)"},
      {0xC0, false, false, false, false, 2, 0,
       "[PPI_1] =>CTRL = C0h (ModeACh=bidirectBus, RegA=out, RegCh=out, ModeBCl=basicIO, "
       "RegB=out, RegCl=out)"},
      {0xE0, false, false, false, false, 2, 0,
       "[PPI_1] =>CTRL = E0h (ModeACh=bidirectBus, RegA=out, RegCh=out, ModeBCl=basicIO, "
       "RegB=out, RegCl=out)"},
      {0xB5, true, false, false, true, 1, 1,
       "[PPI_1] =>CTRL = B5h (ModeACh=strobedIO, RegA=in, RegCh=out, ModeBCl=strobedIO, "
       "RegB=out, RegCl=in)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CPpiRig rig;
    // The latches are filled while the start's control word still makes every port an output.
    // Three different values would show a mix-up between registers.
    rig.A(0x11);
    rig.B(0x22);
    rig.C(0x33);
    // The three setup writes each called the hook; without this the check for no hook calls would
    // see them.
    rig.hooks.writes.clear();
    rig.TraceAll();
    rig.Control(c.word);
    EXPECT_EQ(rig.ppi->GetControl(), c.word);
    EXPECT_EQ(rig.ppi->IsAInput(), c.a);
    EXPECT_EQ(rig.ppi->IsCUpperInput(), c.cUpper);
    EXPECT_EQ(rig.ppi->IsBInput(), c.b);
    EXPECT_EQ(rig.ppi->IsCLowerInput(), c.cLower);
    EXPECT_EQ(rig.ppi->GetGroupAMode(), c.modeA);
    EXPECT_EQ(rig.ppi->GetGroupBMode(), c.modeB);
    // The latches keep their values and no hook is called.
    EXPECT_EQ(rig.ppi->GetA(), 0x11);
    EXPECT_EQ(rig.ppi->GetB(), 0x22);
    EXPECT_EQ(rig.ppi->GetC(), 0x33);
    EXPECT_TRUE(rig.hooks.writes.empty());
    EXPECT_EQ(rig.Lines(), Lines{c.line});
  }
}

// A control byte with bit 7 clear changes one bit of port C: bits 3-1 give its number and bit 0
// its new value. 0x0F sets bit 7 (0x80), 0x03 sets bit 1 (0x82), 0x0E resets bit 7 (0x02).
TEST(Ppi, BitSetResetGoesThroughThePortCWrite) {
  CPpiRig rig;
  rig.TraceAll();
  rig.Control(0x0F);
  EXPECT_EQ(rig.ppi->GetC(), 0x80);
  EXPECT_EQ(rig.ppi->GetControl(), 0x00);  // the last mode word stays
  rig.Control(0x03);
  EXPECT_EQ(rig.ppi->GetC(), 0x82);
  rig.Control(0x0E);
  EXPECT_EQ(rig.ppi->GetC(), 0x02);
  // The hook gets the whole latch at port C's own port, 0x01, and not the control port the byte
  // was written to.
  EXPECT_EQ(rig.hooks.writes, (std::vector<std::pair<uint32_t, uint8_t>>{
                                  {0x01, 0x80}, {0x01, 0x82}, {0x01, 0x02}}));
  // One control write gives two lines: the decoded command, then the port C write it causes.
  EXPECT_EQ(rig.Lines(), (Lines{"[PPI_1] =>CTRL = 0Fh (RegC[7]=1)", "[PPI_1] =>RegC = 80h",
                                "[PPI_1] =>CTRL = 03h (RegC[1]=1)", "[PPI_1] =>RegC = 82h",
                                "[PPI_1] =>CTRL = 0Eh (RegC[7]=0)", "[PPI_1] =>RegC = 02h"}));

  // With both halves inputs the bit set is traced against the direction and
  // changes nothing.
  rig.Control(0x89);
  // Lines() also empties the log, so this call drops the line of the mode word just written.
  rig.Lines();
  rig.hooks.writes.clear();
  rig.Control(0x0F);
  EXPECT_EQ(rig.ppi->GetC(), 0x02);
  EXPECT_EQ(rig.ppi->GetControl(), 0x89);
  EXPECT_TRUE(rig.hooks.writes.empty());
  // The second line shows the value the latch would have taken, 0x02 | 0x80 = 82h, and the (*)
  // marks that it was not stored.
  EXPECT_EQ(rig.Lines(), (Lines{"[PPI_1] =>CTRL = 0Fh (RegC[7]=1)", "[PPI_1] =>RegC = 82h (*)"}));
}

TEST(Ppi, PortCWritesChangeOnlyItsOutputHalves) {
  struct Case {
    uint8_t word;
    uint8_t expected;
    const char* line;
  };
  // The latch holds 0xAA and 0xFF is written. An input half keeps its A, an output half becomes F:
  // upper half input gives 0xAF, lower half input 0xFA, none 0xFF.
  const Case cases[] = {
      {0x8A, 0xAF, "[PPI_1] =>RegCl = FFh"},  // upper half input
      {0x81, 0xFA, "[PPI_1] =>RegCh = FFh"},  // lower half input
      {0x80, 0xFF, "[PPI_1] =>RegC = FFh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CPpiRig rig;
    // Must come before the mode word, while both halves are still outputs, or part of 0xAA would
    // not be stored.
    rig.C(0xAA);
    rig.Control(c.word);
    rig.hooks.writes.clear();
    rig.ppi->traceWrite[emu::CPpiI8255::kRegisterC] = true;
    rig.C(0xFF);
    EXPECT_EQ(rig.ppi->GetC(), c.expected);
    // The hook sees the merged latch, while the trace line below shows the FFh that was written
    // and names the half that took it.
    EXPECT_EQ(rig.hooks.writes,
              (std::vector<std::pair<uint32_t, uint8_t>>{{0x01, c.expected}}));
    EXPECT_EQ(rig.Lines(), Lines{c.line});
  }
}

TEST(Ppi, WritesToInputPortsAreTracedAndIgnored) {
  CPpiRig rig;
  rig.A(0x11);
  rig.B(0x22);
  rig.C(0x33);
  // Turns every port into an input only after the latches are filled, so the values checked below
  // can only be the earlier ones.
  rig.Control(0x9B);
  rig.hooks.writes.clear();
  rig.TraceAll();
  rig.A(0x44);
  rig.B(0x55);
  rig.C(0x66);
  EXPECT_EQ(rig.ppi->GetA(), 0x11);
  EXPECT_EQ(rig.ppi->GetB(), 0x22);
  EXPECT_EQ(rig.ppi->GetC(), 0x33);
  EXPECT_TRUE(rig.hooks.writes.empty());
  EXPECT_EQ(rig.Lines(),
            (Lines{"[PPI_1] >RegA = 44h (*)", "[PPI_1] =>RegB = 55h (*)", "[PPI_1] =>RegC = 66h (*)"}));
}

TEST(Ppi, ReadsAskTheHookAndMarkReadsOfOutputs) {
  CPpiRig rig;
  rig.A(0x11);
  rig.B(0x22);
  rig.C(0x33);
  rig.Control(0x82);  // B input, A and C outputs
  rig.Lines();
  rig.TraceAll();
  // The hook's value is the answer; the latch stays.
  EXPECT_EQ(rig.In(0x03), 0x5A);
  EXPECT_EQ(rig.ppi->GetA(), 0x11);
  EXPECT_EQ(rig.In(0x02), 0x5A);
  EXPECT_EQ(rig.In(0x01), 0x5A);
  // A hook that does not answer leaves the latch.
  rig.hooks.answer = false;
  EXPECT_EQ(rig.In(0x03), 0x11);
  // The control register is read without the hook.
  EXPECT_EQ(rig.In(0x00), 0x82);
  // Four port reads and not five: the unanswered one still asked the hook, the control read did
  // not.
  ASSERT_EQ(rig.hooks.reads.size(), 4u);
  EXPECT_EQ(rig.hooks.reads[0].port, 0x03u);
  EXPECT_EQ(rig.hooks.reads[1].port, 0x02u);
  EXPECT_EQ(rig.hooks.reads[2].port, 0x01u);
  EXPECT_FALSE(rig.hooks.reads[0].quiet);
  // The line shows the value the reader finally got, 5Ah from the hook or 11h from the latch. The
  // mark stands on A and C, which are outputs under 0x82; B is an input and has two spaces in its
  // place.
  EXPECT_EQ(rig.Lines(), (Lines{"[PPI_1] <=RegA = 5Ah (*)", "[PPI_1] <=RegB = 5Ah  ",
                                "[PPI_1] <=RegC = 5Ah (*)", "[PPI_1] <=RegA = 11h (*)",
                                "[PPI_1] <=CTRL = 82h"}));
  // Port C reads without the mark only while both halves are inputs.
  rig.Control(0x89);
  rig.Lines();
  rig.hooks.answer = true;
  rig.In(0x01);
  // 0x89 has bits 3 and 0 set, so both halves of C are inputs and the mark is gone.
  EXPECT_EQ(rig.Lines(), Lines{"[PPI_1] <=RegC = 5Ah  "});
}

TEST(Ppi, QuietReadsPrintNothingButStillAskTheHook) {
  CPpiRig rig;
  rig.TraceAll();
  EXPECT_EQ(rig.In(0x03, true), 0x5A);
  // The control register still holds the 0 of the start. This read adds no entry to the hook's
  // list, hence the count of one below.
  EXPECT_EQ(rig.In(0x00, true), 0x00);
  EXPECT_TRUE(rig.Lines().empty());
  ASSERT_EQ(rig.hooks.reads.size(), 1u);
  EXPECT_TRUE(rig.hooks.reads[0].quiet);
  // A break switch on the read makes the hook's look a quiet one.
  rig.ppi->breakRead[emu::CPpiI8255::kRegisterB] = true;
  rig.In(0x02);
  // One more entry for one more read: the break check does not ask the hook a second time.
  ASSERT_EQ(rig.hooks.reads.size(), 2u);
  EXPECT_TRUE(rig.hooks.reads[1].quiet);
}

TEST(Ppi, AGrantedBreakStopsTheWriteButNeverARead) {
  CPpiRig rig;
  rig.grantBreaks = true;
  rig.ppi->breakWrite[emu::CPpiI8255::kRegisterA] = true;
  rig.ppi->breakWrite[emu::CPpiI8255::kRegisterCtrl] = true;
  rig.ppi->breakRead[emu::CPpiI8255::kRegisterA] = true;
  // The break is decided before the write has any effect: neither the latch changes nor is the
  // hook called.
  rig.A(0x77);
  rig.Control(0x9B);
  EXPECT_EQ(rig.ppi->GetA(), 0x00);
  EXPECT_EQ(rig.ppi->GetControl(), 0x00);
  EXPECT_FALSE(rig.ppi->IsAInput());
  EXPECT_TRUE(rig.hooks.writes.empty());
  EXPECT_EQ(rig.In(0x03), 0x5A);
  // Two stopped writes and one read. The read counts as a break as well, but its value is
  // delivered all the same.
  EXPECT_EQ(rig.breaks, 3);
  // No trace switch is on, so the break switches alone print these lines, with BREAK in the tag.
  // The read of A is still marked as one of an output because the 0x9B that would have made it an
  // input was stopped.
  EXPECT_EQ(rig.Lines(),
            (Lines{"[PPI_1 BREAK] =>RegA = 77h",
                   "[PPI_1 BREAK] =>CTRL = 9Bh (ModeACh=basicIO, RegA=in, RegCh=in, "
                   "ModeBCl=basicIO, RegB=in, RegCl=in)",
                   "[PPI_1 BREAK] <=RegA = 5Ah (*)"}));
  // A refused break lets the write through.
  rig.grantBreaks = false;
  rig.A(0x77);
  EXPECT_EQ(rig.ppi->GetA(), 0x77);
}

TEST(Ppi, AttachPortsReplacesTheBindingAndKeepsNoHookForANegativeBase) {
  CHooks hooks;
  emu::CPpiI8255 ppi;
  // A negative base is accepted only when no hook comes with it; the next call passes just a read
  // hook and is refused.
  EXPECT_TRUE(ppi.AttachPorts(nullptr, nullptr, nullptr, -1, true, true, true, true));
  EXPECT_FALSE(ppi.AttachPorts(&hooks, &CHooks::OnRead, nullptr, -1, true, true, true, true));
  EXPECT_EQ(ppi.GetBindings()->Find("Ports"), nullptr);
  // With the first two flags false the device counts as bound although no "Ports" binding exists.
  // The attach after it sets both flags and the binding appears.
  EXPECT_TRUE(ppi.AttachPorts(&hooks, &CHooks::OnRead, &CHooks::OnWrite, 4, false, false, true,
                              false));
  EXPECT_TRUE(ppi.IsBound());
  EXPECT_EQ(ppi.GetBindings()->Find("Ports"), nullptr);
  EXPECT_TRUE(ppi.AttachPorts(&hooks, &CHooks::OnRead, &CHooks::OnWrite, 4, true, true, true,
                              false));
  EXPECT_NE(ppi.GetBindings()->Find("Ports"), nullptr);
  EXPECT_EQ(ppi.GetBasePort(), 4);

  // Attached again at another base, the old ports are free.
  CPpiRig rig(0x00);
  // The rig has already started, so the new ports must work without a stop and start. In reversed
  // order A moves from 0x03 to 0x23.
  ASSERT_TRUE(rig.ppi->AttachPorts(&rig.hooks, &CHooks::OnRead, &CHooks::OnWrite, 0x20, true,
                                   true, true, true));
  rig.Out(0x03, 0x12);
  EXPECT_EQ(rig.ppi->GetA(), 0x00);
  rig.Out(0x23, 0x12);
  EXPECT_EQ(rig.ppi->GetA(), 0x12);
  // The hook is given the full port at the new base, not an offset.
  EXPECT_EQ(rig.hooks.writes.back(), std::make_pair(0x23u, uint8_t{0x12}));
}

TEST(Ppi, WithoutOutwardHooksReadsGiveTheLatches) {
  boardtest::CBoardRig rig;
  emu::CPpiI8255* ppi = new emu::CPpiI8255();
  rig.machine.AddChild(ppi, nullptr, nullptr);
  // Direct order this time: A at 0x40, B at 0x41, C at 0x42 and the control register at 0x43.
  ASSERT_TRUE(ppi->AttachPorts(nullptr, nullptr, nullptr, 0x40, true, true, true, false));
  ASSERT_TRUE(rig.Start());
  rig.Out(0x40, 0x9C);
  rig.Out(0x42, 0x3C);
  EXPECT_EQ(rig.In(0x40), 0x9C);
  EXPECT_EQ(rig.In(0x42), 0x3C);
  EXPECT_EQ(rig.In(0x43), 0x00);
  // Wider accesses are not the PPI's: the port map splits them.
  uint8_t flag = 0;
  // Two byte reads, the lower port in the low byte: A gives 9Ch, and B, which was not written,
  // gives 00h.
  EXPECT_EQ(rig.machine.GetPartPortMap()->Read16(0x40, false, &flag), 0x009C);
}

// ---- State ---------------------------------------------------------------------

namespace {

// The registers are parameters of 32 bits, as they are saved, so that a test can also write values
// no register can hold, such as 0x19B or -1.
CBytes Items(uint8_t version, int32_t ctrl, int32_t a, int32_t b, int32_t c) {
  CBytes bytes;
  bytes.DeviceChunks().U8("VER", version).I32("CTRL", ctrl).I32("A", a).I32("B", b).I32("C", c);
  return bytes;
}

}  // namespace

TEST(PpiState, ItemsFollowTheDeviceChunksInTheirOrder) {
  CPpiRig rig;
  rig.A(0x12);
  rig.B(0x34);
  rig.C(0x56);
  // Comes last because 0x8A makes B and the upper half of C inputs; writes after it would not
  // reach those latches in full.
  rig.Control(0x8A);
  EXPECT_EQ(soundtest::SaveData(*rig.ppi), Items(0, 0x8A, 0x12, 0x34, 0x56).data);
}

TEST(PpiState, ALoadDecodesTheDirectionsFromTheLoadedControlWord) {
  CPpiRig rig;
  // The state holds no directions, only the control word, so the load itself has to work them out
  // before the next port access.
  ASSERT_TRUE(soundtest::LoadData(*rig.ppi, Items(0, 0x8A, 0x12, 0x34, 0x56).data));
  EXPECT_EQ(rig.ppi->GetControl(), 0x8A);
  EXPECT_EQ(rig.ppi->GetA(), 0x12);
  EXPECT_EQ(rig.ppi->GetB(), 0x34);
  EXPECT_EQ(rig.ppi->GetC(), 0x56);
  EXPECT_TRUE(rig.ppi->IsBInput());
  EXPECT_TRUE(rig.ppi->IsCUpperInput());
  EXPECT_FALSE(rig.ppi->IsAInput());
  // B is an input now: a write to it is ignored.
  rig.B(0x99);
  EXPECT_EQ(rig.ppi->GetB(), 0x34);
  // A control word of 0 (as after a start) makes every port an output again.
  ASSERT_TRUE(soundtest::LoadData(*rig.ppi, Items(0, 0, 1, 2, 3).data));
  // Also shows that a load clears the directions an earlier load had set, not just adds new ones.
  EXPECT_FALSE(rig.ppi->IsBInput() || rig.ppi->IsCUpperInput());
}

TEST(PpiState, ARefusedLoadLeavesTheRegistersAsTheyWere) {
  CPpiRig rig;
  // A, the control word and the directions all differ from those in the refused states, so even a
  // partly applied load would show.
  rig.A(0x12);
  rig.Control(0x8A);
  CBytes wrongType;
  // The right tag and a valid mode word, but saved as an 8-bit item where a 32-bit one is
  // expected.
  wrongType.DeviceChunks().U8("VER", 0).U8("CTRL", 0x9B);
  frameworktest::Bytes cut = Items(0, 0x9B, 1, 2, 3).data;
  // The cut falls in the last item, C. A loader that stored each register as it read it would by
  // then have changed CTRL, A and B.
  cut.resize(cut.size() - 2);
  // Registers are 8 bits wide, and the control register holds a mode word
  // (bit 7 set) or the 0 of a start, never a bit set/reset word.
  for (const frameworktest::Bytes& bytes :
       {Items(1, 0x9B, 1, 2, 3).data, wrongType.data, cut, Items(0, 0x19B, 1, 2, 3).data,
        Items(0, 0x05, 1, 2, 3).data, Items(0, 0x9B, 0x100, 2, 3).data,
        Items(0, 0x9B, 1, -1, 3).data, Items(0, 0x9B, 1, 2, 0x1FF).data}) {
    // 0x19B, 0x100 and 0x1FF would look valid if they were cut to their low byte, so the range has
    // to be checked on the full 32-bit value. One rig serves all the states, so each refusal
    // starts from what the one before left.
    EXPECT_FALSE(soundtest::LoadData(*rig.ppi, bytes));
    EXPECT_EQ(rig.ppi->GetControl(), 0x8A);
    EXPECT_EQ(rig.ppi->GetA(), 0x12);
    EXPECT_TRUE(rig.ppi->IsBInput());
    // 0x9B would make A an input, so this catches directions decoded before the state was
    // accepted.
    EXPECT_FALSE(rig.ppi->IsAInput());
  }
}

TEST(PpiState, SaveLoadSaveIsByteIdentical) {
  EXPECT_TRUE(testsupport::StateRoundTrip(
      [] {
        emu::CPpiI8255* ppi = new emu::CPpiI8255();
        ppi->SetName("PPI_2 I8255");
        return ppi;
      },
      [](emu::CComponent* component) {
        emu::CPpiI8255* ppi = static_cast<emu::CPpiI8255*>(component);
        ppi->AttachPorts(nullptr, nullptr, nullptr, 4, false, true, true, true);
        // 0x83 makes B and the lower half of C inputs and leaves A an output, so 0xA5 is stored.
        // 0x0D then sets bit 6 of C, which lies in the output half. The saved registers are thus
        // CTRL 0x83, A 0xA5, B 0 and C 0x40.
        ppi->WriteControl(0x83);
        ppi->WritePortA(0xA5);
        ppi->WriteControl(0x0D);
      }));
}

// ---- Menu and settings -----------------------------------------------------------

TEST(PpiDebug, MenuHoldsTheRegisterSwitchesInGroups) {
  using menutest::Child;
  using menutest::Children;
  using menutest::Texts;
  emu::CPpiI8255 ppi;
  emu::CEmulatorMenu root;
  ppi.BuildMenu(&root, emu::CDevice::kMenuDebug);
  EXPECT_EQ(Children(&root),
            (Texts{"Trace Write Registers", "Trace Read Registers", "Trace All", "-",
                   "Break On Write Registers", "Break On Read Registers", "Break On All", "-",
                   "<Select All>", "<Clear All>"}));
  EXPECT_EQ(Children(Child(&root, "Trace Write Registers")),
            (Texts{"Write CTRL", "Write A", "Write B", "Write C", "-", "<Select All>",
                   "<Clear All>"}));
  EXPECT_EQ(Children(Child(&root, "Break On Read Registers")),
            (Texts{"Read CTRL", "Read A", "Read B", "Read C", "-", "<Select All>",
                   "<Clear All>"}));
  // Counts the switches that are on in one family, read and write together, so 8 is the full
  // count. It captures the device by reference and therefore sees the state at each call.
  auto count = [&ppi](bool trace) {
    int on = 0;
    for (int r = 0; r < 4; ++r) {
      on += trace ? ppi.traceRead[r] + ppi.traceWrite[r] : ppi.breakRead[r] + ppi.breakWrite[r];
    }
    return on;
  };
  // A switch lights its item, its submenu and nothing of the others.
  common::CMenu* reads = Child(&root, "Trace Read Registers");
  // Set on the device and not through the menu: the check marks must follow the switch itself, on
  // a menu that was built earlier.
  ppi.traceRead[emu::CPpiI8255::kRegisterB] = true;
  EXPECT_TRUE(Child(reads, "Read B")->IsChecked());
  EXPECT_TRUE(reads->IsChecked());
  EXPECT_FALSE(Child(&root, "Trace Write Registers")->IsChecked());
  EXPECT_TRUE(Child(reads, "<Clear All>")->Activate());
  EXPECT_FALSE(reads->IsChecked());
  // Turns on four read and four write switches; the zero for the breaks shows that the two
  // families stay apart.
  EXPECT_TRUE(Child(&root, "Trace All")->Activate());
  EXPECT_EQ(count(true), 8);
  EXPECT_EQ(count(false), 0);
  // The submenu's own item reaches only its group, the four write breaks, while the one at the
  // root used below covers all 16.
  EXPECT_TRUE(Child(Child(&root, "Break On Write Registers"), "<Select All>")->Activate());
  EXPECT_EQ(count(false), 4);
  EXPECT_TRUE(ppi.breakWrite[emu::CPpiI8255::kRegisterCtrl].Get());
  EXPECT_TRUE(Child(&root, "<Clear All>")->Activate());
  EXPECT_EQ(count(true) + count(false), 0);
  EXPECT_TRUE(Child(&root, "<Select All>")->Activate());
  EXPECT_EQ(count(true) + count(false), 16);
}

TEST(PpiDebug, SettingsKeysAreTheSixteenSwitches) {
  emu::CPpiI8255 ppi;
  common::CValueMap settings;
  EXPECT_TRUE(ppi.BindSettings(&settings, false));
  // Four registers, each with a read and a write switch for trace and for break: 4 * 2 * 2 = 16.
  // The ten names below are a sample of these keys.
  EXPECT_EQ(settings.GetValueCount(), 16);
  for (const char* key : {"TraceReadCTRL", "BreakReadCTRL", "TraceWriteCTRL", "BreakWriteCTRL",
                          "TraceReadA", "BreakWriteA", "TraceReadB", "BreakWriteB", "TraceWriteC",
                          "BreakReadC"}) {
    // The map started empty, so finding a key shows that binding enters it even though nothing had
    // been stored before.
    EXPECT_NE(settings.FindValue(common::CAnsiString(key)), nullptr) << key;
  }
  common::CValueMap basic;
  EXPECT_TRUE(ppi.BindSettings(&basic, true));
  // With the second argument true the call succeeds as well, but none of the switches is entered.
  EXPECT_EQ(basic.GetValueCount(), 0);
}
