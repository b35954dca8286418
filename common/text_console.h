#pragma once
// The text terminal of the program: a list of coloured text lines with a
// scroll-back limit, one editable input line below them and a table of key
// states, drawn with a built-in 8 x 16 font into a 32-bit surface.
//
// Threads: any thread prints; the presenting thread paints (and is the only
// one that moves pending lines into the displayed lines); the keyboard
// thread feeds key events. Lock order: output lock before display lock; the
// key lock is taken before either when a key prints or edits.
//
// The change callback runs on the thread that made the change with the
// output lock (or the display lock) held: it must only note the change (set
// a flag, post a message) and take no lock of its own.
#include <atomic>
#include <cstdint>

#include "common/image.h"
#include "common/list.h"
#include "common/lock.h"
#include "common/string.h"

namespace common {

// Console colours shared by every subsystem (ARGB).
constexpr uint32_t ColorTraceRead = 0xFFAFAF73u;   // "<=" register-read trace lines
constexpr uint32_t ColorTraceWrite = 0xFF00C896u;  // "=>" register-write trace lines
constexpr uint32_t ColorTrace = 0xFF9696FFu;       // other trace and information lines
constexpr uint32_t ColorBreak = 0xFFFF4B4Bu;       // breaks not reported to the caller
constexpr uint32_t ColorBreakStop = 0xFFFF4B4Bu;   // breaks reported to the caller
constexpr uint32_t ColorError = 0xFFFF3C3Cu;
constexpr uint32_t ColorSuccess = 0xFF32C832u;
// The console's own colours.
constexpr uint32_t ColorConsoleText = 0xFFC8C8C8u;
constexpr uint32_t ColorConsoleBackground = 0xFF000000u;

// The 256 glyphs of the console font, code page 437 order, 16 bytes each
// (row 0 at the top, bit 7 the leftmost pixel).
extern const uint8_t kConsoleFont[256 * 16];

// Background (for 0 bits of a glyph) and foreground (1 bits).
struct CColourPair {
  uint32_t background;
  uint32_t foreground;
};

using ConsoleCommandCallback = void (*)(void* context, const CString& line);
using ConsoleChangeCallback = void (*)(void* context);

class CTextConsole {
 public:
  static constexpr int kDefaultMaxLines = 10000;

  CTextConsole();
  CTextConsole(const CTextConsole&) = delete;
  CTextConsole& operator=(const CTextConsole&) = delete;

  // The key handler. passive: the key belongs to the emulated machine; the
  // console only keeps its state and answers false. Otherwise it acts on
  // key-down events and answers true.
  virtual bool OnKey(int keyCode, bool down, bool wasDown, bool passive);
  // Drawing hook at the end of Paint (text rows and columns of that paint,
  // the default colours); nothing here.
  virtual void Render(CImageHolder& surface, int rows, int columns, const CColourPair& colours);
  virtual ~CTextConsole();

  // ---- Printing (any thread) ----
  // endLine: the text is a complete line; else the next print continues it
  // while the line is still pending.
  void Print(const CString& text, bool endLine);
  void PrintColoured(const CString& text, uint32_t colour, bool endLine);
  // Every string as a print of its own; the end-of-line state stays.
  void PrintList(const CStringList& lines);
  void Clear();

  // ---- Painting (the presenting thread) ----
  // False when the surface has no pixels.
  bool Paint(CImageHolder& surface);
  void FlushPending();
  bool IsChanged() const { return changed_.load(); }
  void MarkChanged();
  void SetCentred(bool on);

  // ---- Keys (the keyboard thread) ----
  bool SetKeyState(int keyCode, bool down, bool passive);
  void ClearKeyStates(bool release, bool other);
  bool IsKeyDown(int keyCode) const { return keys_[keyCode & 0xFF].load() != 0; }

