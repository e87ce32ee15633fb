// vesdir-pick: a directory object picker. It loads the library as any host does, puts a browser
// into its main window with a bar below (the full name of the current selection, OK, Cancel), and
// prints the full names of what the user picks.
#include "apps/vesdir-pick/directory_client.h"
#include "apps/vesdir-pick/headless.h"
#include "apps/vesdir-pick/members.h"
#include "apps/vesdir-pick/options.h"
#include "apps/vesdir-pick/output.h"
#include "apps/vesdir-pick/picker.h"
#include "apps/vesdir-pick/remember.h"
#include "apps/vesdir-pick/resolve.h"
#include "apps/vesdir-pick/window.h"
#include "a11y/bridge.h"
#include "display/display.h"
#include "platform/vesplat.h"
#include "platform/win32.h"
#include "vesdir32.h"

#include <cstdio>
#include <string>

namespace {

// Without --context, the container of the last pick on this directory, while it is one.
void StartWhereLeft(Picker& p) {
    const Options& o = *p.options;
    if (!o.context.empty() || o.noRemember) return;
    std::string container = RecallContainer(DirectoryKey(o.ldif, o.ldapUri, o.ldapBase));
    if (container.empty() || container == "[Root]") return;
    std::string error;
    if (OpenClient(p) && p.client.IsContainer(container) &&
        !p.client.Set("context", container, error))
        std::fprintf(stderr, "vesdir-pick: %s\n", error.c_str());
}

// A --context the directory lacks, said as such before the library's box names the code.
void SayMissingContext(Picker& p) {
    const Options& o = *p.options;
    if (o.context.empty() || !OpenClient(p)) return;
    char full[NW_MAX_DN_CHARS + 1];
    Object_Info_T info;
    if (p.client.readObjectInfo(p.client.context, o.context.c_str(), full, &info) !=
        ERR_NO_SUCH_ENTRY)
        return;
    std::string where = o.tree.empty() ? "the directory" : "tree " + o.tree;
    std::fprintf(stderr, "vesdir-pick: no object %s in %s\n", o.context.c_str(), where.c_str());
}

bool LoadLibrary() {
    HMODULE lib = LoadLibraryA("VESDIR32.DLL");
    if (!lib) {
        std::fprintf(stderr, "vesdir-pick: the VESDIR32 library could not be loaded\n");
        return false;
    }
    auto ready = reinterpret_cast<PFN_LibCompletedNDSInit>(
        reinterpret_cast<void*>(GetProcAddress(lib, "LibCompletedNDSInit")));
    if (ready && !ready()) std::fprintf(stderr, "vesdir-pick: the directory client is not ready\n");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options opts;
    switch (ParseOptions(argc, argv, &opts)) {
    case ParseResult::Done:
        return 0;
    case ParseResult::Bad:
        return 2;
    case ParseResult::Run:
        break;
    }
    Picker p;
    p.options = &opts;
    std::string error;
    if (!ConfigureClient(p.client, opts, error)) {
        std::fprintf(stderr, "vesdir-pick: %s\n", error.c_str());
        return 2;
    }
    PlatSetCodePage((UINT)opts.codePage);
    // With --snapshot, a find is shown in the window instead.
    if (opts.finding && opts.snapshot.empty()) return FindWithoutWindow(p);
    if (opts.resolving) return ResolveWithoutWindow(p);
    if (opts.listingMembers) return MembersWithoutWindow(p);
    StartWhereLeft(p);
    SayMissingContext(p);
    bool headless = !opts.snapshot.empty() || !DisplayOpen(opts.scale);
    if (headless) AnswerBoxesHeadless(p);
    HINSTANCE self = GetModuleHandleA(nullptr);
    if (!LoadLibrary() || !RegisterWindowClasses(self) || !CreatePickerWindow(p, self)) return 2;
    Drain(p);
    UpdateSelection(p);
    if (headless) return RunHeadless(p);

    ReportReady(p);
    if (!RunWindow(p)) return 2;
    if (!PrintObjects(p, p.picked)) p.status = 2;
    if (p.status == 0 && !opts.noRemember && !p.picked.empty() &&
        !RememberContainer(DirectoryKey(opts.ldif, opts.ldapUri, opts.ldapBase),
                           ContainerOf(p.picked.front())))
        std::fprintf(stderr, "vesdir-pick: the last container could not be remembered\n");
    A11yStop();
    DestroyWindow(p.frame);
    DisplayClose();
    return p.status;
}
