// Shows known frames through a host renderer and plays known blocks through
// a host sound output, for host_gui_test.sh to check from outside: what the
// window shows (screenshots), what the sound device was given (ALSA's file
// plugin) and what this program checks itself ("ok" / "FAILED" lines and a
// closing "N passed, N failed").
//
//   host_probe render NAME    NAME: WinGDI, OpenGL or "Direct3D 9"
//   host_probe wavesound EXPECTED   EXPECTED: file for the submitted bytes
//   host_probe directsound
//   host_probe lifecycle    which thread releases a renderer's device
//   host_probe nosound      both outputs without a sound device
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emu/host/direct3d9_renderer.h"
#include "emu/host/direct_sound_output.h"
#include "emu/host/host_backends.h"
#include "emu/host/host_report.h"
#include "emu/host/opengl_renderer.h"
#include "emu/host/wave_sound_output.h"

namespace {

// Plain counters are enough, since Check runs only on the main thread, also when the window
// procedure calls it.
int g_passed = 0;
int g_failed = 0;

// Flushes after each line, so output sent to a file or pipe is complete up to the last check even
// if the program hangs or is killed.
void Check(bool ok, const char* what) {
  std::printf("%s %s\n", ok ? "ok" : "FAILED", what);
  std::fflush(stdout);
  (ok ? g_passed : g_failed)++;
}

// Ends every mode: the exit code is 0 only when no check failed. Main keeps 2 for wrong arguments.
int Finish() {
  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  std::fflush(stdout);
  return g_failed == 0 ? 0 : 1;
}

void PrintReport(void*, const char* text) {
  std::printf("report: %s\n", text);
  std::fflush(stdout);
}

// ---- Rendering -------------------------------------------------------------

// The client area and the frame: in integer mode 256 x 128 is drawn 2 x 2
// times enlarged, 512 x 256 at (64, 112).
constexpr int kClientWidth = 640;
// The client is 2.5 frames wide and 3.75 high, so the largest whole factor that fits is 2. That
// leaves 64 pixels left and right and 112 above and below for the border.
constexpr int kClientHeight = 480;
constexpr int kFrameWidth = 256;
constexpr int kFrameHeight = 128;
// The two border colours differ from each other, from black and from every pattern colour, so a
// screenshot tells the pattern stage from the empty one.
constexpr uint32_t kBorder = 0xFF336699u;
constexpr uint32_t kEmptyBorder = 0xFF993366u;

// Row 0 red, the last row blue, column 0 yellow, the last column magenta;
// inside, the upper half green and the lower half cyan.
uint32_t PatternPixel(int x, int y) {
  // Rows are tested before columns, so the corners belong to the red and blue rows: (0, 0) is red,
  // not yellow. Inside, row 63 is still green and row 64 is cyan.
  if (y == 0) return 0xFFFF0000u;
  if (y == kFrameHeight - 1) return 0xFF0000FFu;
  if (x == 0) return 0xFFFFFF00u;
  if (x == kFrameWidth - 1) return 0xFFFF00FFu;
  return y < kFrameHeight / 2 ? 0xFF00FF00u : 0xFF00FFFFu;
}

struct RenderProbe {
  // Borrowed from Render, which owns it. While it is null the window procedure draws nothing,
  // which is also the case in the lifecycle and sound modes that share the window class.
  emu::CRenderer* renderer = nullptr;
  // 0 while the pattern shows, 1 after the space key; it keeps a repeated key from resetting the
  // frame again.
  int stage = 0;
  std::string name;
};

RenderProbe g_probe;

// The title tells an outside observer which state is reached, so callers set it last, after the
// picture has been presented.
void SetTitle(HWND window, const char* state) {
  std::string title = "qel-host-probe " + g_probe.name + " " + state;
  SetWindowTextA(window, title.c_str());
}

// Takes its bounds from the renderer, so the frame size must be set first. Each row is marked
// after it is filled.
void DrawPattern(emu::CRenderer* r) {
  for (int y = 0; y < r->GetHeight(); ++y) {
    uint32_t* row = r->GetRow(y);
    for (int x = 0; x < r->GetWidth(); ++x) row[x] = PatternPixel(x, y);
    r->MarkLineDrawn(y);
  }
}

// The empty frame: a reset (as at the start of a run) leaves 0 x 0, and the
// whole client area shows the border colour.
void ShowEmpty(HWND window) {
  emu::CRenderer* r = g_probe.renderer;
  r->Reset();
  Check(r->GetWidth() == 0 && r->GetHeight() == 0, "a reset leaves a 0 x 0 frame");
  Check(r->GetBorderColour() == 0xFF000000u, "a reset makes the border black");
  // Has to follow the reset, which would turn the colour black again.
  r->SetBorderColour(kEmptyBorder);
  Check(r->AttachWindow(&window), "the window stays attached after the reset");
  Check(r->PresentIfNeeded(true), "a 0 x 0 frame presents");
  SetTitle(window, "empty");
}

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      // The core's display refresh: draw again whatever covers the window.
      if (g_probe.renderer != nullptr) g_probe.renderer->PresentIfNeeded(true);
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_SPACE && g_probe.stage == 0) {
        g_probe.stage = 1;
        ShowEmpty(window);
      }
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, so Windows paints nothing between two presents.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint and EndPaint validate the window; without them Windows would keep sending
      // WM_PAINT. The renderer then draws outside the pair, over the whole client area.
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      if (g_probe.renderer != nullptr) g_probe.renderer->PresentIfNeeded(true);
      return 0;
    }
    case WM_DESTROY:
      // Makes GetMessageW return 0, which ends RunUntilClosed.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

