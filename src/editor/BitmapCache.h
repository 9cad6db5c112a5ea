// The process-wide table of decoded control pictures, shared by every instance and every
// open/close cycle, so each picture is decoded once per process. Entries are only added; the
// table gives each picture back once when the library is unloaded. Used on the user-interface
// thread.
#pragma once

namespace VSTGUI {
class CBitmap;
}

class BitmapCache {
public:
    static constexpr int kMaxEntries = 100;

    // Decodes and keeps the PNG resource of that id, unless the id is 0 or already kept.
    static void addBitmap(int resourceId);
    // The kept picture of that id and its height in pixels; null and 0 for id 0 or an id not kept.
    static VSTGUI::CBitmap* findBitmap(int resourceId, int* height);
    static int getCount();

    ~BitmapCache();

private:
    struct Entry {
        int resourceId;
        VSTGUI::CBitmap* bitmap;
    };

    BitmapCache() = default;
    static BitmapCache& table();

    int count = 0;
    Entry entries[kMaxEntries];
};
