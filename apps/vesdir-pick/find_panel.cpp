/*
 * Runs a find from the window and shows its results where the tree was. OnFindCommand turns the
 * messages of the field, the list and the scope button into calls: RunFind fills p.found and the
 * list in the same order, and OpenResult uses the chosen line as an index into p.found.
 * ShowResults swaps the two windows, so one is hidden whenever the other is shown.
 */
#include "apps/vesdir-pick/find_panel.h"

#include "apps/vesdir-pick/browser_lines.h"
#include "apps/vesdir-pick/find_field.h"
#include "apps/vesdir-pick/output.h"
#include "apps/vesdir-pick/remember.h"
#include "apps/vesdir-pick/window.h"
#include "a11y/bridge.h"
#include "vesdir32.h"

#include <cstdio>

namespace {

// The results in the tree's place, or the tree back.
void ShowResults(Picker& p, bool show) {
    ShowWindow(p.results, show ? SW_SHOW : SW_HIDE);
    ShowWindow(p.browser, show ? SW_HIDE : SW_SHOW);
}

void BackToTree(Picker& p) {
    ShowResults(p, false);
    SetNote(p, "");
    if (HWND tree = GetDlgItem(p.browser, BROWSE_TREE_ID)) SetFocus(tree);
}

// The container the selection is in (or is), for a find below it.
std::string CurrentContainer(Picker& p) {
    std::string name;
    int cls = -1;
    // With nothing selected, or a class that is not known (negative), the find starts at the top.
    if (!FirstSelected(p.browser, &name, &cls) || cls < 0) return "[Root]";
    return BrowseIsContainerClass(cls) ? name : ContainerOf(name);
}

// Opens the tree down to the result and selects it, so that OK picks it; or says why not.
void OpenResult(Picker& p) {
    int i = ResultSelection(p.results);
    // Covers both -1 for no selection and a line beyond p.found. After a find without a match
    // p.found is empty while the list may still hold older lines, and choosing one then does
    // nothing.
    if (i < 0 || i >= (int)p.found.size()) return;
    const std::string& name = p.found[(size_t)i].name;
    ShowResults(p, false);
    SetNote(p, "");
    LRESULT line = SendMessageA(p.browser, AMT_SELECTNAME, 0, (LPARAM)name.c_str());
    // A negative answer means the name was not selected; one value tells a container too large for
    // the tree from a missing object.
    if (line < 0) {
        std::string why = line == BROWSE_NAME_LEFTOUT
                              ? " was not opened: its container holds more objects than the "
                                "tree's 32767 lines"
                              : " is not among its container's objects";
        std::fprintf(stderr, "vesdir-pick: %s%s\n", ToUtf8(name).c_str(), why.c_str());
        SetNote(p, name + why);
        MessageBeep(0);
    }
    UpdateSelection(p);
    if (HWND tree = GetDlgItem(p.browser, BROWSE_TREE_ID)) SetFocus(tree);
}

} // namespace

// Empty text and a find without a match return 0 after a note and a beep, so a nonzero result
// means the client did not open or the find failed.
int32_t RunFind(Picker& p) {
    std::string text = FindFieldText(p.findField);
    if (text.empty()) {
        SetNote(p, "Type a text to find");
        MessageBeep(0);
        return 0;
    }
    if (!OpenClient(p)) {
        MessageBeep(0);
        return ERR_CONTEXT_CREATION;
    }
    bool more = false;
    int32_t rc = FindObjects(p.client, p.findBelow ? CurrentContainer(p) : "[Root]", text,
                             p.options->classes, 0, p.found, more);
    if (rc) {
        SetNote(p, "The find failed (" + std::to_string(rc) + ")");
        A11yAlert(p.note);
        MessageBeep(0);
        return rc;
    }
    if (p.found.empty()) {
        SetNote(p, "Nothing found");
        MessageBeep(0);
        return 0;
    }
    std::vector<std::string> lines;
    for (const FoundObject& f : p.found)
        lines.push_back(f.name);
    // Line i of the list must stay p.found[i], since OpenResult has only the line number to go by.
    SetResults(p.results, lines);
    ShowResults(p, true);
    SetFocus(p.results);
    SetNote(p, more ? "The first " + std::to_string(lines.size()) + " found; more match: find less"
                    : std::to_string(lines.size()) + (lines.size() == 1 ? " object" : " objects") +
                          " found");
    return 0;
}

void OnFindCommand(Picker& p, int id, int code) {
    // Tested by identifier before the codes are looked at, so a code from the scope button is not
    // taken for a FIND_ one.
    if (id == ID_SCOPE) {
        p.findBelow = !p.findBelow;
        SetWindowTextA(p.scope, p.findBelow ? "In container" : "Everywhere");
        InvalidateRect(p.scope, nullptr, TRUE);
    } else if (code == FIND_SEARCH) {
        RunFind(p);
    } else if (code == FIND_BACK) {
        BackToTree(p);
    } else if (code == FIND_TO_LIST && IsWindowVisible(p.results)) {
        SetFocus(p.results);
    } else if (code == FIND_CHOSEN) {
        OpenResult(p);
    }
}
