#pragma once
// The host back-ends the program offers, for the registry's factories: the
// renderers in the order of the Video menu ("WinGDI" first, the default) and
// the sound outputs in the order of the Sound menu ("DirectSound" last, the
// default). Each create function makes a new prototype (the caller owns it;
// null when memory runs out). The "Direct3D 9" renderer is built but not
// offered.
namespace emu {

class CRenderer;
class CSoundOutput;

namespace host {

struct CRendererEntry {
  const char* name;
  CRenderer* (*create)();
};

struct CSoundOutputEntry {
  const char* name;
  CSoundOutput* (*create)();
};

const CRendererEntry* GetRenderers(int* count);
const CSoundOutputEntry* GetSoundOutputs(int* count);

// By name as the lists give it; null for a name they do not hold.
CRenderer* CreateRenderer(const char* name);
CSoundOutput* CreateSoundOutput(const char* name);

}  // namespace host
}  // namespace emu
