/*
 * Two constant tables pair each back-end's name with a function that makes one. The getters hand
 * out the table itself with its length, and the create functions search the same table, so a name
 * taken from a list finds its entry.
 */
#include "emu/host/host_backends.h"

#include <cstring>
#include <new>

#include "emu/host/direct_sound_output.h"
#include "emu/host/gdi_renderer.h"
#include "emu/host/opengl_renderer.h"
#include "emu/host/wave_sound_output.h"

namespace emu {
namespace host {

namespace {

// Returning Base gives each instantiation the exact signature the entry structs store; nothrow
// turns a failed allocation into null.
template <typename T, typename Base>
Base* Create() {
  return new (std::nothrow) T();
}

const CRendererEntry kRenderers[] = {
    {"WinGDI", &Create<CGdiRenderer, CRenderer>},
    {"OpenGL", &Create<COpenGLRenderer, CRenderer>},
};

const CSoundOutputEntry kSoundOutputs[] = {
    {"WaveSound", &Create<CWaveSoundOutput, CSoundOutput>},
    {"DirectSound", &Create<CDirectSoundOutput, CSoundOutput>},
};

// The match is exact and case-sensitive: "opengl" finds nothing and gives null, as a null name
// does.
template <typename Entry, size_t N>
auto CreateByName(const Entry (&entries)[N], const char* name) -> decltype(entries[0].create()) {
  if (name == nullptr) return nullptr;
  for (const Entry& entry : entries) {
    if (std::strcmp(entry.name, name) == 0) return entry.create();
  }
  return nullptr;
}

}  // namespace

const CRendererEntry* GetRenderers(int* count) {
  if (count != nullptr) *count = static_cast<int>(sizeof kRenderers / sizeof kRenderers[0]);
  return kRenderers;
}

const CSoundOutputEntry* GetSoundOutputs(int* count) {
  if (count != nullptr) *count = static_cast<int>(sizeof kSoundOutputs / sizeof kSoundOutputs[0]);
  return kSoundOutputs;
}

CRenderer* CreateRenderer(const char* name) { return CreateByName(kRenderers, name); }

CSoundOutput* CreateSoundOutput(const char* name) { return CreateByName(kSoundOutputs, name); }

}  // namespace host
}  // namespace emu