HWND CreateProbeWindow(const char* title) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ProbeWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = L"QelHostProbe";
  // Registering fails harmlessly when the class already exists, as for the later windows of the
  // lifecycle mode; the first registration goes on serving them.
  RegisterClassW(&wc);
  RECT rect = {0, 0, kClientWidth, kClientHeight};
  // Grows the rectangle by the frame and caption, so that the client area, not the outer window,
  // measures 640 x 480.
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowA("QelHostProbe", title, WS_OVERLAPPEDWINDOW, 0, 0, rect.right - rect.left,
                              rect.bottom - rect.top, nullptr, nullptr, wc.hInstance, nullptr);
  if (window != nullptr) {
    ShowWindow(window, SW_SHOW);
    // Sends the first WM_PAINT at once. No renderer is set at that point, so it only validates the
    // window.
    UpdateWindow(window);
  }
  return window;
}

// Bounded: the test closes the window long before.
void RunUntilClosed() {
  MSG msg;
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps. The limit is looked at between
  // messages, which the 50 ms timer keeps coming while a picture is shown.
  while (GetTickCount() - start < 60000) {
    // Covers both WM_QUIT (0) and an error (-1).
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int Render(const std::string& name) {
  g_probe.name = name;
  std::unique_ptr<emu::CRenderer> renderer;
  // CreateRenderer does not know this name, so the class is built directly.
  if (name == "Direct3D 9") {
    renderer.reset(new emu::CDirect3D9Renderer());
  } else {
    renderer.reset(emu::host::CreateRenderer(name.c_str()));
  }
  if (!renderer) {
    Check(false, "the renderer exists");
    return Finish();
  }
  Check(name == renderer->GetName(), "the renderer has its name");
  const std::string startTitle = "qel-host-probe " + name + " starting";
  HWND window = CreateProbeWindow(startTitle.c_str());
  Check(window != nullptr, "the window opens");
  if (window == nullptr) return Finish();
  if (!renderer->IsAvailable()) {
    // Reported once; the caller falls back to another renderer.
    std::printf("unavailable\n");
    SetTitle(window, "unavailable");
    RunUntilClosed();
    return Finish();
  }
  Check(!renderer->SetFrameSize(kFrameWidth, kFrameHeight, false), "no frame size before a window is attached");
  HWND notWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7FFF0));
  Check(!renderer->AttachWindow(&notWindow), "a handle that is no window is refused");
  Check(renderer->AttachWindow(&window), "the window attaches");
  Check(renderer->AttachWindow(&window), "attaching the same window again answers true");
  // Mode 1 is the integer mode, which gives the 2 x 2 enlargement that the screenshots and the
  // movement check below count on.
  renderer->SetScaleMode(1);
  Check(renderer->SetFrameSize(kFrameWidth, kFrameHeight, false), "the frame size is set");
  // The refusal must leave the frame as it was, which the size check after it confirms.
  Check(!renderer->SetFrameSize(-1, 10, false), "a negative frame size is refused");
  Check(renderer->GetWidth() == kFrameWidth && renderer->GetHeight() == kFrameHeight, "the frame is built");
  // The cast gives null for the other renderers. Which path OpenGL took is printed but not
  // checked, as both are accepted.
  if (auto* gl = dynamic_cast<emu::COpenGLRenderer*>(renderer.get())) {
    std::printf("path: %s\n", gl->IsGdiFallback() ? "GDI" : "OpenGL");
    if (gl->IsGdiFallback()) std::printf("fallback reason: %s\n", gl->GetFallbackReason());
  }
  g_probe.renderer = renderer.get();
  DrawPattern(renderer.get());
  renderer->SetBorderColour(kBorder);
  renderer->EndFrame(false, 0.0f);
  // EndFrame makes one frame pending. The first unforced present uses it up, the second finds
  // nothing new, and a forced one draws regardless.
  Check(renderer->PresentIfNeeded(false), "a new frame presents");
  Check(!renderer->PresentIfNeeded(false), "the same frame does not present twice");
  Check(renderer->PresentIfNeeded(true), "a forced present draws");
  double fx = 0;
  double fy = 0;
  // The scale is 0.5, so (100, 50) becomes (50, 25). The margins of 64 and 112 are not subtracted:
  // the call converts distances, not positions.
  renderer->ClientToFrame(100, 50, &fx, &fy);
  Check(fx == 50.0 && fy == 25.0, "client movements scale to frame pixels (half of them at 2 x 2)");
  SetTimer(window, 1, 50, nullptr);
  SetTitle(window, "pattern");
  RunUntilClosed();
  // Cleared before the renderer is destroyed at the end of this function, so the window procedure
  // cannot be left with a dangling pointer.
  g_probe.renderer = nullptr;
  Check(!renderer->PresentIfNeeded(true), "a window that is gone detaches the renderer");
  return Finish();
}

