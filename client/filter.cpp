/*
 * Turns a list of filter tokens into a tree and applies that tree, either to an entry in memory or
 * as LDAP filter text. Control runs from ParseFilter, through BindClassNames, which marks the
 * class terms the class map knows, to FilterMatches or LdapFilter; the marking has to precede
 * matching, which reads it. StoreTokens and LoadTokens carry the token list through a flat byte
 * buffer and back. Values stay in the ANSI code page inside the tree and are folded or converted
 * only when used.
 */
#include "client/filter.h"

#include "client/ascii.h"
#include "client/codepage.h"
#include "client/directory.h"
#include "client/dn.h"

#include <cstring>
#include <strings.h>

namespace vesc {
namespace {

// Lookups compare nds exactly against an attribute name the parser has already lower-cased, so a
// new row must be in lower case. Several rows may lead to one LDAP attribute, as "cn" and "common
// name" do.
struct AttributeName {
    const char* nds; // folded
    const char* ldap;
};

const AttributeName kAttributes[] = {
    {"object class", "objectClass"},
    {"cn", "cn"},
    {"common name", "cn"},
    {"surname", "sn"},
    {"given name", "givenName"},
    {"full name", "displayName"},
    {"description", "description"},
    {"title", "title"},
    {"l", "l"},
    {"locality name", "l"},
    {"s", "st"},
    {"ou", "ou"},
    {"o", "o"},
    {"c", "c"},
    {"uid", "uid"},
    {"telephone number", "telephoneNumber"},
    {"internet email address", "mail"},
    {"email address", "mail"},
};

const char* LdapAttribute(const std::string& folded) {
    for (const auto& a : kAttributes)
        if (folded == a.nds) return a.ldap;
    return nullptr;
}

// A recursive descent parser with one method per level of binding: Expr joins by OR, Term by AND,
// and Factor takes NOT, parentheses and comparisons. "a OR b AND c" thus becomes Or(a, And(b, c)).
// It holds a reference to the tokens, so they must outlive it.
class Parser {
  public:
    explicit Parser(const std::vector<NWDSFilterCursor::Token>& t) : t_(t) {}
    NWDSCCODE Run(Filter& out) {
        NWDSCCODE rc = Expr(out, 0);
        if (rc) return rc;
        // The end token must be there and must be the last one, so both a missing end and anything
        // after it are refused.
        if (pos_ >= t_.size() || t_[pos_].token != FTOK_END) return ERR_BAD_SYNTAX;
        if (pos_ + 1 != t_.size()) return ERR_BAD_SYNTAX;
        return 0;
    }

  private:
    uint16_t Peek() const { return pos_ < t_.size() ? t_[pos_].token : 0xFFFF; }

    NWDSCCODE Expr(Filter& out, int depth) {
        // Depth grows by one for each parenthesis or NOT, so 64 nested ones pass and the 65th is
        // refused. This bounds the recursion here and also in the functions that later walk the
        // tree, which have no limit of their own.
        if (depth > 64) return ERR_BAD_SYNTAX;
        Filter first;
        NWDSCCODE rc = Term(first, depth);
        if (rc) return rc;
        // A lone operand is passed up as it is, so an Or node has at least two operands; "a OR b
        // OR c" makes one node with three. Term does the same for And.
        if (Peek() != FTOK_OR) {
            out = std::move(first);
            return 0;
        }
        out = Filter{};
        out.kind = Filter::Or;
        out.operands.push_back(std::move(first));
        while (Peek() == FTOK_OR) {
            ++pos_;
            Filter next;
            if ((rc = Term(next, depth))) return rc;
            out.operands.push_back(std::move(next));
        }
        return 0;
    }

    NWDSCCODE Term(Filter& out, int depth) {
        Filter first;
        NWDSCCODE rc = Factor(first, depth);
        if (rc) return rc;
        if (Peek() != FTOK_AND) {
            out = std::move(first);
            return 0;
        }
        out = Filter{};
        out.kind = Filter::And;
        out.operands.push_back(std::move(first));
        while (Peek() == FTOK_AND) {
            ++pos_;
            Filter next;
            if ((rc = Factor(next, depth))) return rc;
            out.operands.push_back(std::move(next));
        }
        return 0;
    }

