// The browser's directory context, its client buffers, the class filter and the class table.
#include "browser/browser.h"
#include "frame/frame.h"
#include "tree/render/render.h"

// Sets up and tears down what the browser needs to read the directory, with all state held in the
// window's BrowserInstance. CreateBrowseContext opens the client context, records the starting
// container's name and allocates the buffers. BuildClassFilter then turns the wanted class names
// into a search filter, and BuildClassTable pairs each known class with a tree picture. The filter
// has to come before the table, because it can switch searchMode off and the table picks its name
// list by that flag. ReleaseBrowseContext undoes the context, the buffers and the table, also
// after a setup that stopped halfway.
static const char* const kDefaultClassNames[] = {"Organization",
                                                 "Organizational Unit",
                                                 "Group",
                                                 "User",
                                                 "Computer",
                                                 "Organizational Person",
                                                 "Organizational Role",
                                                 "Person",
                                                 "NCP Server",
                                                 "Volume",
                                                 "Country",
                                                 nullptr};

BrowserInstance* GetBrowserInstance(HWND browser) {
    return browser
               ? reinterpret_cast<BrowserInstance*>(GetWindowLongA(browser, BROWSER_SLOT_INSTANCE))
               : nullptr;
}

HWND GetBrowserTree(HWND browser) {
    return browser ? reinterpret_cast<HWND>(GetWindowLongA(browser, BROWSER_SLOT_TREE)) : nullptr;
}

// Shows a client failure with the entry point's name and passes the code on.
static int ClientFailed(HWND window, int code, const char* entry) {
    ShowControlError(window, code, entry);
    return code;
}

// Returns 0, or the code of the step that failed. searchMode and treeName must be set beforehand,
// since they decide whether a filter buffer is allocated and which tree is asked for.
int CreateBrowseContext(HWND browser, uint32_t startFlags) {
    BrowserInstance* b = GetBrowserInstance(browser);
    if (!b) return BROWSE_ERR_START;

    NWDSContextHandle context = g_client.NWDSCreateContext();
    if (context < 0) {
        // Any negative handle is a failure; only -328 has its own text.
        int code = (int)context;
        ShowControlError(browser, code,
                         code == ERR_CONTEXT_CREATION ? nullptr : "NWDSCreateContext");
        return code;
    }
    // Stored before any further step, because the error returns below free nothing themselves:
    // ReleaseBrowseContext finds the handle through contextOpen.
    b->context = context;
    b->contextOpen = 1;

    // The current flags are read first so that only the naming bits change and the rest are
    // written back as they were.
    uint32_t flags = 0;
    int rc = g_client.NWDSGetContext(context, DCK_FLAGS, &flags);
    if (rc < 0) return ClientFailed(browser, rc, "NWDSGetContext");
    if (startFlags & BROWSE_TYPED_NAMES) {
        flags &= ~(uint32_t)DCV_TYPELESS_NAMES;
        flags |= DCV_CANONICALIZE_NAMES;
    } else {
        flags |= DCV_TYPELESS_NAMES;
    }
    rc = g_client.NWDSSetContext(context, DCK_FLAGS, &flags);
    if (rc < 0) return ClientFailed(browser, rc, "NWDSSetContext");

    if (b->treeName[0]) {
        char name[NW_MAX_DN_CHARS + 1] = {};
        // The result is not checked; reading the name back puts the one the context really holds
        // into treeName, and if that read fails treeName stays as it was.
        g_client.NWDSSetContext(context, DCK_TREE_NAME, b->treeName);
        if (g_client.NWDSGetContext(context, DCK_TREE_NAME, name) >= 0)
            lstrcpynA(b->treeName, name, sizeof b->treeName);
    }

    char name[NW_MAX_DN_CHARS + 1] = {};
    if (startFlags & BROWSE_TYPED_NAMES) {
        // Canonicalizing a dummy relative name makes the client append the current container with
        // its types.
        rc = g_client.NWDSCanonicalizeName(context, "x", name);
        if (rc < 0) return ClientFailed(browser, rc, "NWDSCanonicalizeName");
        name[NW_MAX_DN_CHARS] = 0;
        // "CN=x." and then the name of the container the relative name lives in.
        bool cn = (name[0] == 'C' || name[0] == 'c') && (name[1] == 'N' || name[1] == 'n');
        // The first five characters are "CN=x.", so "CN=x.OU=Sales.O=Org" gives "OU=Sales.O=Org".
        // A bare "CN=x" has only four, meaning there is no container above it, and becomes
        // "[Root]".
        if (cn && lstrlenA(name) > 5)
            lstrcpynA(b->contextName, name + 5, sizeof b->contextName);
        else
            lstrcpyA(b->contextName, "[Root]");
    } else {
        rc = g_client.NWDSGetContext(context, DCK_NAME_CONTEXT, name);
        if (rc < 0) return ClientFailed(browser, rc, "NWDSGetContext");
        name[NW_MAX_DN_CHARS] = 0;
        char plain[NW_MAX_DN_CHARS + 1] = {};
        if (g_client.NWDSRemoveAllTypes(context, name, plain) >= 0) {
            plain[NW_MAX_DN_CHARS] = 0;
            lstrcpynA(b->contextName, plain, sizeof b->contextName);
        } else {
            // If the types cannot be removed, the name is kept as the context gave it instead of
            // failing the start.
            lstrcpynA(b->contextName, name, sizeof b->contextName);
        }
    }

    rc = g_client.NWDSAllocBuf(NW_DEFAULT_BUFFER_SIZE, &b->resultBuffer);
    if (rc < 0) {
        // Null keeps ReleaseBrowseContext from freeing a buffer that was not allocated.
        b->resultBuffer = nullptr;
        return ClientFailed(browser, rc, "NWDSAllocBuf");
    }
    if (b->searchMode) {
        rc = g_client.NWDSAllocBuf(NW_DEFAULT_BUFFER_SIZE, &b->filterBuffer);
        if (rc < 0) {
            b->filterBuffer = nullptr;
            return ClientFailed(browser, rc, "NWDSAllocBuf");
        }
    }
    return 0;
}

