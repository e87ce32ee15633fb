#include "apps/vesdir-pick/headless.h"

#include "apps/vesdir-pick/browser_lines.h"
#include "apps/vesdir-pick/find_field.h"
#include "apps/vesdir-pick/find_panel.h"
#include "apps/vesdir-pick/output.h"
#include "apps/vesdir-pick/window.h"
#include "platform/vesplat.h"
#include "vesdir32.h"

#include <cstdio>

namespace {

int Depth(const std::string& name) {
    if (name == "[Root]") return 0;
    int depth = 1;
    for (size_t i = 0; i < name.size(); i++) {
        if (name[i] == '\\') {
            i++;
            continue;
        }
        if (name[i] == '.') depth++;
    }
    return depth;
}

// The lines of the tree as indented text: what the snapshot shows, readable in a terminal.
void PrintLines(HWND browser) {
    std::vector<int> selected = SelectedLines(browser);
    for (int line = 0;; line++) {
        std::string name;
        int cls = -1;
        if (!LineName(browser, line, &name, &cls)) break;
        bool isSel = false;
        for (int s : selected)
            isSel = isSel || s == line;
        // Show the object's own name, indented by its depth.
        std::string leaf = name;
        for (size_t i = 0; i < name.size(); i++) {
            if (name[i] == '\\') {
                i++;
                continue;
            }
            if (name[i] == '.') {
                leaf = name.substr(0, i);
                break;
            }
        }
        std::printf("%s%s%s\n", std::string((size_t)Depth(name) * 2, ' ').c_str(),
                    ToUtf8(leaf).c_str(), isSel ? "  *" : "");
    }
}

int AnswerBox(void* data, HWND, const char* text, const char* caption, UINT) {
    ++static_cast<Picker*>(data)->boxes;
    std::fprintf(stderr, "[MessageBox] %s: %s\n", caption, text);
    return IDOK;
}

} // namespace

// --find: no window, the matching objects printed; 1 when none matched.
int FindWithoutWindow(Picker& p) {
    const Options& o = *p.options;
    if (!OpenClient(p)) return 2;
    bool more = false;
    std::vector<FoundObject> found;
    int32_t rc = FindObjects(p.client, o.context.empty() ? "[Root]" : o.context, o.find, o.classes,
                             NeedsIdentity(o.format) ? VESDIR_FIND_IDENTITY : 0, found, more);
    if (rc) {
        std::fprintf(stderr, "vesdir-pick: the find failed (%d)\n", (int)rc);
        return 2;
    }
    if (more)
        std::fprintf(stderr, "vesdir-pick: more objects match than the %zu printed; find less\n",
                     found.size());
    std::vector<std::string> names;
    for (const FoundObject& f : found)
        names.push_back(f.name);
    if (!PrintObjects(p, names)) return 2;
    return found.empty() ? 1 : 0;
}

void AnswerBoxesHeadless(Picker& p) {
    PlatSetMessageBoxHandler(AnswerBox, &p);
}

int RunHeadless(Picker& p) {
    const Options& o = *p.options;
    Drain(p); // paints the bar with the selection
    // A start at the top reads nothing from the directory: whether it answers at all is asked
    // here, so that a directory that cannot be read is no snapshot of a working one.
    int32_t failed = 0;
    std::string name;
    int cls = -1;
    if (!p.boxes && !LineName(p.browser, 1, &name, &cls) && OpenClient(p) &&
        (failed = p.client.ListTop()))
        std::fprintf(stderr, "vesdir-pick: the top of the tree cannot be listed (%d)\n",
                     (int)failed);
    if (o.finding) {
        SetFindFieldText(p.findField, o.find);
        if (int32_t rc = RunFind(p)) {
            std::fprintf(stderr, "vesdir-pick: the find failed (%d)\n", (int)rc);
            failed = rc;
        }
        Drain(p);
    }
    if (o.snapshot.empty()) {
        std::fprintf(stderr, "vesdir-pick: no display; use --snapshot FILE.png\n");
        PrintLines(p.browser);
        return 1;
    }
    if (!PlatWritePng(p.frame, o.snapshot.c_str())) {
        std::fprintf(stderr, "vesdir-pick: cannot write %s\n", o.snapshot.c_str());
        return 2;
    }
    if (IsWindowVisible(p.results))
        for (const FoundObject& f : p.found)
            std::printf("%s\n", ToUtf8(f.name).c_str());
    else
        PrintLines(p.browser);
    if (p.boxes) {
        std::fprintf(stderr, "vesdir-pick: the start showed an error box\n");
        return 2;
    }
    return failed ? 2 : 0;
}
