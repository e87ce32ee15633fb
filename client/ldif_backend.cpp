/*
 * Serves a directory out of an LDIF file held in memory. OpenLdifBackend makes the backend and has
 * Load read the file once: records become checked names, are sorted by depth and are hung as
 * entries below a root that stands for the configured base. Searches then run on that tree: Open
 * hands out a cursor that walks the child lists and passes each entry through the filter. Load has
 * to succeed before a search, since the cursor works on the entries it builds.
 */
#include "client/backends.h"
#include "client/bounded_file.h"
#include "client/dn.h"
#include "client/filter.h"
#include "client/ldif.h"

#include <algorithm>
#include <unordered_map>

namespace vesc {
namespace {

// The entries are borrowed from the backend's tree, while the filter is copied, so the caller's
// filter may go away before the cursor does. Without a filter every entry is accepted.
class LdifCursor : public Cursor {
  public:
    LdifCursor(Entry* base, int scope, const Filter* filter)
        : scope_(scope), filter_(filter ? std::make_unique<Filter>(*filter) : nullptr) {
        if (scope == DS_SEARCH_ENTRY)
            single_ = base;
        else
            stack_.push_back({base, 0});
    }

    // The end is a null out with code 0, not an error. stack_ keeps the place between calls, and
    // in a subtree walk a parent comes before its children.
    NWDSCCODE Next(Entry*& out) override {
        out = nullptr;
        if (scope_ == DS_SEARCH_ENTRY) {
            Entry* e = single_;
            // Cleared before the test, so the base is offered once and the next call reports the
            // end.
            single_ = nullptr;
            if (e && Accept(e)) out = e;
            return 0;
        }
        while (!stack_.empty()) {
            auto& top = stack_.back();
            if (top.next >= top.entry->children.size()) {
                stack_.pop_back();
                continue;
            }
            Entry* e = top.entry->children[top.next++];
            // push_back can move the levels and leave top dangling, so top.next is advanced before
            // it and top is not used after it. The push does not wait for the filter: children of
            // a refused entry may still match.
            if (scope_ == DS_SEARCH_SUBTREE && !e->children.empty()) stack_.push_back({e, 0});
            if (Accept(e)) {
                out = e;
                return 0;
            }
        }
        return 0;
    }

  private:
    bool Accept(Entry* e) const { return !filter_ || FilterMatches(*filter_, *e); }
    struct Level {
        Entry* entry;
        size_t next;
    };
    int scope_;
    std::unique_ptr<Filter> filter_;
    Entry* single_ = nullptr;
    std::vector<Level> stack_;
};

// A normalised name without its first part: values are escaped, so the first unescaped comma
// ends it.
std::string ParentKey(const std::string& key) {
    // A backslash takes the next character with it: ou=a\,b,o=c gives o=c and not b,o=c.
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] == '\\')
            ++i;
        else if (key[i] == ',')
            return key.substr(i + 1);
    }
    return "";
}

