#pragma once
// The push button and the label. A push button shows an image, a text or
// both, centred; it looks like a 3-D button or like a flat toolbar button,
// can be latched (drawn pushed in), and on a click calls its callback or
// ends the dialog it sits in with a result. A label is a text drawn with a
// font and an alignment into its parent. These are the interfaces and the
// generic state; the native partners (gui/windows) draw them. GUI thread
// only.
#include <cstdint>

#include "common/string.h"
#include "gui/container.h"
#include "gui/painter.h"

namespace common {
class CImage;
}

namespace gui {

class CButtonBase;

// Dialog actions of a push button.
constexpr int kButtonNoAction = 0;
constexpr int kButtonEndsOk = 1;      // ends its dialog with 1
constexpr int kButtonEndsCancel = 2;  // ends its dialog with 2
constexpr int kButtonEndsCustom = 3;  // ends its dialog with its custom result

// Called with the button when it is clicked.
using ButtonClickCallback = void (*)(CButtonBase* button);

class CButtonBase : public virtual CControlBase {
 public:
  virtual common::CWideString GetText() const = 0;
  virtual bool SetText(const common::CWideString& text) = 0;
  // Takes ownership of the image (null: none).
  virtual void SetImage(common::CImage* image) = 0;
  // A button that is not focusable never keeps the keyboard focus.
  virtual void SetFocusable(bool focusable) = 0;
  virtual void SetFlat(bool flat) = 0;
  virtual void SetLatched(bool latched) = 0;
  virtual int GetDialogAction() const = 0;
  virtual void SetDialogAction(int action) = 0;
  // The button's own font.
  virtual CFontBase* Font() = 0;
  // The code a dialog ends with for kButtonEndsCustom.
  virtual int& CustomResult() = 0;
};

// Where a button's content goes: an image and a text side by side, the text
// one average character width after the image, the pair centred in the
// rectangle and moved one pixel right and down while pushed in. Width or
// height 0 means no image (or no text). Coordinates are inclusive.
struct ButtonContentPlace {
  int imageX = 0;
  int imageY = 0;
  Rect text;
};
ButtonContentPlace PlaceButtonContent(const Bounds& area, bool pressed, int imageWidth,
                                      int imageHeight, int textWidth, int textHeight,
                                      int textLength);

class CButton : public virtual CButtonBase {
 public:
  CButton(const common::CWideString& text, int dialogAction);
  // Deletes the image.
  ~CButton() override;

  common::CWideString GetText() const override { return text_; }
  bool SetText(const common::CWideString& text) override;
  void SetImage(common::CImage* image) override;
  void SetFocusable(bool focusable) override { focusable_ = focusable; }
  void SetFlat(bool flat) override;
  void SetLatched(bool latched) override;
  int GetDialogAction() const override { return dialogAction_; }
  void SetDialogAction(int action) override { dialogAction_ = action; }
  int& CustomResult() override { return customResult_; }
  // Draws the button again.
  virtual void Repaint() = 0;

  common::CImage* GetImage() const { return image_; }
  bool IsFocusable() const { return focusable_; }
  bool IsFlat() const { return flat_; }
  bool IsLatched() const { return latched_; }

  // Set by the owner.
  ButtonClickCallback ClickCallback = nullptr;

 protected:
  const common::CWideString& TextRef() const { return text_; }
  void StoreText(const common::CWideString& text) { text_.AssignWideString(text); }

 private:
  common::CWideString text_;
  common::CImage* image_ = nullptr;  // owned
  bool focusable_ = true;
  int32_t dialogAction_;
  bool flat_ = false;
  bool latched_ = false;
  int32_t customResult_ = 0;
};

class CLabelBase : public virtual CControlBase {
 public:
  virtual common::CWideString& Text() = 0;
  // No repaint follows.
  virtual void SetText(const common::CWideString& text) = 0;
  virtual CFontBase& Font() = 0;
  // A set of sides as DrawTextInRect takes it (kAlignLeft ...; 0 centred).
  virtual int GetAlignment() const = 0;
  virtual void SetAlignment(int alignment) = 0;
};

class CLabel : public virtual CLabelBase {
 public:
  explicit CLabel(const common::CWideString& text = common::CWideString()) : text_(text) {}
  ~CLabel() override;

  common::CWideString& Text() override { return text_; }
  void SetText(const common::CWideString& text) override { text_.AssignWideString(text); }
  int GetAlignment() const override { return alignment_; }
  void SetAlignment(int alignment) override { alignment_ = alignment; }

 private:
  common::CWideString text_;
  int32_t alignment_ = 0;
};

}  // namespace gui
