/*
 * Finds objects whose names contain a piece of text and hands their full names to a callback.
 * ReportFound builds one FindQuery, resolves the base and runs the search it was given, all inside
 * WithSession. NameFound turns the hits into plain strings there, so the callback, which runs
 * after WithSession has returned, touches no entry. FindMatches is the local test on entries in
 * memory, while FindLdapFilter puts a broader form of the same question to a server. The query
 * only points at its class filter, which must live as long as the search.
 */
#include "client/find.h"

#include "client/codepage.h"
#include "client/dn.h"
#include "client/names.h"
#include "client/service.h"
#include "client/session.h"

#include <cstring>

namespace vesc {

const std::vector<std::string>& FindAttributes() {
    static const std::vector<std::string> attrs{"cn",  "ou",          "o",
                                                "uid", "displayname", "samaccountname"};
    return attrs;
}

const std::vector<std::string>& IdentityAttributes() {
    static const std::vector<std::string> attrs{"entryuuid", "objectguid"};
    return attrs;
}

// The class filter must hold as well as the name test. The comparison is between folded forms, so
// q.folded has to be set along with q.text. An empty q.folded would be found in every value.
bool FindMatches(const Entry& e, const FindQuery& q) {
    if (q.classes && !FilterMatches(*q.classes, e)) return false;
    if (FoldUtf8(e.value).find(q.folded) != std::string::npos) return true;
    for (const auto& [name, value] : e.attributes) {
        for (const std::string& a : FindAttributes())
            if (name == a && FoldUtf8(value).find(q.folded) != std::string::npos) return true;
    }
    return false;
}

bool FindLdapFilter(const FindQuery& q, const ClassMap& classes, const NamingTypes& types,
                    std::string& out) {
    // The tail that all terms share: for the text ann it is =*ann*) and a term adds only an
    // opening parenthesis and an attribute name. Escaping keeps a * or a parenthesis in the text
    // from being read as filter syntax.
    std::string v = "=*" + EscapeFilterValue(q.text) + "*)";
    // "name" reaches every naming attribute a schema derives from it (l, st, c, an AD RDN);
    // what it also reaches beyond names (sn, title) is sorted out by FindMatches. The naming
    // types are asked for by name besides, as those a schema does not derive from it (dc, uid).
    std::string names = "(|(name" + v;
    for (const std::string& t : types.All()) {
        // appended piece by piece: GCC 12's -O3 warns of an overlap in "(" + temporary
        names += '(';
        names += LdapTypeOf(t);
        names += v;
    }
    // FindMatches accepts an entry by these two alone, so the server is asked for them too.
    for (const char* a : {"displayName", "sAMAccountName"})
        names += std::string("(") + a + v;
    // Closes the (| opened above. With cn as the one naming type, ann gives
    // (|(name=*ann*)(cn=*ann*)(displayName=*ann*)(sAMAccountName=*ann*)).
    names += ")";
    return WithClassTerms(names, q, classes, out);
}

bool WithClassTerms(const std::string& names, const FindQuery& q, const ClassMap& classes,
                    std::string& out) {
    if (!q.classes) {
        out = names;
        return true;
    }
    std::string cls;
    // On failure out keeps what it held. Dropping the class terms instead would widen the search.
    if (!LdapFilter(*q.classes, classes, cls)) return false;
    out = "(&" + names + cls + ")";
    return true;
}

NWDSCCODE NameFound(Session& s, const std::vector<Entry*>& hits, std::vector<Named>& out) {
    for (Entry* e : hits) {
        // FullName comes after SettleName, as the name is not final before it. An error ends the
        // loop with out partly filled, and ReportFound then reports none of it.
        if (NWDSCCODE rc = s.backend.SettleName(e)) return rc;
        std::string name = FullName(e, s.typed);
        if (name.size() > NW_MAX_DN_CHARS) continue; // a name no caller could use
        out.push_back({std::move(name), e->cls->baseClass});
    }
    return 0;
}

void ReportNamed(const std::vector<Named>& named, VesdirFoundProc found, void* data) {
    // A nonzero result from the callback stops the reporting. The pointers it gets belong to
    // named, so they last no longer than that list.
    for (const Named& n : named)
        if (found(n.name.c_str(), n.baseClass.c_str(), data)) break;
}

// Walks the tree depth first with a stack of its own instead of recursion. The base itself is not
// tested. out receives pointers to the tree's entries and takes no ownership.
void CollectBelow(Entry* base, size_t limit, const std::function<bool(const Entry&)>& matches,
                  std::vector<Entry*>& out, bool& more) {
    out.clear();
    more = false;
    // Pushed in reverse, so that the first child is popped first and hits come out in the order of
    // the children.
    std::vector<Entry*> stack(base->children.rbegin(), base->children.rend());
    while (!stack.empty()) {
        Entry* e = stack.back();
        stack.pop_back();
        // Its children are not pushed either, so everything below a gone entry is skipped with it.
        if (e->gone) continue;
        if (matches(*e)) {
            // Tested before adding, so more means that a further match really exists: with a limit
            // of 2, two matches leave it false and a third sets it.
            if (out.size() == limit) {
                more = true;
                return;
            }
            out.push_back(e);
        }
        // Done whether or not the entry matched, since a container that fails the test may hold
        // objects that pass.
        stack.insert(stack.end(), e->children.rbegin(), e->children.rend());
    }
}

// Answers from the entries already in memory below base and asks no server.
NWDSCCODE Backend::Find(Entry* base, const FindQuery& q, std::vector<Entry*>& out, bool& more) {
    CollectBelow(
        base, q.limit, [&q](const Entry& e) { return FindMatches(e, q); }, out, more);
    return 0;
}

// The browser's class list as a filter: (Object Class = a) or (Object Class = b) ...
Filter ClassListFilter(const char* const* classNames, const ClassMap& classes) {
    Filter f;
    f.kind = Filter::Or;
    // The list ends at a null pointer. Each term keeps the default kind Equal, and the attribute
    // is written in the folded form that Filter expects.
    for (const char* const* c = classNames; *c; ++c) {
        Filter term;
        term.attribute = "object class";
        term.value = *c;
        f.operands.push_back(std::move(term));
    }
    BindClassNames(f, classes);
    return f;
}

int32_t ReportFound(NWDSContextHandle context, const char* base, const char* text,
                    const char* const* classNames, uint32_t flags, uint32_t limit,
                    VesdirFoundProc found, void* data, int32_t* more, const FoundSearch& search) {
    // Set before the arguments are checked, so that the caller finds 0 there after any failure.
    if (more) *more = 0;
    // Empty text is refused because it would match every object.
    if (!base || !text || !*text || !found) return ERR_INVALID_REQUEST;
    FindQuery q;
    if (!AnsiToUtf8(text, q.text)) return ERR_INVALID_REQUEST;
    q.folded = FoldUtf8(q.text);
    q.identity = (flags & VESDIR_FIND_IDENTITY) != 0;
    // A limit of 0 keeps the default of kDefaultFindLimit.
    if (limit) q.limit = limit;
    std::vector<Named> results;
    bool capped = false;
    NWDSCCODE rc = WithSession(context, [&](Session& s) -> NWDSCCODE {
        // Declared outside the if because q.classes points to it until the search below is done.
        Filter cls;
        if (classNames && *classNames) {
            cls = ClassListFilter(classNames, s.classes);
            q.classes = &cls;
        }
        Entry* at = nullptr;
        NWDSCCODE rc = s.resolve(base, at);
        if (rc) return rc;
        std::vector<Entry*> hits;
        if ((rc = search(s, at, q, hits, capped))) return rc;
        return NameFound(s, hits, results);
    });
    if (rc) return rc;
    ReportNamed(results, found, data);
    // Tells of the search's limit only. Names that NameFound left out as too long do not set it.
    if (more) *more = capped ? 1 : 0;
    return 0;
}

} // namespace vesc

using namespace vesc;

extern "C" int32_t Vesc_VesdirFindObjects(NWDSContextHandle context, const char* base,
                                          const char* text, const char* const* classNames,
                                          uint32_t flags, uint32_t limit, VesdirFoundProc found,
                                          void* data, int32_t* more) {
    return ReportFound(context, base, text, classNames, flags, limit, found, data, more,
                       [](Session& s, Entry* at, const FindQuery& q, std::vector<Entry*>& hits,
                          bool& capped) { return s.backend.Find(at, q, hits, capped); });
}
