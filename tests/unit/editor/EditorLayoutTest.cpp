// What the editor builds from the parameter records and what it shows.
#include "CVerticalSlider.h"
#include "EditorFixture.h"

using namespace VSTGUI;

namespace {

// One degree in radians, pi / 180, because the knob angles are compared in radians: 135 degrees is
// about 2.356.
constexpr float kDegree = 0.0174532925f;

TEST_F(EditorTest, NewEditorIsTheBackgroundsSizeAndClosed)
{
    ERect* rect = nullptr;
    // The plug-in hands back a pointer to its rectangle, so the test passes the address of a null
    // pointer. The size must be known before open, while the records still have no controls.
    ASSERT_EQ(plugin->dispatcher(effEditGetRect, 0, 0, &rect, 0.0f), 1);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 264);
    EXPECT_EQ(rect->right, 416);
    EXPECT_TRUE(plugin->getAeffect()->flags & effFlagsHasEditor);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(AEffGUIEditor::getKnobMode(), kLinearMode);
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ(records[i].control, nullptr);
}

TEST_F(EditorTest, OpenMakesOneControlPerRecordInIndexOrder)
{
    // Expected values by parameter index; the order of the rows has to match the records. Hidden
    // controls have an empty rectangle and no strip. For the slider row, frames, wheelInc and
    // strip are not read, since only the knob branch compares them.
    struct Row {
        const char* type;
        CRect rect;
        long frames;
        float defaultValue;
        float wheelInc;
        bool strip;
    } rows[kParamCount] = {
        {"CAnimKnob", CRect(0, 0, 0, 0), 0, 0.5f, 0.05f, false},        // Vol
        {"CAnimKnob", CRect(0, 0, 0, 0), 0, 0.5f, 0.05f, false},        // Bal
        {"CVerticalSlider", CRect(0, 0, 0, 0), 0, 1.0f, 0.0f, false},   // Mod
        {"CAnimKnob", CRect(0, 0, 0, 0), 0, 1.0f, 1.0f / 12.0f, false}, // BndRng
        {"CAnimKnob", CRect(32, 48, 72, 88), 31, 0.5f, 0.05f, true},    // Sens
        {"CAnimKnob", CRect(96, 48, 136, 88), 31, 0.5f, 0.05f, true},   // Color
        {"CAnimKnob", CRect(184, 48, 224, 88), 31, 0.5f, 0.05f, true},  // Mix
    };
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_TRUE(editor->isOpen());
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->getViewSize(), CRect(0, 0, 416, 264));
    ASSERT_EQ(frame()->getNbViews(), kParamCount);
    int height = 0;
    // Looked up after open, which is what puts the strip in the cache. Its height of 1240 is 31
    // frames of 40 pixels.
    CBitmap* strip = BitmapCache::findBitmap(274, &height);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(height, 1240);

    for (int i = 0; i < kParamCount; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(records[i].name);
        CControl* control = records[i].control;
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(frame()->getView(i), control);
        EXPECT_TRUE(control->isTypeOf(row.type));
        EXPECT_EQ(control->getTag(), i);
        EXPECT_EQ(control->getListener(), static_cast<CControlListener*>(editor));
        EXPECT_EQ(control->getViewSize(), row.rect);
        EXPECT_EQ(control->getValue(), plugin->getParameter(i));
        EXPECT_FLOAT_EQ(control->getDefaultValue(), row.defaultValue);
        // knob() casts dynamically and gives null for the Mod slider, which sends that record to
        // the other branch.
        if (CMyAnimKnob* k = knob(i)) {
            EXPECT_FALSE(k->isTypeOf("CMyAnimKnob")); // answers to the toolkit's names only
            EXPECT_EQ(k->getNumSubPixmaps(), row.frames);
            EXPECT_EQ(k->getHeightOfOneImage(), records[i].frameHeight);
            // Compares pointers, not pictures: the visible knobs must share the one cached strip
            // instead of holding copies.
            EXPECT_EQ(k->getBackground(), row.strip ? strip : nullptr);
            EXPECT_FLOAT_EQ(k->getStartAngle(), -135 * kDegree);
            EXPECT_FLOAT_EQ(k->getRangeAngle(), -270 * kDegree);
            EXPECT_FLOAT_EQ(k->getZoomFactor(), 5.0f);
            EXPECT_FLOAT_EQ(k->getWheelInc(), row.wheelInc);
            EXPECT_TRUE(k->getTransparency());
            EXPECT_TRUE(k->getMouseEnabled());
            EXPECT_EQ(k->getMouseableArea(), row.rect);
            EXPECT_FALSE(k->getInverseBitmap());
        } else {
            CVerticalSlider* slider = dynamic_cast<CVerticalSlider*>(control);
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->getBackground(), frame()->getBackground()); // the editor background beneath
            EXPECT_EQ(slider->getOffset(), CPoint(0, 0));
            ASSERT_NE(slider->getHandle(), nullptr);
            EXPECT_FALSE(slider->getHandle()->isLoaded()); // handle id 0: an empty picture
            EXPECT_EQ(slider->getMinPos(), 0);
            EXPECT_EQ(slider->getMaxPos(), -1);
        }
    }
}

