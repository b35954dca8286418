// Key handling of the text console: key states, the input line and the view.
#include "common/text_console.h"
#include "gui/keys/key_codes.h"

namespace common {

bool CTextConsole::SetKeyState(int keyCode, bool down, bool passive) {
  // The key lock stays held through OnKey, and the new state is stored first, so that OnKey sees
  // Shift and Control as they are now.
  CLockGuard guard(&keyLock_);
  const int code = keyCode & 0xFF;
  const bool wasDown = keys_[code].exchange(down ? 1 : 0) != 0;
  // A release without a known press ends here; a repeated press goes on to OnKey and acts again.
  if (!down && !wasDown) return true;
  return OnKey(code, down, wasDown, passive);
}

void CTextConsole::ClearKeyStates(bool release, bool) {
  if (!release) return;
  CLockGuard guard(&keyLock_);
  for (auto& key : keys_) key.store(0);
}

// The selection is a signed count from the cursor. With length 5, cursor 2 and selection 2 give
// start 2, count 2; cursor 5 and selection -3 give start 2, count 3. The caller holds the display
// lock.
void CTextConsole::GetSelectedRange(int* start, int* count) const {
  const int length = input_.GetLength();
  if (selection_ > 0) {
    *start = cursor_;
    const int rest = length - cursor_;
    *count = selection_ < rest ? selection_ : rest;
  } else if (selection_ < 0) {
    *start = cursor_ + selection_ > 0 ? cursor_ + selection_ : 0;
    *count = cursor_ - *start;
  } else {
    *start = cursor_;
    *count = 0;
  }
  if (*count < 0) *count = 0;
}

bool CTextConsole::DeleteRange(int start, int count) {
  if (count <= 0) return false;
  input_.Erase(start, count);
  selection_ = 0;
  const int length = input_.GetLength();
  cursor_ = start < length ? start : length;
  return true;
}

bool CTextConsole::OnKey(int keyCode, bool down, bool, bool passive) {
  if (passive) return false;
  if (!down) return true;
  const int code = keyCode & 0xFF;
  const bool shift = IsKeyDown(gui::KeyLeftShift) || IsKeyDown(gui::KeyRightShift);
  const bool ctrl = IsKeyDown(gui::KeyLeftControl) || IsKeyDown(gui::KeyRightControl);
  if (code == gui::KeyEnter || code == gui::KeyNumpadEnter) {
    // The callback runs inside the key lock only (it takes the owner's locks).
    const CAnsiString line = GetInputLine();
    if (commandCallback_ != nullptr) {
      commandCallback_(commandContext_, line);
    } else {
      CAnsiString reply;
      reply.Format("Unknown command: %s", line.GetAnsi());
      // The display lock is taken only after this, because Print takes the output lock, which must
      // come first.
      Print(reply, true);
    }
    CLockGuard guard(&displayLock_);
    // The whole line stays and is selected, so that typing replaces it.
    const int length = input_.GetLength();
    cursor_ = length;
    // For a line of 4 characters this is cursor 4 and selection -4, which GetSelectedRange turns
    // into start 0, count 4.
    selection_ = -length;
    MarkChanged();
    return true;
  }
  CLockGuard guard(&displayLock_);
  EditKey(code, shift, ctrl);
  return true;
}

// Runs under the display lock. cursor_ + selection_ is the fixed end of a selection, so a Shift
// movement changes the two by opposite amounts: Shift+Left from cursor 3 without a selection gives
// cursor 2, selection 1, and the fixed end stays at 3.
void CTextConsole::EditKey(int code, bool shift, bool ctrl) {
  const int length = input_.GetLength();
  // Left, Home, Right and End that cannot move clear a selection (unless
  // Shift is down).
  auto atEdge = [&]() {
    if (selection_ != 0 && !shift) {
      selection_ = 0;
      MarkChanged();
    }
  };
  switch (code) {
    case gui::KeyBackspace:
    case gui::KeyDelete: {
      if (length == 0) return;
      int start = 0;
      int count = 0;
      GetSelectedRange(&start, &count);
      // Without a selection the range is one character. At the edge it stays empty, DeleteRange
      // refuses it and no repaint is asked for.
      if (selection_ == 0) {
        if (code == gui::KeyBackspace && cursor_ > 0) {
          start = cursor_ - 1;
          count = 1;
        } else if (code == gui::KeyDelete && cursor_ < length) {
          start = cursor_;
          count = 1;
        }
      }
      if (DeleteRange(start, count)) MarkChanged();
      return;
    }
    case gui::KeyEscape:
      input_.Clear();
      cursor_ = 0;
      selection_ = 0;
      MarkChanged();
      return;
    case gui::KeyPageUp:
      scrollRequest_ -= ctrl ? maxLines_.load() : visibleLines_;
      MarkChanged();
      return;
    case gui::KeyPageDown:
      scrollRequest_ += ctrl ? maxLines_.load() + visibleLines_ : visibleLines_;
      MarkChanged();
      return;
    case gui::KeyUp:
      scrollRequest_ -= 1;
      MarkChanged();
      return;
    case gui::KeyDown:
      scrollRequest_ += 1;
      MarkChanged();
      return;
    case gui::KeyLeft:
      if (cursor_ <= 0) return atEdge();
      cursor_ -= 1;
      selection_ = shift ? selection_ + 1 : 0;
      MarkChanged();
      return;
    case gui::KeyRight:
      if (cursor_ >= length) return atEdge();
      cursor_ += 1;
      selection_ = shift ? selection_ - 1 : 0;
      MarkChanged();
      return;
    case gui::KeyHome:
      if (cursor_ <= 0) return atEdge();
      selection_ = shift ? selection_ + cursor_ : 0;
      cursor_ = 0;
      MarkChanged();
      return;
    case gui::KeyEnd:
    case gui::KeyNumpad1:
      if (cursor_ >= length) return atEdge();
      selection_ = shift ? selection_ - (length - cursor_) : 0;
      cursor_ = length;
      MarkChanged();
      return;
    default:
      break;
  }
  char character = 0;
  // These two switches stop typing alone; the keys handled above still edit and scroll.
  if (!inputShown_.load() || !typingEnabled_.load()) return;
  if (!gui::KeyCodeToChar(code, &character)) return;
  int start = 0;
  int count = 0;
  GetSelectedRange(&start, &count);
  // Without a selection start is the cursor, so one path serves both cases. In "abcde" with the
  // last three selected, 3 characters go from position 2, the new one lands there and the cursor
  // ends at 3.
  if (count > 0) input_.Erase(start, count);
  cursor_ = start;
  selection_ = 0;
  input_.InsertChar(character, cursor_);
  cursor_ += 1;
  MarkChanged();
}

}  // namespace common
