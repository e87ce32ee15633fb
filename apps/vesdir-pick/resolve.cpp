/*
 * Resolves a ';' list of names against the directory and prints the outcome without a window.
 * SplitNameList cuts the list, then ResolveWithoutWindow opens the client and searches for each
 * name in turn. Unique matches are held back for standard output at the end, while problems and
 * candidates go to standard error at once.
 */
#include "apps/vesdir-pick/resolve.h"

#include "apps/vesdir-pick/output.h"

#include <cstdio>

std::vector<std::string> SplitNameList(const std::string& list) {
    std::vector<std::string> names;
    std::string name;
    // For "a b ; c" the first name grows to "a b " (4) with kept at 3, so end() cuts it to "a b".
    size_t kept = 0; // name's length up to its last character that is not a space
    auto end = [&] {
        name.resize(kept);
        if (!name.empty()) names.push_back(name);
        name.clear();
        kept = 0;
    };
    for (size_t i = 0; i < list.size(); i++) {
        char c = list[i];
        if (c == ';') {
            end();
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (!name.empty()) name.push_back(c);
            continue;
        }
        // Both characters of an escape are consumed here, so the ';' after an escaped backslash
        // still separates, and an escaped space at the end counts as kept.
        if (c == '\\' && i + 1 < list.size()) {
            if (list[i + 1] != ';') name.push_back(c);
            c = list[++i];
        }
        name.push_back(c);
        kept = name.size();
    }
    end();
    return names;
}

int ResolveWithoutWindow(Picker& p) {
    const Options& o = *p.options;
    std::vector<std::string> names = SplitNameList(o.resolve);
    if (names.empty()) {
        std::fprintf(stderr, "vesdir-pick: --resolve: no name to resolve\n");
        return 2;
    }
    if (!OpenClient(p)) return 2;
    bool none = false, several = false;
    std::vector<std::string> resolved;
    for (const std::string& name : names) {
        bool more = false;
        std::vector<FoundObject> found;
        int32_t rc = FindObjects(p.client, o.context.empty() ? "[Root]" : o.context, name,
                                 o.classes, NeedsIdentity(o.format) ? VESDIR_FIND_IDENTITY : 0,
                                 found, more, p.client.resolveName);
        if (rc) {
            std::fprintf(stderr, "vesdir-pick: %s: the name could not be resolved (%d)\n",
                         ToUtf8(name).c_str(), (int)rc);
            // Leaves before anything resolved so far has been printed, so standard output stays
            // empty.
            return 2;
        }
        if (found.size() == 1) {
            resolved.push_back(found.front().name);
            continue;
        }
        if (found.empty()) {
            std::fprintf(stderr, "vesdir-pick: %s: no object has this name\n",
                         ToUtf8(name).c_str());
            none = true;
            continue;
        }
        std::fprintf(stderr, "vesdir-pick: %s: the name stands for several objects:\n",
                     ToUtf8(name).c_str());
        std::vector<std::string> candidates;
        for (const FoundObject& f : found)
            candidates.push_back(f.name);
        if (!PrintObjects(p, candidates, stderr)) return 2;
        if (more) std::fprintf(stderr, "vesdir-pick: %s: and more\n", ToUtf8(name).c_str());
        several = true;
    }
    // Names that did resolve are printed even when others failed; a name without an object
    // outranks an ambiguous one in the status.
    if (!PrintObjects(p, resolved)) return 2;
    return none ? 1 : several ? 3 : 0;
}
