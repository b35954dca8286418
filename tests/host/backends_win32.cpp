// The host back-ends without a display: the lists the registry takes them
// from, and what they answer before any window or device exists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emu/framework/renderer.h"
#include "emu/framework/sound_output_device.h"
#include "emu/host/direct3d9_renderer.h"
#include "emu/host/direct_sound_output.h"
#include "emu/host/gdi_renderer.h"
#include "emu/host/host_backends.h"
#include "emu/host/host_report.h"
#include "emu/host/opengl_renderer.h"
#include "emu/host/wave_sound_output.h"

namespace {

// Each list is compared as a whole vector, so a missing, additional or reordered entry fails. The
// Direct3D 9 renderer has a class of its own but is no part of the list.
TEST(HostBackends, ListsInMenuOrder) {
  int count = 0;
  const emu::host::CRendererEntry* renderers = emu::host::GetRenderers(&count);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(renderers[i].name);
  EXPECT_EQ((std::vector<std::string>{"WinGDI", "OpenGL"}), names);
  const emu::host::CSoundOutputEntry* outputs = emu::host::GetSoundOutputs(&count);
  names.clear();
  for (int i = 0; i < count; ++i) names.push_back(outputs[i].name);
  EXPECT_EQ((std::vector<std::string>{"WaveSound", "DirectSound"}), names);
}

// Create and Clone hand out raw pointers that the caller owns, hence the unique_ptr around each
// result.
TEST(HostBackends, CreateByNameGivesThatKindAndItsClones) {
  for (const char* name : {"WinGDI", "OpenGL"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<emu::CRenderer> renderer(emu::host::CreateRenderer(name));
    ASSERT_NE(nullptr, renderer);
    EXPECT_STREQ(name, renderer->GetName());
    std::unique_ptr<emu::CRenderer> clone(renderer->Clone());
    ASSERT_NE(nullptr, clone);
    EXPECT_STREQ(name, clone->GetName());
  }
  for (const char* name : {"WaveSound", "DirectSound"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<emu::CSoundOutput> output(emu::host::CreateSoundOutput(name));
    ASSERT_NE(nullptr, output);
    EXPECT_STREQ(name, output->GetName());
    EXPECT_FALSE(output->IsNull());
    // The main window's handle travels into every clone.
    int window = 0;
    // An int stands in for the window, since only its address is compared later. The static_cast
    // is unchecked and relies on both listed outputs deriving from CSoundOutputDevice.
    static_cast<emu::CSoundOutputDevice*>(output.get())->SetHostWindow(&window);
    std::unique_ptr<emu::CSoundOutput> clone(output->Clone());
    ASSERT_NE(nullptr, clone);
    EXPECT_STREQ(name, clone->GetName());
    EXPECT_EQ(&window, static_cast<emu::CSoundOutputDevice*>(clone.get())->GetHostWindow());
  }
  // A name outside the lists gives null, and so does a null name; callers have to test the result
  // before using it.
  EXPECT_EQ(nullptr, emu::host::CreateRenderer("Direct3D 9"));
  EXPECT_EQ(nullptr, emu::host::CreateRenderer("No Draw"));
  EXPECT_EQ(nullptr, emu::host::CreateRenderer(nullptr));
  EXPECT_EQ(nullptr, emu::host::CreateSoundOutput("No Sound"));
  EXPECT_EQ(nullptr, emu::host::CreateSoundOutput(nullptr));
}

// Requests no device can play are refused before a device is opened.
TEST(HostBackends, SoundOutputsRefuseBadRequests) {
  struct Request {
    int32_t rate, bits, blocks;
  };
  // 44100 / 40 is 1102.5 samples a block and 50 / 100 is half a sample, so neither rate divides
  // into whole blocks. The rest have 12 bits, a zero or negative rate, or no blocks.
  const Request bad[] = {{44100, 8, 40}, {44100, 12, 50}, {0, 8, 50}, {44100, 8, 0}, {-44100, 8, 50}, {50, 8, 100}};
  for (const char* name : {"WaveSound", "DirectSound"}) {
    std::unique_ptr<emu::CSoundOutput> output(emu::host::CreateSoundOutput(name));
    for (const Request& r : bad) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(r.rate) + " Hz " + std::to_string(r.bits) + " bits " +
                   std::to_string(r.blocks) + " blocks");
      // One output takes all the bad requests in turn, so a refusal must also leave it closed and
      // refusing blocks.
      EXPECT_FALSE(output->Open(r.rate, r.bits, r.blocks));
      EXPECT_FALSE(output->IsOpen());
      EXPECT_FALSE(output->WriteBlock(0));
    }
  }
  // DirectSound plays only with the main window.
  emu::CDirectSoundOutput direct;
  // The request itself is a good one (882 samples a block); it is refused because SetHostWindow
  // was not called.
  EXPECT_FALSE(direct.Open(44100, 8, 50));
  EXPECT_FALSE(direct.IsOpen());
  EXPECT_EQ(0u, direct.GetBufferBytes());
}

// Closing what never opened changes nothing and returns.
TEST(HostBackends, CloseWithoutOpen) {
  emu::CWaveSoundOutput wave;
  wave.Close();
  wave.Close();
  EXPECT_FALSE(wave.IsOpen());
  emu::CDirectSoundOutput direct;
  direct.Reset();
  direct.Close();
  EXPECT_FALSE(direct.IsOpen());
}

// Builds the renderers directly, because CreateRenderer answers null for "Direct3D 9". Each one
// starts without a window.
std::vector<std::unique_ptr<emu::CRenderer>> AllRenderers() {
  std::vector<std::unique_ptr<emu::CRenderer>> all;
  all.emplace_back(new emu::CGdiRenderer());
  all.emplace_back(new emu::COpenGLRenderer());
  all.emplace_back(new emu::CDirect3D9Renderer());
  return all;
}

TEST(HostRenderers, DetachedRendererRefusesFramesAndDrawsNothing) {
  for (auto& r : AllRenderers()) {
    SCOPED_TRACE(r->GetName());
    EXPECT_FALSE(r->SetFrameSize(512, 256, false));
    EXPECT_EQ(0, r->GetWidth());
    EXPECT_EQ(0, r->GetHeight());
    EXPECT_FALSE(r->SetFrameSize(-1, 10, false));
    int left = 1, top = 1, right = 1, bottom = 1;
    EXPECT_FALSE(r->GetClientRect(&left, &top, &right, &bottom));
    EXPECT_FALSE(r->Clear(0xFF00FF00u));
    EXPECT_FALSE(r->PresentIfNeeded(true));
    double fx = 0, fy = 0;
    // Without a window there is no scale to apply, so the coordinates come back unchanged and the
    // call still answers true.
    EXPECT_TRUE(r->ClientToFrame(30, 40, &fx, &fy));
    EXPECT_EQ(30.0, fx);
    EXPECT_EQ(40.0, fy);
    // Null detaches (true); a handle that names no window is refused.
    EXPECT_TRUE(r->AttachWindow(nullptr));
    HWND notWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7FFF0));
    EXPECT_FALSE(r->AttachWindow(&notWindow));
    // A pointer to a null handle differs from a null pointer: the first is refused, the second
    // detaches.
    HWND none = nullptr;
    EXPECT_FALSE(r->AttachWindow(&none));
    // A reset without a window keeps a black border and no frame.
    r->SetBorderColour(0xFF123456u);
    // The colour set just before makes the black found afterwards the work of the reset.
    r->Reset();
    EXPECT_EQ(0xFF000000u, r->GetBorderColour());
    EXPECT_EQ(0, r->GetWidth());
  }
}