// Meaningful pixel checks need a strip whose neighbouring frames differ and that has soft edges.
TEST(EditorPictures, StripFramesAreDistinctAndBlended)
{
    const CPixelBuffer& strip = stripPicture();
    // The loops below read 31 frames of 40 rows, so a strip of another height has to stop the test
    // before any pixel is read.
    ASSERT_EQ(strip.getHeight(), 31 * 40);
    bool partialAlpha = false;
    for (int y = 0; y < strip.getHeight(); ++y)
        for (int x = 0; x < 40; ++x) {
            // The top byte is the alpha. Only values strictly between 0 and 255 exercise the
            // blending in over(); fully clear or solid pixels would hide a mistake in it.
            std::uint32_t a = strip.pixel(x, y) >> 24;
            partialAlpha = partialAlpha || (a > 0 && a < 255);
        }
    EXPECT_TRUE(partialAlpha);
    // Checks the 30 neighbouring pairs, each until its first differing pixel. If two frames were
    // equal, showsFrame could not tell a knob that is off by one.
    for (int k = 0; k + 1 < 31; ++k) {
        bool differs = false;
        for (int y = 0; y < 40 && !differs; ++y)
            for (int x = 0; x < 40 && !differs; ++x)
                differs = strip.pixel(x, k * 40 + y) != strip.pixel(x, (k + 1) * 40 + y);
        EXPECT_TRUE(differs) << "frames " << k << " and " << k + 1;
    }
}

TEST_F(EditorTest, ThreeKnobsOverTheBackgroundAndNothingElse)
{
    // The values give three different frames: 0.5 the middle one, 15, 0.0 the first, and 1.0 the
    // last, 30.
    openWith(0.5f, 0.0f, 1.0f);
    EXPECT_TRUE(showsFrame(kVisibleKnobs[0].rect, 15));
    EXPECT_TRUE(showsFrame(kVisibleKnobs[1].rect, 0));
    EXPECT_TRUE(showsFrame(kVisibleKnobs[2].rect, 30));
    // The hidden controls and everything else: the background alone.
    const CPixelBuffer& picture = frame()->getPicture();
    ASSERT_EQ(picture.getWidth(), 416);
    ASSERT_EQ(picture.getHeight(), 264);
    for (int y = 0; y < 264; ++y)
        for (int x = 0; x < 416; ++x) {
            bool onKnob = false;
            for (const KnobPlace& place : kVisibleKnobs)
                onKnob = onKnob || place.rect.pointInside(CPoint(x, y));
            // Knob pixels were compared by showsFrame above. ASSERT stops at the first wrong
            // pixel, so a shifted background does not report a failure for each of the 109,824
            // pixels.
            if (!onKnob) {
                ASSERT_EQ(picture.pixel(x, y), backgroundAt(x, y)) << x << "," << y;
            }
        }
}

TEST_F(EditorTest, EqualBinsChooseTheFrame)
{
    // The expected frame is the value times 31, cut to a whole number and held at 30: 0.97 gives
    // 30.07, so 30; 0.96 gives 29.76, so 29; 0.03 gives 0.93, so 0; and 1.0 gives 31, held at 30.
    // The cases near the ends tell equal bins from rounding over 30 steps, where 0.97 would give
    // 29.
    struct Case {
        int knob; // into kVisibleKnobs
        float value;
        int frameShown;
    } cases[] = {
        {0, 0.5f, 15}, {2, 1.0f, 30}, {2, 0.97f, 30}, {1, 0.0f, 0},
        {1, 0.03f, 0}, {0, 0.04f, 1}, {0, 0.96f, 29}, {1, 0.2f, 6},
    };
    openWith(0.5f, 0.5f, 0.5f);
    for (const Case& c : cases) {
        const KnobPlace& place = kVisibleKnobs[c.knob];
        plugin->setParameter(place.index, c.value);
        // A new value is drawn only at idle, so the picture would still show the previous case
        // without this call.
        editor->idle();
        // Checks the frame calculation by itself; the next line checks the pixels drawn, so a
        // failure tells which of the two went wrong.
        EXPECT_EQ(CMyAnimKnob::frameFor(c.value, 31), c.frameShown);
        EXPECT_TRUE(showsFrame(place.rect, c.frameShown)) << records[place.index].name << " at " << c.value;
    }
}

