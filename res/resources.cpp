// The string table and the resource directory the platform reads through the instance handle.
#include "res/resources.h"

#include "frame/frame.h"

#include <cstring>
#include <vector>

// Maps error codes to message texts and publishes them, together with the embedded bitmaps, as one
// array of platform resources. PlatModuleResources builds that array on its first call, bitmaps
// first and strings after them, and later calls return the same storage. String ids are the low 16
// bits of the error codes, so a lookup must reduce a code the same way through ErrorStringId.
const EmbeddedString kEmbeddedStrings[] = {
    {ErrorStringId(TREE_ERR_NOMEMORY), "Memory allocation failure."},
    {ErrorStringId(TREE_ERR_LEVELLIMIT), "Level limit exceeded."},
    {ErrorStringId(TREE_ERR_TOOMANYNODES), "The number of nodes supported has been exeeded."},
    {ErrorStringId(TREE_ERR_ONEROOT), "Only on root per tree."},
    {ErrorStringId(TREE_ERR_BADPARENT), "Given parent node is invalid."},
    {ErrorStringId(TREE_ERR_BADINDEX), "Index is invalid."},
    {ErrorStringId(TREE_ERR_MULTISELONLY), "Multi selection style only."},
    {ErrorStringId(TREE_ERR_BADPARAM), "Invalid parameter."},
    {ErrorStringId(TREE_ERR_BADDEFINDEX), "Invalid node/item definition index."},
    {ErrorStringId(TREE_ERR_NOTEXT), "No text available."},
    {ErrorStringId(TREE_ERR_TOOMANYBITMAPS), "Too many bitmap spaces."},
    {ErrorStringId(TREE_ERR_BITMAPFAILED), "Bitmap definition failed."},
    {ErrorStringId(TREE_ERR_VIRTUALROOTONLY), "Control only excepts root nodes for virtual list."},
    {ErrorStringId(BROWSE_ERR_NOCLIENT), "Invalid error code."},
    {ErrorStringId(ERR_CONTEXT_CREATION_CODE), "Create Context Failed with 'ERR_CONTEXT_CREATION'"},
};
const size_t kEmbeddedStringCount = sizeof kEmbeddedStrings / sizeof kEmbeddedStrings[0];

// The static vector owns the array and is not changed after it is built, so the returned pointer
// stays valid between calls and the caller must not free it.
extern "C" const PlatResource* PlatModuleResources(size_t* count) {
    // built on first use: the bitmap table lives in another translation unit
    static const std::vector<PlatResource> directory = [] {
        std::vector<PlatResource> d;
        for (size_t i = 0; i < kEmbeddedBitmapCount; ++i) {
            const EmbeddedBitmap& b = kEmbeddedBitmaps[i];
            d.push_back({PLAT_RES_BITMAP, b.id, b.data, b.size});
        }
        for (size_t i = 0; i < kEmbeddedStringCount; ++i) {
            const EmbeddedString& s = kEmbeddedStrings[i];
            // The size includes the terminating NUL: "Index is invalid." has 17 characters and is
            // stored with size 18.
            d.push_back({PLAT_RES_STRING, s.id, s.text, std::strlen(s.text) + 1});
        }
        return d;
    }();
    // A caller that passes null still gets the array, just without its length.
    if (count) *count = directory.size();
    return directory.data();
}
