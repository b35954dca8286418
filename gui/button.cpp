/*
 * Works out where a push button's image and text go, and keeps the button's state, repainting when
 * its look changes through the flat or latched setting.
 */
#include "gui/button.h"

#include "common/image.h"

namespace gui {

ButtonContentPlace PlaceButtonContent(const Bounds& area, bool pressed, int imageWidth,
                                      int imageHeight, int textWidth, int textHeight,
                                      int textLength) {
  const bool hasImage = imageWidth != 0 && imageHeight != 0;
  const bool hasText = textLength > 0;
  if (!hasImage) imageWidth = imageHeight = 0;
  if (!hasText) textWidth = textHeight = 0;
  // Average character width. With a 16 pixel image and a 40 pixel text of 5 characters the gap is
  // 8 and the content 64 wide; in an area from 0 to 99 it starts at 18 and ends at 81.
  const int gap = hasText ? textWidth / textLength : 0;
  const int contentWidth = hasText ? textWidth + (hasImage ? gap : 0) + imageWidth : imageWidth;
  int centreX = area.x + area.width / 2;
  int centreY = area.y + area.height / 2;
  if (pressed) {
    ++centreX;
    ++centreY;
  }
  const int startX = centreX - contentWidth / 2;
  const int endX = startX + contentWidth - 1;
  ButtonContentPlace place;
  place.imageX = startX;
  place.imageY = centreY - imageHeight / 2;
  const int textY = centreY - textHeight / 2;
  place.text = Rect{endX - textWidth, textY, endX, textY + textHeight - 1};
  return place;
}

// ---- Push button ------------------------------------------------------------

CButton::CButton(const common::CWideString& text, int dialogAction)
    : text_(text), dialogAction_(dialogAction) {}

CButton::~CButton() {
  delete image_;
  image_ = nullptr;
}

bool CButton::SetText(const common::CWideString& text) {
  text_.AssignWideString(text);
  return true;
}

void CButton::SetImage(common::CImage* image) {
  // Setting the same image again must return here, or the delete below would free the picture the
  // button goes on using.
  if (image == image_) return;
  delete image_;
  image_ = image;
}

void CButton::SetFlat(bool flat) {
  // An unchanged value causes no repaint.
  if (flat == flat_) return;
  flat_ = flat;
  Repaint();
}

void CButton::SetLatched(bool latched) {
  if (latched == latched_) return;
  latched_ = latched;
  Repaint();
}

// ---- Label ------------------------------------------------------------------

CLabel::~CLabel() = default;

}  // namespace gui
