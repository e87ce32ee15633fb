// The object-class table, class order values, class lookups and the wait cursor.
#include "browser/browser.h"

const ObjectClassRow kObjectClassRows[13] = {
    {1, "TREE", 1},
    {16, "UNDEFINED", 16},
    {2, "Organization", 2},
    {3, "Organizational Unit", 3},
    {4, "Group", 4},
    {5, "User", 5},
    {6, "Computer", 6},
    {7, "Organizational Person", 7},
    {8, "Organizational Role", 8},
    {9, "Person", 9},
    {10, "NCP Server", 10},
    {11, "Volume", 11},
    {12, "Country", 12},
};

int ClassOrderValue(uint32_t classId) {
    static const int order[13] = {0, 1, 3, 4, 5, 6, 10, 7, 8, 9, 11, 12, 2};
    return classId < 13 ? order[classId] : (int)classId;
}

static bool SameBytes(const char* a, const char* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

int FindObjectClass(const char* className, uint32_t* classId) {
    if (!className) return 0;
    // The objects of a container mostly share a few classes: the last answer is kept for the
    // same bytes, so that a listing does not collate every name against every row.
    static char lastName[sizeof(Object_Info_T::baseClass)];
    static int lastRow = -1;
    static UINT lastCodePage;
    if (lastName[0] && GetACP() == lastCodePage && SameBytes(lastName, className)) {
        if (lastRow >= 0 && classId) *classId = kObjectClassRows[lastRow].id;
        return lastRow >= 0;
    }
    int found = -1;
    for (int row = 2; row < 13 && found < 0; ++row)
        if (lstrcmpiA(kObjectClassRows[row].name, className) == 0) found = row;
    if (lstrlenA(className) < (int)sizeof lastName) {
        lstrcpynA(lastName, className, sizeof lastName);
        lastRow = found;
        lastCodePage = GetACP();
    }
    if (found < 0) return 0;
    if (classId) *classId = kObjectClassRows[found].id;
    return 1;
}

int32_t ClassPictureOf(BrowserInstance* browser, uint32_t classId) {
    if (!browser) return 0;
    for (uint32_t i = 0; i < browser->classCount && browser->classTable; ++i)
        if (browser->classTable[i].classId == classId) return browser->classTable[i].picture;
    return browser->undefinedPicture;
}

// A separate flag, because the cursor replaced may itself be null.
static HCURSOR g_savedCursor;
static bool g_waitShown;

void BeginWait(void) {
    if (g_waitShown) return;
    g_savedCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    g_waitShown = true;
}

void EndWait(void) {
    if (!g_waitShown) return;
    SetCursor(g_savedCursor);
    g_savedCursor = nullptr;
    g_waitShown = false;
}