    NWDSCCODE Factor(Filter& out, int depth) {
        if (depth > 64) return ERR_BAD_SYNTAX;
        switch (Peek()) {
        case FTOK_NOT: {
            ++pos_;
            out = Filter{};
            out.kind = Filter::Not;
            out.operands.emplace_back();
            // NOT takes just the next factor: "NOT a AND b" is And(Not(a), b). The node has
            // exactly one operand, which FilterMatches and LdapFilter rely on when they read
            // operands[0].
            return Factor(out.operands.back(), depth + 1);
        }
        case FTOK_LPAREN: {
            ++pos_;
            NWDSCCODE rc = Expr(out, depth + 1);
            if (rc) return rc;
            if (Peek() != FTOK_RPAREN) return ERR_BAD_SYNTAX;
            ++pos_;
            return 0;
        }
        case FTOK_ANAME: {
            out = Filter{};
            out.kind = Filter::Equal;
            // Only the name is folded here; the value keeps its spelling, and matching folds it
            // later.
            out.attribute = AsciiLower(t_[pos_].value);
            ++pos_;
            if (Peek() != FTOK_EQ) return ERR_BAD_SYNTAX;
            ++pos_;
            if (Peek() != FTOK_AVAL) return ERR_BAD_SYNTAX;
            out.value = t_[pos_].value;
            ++pos_;
            return 0;
        }
        default:
            return ERR_BAD_SYNTAX;
        }
    }

