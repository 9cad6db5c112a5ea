#include "BitmapCache.h"

#include "CBitmap.h"

BitmapCache& BitmapCache::table()
{
    // Made at the first use and destroyed when the library unloads. Releasing a picture then is
    // safe: a decoded picture is plain memory, so no GDI+ call happens at unload.
    static BitmapCache cache;
    return cache;
}

BitmapCache::~BitmapCache()
{
    releaseAll();
}

void BitmapCache::releaseAll()
{
    for (int i = 0; i < count; ++i)
        entries[i].bitmap->forget();
    count = 0;
}

void BitmapCache::addBitmap(int resourceId)
{
    BitmapCache& cache = table();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (resourceId == 0 || cache.count >= kMaxEntries)
        return;
    for (int i = 0; i < cache.count; ++i)
        if (cache.entries[i].resourceId == resourceId)
            return;
    // Decoded under the lock: editors opening at once on other threads wait for this one picture
    // rather than decode it again.
    cache.entries[cache.count].resourceId = resourceId;
    cache.entries[cache.count].bitmap = new VSTGUI::CBitmap(resourceId);
    ++cache.count;
}

VSTGUI::CBitmap* BitmapCache::findBitmap(int resourceId, int* height)
{
    BitmapCache& cache = table();
    std::lock_guard<std::mutex> guard(cache.lock);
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
    BitmapCache& cache = table();
    std::lock_guard<std::mutex> guard(cache.lock);
    return cache.count;
}

void BitmapCache::addUser()
{
    BitmapCache& cache = table();
    std::lock_guard<std::mutex> guard(cache.lock);
    ++cache.users;
}

void BitmapCache::removeUser()
{
    BitmapCache& cache = table();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.users > 0 && --cache.users == 0)
        cache.releaseAll();
}
