// The process-wide table of decoded pictures (the background and the control pictures), shared by
// every instance and every open/close cycle, so each picture is decoded once while instances
// live. Pictures are decoded at the first open of an editor, not when an instance is made: an
// instance whose editor never opens costs no picture memory. Every editor is a user of the table
// from its construction to its destruction; when the last user goes, the table gives its pictures
// back (a control or editor still holding one keeps it alive through its own reference).
//
// Editors of different instances may run on different threads: every operation takes the table's
// lock. Editor threads only; nothing on the audio path calls here.
#pragma once

#include <mutex>

namespace VSTGUI {
class CBitmap;
}

class BitmapCache {
public:
    static constexpr int kMaxEntries = 100;

    // Decodes and keeps the PNG resource of that id, unless the id is 0 or already kept.
    static void addBitmap(int resourceId);
    // The kept picture of that id and its height in pixels; null and 0 for id 0 or an id not kept.
    // The pointer stays valid while the caller is a user of the table.
    static VSTGUI::CBitmap* findBitmap(int resourceId, int* height);
    static int getCount();

    // An editor made and destroyed: the last user's departure releases every kept picture.
    static void addUser();
    static void removeUser();

    ~BitmapCache();

private:
    struct Entry {
        int resourceId;
        VSTGUI::CBitmap* bitmap;
    };

    BitmapCache() = default;
    static BitmapCache& table();
    void releaseAll();

    std::mutex lock;
    int users = 0;
    int count = 0;
    Entry entries[kMaxEntries];
};