TEST_F(EditorTest, ReopeningAndASecondInstanceReuseTheDecodedStrip)
{
    ASSERT_TRUE(editor->open(nullptr));
    CBitmap* strip = knob(4)->getBackground();
    int cached = BitmapCache::getCount();
    editor->close();
    EXPECT_EQ(strip->getNbReference(), 1); // the cache's own: the knobs gave theirs back

    MyZumvoce* second = new MyZumvoce(&editRecordingHost); // decodes its own background
    GUIEditor* secondEditor = static_cast<GUIEditor*>(second->getEditor());
    // Counted before either editor opens, so that both the reopening and the second instance's
    // first open have to manage without decoding.
    long decodes = CBitmap::getDecodeCount();
    plugin->setParameter(6, 0.25f);
    ASSERT_TRUE(editor->open(nullptr));
    ASSERT_TRUE(secondEditor->open(nullptr));
    EXPECT_EQ(CBitmap::getDecodeCount(), decodes);
    EXPECT_EQ(BitmapCache::getCount(), cached);
    for (int index : {4, 5, 6}) {
        EXPECT_EQ(knob(index)->getBackground(), strip);
        EXPECT_EQ(dynamic_cast<CMyAnimKnob*>(second->getRecords()[index].control)->getBackground(), strip);
    }
    // One reference for the cache and three for the visible knobs of each of the two editors: 1 +
    // 3 + 3. Closing the second editor takes three away, which leaves the 4 checked at the end.
    EXPECT_EQ(strip->getNbReference(), 7);
    EXPECT_FLOAT_EQ(knob(6)->getValue(), 0.25f); // rebuilt from the current value
    editor->idle();
    EXPECT_TRUE(showsFrame(kVisibleKnobs[2].rect, 7));
    secondEditor->close();
    delete second;
    EXPECT_EQ(strip->getNbReference(), 4);
}

TEST_F(EditorTest, PictureIdWithoutResourceGivesAKnobThatDrawsNothing)
{
    // Has to come before openWith, because open builds the controls from the records.
    records[4].bitmapId = 999;
    openWith(0.5f, 0.5f, 0.5f);
    CMyAnimKnob* sens = knob(4);
    ASSERT_NE(sens->getBackground(), nullptr);
    EXPECT_FALSE(sens->getBackground()->isLoaded());
    EXPECT_EQ(sens->getNumSubPixmaps(), 0);
    // A negative frame index makes showsFrame expect the background alone.
    EXPECT_TRUE(showsFrame(kVisibleKnobs[0].rect, -1));
    plugin->setParameter(4, 1.0f);
    editor->idle();
    EXPECT_TRUE(showsFrame(kVisibleKnobs[0].rect, -1));
    EXPECT_FLOAT_EQ(sens->getValue(), 1.0f); // still holds its value
    // The missing picture affects only its own knob: Color still draws from the strip.
    EXPECT_TRUE(showsFrame(kVisibleKnobs[1].rect, 15));
}

} // namespace

// A host may destroy the plug-in without closing its editor first: the editor is closed then,
// before the records its controls point into are gone (the sanitizer build sees the leak or the
// stale write otherwise).
TEST(EditorLifecycle, DestroyingThePluginWithTheEditorOpenClosesIt)
{
    // Made without the EditorTest fixture, whose TearDown would close the editor and delete the
    // plug-in itself.
    MyZumvoce* plugin = new MyZumvoce(&editRecordingHost);
    GUIEditor* editor = static_cast<GUIEditor*>(plugin->getEditor());
    ASSERT_TRUE(editor->open(nullptr));
    ASSERT_TRUE(editor->isOpen());
    // Makes sure a control is still attached to its record when the plug-in is deleted; otherwise
    // the deletion would prove nothing.
    ASSERT_NE(plugin->getRecords()[4].control, nullptr);
    delete plugin;
}
