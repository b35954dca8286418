/*
 * Checks how a painter's font, pen and brush descriptions report changes to it, and how it stores
 * a clip and draws polylines. A description obtained from fake::Painter adds one entry to
 * painter.log when a call changes something, such as "font 5", where the number is the sum of the
 * flags of the changed parts. The log is shared by the steps of a test, so it is cleared before a
 * step whose entries are compared on their own. Descriptions created alone, such as gui::CFont,
 * have no painter here and serve as plain values or as the other side of Assign.
 */
#include "gui/painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_elements.h"

namespace {

using Log = std::vector<std::string>;

const gui::Colour kRed{false, 0xFFFF0000u};
const gui::Colour kBlue{false, 0xFF0000FFu};
const gui::Colour kDefault{true, 0xFF000000u};

}  // namespace

// GetFont hands back the same object on a second call, which is what lets the tests below keep the
// pointer and go on changing the font through it.
TEST(Painter, DescriptionsAreMadeOnceWithThePainterAsOwner) {
  fake::Painter painter;
  gui::CFontBase* font = painter.GetFont();
  EXPECT_EQ(painter.GetFont(), font);
  EXPECT_EQ(font->GetOwner(), &painter);
  EXPECT_TRUE(font->IsDefault());
  EXPECT_TRUE(painter.GetPen()->IsDefault());
  EXPECT_TRUE(painter.GetBrush()->IsDefault());
  EXPECT_EQ(painter.GetBrush()->GetOwner(), &painter);
}

// The font flags are face 1, style 2, size 4 and colour 8, and setters that touch several parts
// add them up into a single entry.
TEST(Painter, FontChangesAreReportedOnceWithTheirFlags) {
  fake::Painter painter;
  gui::CFontBase* font = painter.GetFont();
  struct Step {
    const char* what;
    void (*change)(gui::CFontBase*);
    const char* reported;  // null: nothing
  };
  // The steps share one font and build on each other, so their order matters. "set all" finds
  // Courier New already set by the step before and reports only size and colour, 4 + 8 = 12. By
  // then all four parts are set, so the reset reports 15 and a second one nothing.
  const Step steps[] = {
      {"face", [](gui::CFontBase* f) { f->SetFace(gui::FaceArial); }, "font 1"},
      {"same face", [](gui::CFontBase* f) { f->SetFace(gui::FaceArial); }, nullptr},
      {"size", [](gui::CFontBase* f) { f->SetSize(12); }, "font 4"},
      {"negative size is 0", [](gui::CFontBase* f) { f->SetSize(-3); }, "font 4"},
      {"0 again", [](gui::CFontBase* f) { f->SetSize(0); }, nullptr},
      {"style", [](gui::CFontBase* f) { f->SetStyle(0); }, "font 2"},  // now set
      {"same style", [](gui::CFontBase* f) { f->SetStyle(0); }, nullptr},
      {"bold", [](gui::CFontBase* f) { f->SetBoldItalic(true, false); }, "font 2"},
      {"colour", [](gui::CFontBase* f) { f->SetColour(kRed); }, "font 8"},
      {"face and size", [](gui::CFontBase* f) { f->SetFaceAndSize(gui::FaceCourierNew, 9); },
       "font 5"},
      {"set all", [](gui::CFontBase* f) { f->Set(gui::FaceCourierNew, 10, kBlue); }, "font 12"},
      {"reset", [](gui::CFontBase* f) { f->Reset(); }, "font 15"},
      {"reset again", [](gui::CFontBase* f) { f->Reset(); }, nullptr},
  };
  for (const Step& step : steps) {
    painter.log.clear();
    step.change(font);
    EXPECT_EQ(painter.log, step.reported ? Log{step.reported} : Log{}) << step.what;
  }
  EXPECT_TRUE(font->IsDefault());
}

TEST(Painter, FontStyleAndColourReads) {
  gui::CFont font;
  int style = 77;
  // An unset style makes GetStyle return false and leave its argument alone, so the 77 must
  // survive.
  EXPECT_FALSE(font.GetStyle(style));
  EXPECT_EQ(style, 77);
  font.SetBoldItalic(false, true);
  ASSERT_TRUE(font.GetStyle(style));
  EXPECT_EQ(style, gui::kFontItalic);
  // SetBoldItalic writes both of its bits, so the false in the next call clears the bold set here.
  font.SetStyle(4 | gui::kFontBold);
  font.SetBoldItalic(false, true);  // other bits stay
  ASSERT_TRUE(font.GetStyle(style));
  EXPECT_EQ(style, 4 | gui::kFontItalic);
  EXPECT_FALSE(font.IsDefault());
  gui::Colour colour{false, 1};
  EXPECT_FALSE(font.GetColour(colour));
  EXPECT_EQ(colour.argb, 1u);
  font.SetColour(kRed);
  ASSERT_TRUE(font.GetColour(colour));
  EXPECT_EQ(colour.argb, 0xFFFF0000u);
  // A use-default colour with another value is still the default colour.
  gui::CFont other;
  other.SetColour(gui::Colour{true, 0x12345678u});
  EXPECT_TRUE(other.IsDefault());
}

