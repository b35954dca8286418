/*
 * Turns the picture bytes built into the program into images: the button loaders hand their whole
 * array to one decoder, while the indicator loaders first check the frame number and also have the
 * key colour set.
 */
#include "gui/builtin_bitmaps.h"

#include <cstdint>

#include "common/image.h"
#include "common/stream.h"
#include "gui/builtin_bitmaps_data.h"

namespace gui {

namespace {

// Decodes a picture in place (the bytes are read, never written or copied).
common::CImage* Decode(const uint8_t* bytes, int64_t size, bool keyed) {
  common::CMemoryStream stream;
  // Attach takes a pointer to writable bytes, hence the cast; the arrays are const, so nothing may
  // write through this stream.
  if (!stream.Attach(const_cast<uint8_t*>(bytes), size)) return nullptr;
  common::CImage* image = common::LoadBmpImage(stream, 0);
  if (image != nullptr && keyed) image->SetKeyColour(kIndicatorKeyColour, true);
  stream.Close();
  return image;
}

common::CImage* Frame(const uint8_t (&strip)[detail::kIndicatorFrames][detail::kIndicatorFrameBytes],
                      int frame) {
  // The check must come before the indexing: -1 or 12 would read outside the strip.
  if (frame < 0 || frame >= detail::kIndicatorFrames) return nullptr;
  return Decode(strip[frame], detail::kIndicatorFrameBytes, true);
}

}  // namespace

common::CImage* LoadStartButtonImage() {
  return Decode(detail::kStartButtonBmp, sizeof(detail::kStartButtonBmp), false);
}

common::CImage* LoadPauseButtonImage() {
  return Decode(detail::kPauseButtonBmp, sizeof(detail::kPauseButtonBmp), false);
}

common::CImage* LoadStopButtonImage() {
  return Decode(detail::kStopButtonBmp, sizeof(detail::kStopButtonBmp), false);
}

common::CImage* LoadFloppyIndicatorImages(int frame) {
  return Frame(detail::kFloppyIndicatorBmp, frame);
}

common::CImage* LoadDiskIndicatorImages(int frame) {
  return Frame(detail::kDiskIndicatorBmp, frame);
}

common::CImage* LoadRomIndicatorImages(int frame) {
  return Frame(detail::kRomIndicatorBmp, frame);
}

}  // namespace gui