int BuildClassFilter(HWND browser, const char* const* classNames) {
    BrowserInstance* b = GetBrowserInstance(browser);
    if (!b) return BROWSE_ERR_START;
    // Without class names or a filter buffer this is not an error: searchMode goes to 0, and
    // BuildClassTable then uses the default classes.
    if (!classNames || !classNames[0] || !b->searchMode || !b->filterBuffer) {
        b->searchMode = 0;
        return 0;
    }
    int rc = g_client.NWDSInitBuf(b->context, DSV_SEARCH_FILTER, b->filterBuffer);
    if (rc < 0) return ClientFailed(browser, rc, "NWDSInitBuf");
    pFilter_Cursor_T cursor = nullptr;
    rc = g_client.NWDSAllocFilter(&cursor);
    if (rc < 0) return ClientFailed(browser, rc, "NWDSAllocFilter");

    struct Token {
        uint16_t token;
        const void* value;
        uint32_t syntax;
    };
    // Each class adds a parenthesized comparison, joined by OR. Two names A and B give (Object
    // Class = A) OR (Object Class = B): five tokens, the OR, five more, and then the closing
    // FTOK_END.
    for (int i = 0; classNames[i]; ++i) {
        const Token tokens[] = {{FTOK_LPAREN, nullptr, 0},
                                {FTOK_ANAME, "Object Class", SYN_CLASS_NAME},
                                {FTOK_EQ, nullptr, 0},
                                {FTOK_AVAL, classNames[i], SYN_CI_STRING},
                                {FTOK_RPAREN, nullptr, 0}};
        for (const Token& t : tokens) {
            rc = g_client.NWDSAddFilterToken(cursor, t.token, t.value, t.syntax);
            if (rc < 0) return ClientFailed(browser, rc, "NWDSAddFilterToken");
        }
        if (classNames[i + 1]) {
            rc = g_client.NWDSAddFilterToken(cursor, FTOK_OR, nullptr, 0);
            if (rc < 0) return ClientFailed(browser, rc, "NWDSAddFilterToken");
        }
    }
    rc = g_client.NWDSAddFilterToken(cursor, FTOK_END, nullptr, 0);
    if (rc < 0) return ClientFailed(browser, rc, "NWDSAddFilterToken");
    rc = g_client.NWDSPutFilter(b->context, b->filterBuffer, cursor, nullptr);
    if (rc < 0) return ClientFailed(browser, rc, "NWDSPutFilter");
    return 0;
}

// Returns 1 on success, unlike the neighbouring functions, which return 0. The instance owns the
// table until ReleaseBrowseContext frees it.
int BuildClassTable(HWND browser, const char* const* classNames) {
    BrowserInstance* b = GetBrowserInstance(browser);
    if (!b) return BROWSE_ERR_CLASSTABLE;
    const char* const* names = b->searchMode ? classNames : kDefaultClassNames;
    uint32_t count = 0;
    while (names && names[count])
        ++count;
    if (count == 0) return BROWSE_ERR_NOCLASSES;

    auto* table = static_cast<ClassPicture*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ClassPicture) * count));
    if (!table) return BROWSE_ERR_CLASSTABLE;
    b->classTable = table;
    // This counts the names asked for, not those matched. Unknown names are skipped and matches
    // packed at the front, so with 3 names and 1 unknown the last entry stays zero from
    // HEAP_ZERO_MEMORY.
    b->classCount = count;

    HWND tree = GetBrowserTree(browser);
    uint32_t next = 0;
    for (uint32_t i = 0; i < count; ++i) {
        for (int row = 2; row < 13; ++row) {
            if (lstrcmpiA(kObjectClassRows[row].name, names[i]) != 0) continue;
            // classPictures holds the picture plus one, so 0 turns into -1 and means not defined
            // yet, while 5 means picture 4.
            int picture = b->classPictures[row] - 1;
            if (picture < 0) {
                picture = DefinePicture(tree, -1, kObjectClassRows[row].id,
                                        g_library.objectClassPictures[row], nullptr, 0);
                // A failed definition is not remembered, so the next start tries again; meanwhile
                // the class falls back to picture 0.
                if (picture >= 0) b->classPictures[row] = picture + 1;
            }
            table[next].classId = kObjectClassRows[row].id;
            table[next].picture = picture < 0 ? 0 : picture;
            ++next;
            break;
        }
    }
    return 1;
}

// Can be called repeatedly, since each pointer and flag is cleared once released. classPictures is
// left alone because the tree still has those pictures. The result is that of freeing the context,
// or 0 if none was open.
int ReleaseBrowseContext(HWND browser) {
    BrowserInstance* b = GetBrowserInstance(browser);
    if (!b) return 0;
    if (b->classTable) HeapFree(GetProcessHeap(), 0, b->classTable);
    b->classTable = nullptr;
    b->classCount = 0;
    if (b->resultBuffer) g_client.NWDSFreeBuf(b->resultBuffer);
    b->resultBuffer = nullptr;
    if (b->filterBuffer) g_client.NWDSFreeBuf(b->filterBuffer);
    b->filterBuffer = nullptr;
    int rc = 0;
    // The flag is tested and not the handle, because CreateBrowseContext accepts 0 as a valid
    // handle.
    if (b->contextOpen) rc = g_client.NWDSFreeContext(b->context);
    b->context = 0;
    b->contextOpen = 0;
    return rc;
}