  // ---- Glyphs (no lock; clipped to the surface) ----
  void DrawGlyph(CImageHolder& surface, int x, int y, uint8_t character, const CColourPair& colours);
  // The glyph at x = column * 8 + 3, y = row * 16 + 3.
  void DrawChar(CImageHolder& surface, int column, int row, uint8_t character,
                const CColourPair& colours);
  // min(length, maximum) glyphs from (x, y) rightwards.
  void DrawText(CImageHolder& surface, int x, int y, const char* characters, int length,
                int maximum, const CColourPair& colours);
  void BuildGlyphMasks();

  // ---- Settings of the owner ----
  void SetCommandCallback(ConsoleCommandCallback callback, void* context);
  void SetChangeCallback(ConsoleChangeCallback callback, void* context);
  void SetIgnoreDuplicates(bool on) { ignoreDuplicates_.store(on); }
  bool GetIgnoreDuplicates() const { return ignoreDuplicates_.load(); }
  // The scroll-back limit over pending plus displayed lines; 0 or less keeps none.
  void SetMaxLines(int count) { maxLines_.store(count); }
  int GetMaxLines() const { return maxLines_.load(); }
  void SetInputLineShown(bool on);
  bool IsInputLineShown() const { return inputShown_.load(); }
  void SetTypingEnabled(bool on) { typingEnabled_.store(on); }

  // ---- State for owners and tests ----
  int GetLineCount();     // displayed lines
  int GetPendingCount();  // lines printed since the last paint
  // A displayed line and its colour; false outside the list.
  bool GetLine(int index, CAnsiString& text, uint32_t* colour);
  CAnsiString GetInputLine();
  int GetCursor();
  int GetSelection();
  int GetFirstVisibleLine();
  int GetVisibleLines();
  int GetScrollRequest();
  int GetTextRows();
  int GetTextColumns();

 protected:
  // Steps of one print inside the output lock: a continuation, a new line or
  // nothing (limit, duplicate).
  void AddText(const CString& text, uint32_t colour);
  void PaintLines(CImageHolder& surface, int rows, int columns);
  void PaintInputLine(CImageHolder& surface, int rows);
  // The selected range of the input line (start, count); count 0 without a
  // selection.
  void GetSelectedRange(int* start, int* count) const;
  // Deletes count characters at start of the input line; selection 0 and the
  // cursor on the start afterwards. False when nothing was deleted.
  bool DeleteRange(int start, int count);
  // The key-down actions that edit the input line or move the view.
  void EditKey(int keyCode, bool shift, bool ctrl);

  ConsoleCommandCallback commandCallback_ = nullptr;
  void* commandContext_ = nullptr;
  ConsoleChangeCallback changeCallback_ = nullptr;
  void* changeContext_ = nullptr;
  CListT<int64_t> displayed_;  // oldest first; value: colour in the low 32 bits
  CListT<int64_t> pending_;
  std::atomic<int32_t> maxLines_{kDefaultMaxLines};
  int32_t firstVisible_ = -1;
  int32_t scrollRequest_ = 0;
  int32_t visibleLines_ = 0;
  int32_t textColumns_ = 0;
  int32_t textRows_ = 0;
  std::atomic<bool> changed_{true};
  bool lastLineComplete_ = true;
  bool centred_ = false;
  CLock displayLock_;
  CLock outputLock_;
  CLock keyLock_;
  CAnsiString input_;
  int32_t cursor_ = 0;
  int32_t selection_ = 0;
  std::atomic<bool> inputShown_{true};
  std::atomic<bool> typingEnabled_{true};
  CColourPair pair_ = {ColorConsoleBackground, ColorConsoleBackground};
  const uint32_t* masks_[256][8];
  std::atomic<uint8_t> keys_[256];
  std::atomic<bool> ignoreDuplicates_{false};
};

// Pixels x0..x1 (either order) of row y, clipped to the surface.
void FillSpan(CImageHolder& surface, int x0, int x1, int y, uint32_t colour);
// A span from x0 to x1 on every row from min(y0, y1) to max(y0, y1).
void FillRect(CImageHolder& surface, int x0, int y0, int x1, int y1, uint32_t colour);

}  // namespace common
