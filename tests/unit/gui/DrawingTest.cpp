// Pictures and drawing: PNG decoding into straight ARGB, the alpha blend, clipping.
#include "CBitmap.h"
#include "CDrawContext.h"
#include "PngEncoder.h"
#include "ToolkitFixture.h"

#include <gtest/gtest.h>

using namespace VSTGUI;

namespace {

::testing::Environment* const gdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

TEST(Blend, MatchesRoundedStraightAlphaOverForEveryAlpha)
{
    // Alpha takes all 256 values and the colours 11 levels at the ends and around the middle, so
    // 256 x 121 pixel pairs are compared for exact equality.
    const std::uint32_t levels[] = {0, 1, 2, 63, 127, 128, 129, 200, 253, 254, 255};
    for (std::uint32_t a = 0; a <= 255; ++a)
        for (std::uint32_t s : levels)
            for (std::uint32_t d : levels) {
                // The channels carry different pairs: red blends s over d, green d over s, and
                // blue 255 - s over 255 - d. A channel mixed up with another shows wherever those
                // pairs differ.
                std::uint32_t source = (a << 24) | (s << 16) | (d << 8) | (255 - s);
                std::uint32_t destination = 0xFF000000u | (d << 16) | (s << 8) | (255 - d);
                ASSERT_EQ(CDrawContext::blendPixel(source, destination), referenceOver(source, destination))
                    << "alpha " << a << " source " << s << " destination " << d;
            }
}

TEST(Blend, TransparentDestinationTakesTheSourceAlpha)
{
    EXPECT_EQ(CDrawContext::blendPixel(0x80FF0000u, 0x00000000u) >> 24, 0x80u);
    // A source with alpha 0 leaves the destination as it was, its own alpha 0x40 included; the
    // source's colour bits must not leak in.
    EXPECT_EQ(CDrawContext::blendPixel(0x00123456u, 0x40ABCDEFu), 0x40ABCDEFu);
}

// A 5 x 4 source with distinct pixels, drawn at places that reach past every edge of a 6 x 5 target.
TEST(Blend, DrawsOnlyWhereTargetClipAndSourceOverlap)
{
    // Alpha depends on the column and the low byte on row and column, so a pixel fetched from the
    // wrong place gives another blend. Source pixel (3, 2) has alpha 190 and low byte 35:
    // 0xBE000023.
    CPixelBuffer source(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            source.row(y)[x] = (static_cast<std::uint32_t>(40 + 50 * x) << 24) | static_cast<std::uint32_t>(y * 16 + x);
    struct Case {
        CRect destination;
        // The source pixel that falls on the destination's top left corner. A negative offset
        // leaves a margin instead: with (-1, -2) source pixel (0, 0) lands on target pixel (1, 2).
        CPoint offset;
        CRect clip;
    } cases[] = {
        {CRect(-2, -1, 3, 3), CPoint(0, 0), CRect(0, 0, 6, 5)}, {CRect(3, 3, 8, 7), CPoint(0, 0), CRect(0, 0, 6, 5)},
        {CRect(0, 0, 6, 5), CPoint(-1, -2), CRect(0, 0, 6, 5)}, {CRect(0, 0, 6, 5), CPoint(2, 1), CRect(1, 1, 4, 3)},
        {CRect(1, 1, 3, 2), CPoint(4, 3), CRect(0, 0, 6, 5)},
    };
    for (const Case& c : cases) {
        CPixelBuffer target(6, 5, 0xFF808080u);
        CDrawContext context(nullptr, &target);
        context.setClipRect(c.clip);
        context.blendPixels(source, c.destination, c.offset);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                std::uint32_t expected = 0xFF808080u;
                // Maps a target pixel back to its source pixel. In the last case target (1, 1)
                // gives 1 - 1 + 4 = 4 and 1 - 1 + 3 = 3, the source's last pixel, while target (2,
                // 1) gives column 5, which lies outside and stays grey.
                int sx = x - c.destination.left + c.offset.h, sy = y - c.destination.top + c.offset.v;
                bool inside = c.destination.pointInside(CPoint(x, y)) && c.clip.pointInside(CPoint(x, y)) && sx >= 0
                              && sx < 5 && sy >= 0 && sy < 4;
                if (inside)
                    expected = referenceOver(source.pixel(sx, sy), expected);
                ASSERT_EQ(target.pixel(x, y), expected) << "pixel " << x << "," << y;
            }
    }
}

std::vector<std::uint32_t> testPixels()
{
    // Opaque, half, nearly clear and fully clear pixels, with colours that a premultiplying
    // decoder could not give back.
    return {0xFF102030u, 0x80FF8040u, 0x01FFFFFFu, 0x00ABCDEFu, 0xFE000001u, 0x7F7F7F7Fu};
}

TEST(Bitmap, DecodesStraightAlphaExactly)
{
    std::vector<std::uint32_t> pixels = testPixels();
    std::vector<unsigned char> png = testpng::encode(3, 2, pixels);
    CBitmap bitmap(png.data(), png.size());
    ASSERT_EQ(bitmap.getWidth(), 3);
    ASSERT_EQ(bitmap.getHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint32_t expected = pixels[static_cast<std::size_t>(y * 3 + x)];
            std::uint32_t got = bitmap.getPixels().pixel(x, y);
            // A fully clear pixel's colour shows nowhere; some decoders drop it.
            if ((expected >> 24) == 0)
                EXPECT_EQ(got >> 24, 0u);
            else
                EXPECT_EQ(got, expected) << "pixel " << x << "," << y;
        }
}

TEST(Bitmap, RgbPictureIsOpaque)
{
    std::vector<std::uint32_t> pixels = testPixels();
    // Without alpha in the file the decoder must supply 0xFF: 0x80FF8040 is expected back as
    // 0xFFFF8040, and 0x00ABCDEF keeps its colour and turns opaque.
    std::vector<unsigned char> png = testpng::encode(3, 2, pixels, false);
    CBitmap bitmap(png.data(), png.size());
    ASSERT_TRUE(bitmap.isLoaded());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bitmap.getPixels().pixel(i % 3, i / 3), pixels[static_cast<std::size_t>(i)] | 0xFF000000u);
}

