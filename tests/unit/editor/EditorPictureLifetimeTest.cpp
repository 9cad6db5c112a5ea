// When the editor's pictures are decoded and given back: not while instances are made, once at
// the first open for every instance (also when editors of several instances open at once on
// different threads), kept while any instance lives, given back with the last one.
#include "EditorFixture.h"

#include <atomic>
#include <memory>
#include <thread>

using namespace VSTGUI;

namespace {

using Plugins = std::vector<std::unique_ptr<MyZumvoce>>;

Plugins makePlugins(int count)
{
    Plugins plugins;
    for (int i = 0; i < count; ++i)
        plugins.emplace_back(new MyZumvoce(&editRecordingHost));
    return plugins;
}

GUIEditor* editorOf(MyZumvoce& plugin)
{
    return static_cast<GUIEditor*>(plugin.getEditor());
}

TEST(EditorPictureLifetime, InstancesDecodeNothingUntilTheFirstEditorOpens)
{
    ASSERT_EQ(BitmapCache::getCount(), 0) << "an earlier test left an instance behind";
    long decodes = CBitmap::getDecodeCount();
    Plugins plugins = makePlugins(3);
    EXPECT_EQ(CBitmap::getDecodeCount(), decodes);
    EXPECT_EQ(BitmapCache::getCount(), 0);
    ERect* rect = nullptr;
    ASSERT_EQ(plugins[1]->dispatcher(effEditGetRect, 0, 0, &rect, 0.0f), 1); // from the PNG header
    EXPECT_EQ(rect->right, 416);
    EXPECT_EQ(rect->bottom, 264);

    ASSERT_TRUE(editorOf(*plugins[0])->open(nullptr));
    EXPECT_EQ(CBitmap::getDecodeCount(), decodes + 2); // the background and the knob strip
    EXPECT_EQ(editorOf(*plugins[0])->getFrame()->getBackground()->getWidth(), 416);
    editorOf(*plugins[0])->close();
    for (auto& plugin : plugins) {
        ASSERT_TRUE(editorOf(*plugin)->open(nullptr));
        editorOf(*plugin)->close();
    }
    EXPECT_EQ(CBitmap::getDecodeCount(), decodes + 2);
}

TEST(EditorPictureLifetime, TheLastInstanceGivesThePicturesBackAndAHolderKeepsItsOwn)
{
    ASSERT_EQ(BitmapCache::getCount(), 0) << "an earlier test left an instance behind";
    Plugins plugins = makePlugins(2);
    ASSERT_TRUE(editorOf(*plugins[0])->open(nullptr));
    int height = 0;
    CBitmap* strip = BitmapCache::findBitmap(274, &height);
    ASSERT_NE(strip, nullptr);
    strip->remember(); // someone outside the editors still holds it
    editorOf(*plugins[0])->close();
    EXPECT_EQ(BitmapCache::getCount(), 2);

    plugins[0].reset();
    EXPECT_EQ(BitmapCache::getCount(), 2) << "given back while an instance lives";
    plugins[1].reset();
    EXPECT_EQ(BitmapCache::getCount(), 0);
    EXPECT_EQ(strip->getNbReference(), 1);
    EXPECT_EQ(strip->getHeight(), 1240); // still whole for its holder
    strip->forget();

    long decodes = CBitmap::getDecodeCount();
    Plugins again = makePlugins(1);
    ASSERT_TRUE(editorOf(*again[0])->open(nullptr));
    EXPECT_EQ(CBitmap::getDecodeCount(), decodes + 2); // decoded anew for the new instance
    editorOf(*again[0])->close();
}

TEST(EditorPictureLifetime, FirstOpensOnEightThreadsAtOnceDecodeEachPictureOnce)
{
    ASSERT_EQ(BitmapCache::getCount(), 0) << "an earlier test left an instance behind";
    constexpr int kThreads = 8;
    Plugins plugins = makePlugins(kThreads);
    long decodes = CBitmap::getDecodeCount();
    std::atomic<int> ready{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            if (!editorOf(*plugins[i])->open(nullptr))
                ++refused;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(CBitmap::getDecodeCount(), decodes + 2);
    int height = 0;
    CBitmap* strip = BitmapCache::findBitmap(274, &height);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getNbReference(), 1 + 3 * kThreads); // the table's and three knobs' per editor
    for (auto& plugin : plugins)
        editorOf(*plugin)->close();
    EXPECT_EQ(strip->getNbReference(), 1);
}

} // namespace