// ---- Which thread releases the device ---------------------------------------

// Records the threads that release the device.
template <typename Renderer>
class CReleaseRecorder : public Renderer {
 public:
  // Notes the calling thread, then forwards to the real renderer so that its device is still
  // released.
  void ReleaseDevice() override {
    releasedOn.push_back(GetCurrentThreadId());
    Renderer::ReleaseDevice();
  }
  std::vector<DWORD> releasedOn;
};

// A reset on the emulation thread never releases the device, whether the
// window is gone or not; a window that went is let go on the GUI thread.
template <typename Renderer>
void CheckReleaseThread(const char* name) {
  std::printf("%s:\n", name);
  // The first round keeps the window alive across the reset, the second destroys it beforehand.
  for (bool windowGone : {false, true}) {
    CReleaseRecorder<Renderer> r;
    HWND window = CreateProbeWindow("qel-host-probe lifecycle");
    Check(r.AttachWindow(&window) && r.SetFrameSize(kFrameWidth, kFrameHeight, false), "attached with a frame");
    DrawPattern(&r);
    r.EndFrame(false, 0.0f);
    Check(r.PresentIfNeeded(true), "presented");
    // Windows lets only the creating thread destroy a window, so this happens here and not on the
    // emulation thread.
    if (windowGone) DestroyWindow(window);
    // Forgets releases made while attaching, presenting or destroying; from here on the list tells
    // only what the reset and the later present do.
    r.releasedOn.clear();
    std::thread emulation([&r] { r.Reset(); });
    // Joining before any check lets this thread read the renderer and the list without a lock.
    emulation.join();
    Check(r.releasedOn.empty(), "a reset on the emulation thread releases nothing");
    Check(r.GetWidth() == 0 && r.GetHeight() == 0, "the reset freed the frame");
    if (windowGone) {
      Check(r.GetWindow() == nullptr, "a reset that finds the window gone lets it go");
      Check(!r.PresentIfNeeded(true), "nothing is drawn into a window that went");
      // Comparing the whole list demands exactly one release, on this thread. The list was still
      // empty after the join, so the release did not come from the reset.
      Check(r.releasedOn == std::vector<DWORD>{GetCurrentThreadId()}, "the GUI thread releases the device");
    } else {
      Check(r.GetWindow() == window, "a reset keeps a live window attached");
      // The frame is 0 x 0 by now, yet a forced present still succeeds, because the border fills
      // the client area.
      Check(r.PresentIfNeeded(true), "the border is drawn after the reset");
      Check(r.releasedOn.empty(), "a live window keeps its device");
      DestroyWindow(window);
    }
  }
}

int Lifecycle() {
  CheckReleaseThread<emu::CGdiRenderer>("WinGDI");
  CheckReleaseThread<emu::COpenGLRenderer>("OpenGL");
  CheckReleaseThread<emu::CDirect3D9Renderer>("Direct3D 9");
  return Finish();
}

// ---- Sound -------------------------------------------------------------

// Reaches the ring blocks to fill them with known bytes.
class CProbeWaveOutput : public emu::CWaveSoundOutput {
 public:
  // The blocks are reachable only from a derived class, which is why the sound modes build their
  // own objects instead of using the ones CreateSoundOutput returns.
  uint8_t* Block(int index) { return blocks_[index]; }
};