TEST(Bitmap, UndecodableBytesAndMissingResourcesGiveAnEmptyPicture)
{
    std::vector<unsigned char> png = testpng::encode(3, 2, testPixels());
    std::vector<unsigned char> truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    std::vector<unsigned char> garbage(64, 0x5A);
    // Each picture starts with one reference, which the forget at the end of its pass gives up, so
    // the loop must not touch a bitmap after that call.
    CBitmap* pictures[] = {new CBitmap(truncated.data(), truncated.size()), new CBitmap(garbage.data(), garbage.size()),
                           new CBitmap(nullptr, 0), new CBitmap(999), new CBitmap(0)};
    for (CBitmap* bitmap : pictures) {
        EXPECT_FALSE(bitmap->isLoaded());
        EXPECT_EQ(bitmap->getWidth(), 0);
        EXPECT_EQ(bitmap->getHeight(), 0);
        // Drawing an empty picture changes nothing.
        CPixelBuffer target(4, 4, 0xFF112233u);
        CDrawContext context(nullptr, &target);
        bitmap->drawTransparent(&context, CRect(0, 0, 4, 4));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(target.pixel(i % 4, i / 4), 0xFF112233u);
        bitmap->forget();
    }
}

TEST(Bitmap, ResourcesOfTheModuleDecode)
{
    // The decode count is shared by all bitmaps, so the test compares it with the value from
    // before; the two resources must add exactly one decode each.
    long before = CBitmap::getDecodeCount();
    CBitmap background(285);
    CBitmap strip(274);
    EXPECT_EQ(CBitmap::getDecodeCount(), before + 2);
    EXPECT_EQ(background.getWidth(), 416);
    EXPECT_EQ(background.getHeight(), 264);
    EXPECT_EQ(strip.getWidth(), 40);
    EXPECT_EQ(strip.getHeight(), 1240);
    EXPECT_EQ(background.getResourceId(), 285);
}

// A one-pixel bitmap that reports its own destruction through a flag of the test. The flag must
// outlive the object, as the destructor writes to it.
struct Counted : CBitmap {
    explicit Counted(bool* gone) : CBitmap(CPixelBuffer(1, 1)), gone(gone) {}
    ~Counted() override { *gone = true; }
    bool* gone;
};

TEST(ReferenceCounter, LastForgetDeletesAndViewsHoldTheirOwnReference)
{
    bool gone = false;
    Counted* bitmap = new Counted(&gone);
    CView* view = new CView(CRect(0, 0, 1, 1));
    view->setBackground(bitmap);
    // One reference comes from new and one is taken by the view. The first forget leaves the
    // view's, so the bitmap lives on; deleting the view gives up the last one and the bitmap goes
    // with it.
    EXPECT_EQ(bitmap->getNbReference(), 2);
    bitmap->forget();
    EXPECT_FALSE(gone);
    view->forget();
    EXPECT_TRUE(gone);
}

} // namespace
