#include "BitmapCache.h"

#include "CBitmap.h"

BitmapCache& BitmapCache::table()
{
    // Made at the first open and destroyed when the library unloads. Releasing a picture then is
    // safe: a decoded picture is plain memory, so no GDI+ call happens at unload.
    static BitmapCache cache;
    return cache;
}

BitmapCache::~BitmapCache()
{
    for (int i = 0; i < count; ++i)
        entries[i].bitmap->forget();
    count = 0;
}

void BitmapCache::addBitmap(int resourceId)
{
    BitmapCache& cache = table();
    if (resourceId == 0 || cache.count >= kMaxEntries)
        return;
    for (int i = 0; i < cache.count; ++i)
        if (cache.entries[i].resourceId == resourceId)
            return;
    cache.entries[cache.count].resourceId = resourceId;
    cache.entries[cache.count].bitmap = new VSTGUI::CBitmap(resourceId);
    ++cache.count;
}

VSTGUI::CBitmap* BitmapCache::findBitmap(int resourceId, int* height)
{
    BitmapCache& cache = table();
    if (resourceId != 0) {
        for (int i = 0; i < cache.count; ++i) {
            if (cache.entries[i].resourceId == resourceId) {
                *height = cache.entries[i].bitmap->getHeight();
                return cache.entries[i].bitmap;
            }
        }
    }
    *height = 0;
    return nullptr;
}

int BitmapCache::getCount()
{
    return table().count;
}