class CProbeDirectSound : public emu::CDirectSoundOutput {
 public:
  uint8_t* Block(int index) { return blocks_[index]; }
};

// The cast keeps the value modulo 256: block 9, byte 100 is 207 + 700 + 1 = 908, stored as 140.
// The ten blocks start with different values, so swapped or shifted blocks show up.
uint8_t BlockByte(int block, int i) { return static_cast<uint8_t>(block * 23 + i * 7 + 1); }

// Polls about every millisecond and tests the condition before the time. A plain function pointer
// takes no captures, so the object travels in the context.
bool WaitFor(bool (*done)(void*), void* context, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (!done(context)) {
    if (GetTickCount() - start > milliseconds) return false;
    Sleep(1);
  }
  return true;
}

int WaveSound(const char* expectedPath) {
  // Serves only to check the factory; the blocks are played through the derived class below.
  std::unique_ptr<emu::CSoundOutput> prototype(emu::host::CreateSoundOutput("WaveSound"));
  Check(prototype && std::strcmp(prototype->GetName(), "WaveSound") == 0, "the output exists");
  if (!prototype) return Finish();
  std::unique_ptr<CProbeWaveOutput> out(new CProbeWaveOutput());
  Check(!out->Open(44100, 8, 40), "44100 Hz in 40 blocks is refused");
  // Each open starts the capture file afresh: the blocks are played last.
  Check(out->Open(22050, 16, 50) && out->GetBlockSize() == 882, "22050 Hz 16-bit opens with 882-byte blocks");
  out->Close();
  Check(out->Open(44100, 8, 50), "44100 Hz 8-bit in 50 blocks opens");
  // 44100 one-byte samples over 50 blocks make 882 bytes. The 16-bit open before gave the same
  // size: 22050 x 2 / 50.
  Check(out->GetBlockSize() == 882, "blocks of 882 bytes");
  Check(!out->Open(44100, 8, 50), "a second open is refused");
  // Ten of the 50 blocks, a fifth of a second of sound, so no block is filled again while it may
  // still be playing.
  constexpr int kBlocks = 10;
  std::vector<uint8_t> expected;
  bool written = true;
  for (int b = 0; b < kBlocks; ++b) {
    uint8_t* block = out->Block(b);
    for (int i = 0; i < 882; ++i) block[i] = BlockByte(b, i);
    expected.insert(expected.end(), block, block + 882);
    // The call stands left of the &&, so a block is still submitted after an earlier one failed.
    written = out->WriteBlock(b) && written;
  }
  Check(written, "the device takes every block");
  const bool played = WaitFor([](void* o) { return static_cast<CProbeWaveOutput*>(o)->GetBlocksPlayed() >= kBlocks; },
                              out.get(), 10000);
  Check(played, "every block is reported played");
  const auto start = std::chrono::steady_clock::now();
  out->Close();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::printf("close took %lld ms\n", static_cast<long long>(ms));
  // A hang detector, far above the few milliseconds a close takes.
  Check(ms < 2000, "close returns in bounded time");
  Check(!out->IsOpen(), "closed");
  // The wait accepted ten or more; the exact count here also rules out blocks counted twice or
  // during the close.
  Check(out->GetBlocksPlayed() == kBlocks, "nothing is counted after the close");
  // Binary mode keeps the C library from changing bytes that look like line ends.
  FILE* file = std::fopen(expectedPath, "wb");
  Check(file != nullptr && std::fwrite(expected.data(), 1, expected.size(), file) == expected.size(),
        "the submitted bytes are written");
  if (file != nullptr) std::fclose(file);
  return Finish();
}

// Forward distance on the ring of 50 slots. The remainder of a negative number is negative in C++,
// hence the added 50: from 48 to 3 is -45, then 5.
uint32_t Distance(int32_t from, int32_t to) { return static_cast<uint32_t>(((to - from) % 50 + 50) % 50); }