class LdifBackend : public Backend {
  public:
    // On false the tree may be half built, so the object is of no further use; OpenLdifBackend
    // drops it.
    bool Load(const Config& config, std::string& error) {
        const std::string& path = config.ldifPath;
        std::string e;
        int fd = OpenRegularFile(path, "LDIF file", e);
        if (fd < 0) {
            error = e;
            return false;
        }
        // Streamed: the file's text is never held whole beside what is made of it.
        FileLines lines(fd, kLdifLineLimit);
        std::vector<LdifRecord> records;
        if (!ReadLdif(
                [&](std::string_view& line, std::string& err) { return lines.Next(line, err); },
                records, e)) {
            error = path + ": " + e;
            return false;
        }
        auto fail = [&](int line, const std::string& what) {
            error = path + ": line " + std::to_string(line) + ": " + what;
            return false;
        };
        std::vector<Rdn> baseRdns;
        if (!ParseDn(config.base, baseRdns)) {
            error = "base '" + config.base + "' is not a valid distinguished name";
            return false;
        }
        std::string baseKey = NormalizeDn(baseRdns);
        MakeRoot(config.base, baseKey);

        struct Parsed {
            // Points into records, which must not grow or be reordered while parsed is in use.
            LdifRecord* record;
            std::vector<Rdn> rdns;
            std::string key;
        };
        std::vector<Parsed> parsed;
        parsed.reserve(records.size());
        std::unordered_map<std::string, int> lineOf;
        for (auto& r : records) {
            Parsed p{&r, {}, {}};
            if (!ParseDn(r.dn, p.rdns) || p.rdns.empty())
                return fail(r.line, "bad distinguished name '" + r.dn + "'");
            p.key = NormalizeDn(p.rdns);
            // Entered before the base is skipped below, so a second record for the base is a
            // duplicate too.
            auto [it, fresh] = lineOf.emplace(p.key, r.line);
            if (!fresh)
                return fail(r.line, "duplicate entry '" + r.dn + "' (first at line " +
                                        std::to_string(it->second) + ")");
            if (p.key == baseKey) continue; // the base stands for [Root]
            bool under = p.rdns.size() > baseRdns.size();
            if (under && !baseKey.empty()) {
                // Takes off one part for each level below the base. For cn=bob,ou=sales,o=acme
                // under o=acme, k runs over 1 and 2, and o=acme is left to compare.
                std::string up = p.key;
                for (size_t k = baseRdns.size(); k < p.rdns.size(); ++k)
                    up = ParentKey(up);
                under = up == baseKey;
            }
            if (!under)
                return fail(r.line,
                            "entry '" + r.dn + "' is not under the base '" + config.base + "'");
            bool hasClass = false;
            for (const auto& a : r.attributes)
                hasClass = hasClass || a.first == "objectclass";
            if (!hasClass) return fail(r.line, "entry '" + r.dn + "' has no objectClass");
            parsed.push_back(std::move(p));
        }
        // Parents before children, whatever order the file has.
        std::stable_sort(parsed.begin(), parsed.end(), [](const Parsed& a, const Parsed& b) {
            // Being stable, the sort keeps file order within a depth, so the first orphan of a
            // depth is the one reported.
            return a.rdns.size() < b.rdns.size();
        });
        std::unordered_map<std::string, Entry*> byKey;
        // The parent key of a top entry is the base's key, so the root must be in the map before
        // the loop.
        byKey.emplace(baseKey, root_);
        root_->complete = true;
        byKey.reserve(parsed.size() + 1);
        for (auto& p : parsed) {
            auto it = byKey.find(ParentKey(p.key));
            if (it == byKey.end()) {
                std::string what = "the parent of '" + p.record->dn + "' is missing";
                // Most exports hold a subtree: say how to serve one, but only of a top entry.
                if (p.rdns.size() == parsed.front().rdns.size()) {
                    // Dropping the leaf gives the base to suggest: cn=bob,ou=sales,o=acme yields
                    // ou=sales,o=acme.
                    std::vector<Rdn> up(p.rdns.begin() + 1, p.rdns.end());
                    what += "; a file whose top entries are not at the root is served with a "
                            "base setting (base = " +
                            FormatDn(up) + ", or VESDIR_BASE)";
                }
                return fail(p.record->line, what);
            }
            // Gathers the objectClass values in file order, each ended by a newline, as the key
            // Classify takes; they do not stay among the entry's attributes.
            std::string classKey;
            std::vector<std::pair<std::string, std::string>> attrs;
            for (auto& a : p.record->attributes) {
                if (a.first == "objectclass") {
                    classKey += a.second;
                    classKey.push_back('\n');
                } else {
                    attrs.push_back(std::move(a));
                }
            }
            // A multi-valued leaf takes its type and value from its first pair, while the two
            // strings made for Adopt hold the whole component.
            const Ava& naming = p.rdns[0][0];
            Entry* e =
                Adopt(it->second, FormatDn({p.rdns[0]}), NormalizeDn({p.rdns[0]}),
                      NdsTypeOf(naming.type), naming.value, Classify(config.classes, classKey));
            e->attributes = std::move(attrs);
            e->complete = true;
            it->second->subordinates++;
            // whatever its class, an entry that holds others opens
            it->second->container = true;
            // Done last because it moves p.key away; deeper entries find their parent through it.
            byKey.emplace(std::move(p.key), e);
        }
        return true;
    }

    NWDSCCODE Open(Entry* base, int scope, const Filter* filter,
                   std::unique_ptr<Cursor>& out) override {
        out = std::make_unique<LdifCursor>(base, scope, filter);
        return 0;
    }
};

} // namespace

std::shared_ptr<Backend> OpenLdifBackend(const Config& config, std::string& error) {
    auto b = std::make_shared<LdifBackend>();
    if (!b->Load(config, error)) return nullptr;
    return b;
}

} // namespace vesc
