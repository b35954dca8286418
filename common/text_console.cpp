/*
 * Collects printed text in one list and shows it from another. Prints go through AddText into
 * pending_ under the output lock; FlushPending, called early in a paint, moves them to displayed_
 * under both locks, drops the oldest lines over the limit and sends the view back to the end.
 * Prints, clears and setting changes report through MarkChanged, which calls the owner once until
 * a paint resets the flag. The getters take the lock that guards the value they read.
 */
#include "common/text_console.h"

namespace common {

namespace {

// Marks the console changed when the scope ends, also when an allocation
// failure leaves it.
class CChangeMark {
 public:
  explicit CChangeMark(CTextConsole* console) : console_(console) {}
  ~CChangeMark() { console_->MarkChanged(); }
  CChangeMark(const CChangeMark&) = delete;
  CChangeMark& operator=(const CChangeMark&) = delete;

 private:
  CTextConsole* console_;
};

}  // namespace

CTextConsole::CTextConsole() {
  for (auto& key : keys_) key.store(0);
  BuildGlyphMasks();
}

CTextConsole::~CTextConsole() = default;

// The table holds addresses inside pair_, not colours, so assigning pair_ recolours all 256
// patterns at once. Bit 7 is the leftmost pixel: for 0x81, entries 0 and 7 point to the foreground
// and the six between to the background.
void CTextConsole::BuildGlyphMasks() {
  for (int b = 0; b < 256; ++b) {
    for (int j = 0; j < 8; ++j)
      masks_[b][j] = (b >> (7 - j) & 1) != 0 ? &pair_.foreground : &pair_.background;
  }
}

void CTextConsole::SetCommandCallback(ConsoleCommandCallback callback, void* context) {
  CLockGuard guard(&keyLock_);
  commandCallback_ = callback;
  commandContext_ = context;
}

void CTextConsole::SetChangeCallback(ConsoleChangeCallback callback, void* context) {
  // MarkChanged is called under one or the other of these locks, so both are needed to replace the
  // callback and its context as a pair.
  CLockGuard output(&outputLock_);
  CLockGuard display(&displayLock_);
  changeCallback_ = callback;
  changeContext_ = context;
}

// The flag starts as true, so nothing is reported before the first paint has cleared it.
void CTextConsole::MarkChanged() {
  // The callback is told once per change from unchanged to changed.
  if (!changed_.exchange(true) && changeCallback_ != nullptr) changeCallback_(changeContext_);
}

void CTextConsole::SetCentred(bool on) {
  CLockGuard guard(&displayLock_);
  if (centred_ == on) return;
  centred_ = on;
  MarkChanged();
}

void CTextConsole::SetInputLineShown(bool on) {
  CLockGuard guard(&displayLock_);
  if (inputShown_.exchange(on) != on) MarkChanged();
}

// ---- Printing ---------------------------------------------------------------

void CTextConsole::AddText(const CString& text, uint32_t colour) {
  // The caller holds the output lock. lastLineComplete_ still describes the previous print here. A
  // continuation keeps the colour of the line it joins and skips the limit and the duplicate test.
  int pending = pending_.GetCount();
  if (!lastLineComplete_ && pending > 0) {
    // An open line is continued only while it is pending.
    pending_.GetAt(pending - 1)->Append(text);
    return;
  }
  const int maximum = maxLines_.load();
  // Makes room for one line: with a limit of 3 and 3 pending, one goes and the new line brings the
  // count back to 3. A limit of 0 or less empties the list.
  while (pending > 0 && pending >= maximum) {
    pending_.RemoveRange(0, 1);
    --pending;
  }
  if (maximum <= 0) return;
  if (ignoreDuplicates_.load()) {
    if (pending > 0) {
      // Only the texts are compared, so a repeat in another colour is dropped too.
      if (pending_.GetAt(pending - 1)->Compare(text) == 0) return;
    } else {
      CLockGuard display(&displayLock_);
      const int shown = displayed_.GetCount();
      if (shown > 0 && displayed_.GetAt(shown - 1)->Compare(text) == 0) return;
    }
  }
  // Console lines are narrow texts.
  if (text.GetKind() == 1) {
    pending_.Add(text, static_cast<int64_t>(colour));
  } else {
    CAnsiString narrow(text);
    pending_.Add(narrow, static_cast<int64_t>(colour));
  }
}

void CTextConsole::Print(const CString& text, bool endLine) {
  PrintColoured(text, ColorConsoleText, endLine);
}

void CTextConsole::PrintColoured(const CString& text, uint32_t colour, bool endLine) {
  CLockGuard guard(&outputLock_);
  {
    CChangeMark mark(this);
    AddText(text, colour);
  }
  // Set after AddText, which needs the old value: "ab" printed open and then "cd" make one line
  // "abcd" if no paint came between.
  lastLineComplete_ = endLine;
}

void CTextConsole::PrintList(const CStringList& lines) {
  CLockGuard guard(&outputLock_);
  CChangeMark mark(this);
  const int count = lines.GetCount();
  for (int i = 0; i < count; ++i) {
    const CString* line = lines.GetAt(i);
    // When the last print left its line open, the strings run together in one line, as
    // lastLineComplete_ does not change in this loop.
    if (line != nullptr) AddText(*line, ColorConsoleText);
  }
}

void CTextConsole::Clear() {
  CLockGuard output(&outputLock_);
  CLockGuard display(&displayLock_);
  displayed_.Clear();
  pending_.Clear();
  lastLineComplete_ = true;
  MarkChanged();
}

void CTextConsole::FlushPending() {
  CLockGuard guard(&outputLock_);
  const int pending = pending_.GetCount();
  // Without new lines the view stays where the user scrolled it.
  if (pending == 0) return;
  // The display lock as well, so that a paint or a duplicate test on another
  // thread never sees the displayed lines half moved.
  CLockGuard display(&displayLock_);
  const int shown = displayed_.GetCount();
  const int maximum = maxLines_.load();
  if (pending >= maximum) {
    displayed_.Clear();
  } else if (pending + shown > maximum) {
    // With a limit of 100, 95 lines shown and 10 pending, the 5 oldest shown lines go.
    const int excess = pending + shown - maximum;
    displayed_.RemoveRange(0, excess < shown ? excess : shown);
  }
  // More pending lines than the limit (it was lowered meanwhile): only the
  // newest ones are kept.
  int first = 0;
  // With a limit of 10 and 12 pending, copying starts at 2; with a limit of 0 it starts past the
  // end and copies nothing.
  if (pending > maximum) first = maximum > 0 ? pending - maximum : pending;
  for (int i = first; i < pending; ++i)
    displayed_.Add(*pending_.GetAt(i), *pending_.GetValueAt(i));
  pending_.Clear();
  // New output returns the view to the end.
  firstVisible_ = -1;
  scrollRequest_ = 0;
}

// ---- State ------------------------------------------------------------------

int CTextConsole::GetLineCount() {
  CLockGuard guard(&displayLock_);
  return displayed_.GetCount();
}

int CTextConsole::GetPendingCount() {
  CLockGuard guard(&outputLock_);
  return pending_.GetCount();
}

bool CTextConsole::GetLine(int index, CAnsiString& text, uint32_t* colour) {
  CLockGuard guard(&displayLock_);
  const CString* line = displayed_.GetAt(index);
  if (line == nullptr) return false;
  text.Assign(*line);
  if (colour != nullptr) *colour = static_cast<uint32_t>(*displayed_.GetValueAt(index));
  return true;
}

CAnsiString CTextConsole::GetInputLine() {
  CLockGuard guard(&displayLock_);
  return input_;
}

int CTextConsole::GetCursor() {
  CLockGuard guard(&displayLock_);
  return cursor_;
}

int CTextConsole::GetSelection() {
  CLockGuard guard(&displayLock_);
  return selection_;
}

int CTextConsole::GetFirstVisibleLine() {
  CLockGuard guard(&displayLock_);
  return firstVisible_;
}

int CTextConsole::GetVisibleLines() {
  CLockGuard guard(&displayLock_);
  return visibleLines_;
}

int CTextConsole::GetScrollRequest() {
  CLockGuard guard(&displayLock_);
  return scrollRequest_;
}

int CTextConsole::GetTextRows() {
  CLockGuard guard(&displayLock_);
  return textRows_;
}

int CTextConsole::GetTextColumns() {
  CLockGuard guard(&displayLock_);
  return textColumns_;
}

}  // namespace common