int DirectSound() {
  HWND window = CreateProbeWindow("qel-host-probe DirectSound");
  std::unique_ptr<CProbeDirectSound> out(new CProbeDirectSound());
  Check(!out->Open(44100, 8, 50), "no open without a window handle");
  out->SetHostWindow(window);
  std::unique_ptr<emu::CSoundOutput> clone(out->Clone());
  Check(static_cast<emu::CSoundOutputDevice*>(clone.get())->GetHostWindow() == window,
        "a clone keeps the window handle");
  Check(!out->Open(44100, 8, 40), "44100 Hz in 40 blocks is refused");
  const bool open = out->Open(44100, 8, 50);
  Check(open, "44100 Hz 8-bit in 50 blocks opens");
  if (!open) return Finish();
  Check(out->GetBufferBytes() == 44100, "a looping buffer of 44,100 bytes");
  Check(out->GetBlockSize() == 882, "slots of 882 bytes");
  Check(out->IsPlaying(), "the buffer plays");
  Check(out->GetWritePosition() == -1, "no slot is placed before the first write");
  for (int i = 0; i < 882; ++i) out->Block(0)[i] = BlockByte(3, i);
  uint32_t playBefore = 0, playAfter = 0, write = 0;
  out->GetCursors(&playBefore, &write);
  Check(out->WriteBlock(0), "a block is written");
  out->GetCursors(&playAfter, &write);
  // The first block goes six slots ahead of the play cursor read during the
  // write, which lies between the two reads.
  const int32_t slot = (out->GetWritePosition() + 49) % 50;
  const int32_t before = static_cast<int32_t>(playBefore / 882);
  const int32_t after = static_cast<int32_t>(playAfter / 882);
  std::printf("play %ld..%ld, slot %ld\n", static_cast<long>(before), static_cast<long>(after),
              static_cast<long>(slot));
  // The write position names the next slot, so adding 49 modulo 50 gave the slot just written. If
  // play moved from 3 to 4, slots 9 and 10 pass; slot 8 would be at distance 49 and fail.
  Check(Distance((before + 6) % 50, slot) <= Distance(before, after), "the first block lands six slots ahead");
  std::vector<uint8_t> read(882);
  Check(out->ReadBuffer(static_cast<uint32_t>(slot) * 882, 882, read.data()) &&
            std::memcmp(read.data(), out->Block(0), 882) == 0,
        "the slot holds the block");
  out->Reset();
  Check(!out->IsPlaying(), "a reset stops the buffer");
  const int32_t position = out->GetWritePosition();
  Check(out->WriteBlock(1), "a block is written after the reset");
  // Reset only stops the buffer and leaves the output open; the next write sets it playing again.
  Check(out->IsPlaying(), "the write starts the buffer again");
  Check(out->GetWritePosition() != -1 && position != -1, "the write position is kept across the reset");
  out->Close();
  Check(!out->IsOpen() && out->GetBufferBytes() == 0, "closed");
  Check(!out->WriteBlock(0), "no write after the close");
  // The same object can be opened again with another format: 48000 samples of two bytes make one
  // second, 96,000 bytes.
  Check(out->Open(48000, 16, 50) && out->GetBufferBytes() == 96000, "48000 Hz 16-bit opens again: 96,000 bytes");
  // Closed before the window is destroyed, because the output was opened with its handle.
  out->Close();
  DestroyWindow(window);
  return Finish();
}

// No sound device: each output refuses to open, says why once, and the
// refusal leaves it closed.
int NoSound() {
  HWND window = CreateProbeWindow("qel-host-probe nosound");
  for (const char* name : {"WaveSound", "DirectSound"}) {
    std::printf("%s:\n", name);
    std::unique_ptr<emu::CSoundOutput> out(emu::host::CreateSoundOutput(name));
    // With a window set, a missing handle cannot be the reason for DirectSound's refusal.
    static_cast<emu::CSoundOutputDevice*>(out.get())->SetHostWindow(window);
    // Taken anew for each output, since the reports of the one before stay in the list.
    const size_t before = emu::host::GetReports().size();
    Check(!out->Open(44100, 8, 50), "open is refused");
    Check(!out->IsOpen() && !out->WriteBlock(0), "the output stays closed");
    Check(!out->Open(44100, 8, 50), "open is refused again");
    const std::vector<std::string> reports = emu::host::GetReports();
    // Two refused opens may add only one entry, and it must begin with the output's own name.
    Check(reports.size() == before + 1 && reports.back().find(name) == 0, "the reason is reported once");
    out->Close();
  }
  DestroyWindow(window);
  return Finish();
}

}  // namespace

int main(int argc, char** argv) {
  // Set before any mode runs, so reports made while a back-end is created or opened are printed
  // too.
  emu::host::SetReportFunction(PrintReport, nullptr);
  const std::string mode = argc > 1 ? argv[1] : "";
  // A mode that lacks its argument falls through to the usage line.
  if (mode == "render" && argc > 2) return Render(argv[2]);
  if (mode == "wavesound" && argc > 2) return WaveSound(argv[2]);
  if (mode == "directsound") return DirectSound();
  if (mode == "lifecycle") return Lifecycle();
  if (mode == "nosound") return NoSound();
  std::printf("usage: host_probe render NAME | wavesound EXPECTED | directsound | lifecycle | nosound\n");
  return 2;
}
