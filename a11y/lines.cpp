// Reading the browser's tree through its host messages, and its text as UTF-8.
#include "a11y/objects.h"

#include "vesdir32.h"

// Without a browser the count is 0, which makes TreeItem refuse every index.
int TreeLineCount(HWND browser) {
    return browser ? (int)SendMessageA(browser, AMT_GETLINECOUNT, 0, 0) : 0;
}

// The browser answers 0 when it has filled in the line. On any other answer out is left untouched,
// so callers must not read it after false.
bool ReadLine(HWND browser, int line, LineState* out) {
    BrowseLineInfo info = {};
    if (!browser || SendMessageA(browser, AMT_GETLINEINFO, (WPARAM)line, (LPARAM)&info) != 0)
        return false;
    out->text = Utf8ForAtk(info.text);
    out->level = info.level;
    out->classId = info.classId;
    out->flags = info.flags;
    return true;
}

// The keyboard focus sits on this inner window, not on the browser around it, so focus checks
// compare with this one.
HWND TreeWindow(HWND browser) {
    return browser ? GetDlgItem(browser, BROWSE_TREE_ID) : nullptr;
}

const char* ClassDescription(int classId) {
    switch (classId) {
    case BROWSE_CLASS_TOP:
        return "Top";
    case BROWSE_CLASS_ORGANIZATION:
        return "Organization";
    case BROWSE_CLASS_ORGANIZATIONAL_UNIT:
        return "Organizational Unit";
    case BROWSE_CLASS_GROUP:
        return "Group";
    case BROWSE_CLASS_USER:
        return "User";
    case BROWSE_CLASS_COMPUTER:
        return "Computer";
    case BROWSE_CLASS_ORGANIZATIONAL_PERSON:
        return "Organizational Person";
    case BROWSE_CLASS_ORGANIZATIONAL_ROLE:
        return "Organizational Role";
    case BROWSE_CLASS_PERSON:
        return "Person";
    case BROWSE_CLASS_NCP_SERVER:
        return "NCP Server";
    case BROWSE_CLASS_VOLUME:
        return "Volume";
    case BROWSE_CLASS_COUNTRY:
        return "Country";
    // An unknown class still gets a word, so the result is never null. The strings are literals
    // and need no freeing.
    default:
        return "Object";
    }
}

// The picker's code page is UTF-8; under another, bytes that are not UTF-8 are replaced.
std::string Utf8ForAtk(const std::string& ansi) {
    // Valid text passes unchanged. Otherwise GLib returns a new string, which is copied into out
    // before it is freed.
    if (g_utf8_validate(ansi.c_str(), (gssize)ansi.size(), nullptr)) return ansi;
    gchar* valid = g_utf8_make_valid(ansi.c_str(), (gssize)ansi.size());
    std::string out = valid;
    g_free(valid);
    return out;
}
