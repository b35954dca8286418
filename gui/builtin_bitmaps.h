#pragma once
// The pictures built into the program, so that it needs no image files: the
// toolbar icons of the Start, Pause and Stop buttons and three strips of
// twelve 47 x 16 frames for the drive indicators (floppy drives; hard and
// CD drives; ROM and cartridge slots). Each call decodes a new 4-bit image
// that the caller owns, or answers null.
//
// Frames of every strip: 0 green lamp, 1 red lamp and the lever open, 2 lamp
// off, 3 lamp off and the lever open, 4 to 7 the same with the whole face lit
// in the lamp's colour (white while it is off), 8 red lamp, 9 yellow lamp,
// 10 and 11 those two lit. The strips' ground is their key colour.
namespace common {
class CImage;
}

namespace gui {

constexpr int kIndicatorFrameCount = 12;
// The ground of the indicator frames (opaque ARGB), set as their key colour.
constexpr unsigned kIndicatorKeyColour = 0xFFC4C6C4u;

// No key colour: the push button takes the top-left pixel as transparent.
common::CImage* LoadStartButtonImage();
common::CImage* LoadPauseButtonImage();
common::CImage* LoadStopButtonImage();
// Frames 0 to 11; any other frame gives null.
common::CImage* LoadFloppyIndicatorImages(int frame);
common::CImage* LoadDiskIndicatorImages(int frame);
common::CImage* LoadRomIndicatorImages(int frame);

}  // namespace gui