    const std::vector<NWDSFilterCursor::Token>& t_;
    size_t pos_ = 0;
};

} // namespace

// On an error out may hold part of a filter, so it is meaningful only when 0 is returned.
NWDSCCODE ParseFilter(const std::vector<NWDSFilterCursor::Token>& tokens, Filter& out) {
    return Parser(tokens).Run(out);
}

// Each token takes 8 bytes of header (2 for the token, 4 for the syntax, 2 for the length) and
// then its value without a terminator: "cn" needs 10. Numbers are in the machine's own byte order
// and unaligned, hence memcpy. On ERR_BUFFER_FULL used is unchanged, though earlier tokens may
// have been written.
NWDSCCODE StoreTokens(const std::vector<NWDSFilterCursor::Token>& tokens, unsigned char* data,
                      size_t size, size_t& used) {
    size_t at = 0;
    for (const auto& t : tokens) {
        size_t need = 2 + 4 + 2 + t.value.size();
        // The length field has 16 bits, so a value above 65535 bytes is refused however large the
        // buffer is.
        if (t.value.size() > 0xFFFF || at + need > size) return ERR_BUFFER_FULL;
        memcpy(data + at, &t.token, 2);
        memcpy(data + at + 2, &t.syntax, 4);
        uint16_t len = static_cast<uint16_t>(t.value.size());
        memcpy(data + at + 6, &len, 2);
        memcpy(data + at + 8, t.value.data(), t.value.size());
        at += need;
    }
    used = at;
    return 0;
}

NWDSCCODE LoadTokens(const unsigned char* data, size_t used,
                     std::vector<NWDSFilterCursor::Token>& out) {
    out.clear();
    size_t at = 0;
    while (at < used) {
        // The header must fit before it is read, and then the value it announces: with used at 12,
        // a first token of length 5 would end at 13 and is refused. Tokens read before the error
        // stay in out.
        if (at + 8 > used) return ERR_BAD_SYNTAX;
        NWDSFilterCursor::Token t;
        uint16_t len;
        memcpy(&t.token, data + at, 2);
        memcpy(&t.syntax, data + at + 2, 4);
        memcpy(&len, data + at + 6, 2);
        if (at + 8 + len > used) return ERR_BAD_SYNTAX;
        t.value.assign(reinterpret_cast<const char*>(data + at + 8), len);
        at += 8 + len;
        out.push_back(std::move(t));
    }
    return 0;
}

void BindClassNames(Filter& f, const ClassMap& classes) {
    for (auto& o : f.operands)
        BindClassNames(o, classes);
    // "base class" terms need no mark, because FilterMatches compares them with the base class in
    // either case.
    if (f.kind == Filter::Equal && f.attribute == "object class")
        f.libraryClass = classes.NamesClass(f.value);
}

// When this is true, FilterMatches decides from the entry's class alone and does not look at its
// attributes.
bool OnlyClassTerms(const Filter& f) {
    if (f.kind != Filter::Equal) {
        for (const auto& o : f.operands)
            if (!OnlyClassTerms(o)) return false;
        return true;
    }
    return f.attribute == "object class" || f.attribute == "base class";
}

// Class terms read e.cls without a null check, so the entry must have been classified. Attribute
// terms see just what is in e.attributes at the time; a value not loaded counts as no match.
bool FilterMatches(const Filter& f, const Entry& e) {
    switch (f.kind) {
    case Filter::Or:
        for (const auto& o : f.operands)
            if (FilterMatches(o, e)) return true;
        return false;
    case Filter::And:
        for (const auto& o : f.operands)
            if (!FilterMatches(o, e)) return false;
        return true;
    case Filter::Not:
        return !FilterMatches(f.operands[0], e);
    case Filter::Equal:
        break;
    }
    // A marked "object class" term must equal the entry's base class; an unmarked one may equal
    // any of its classes, as the next branch does.
    if (f.attribute == "base class" || f.libraryClass)
        return FoldAnsi(e.cls->baseClass) == FoldAnsi(f.value);
    if (f.attribute == "object class") {
        std::string want = FoldAnsi(f.value);
        for (const auto& c : e.cls->classes)
            if (FoldAnsi(Utf8ToAnsi(c)) == want) return true;
        return false;
    }
    const char* ldap = LdapAttribute(f.attribute);
    // An unknown attribute matches no entry, so a Not around such a term is true for every entry.
    if (!ldap) return false;
    std::string name = AsciiLower(ldap);
    std::string want = FoldAnsi(f.value);
    // An attribute with several values has several pairs here, and one equal value is enough.
    for (const auto& [n, v] : e.attributes)
        if (n == name && FoldAnsi(Utf8ToAnsi(v)) == want) return true;
    return false;
}

// Appends to out, so the caller starts with an empty string; And of cn=Bob and ou=Sales gives
// "(&(cn=Bob)(ou=Sales))". False means a term has no LDAP form, through an unknown attribute or a
// value that does not convert, and out then holds an unfinished filter.
bool LdapFilter(const Filter& f, const ClassMap& classes, std::string& out) {
    switch (f.kind) {
    case Filter::Or:
    case Filter::And:
        out += f.kind == Filter::Or ? "(|" : "(&";
        for (const auto& o : f.operands)
            if (!LdapFilter(o, classes, out)) return false;
        out += ")";
        return true;
    case Filter::Not:
        out += "(!";
        if (!LdapFilter(f.operands[0], classes, out)) return false;
        out += ")";
        return true;
    case Filter::Equal:
        break;
    }
    std::string utf8;
    if (!AnsiToUtf8(f.value, utf8)) return false;
    if (f.attribute == "object class" || f.attribute == "base class") {
        std::vector<std::string> mapped = classes.LdapClassesFor(f.value);
        // The name as given comes first, and mapped classes that differ from it by more than case
        // follow. If "User" mapped to "user" and "person", the result would be
        // "(|(objectClass=User)(objectClass=person))".
        out += "(|(objectClass=" + EscapeFilterValue(utf8) + ")";
        // A superset where the directory's classes and the library's differ (a computer is also
        // a user): the backend applies the class map to what comes back.
        for (const auto& m : mapped)
            if (strcasecmp(m.c_str(), utf8.c_str()) != 0)
                out += "(objectClass=" + EscapeFilterValue(m) + ")";
        out += ")";
        return true;
    }
    const char* ldap = LdapAttribute(f.attribute);
    if (!ldap) return false;
    out += std::string("(") + ldap + "=" + EscapeFilterValue(utf8) + ")";
    return true;
}

} // namespace vesc