TEST(Painter, AssignCopiesWhatDiffersInOneReport) {
  fake::Painter painter;
  gui::CFontBase* font = painter.GetFont();
  gui::CFont source;
  source.Set(gui::FaceTimesNewRoman, 14, kRed);
  source.SetBoldItalic(true, true);
  font->SetSize(14);
  painter.log.clear();
  // The size is already 14 on both sides, so flag 4 is missing: 1 + 2 + 8 = 11.
  font->Assign(&source);
  EXPECT_EQ(painter.log, Log{"font 11"});  // face, style, colour
  EXPECT_EQ(font->GetFace(), gui::FaceTimesNewRoman);
  int style = 0;
  EXPECT_TRUE(font->GetStyle(style));
  EXPECT_EQ(style, 3);
  painter.log.clear();
  font->Assign(&source);
  font->Assign(font);
  EXPECT_TRUE(painter.log.empty());
  // A null source works as a reset, which is a change of all four parts here.
  font->Assign(nullptr);
  EXPECT_EQ(painter.log, Log{"font 15"});
  EXPECT_TRUE(font->IsDefault());
}

TEST(Painter, PenAndBrushChanges) {
  fake::Painter painter;
  gui::CPenBase* pen = painter.GetPen();
  pen->SetWidth(-2);
  EXPECT_EQ(pen->GetWidth(), 0);
  EXPECT_TRUE(painter.log.empty());
  pen->SetStyle(gui::kPenDotted);
  pen->SetWidth(3);
  pen->SetColour(kRed);
  pen->SetMode(gui::kPenModeXor);
  // The pen flags are style 1, width 2, colour 4 and mode 8. Width 3 and the xor mode are already
  // in place, so only colour and style count: 4 + 1 = 5.
  pen->Set(kBlue, 3, gui::kPenSolid, gui::kPenModeXor);
  EXPECT_EQ(painter.log, (Log{"pen 1", "pen 2", "pen 4", "pen 8", "pen 5"}));
  gui::CPen copy;
  copy.Assign(pen);
  EXPECT_EQ(copy.GetStyle(), gui::kPenSolid);
  EXPECT_EQ(copy.GetMode(), gui::kPenModeXor);
  EXPECT_EQ(copy.GetWidth(), 3);
  gui::Colour colour;
  EXPECT_TRUE(copy.GetColour(colour));
  EXPECT_EQ(colour.argb, 0xFF0000FFu);
  painter.log.clear();
  pen->Reset();
  EXPECT_EQ(painter.log, Log{"pen 15"});
  EXPECT_TRUE(pen->IsDefault());

  gui::CBrushBase* brush = painter.GetBrush();
  painter.log.clear();
  // For the brush, style is 1 and colour is 2. The first call changes both, and its repeat adds no
  // entry.
  brush->SetSolidColour(kRed);
  brush->SetSolidColour(kRed);
  brush->SetStyle(gui::kBrushHollow);
  brush->SetColour(kDefault);
  EXPECT_EQ(painter.log, (Log{"brush 3", "brush 1", "brush 2"}));
  EXPECT_FALSE(brush->IsDefault());  // hollow
  gui::CBrush other;
  other.SetSolidColour(kBlue);
  painter.log.clear();
  brush->Assign(&other);
  EXPECT_EQ(painter.log, Log{"brush 3"});
  brush->Assign(nullptr);
  EXPECT_TRUE(brush->IsDefault());
}

TEST(Painter, ClipRectanglesAreStoredInOrder) {
  fake::Painter painter;
  gui::Rect clip;
  EXPECT_FALSE(painter.GetClip(clip));
  painter.SetClip(gui::Rect{30, 40, 10, 20});
  ASSERT_TRUE(painter.GetClip(clip));
  EXPECT_EQ(clip.left, 10);
  EXPECT_EQ(clip.top, 20);
  EXPECT_EQ(clip.right, 30);
  EXPECT_EQ(clip.bottom, 40);
}

TEST(Painter, PolylineMovesThenDrawsAndStopsAtTheFirstFailure) {
  fake::Painter painter;
  const gui::Point points[] = {{1, 2}, {3, 4}, {5, 6}};
  EXPECT_FALSE(painter.Polyline(points, 0));
  EXPECT_FALSE(painter.Polyline(nullptr, 3));
  EXPECT_TRUE(painter.log.empty());
  EXPECT_TRUE(painter.Polyline(points, 3));
  EXPECT_EQ(painter.log, (Log{"move 1,2", "line 3,4", "line 5,6"}));
  painter.log.clear();
  // The step count runs on from the first polyline. The failing step is still logged, but the
  // third point is no longer tried.
  painter.failStep = 4;  // the second step of the next polyline
  EXPECT_FALSE(painter.Polyline(points, 3));
  EXPECT_EQ(painter.log, (Log{"move 1,2", "line 3,4"}));
}