// No window is attached here, so these answers hold before any device exists. Direct3D 9 gives the
// same answer for either argument.
TEST(HostRenderers, VerticalSync) {
  emu::CGdiRenderer gdi;
  EXPECT_FALSE(gdi.GetVSync(false));
  // Direct3D 9 always presents with vertical sync.
  emu::CDirect3D9Renderer d3d;
  EXPECT_TRUE(d3d.GetVSync(false));
  EXPECT_TRUE(d3d.GetVSync(true));
  EXPECT_STREQ("Direct3D 9", d3d.GetName());
}

}  // namespace

namespace {

struct Received {
  std::vector<std::string> texts;
};

// The context must be the Received that was passed to SetReportFunction. The text is copied into a
// string, so it need not outlive the call.
void Receive(void* context, const char* text) { static_cast<Received*>(context)->texts.push_back(text); }

// A back-end that fails at every attempt says why once per process.
TEST(HostReports, EachReasonOnce) {
  Received received;
  emu::host::SetReportFunction(Receive, &received);
  // The list of reports belongs to the whole process and other tests may have added to it, so only
  // the growth is checked.
  const size_t before = emu::host::GetReports().size();
  emu::host::ReportOnce("Test back-end: reason %s", "one");
  emu::host::ReportOnce("Test back-end: reason %s", "one");
  emu::host::ReportOnce("Test back-end: reason %s", "two");
  // Repeating "one" after "two" shows that a reason is compared with all earlier ones, not just
  // the last. The format is the same each time, so the finished text decides.
  emu::host::ReportOnce("Test back-end: reason %s", "one");
  // The receiver lives on this stack frame and must be unregistered before the test returns. The
  // report that follows reaches no receiver but still enters the list.
  emu::host::SetReportFunction(nullptr, nullptr);
  emu::host::ReportOnce("Test back-end: reason %s", "three");
  EXPECT_EQ((std::vector<std::string>{"Test back-end: reason one", "Test back-end: reason two"}), received.texts);
  const std::vector<std::string> all = emu::host::GetReports();
  // Five calls with three different texts add three entries.
  ASSERT_EQ(before + 3, all.size());
  EXPECT_EQ("Test back-end: reason three", all.back());
}

}  // namespace
