// The picker's record: its windows, what is selected and picked, the find's state and the
// directory client. main owns it; the frame keeps a pointer behind its first slot, and every
// room is handed it.
#pragma once

#include "apps/vesdir-pick/directory_client.h"
#include "apps/vesdir-pick/options.h"
#include "platform/win32.h"

#include <string>
#include <vector>

enum {
    ID_BROWSER = 100,
    ID_FIND = 101,
    ID_RESULTS = 102,
    ID_SCOPE = 103,
    ID_OK = IDOK,
    ID_CANCEL = IDCANCEL
};

struct Picker {
    const Options* options = nullptr;
    DirectoryClient client;
    bool clientOpen = false; // client.context is the picker's own
    // The window.
    HWND frame = nullptr;
    HWND browser = nullptr;
    HWND ok = nullptr;
    HWND cancel = nullptr;
    HFONT font = nullptr;
    std::vector<std::string> listedClasses; // the classes asked and the containers
    std::vector<const char*> classNames;    // the start record's list, null-terminated
    BrowseStart start = {};
    std::string selection;      // full name of the current selection, ANSI
    std::string note;           // what the last find or opening said, shown in the bar instead
    bool noteIsRefusal = false; // the note says why OK took nothing, until the selection moves
    // Find: the field, its scope toggle, the results shown in the tree's place.
    HWND findField = nullptr, results = nullptr, scope = nullptr;
    bool findBelow = false; // below the current container instead of the whole directory
    std::vector<FoundObject> found;
    // The outcome.
    bool done = false;
    int status = 1;
    std::vector<std::string> picked;
    int boxes = 0; // error boxes shown while headless
    // The library's boxes and the client's lines seen so far, so that a box is followed by the
    // client's reason for it once.
    long boxesSeen = 0;
    int32_t clientLinesSeen = 0;
};

// The picker's own context, made once; false with the reason on standard error.
bool OpenClient(Picker& p);
