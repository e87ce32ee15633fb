/*
 * Reads the command line into an Options through one table, kOptions, whose rows name an option,
 * say whether it takes a value and hold the function that stores or refuses it. ParseOptions hands
 * the table to getopt_long and calls the row's function for each option in the order given. The
 * rules that involve several options wait for Consistent, which runs once everything is read and
 * also settles the code page. A refusal writes its reason to standard error at the place where it
 * is found, so callers need only the result.
 */
#include "apps/vesdir-pick/options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>

namespace {

// The text repeats limits that are enforced elsewhere, such as the scale range in kOptions and the
// three code pages in Consistent, so a change there belongs here too.
const char* const kUsage =
    "usage: vesdir-pick [options]\n"
    "Shows a directory tree and prints the full names of the objects picked, one per line.\n"
    "Exit status: 0 picked, 1 cancelled, 2 the browser could not start or the directory could\n"
    "not be read (with --snapshot or --find also: an error box was shown, or the find failed).\n"
    "A value follows its option or an equals sign: --context Sales.Acme, --context=Sales.Acme.\n"
    "\n"
    "Keys in the window: the tree has the focus at the start. Tab and Shift+Tab go round the\n"
    "find field, the tree, OK and Cancel; Enter or Space presses the focused button; Enter in\n"
    "the tree opens a container or picks an object; Escape cancels; Ctrl+F or / finds.\n"
    "\n"
    "Directory (default: the sample directory shipped with the client):\n"
    "  --ldif FILE            read the directory from an LDIF file\n"
    "  --ldap URI             read it from an LDAP server (ldap://, ldaps:// or ldapi://)\n"
    "  --base DN              the entry of the LDAP server that is the top of the tree\n"
    "  --bind DN              bind as DN (default: anonymous)\n"
    "  --password-file FILE   the bind password, read from FILE (never from the command line)\n"
    "  --sasl MECH            bind with SASL instead: GSSAPI (the Kerberos ticket from kinit) or\n"
    "                         EXTERNAL (ldapi://, or a client certificate); no password is read\n"
    "  --starttls             use StartTLS on an ldap:// connection\n"
    "  --tls-cert FILE        a client certificate for TLS, with --tls-key FILE (its private key)\n"
    "  --referrals HOW        follow (default: ask the server referred to, with the same bind),\n"
    "                         report (show a referral as a container that does not open) or\n"
    "                         ignore (leave it out); what is not followed is said on stderr\n"
    "What to show:\n"
    "  --class NAME           pick only objects of class NAME (repeatable), e.g. User, Group;\n"
    "                         the containers stay listed to be opened\n"
    "  --typed                show typed names (OU=Sales.O=Acme) instead of Sales.Acme\n"
    "  --multiple             allow picking several objects (Ctrl and Shift clicks)\n"
    "  --context NAME         start in container NAME (for example Sales.Acme)\n"
    "  --tree NAME            the directory tree name\n"
    "  --title TEXT           the window's title (default: Select objects - TREE)\n"
    "  --no-remember          start in the configured container, not in the container of the\n"
    "                         object picked last on this directory (without --context)\n"
    "Find and output:\n"
    "  --find TEXT            no window: print the objects whose name contains TEXT (ignoring\n"
    "                         case; below --context if given, honouring --class); exit 0, or\n"
    "                         1 when nothing matched. In the window, Ctrl+F or / finds.\n"
    "  --resolve NAMES        no window: resolve each name of a list separated by ';' (a full\n"
    "                         name, a user name, a mail address or a display name; \\; is a ';'\n"
    "                         in a name), e.g. --resolve 'alice; Bob Builder; sales team', and\n"
    "                         print one line each; exit 0 when each named one object, 1 when one\n"
    "                         named none, 3 when one named several (listed on stderr)\n"
    "  --members GROUP        no window: print the members of GROUP (a name as --resolve takes\n"
    "                         it), e.g. --members 'sales team'; exit 0, or 1 when it has none\n"
    "  --nested               with --members: the members of the groups inside it too, at any\n"
    "                         depth, each once\n"
    "  --format FORMAT        what is printed for each object: name (the full name, default),\n"
    "                         typed (the typed full name), dn (the directory's name), uuid (its\n"
    "                         entryUUID or objectGUID; empty when it has none) or json (one\n"
    "                         object a line with all of these and the class)\n"
    "  --attrs LIST           with --format json: these attributes too, every value (binary\n"
    "                         ones in base64), e.g. --attrs mail,telephoneNumber,memberOf\n"
    "Other:\n"
    "  --snapshot FILE.png    headless: start, open the start path, write the window as a PNG,\n"
    "                         print the lines of the tree as indented text, and exit\n"
    "  --scale N              integer scale factor (1 to 16) for high-density screens\n"
    "  --codepage N           the ANSI code page: 65001 (UTF-8, the default), 1252 or 932;\n"
    "                         also VESDIR_CODEPAGE. Names are printed in UTF-8 in every one\n"
    "  --version              print the version and exit\n"
    "  --help                 this text\n";

// A whole decimal number within [lo, hi], or false.
bool ParseNumber(const char* text, long lo, long hi, int* out) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise refuse
    // a good number.
    errno = 0;
    long n = std::strtol(text, &end, 10);
    // An empty text has to be tested by itself, since strtol leaves end at its terminator as after
    // a whole number. With "12x" end stops at the x, which refuses it. On refusal *out keeps its
    // value.
    if (!*text || *end || errno || n < lo || n > hi) return false;
    *out = static_cast<int>(n);
    return true;
}

// One option: its name, whether it takes a value, what it does with it (false: refused, the
// reason already written), and whether it answers the user itself and ends the run.
struct OptionRow {
    const char* name;
    // Decides between required_argument and no_argument in getopt's table.
    bool takesValue;
    // The value is null when takesValue is false, so such a row must not read it.
    bool (*apply)(Options& o, const char* value);
    // With the default, only rows that end the run need to set it.
    bool answers = false;
};

// Returns false in every case, so that a row can write its check as "valid || Refuse(reason)".
bool Refuse(const char* message) {
    std::fprintf(stderr, "vesdir-pick: %s\n", message);
    return false;
}

// The options that only keep their value, or only switch something on.
template <std::string Options::*field> bool Text(Options& o, const char* v) {
    // The member is a template argument, so each instance is an ordinary function that fits
    // OptionRow::apply. A repeated option replaces the earlier value.
    o.*field = v;
    return true;
}
template <bool Options::*field> bool Flag(Options& o, const char*) {
    // The assignment yields true, which is also the answer for "accepted".
    return o.*field = true;
}

// A row's index is its identity while parsing: ParseOptions gives getopt the code 256 plus the
// index and finds the row again by subtracting 256. Rows can therefore be moved or added without
// changing anything else.
const OptionRow kOptions[] = {
    {"ldif", true, Text<&Options::ldif>},
    {"ldap", true, Text<&Options::ldapUri>},
    {"base", true, Text<&Options::ldapBase>},
    {"bind", true, Text<&Options::bindDn>},
    {"password-file", true, Text<&Options::passwordFile>},
    {"sasl", true, Text<&Options::saslMech>},
    {"tls-cert", true, Text<&Options::tlsCert>},
    {"tls-key", true, Text<&Options::tlsKey>},
    {"starttls", false, Flag<&Options::startTls>},
    {"referrals", true,
     [](Options& o, const char* v) {
         o.referrals = v;
         // The value is stored before it is checked. That does no harm, as a refusal ends parsing
         // with Bad.
         return o.referrals == "follow" || o.referrals == "report" || o.referrals == "ignore" ||
                Refuse("--referrals is follow, report or ignore");
     }},
    {"class", true, [](Options& o, const char* v) { return o.classes.push_back(v), true; }},
    {"typed", false, Flag<&Options::typed>},
    {"multiple", false, Flag<&Options::multiple>},
    {"context", true, Text<&Options::context>},
    {"tree", true, Text<&Options::tree>},
    {"title", true, Text<&Options::title>},
    {"no-remember", false, Flag<&Options::noRemember>},
    {"find", true,
     [](Options& o, const char* v) {
         o.find = v;
         // Kept apart from the text, so that whether a find was asked for does not hang on the
         // text's content.
         o.finding = true;
         return *v || Refuse("--find: the text to find is empty");
     }},
    {"resolve", true,
     [](Options& o, const char* v) {
         o.resolve = v;
         o.resolving = true;
         return true;
     }},
    {"members", true,
     [](Options& o, const char* v) {
         o.members = v;
         o.listingMembers = true;
         return *v || Refuse("--members: the group's name is empty");
     }},
    {"nested", false, Flag<&Options::nested>},
    {"format", true,
     [](Options& o, const char* v) {
         return ParseOutputFormat(v, &o.format) ||
                Refuse("--format is name, typed, dn, uuid or json");
     }},
    {"attrs", true,
     [](Options& o, const char* v) {
         std::string list = v;
         // For "mail, memberOf" (14 characters) the first round takes 0 to 4, the second 5 to 14,
         // and at becomes 15, which ends the loop. The <= gives an empty value or a trailing comma
         // one more round, where the empty name is refused. A repeated --attrs adds to the list.
         for (size_t at = 0; at <= list.size();) {
             size_t comma = std::min(list.find(',', at), list.size());
             std::string name = list.substr(at, comma - at);
             name.erase(0, name.find_first_not_of(' '));
             // For a name of spaces only, the line above has already erased everything; here npos
             // + 1 wraps to 0, so the erase stays valid on the empty string.
             name.erase(name.find_last_not_of(' ') + 1);
             if (name.empty()) return Refuse("--attrs: an attribute name is empty");
             o.attrs.push_back(name);
             at = comma + 1;
         }
         return true;
     }},
    {"snapshot", true, Text<&Options::snapshot>},
    {"scale", true,
     [](Options& o, const char* v) {
         return ParseNumber(v, 1, 16, &o.scale) || Refuse("--scale is a whole number from 1 to 16");
     }},
    {"codepage", true,
     [](Options& o, const char* v) {
         // Only the number's form and range are checked here; Consistent narrows it to the
         // supported pages. The lower limit of 1 keeps 0 free to mean "not given".
         return ParseNumber(v, 1, 65535, &o.codePage) ||
                Refuse("--codepage is a code page number: 65001, 1252 or 932");
     }},
    {"version", false,
     [](Options&, const char*) {
         std::puts("vesdir-pick " VES_VERSION);
         return true;
     },
     true},
    {"help", false,
     [](Options&, const char*) {
         std::fputs(kUsage, stdout);
         return true;
     },
     true},
};
const int kOptionCount = sizeof kOptions / sizeof kOptions[0];

// Compares whole names, and gives -1 when no row matches.
int RowNamed(const char* name) {
    for (int i = 0; i < kOptionCount; i++)
        if (std::strcmp(kOptions[i].name, name) == 0) return i;
    return -1;
}

// The rules between options, once all are read.
bool Consistent(Options& o) {
    // Each flag counts as 0 or 1, so the sum is the number of modes asked for.
    if (o.finding + o.resolving + o.listingMembers > 1)
        return Refuse("--find, --resolve and --members exclude each other");
    if (o.nested && !o.listingMembers) return Refuse("--nested goes with --members");
    if (!o.attrs.empty() && o.format != OutputFormat::Json)
        return Refuse("--attrs adds to --format json");
    if (!o.ldif.empty() && !o.ldapUri.empty())
        return Refuse("--ldif and --ldap exclude each other");
    if (!o.ldapUri.empty() && o.ldapBase.empty()) return Refuse("--ldap needs --base");
    // Comes before the --bind rule below, so --sasl with --bind but no password file is told about
    // the exclusion, not about a missing file.
    if (!o.saslMech.empty() && (!o.bindDn.empty() || !o.passwordFile.empty()))
        return Refuse("--sasl binds without a password: it excludes --bind and --password-file");
    // Unequal when exactly one of the two is given; both or neither pass.
    if (o.tlsCert.empty() != o.tlsKey.empty())
        return Refuse("--tls-cert and --tls-key go together");
    if (!o.bindDn.empty() && o.passwordFile.empty()) return Refuse("--bind needs --password-file");
    // UTF-8 unless told otherwise, so that a name in any script is shown.
    const char* envPage = std::getenv("VESDIR_CODEPAGE");
    // The variable is read only when --codepage left 0, so the option wins and even hides a
    // malformed variable. An empty variable counts as unset.
    if (!o.codePage && envPage && *envPage && !ParseNumber(envPage, 1, 65535, &o.codePage)) {
        std::fprintf(stderr,
                     "vesdir-pick: VESDIR_CODEPAGE is a code page number (65001, 1252 or "
                     "932), not '%s'\n",
                     envPage);
        return false;
    }
    if (!o.codePage) o.codePage = 65001;
    // Checks the option and the variable alike: 1250, for example, passes ParseNumber but is
    // refused here.
    if (o.codePage != 65001 && o.codePage != 1252 && o.codePage != 932) {
        std::fprintf(stderr, "vesdir-pick: code page %d: use 65001, 1252 or 932\n", o.codePage);
        return false;
    }
    return true;
}

} // namespace

// Options take effect from left to right and the first refusal ends the run. So "--help --scale
// 99" prints the help, while "--scale 99 --help" is refused. The fields of *out set before a
// refusal stay set, so it is fit for use only after Run.
ParseResult ParseOptions(int argc, char** argv, Options* out) {
    // The extra element stays all zero, which is how getopt_long finds the end of the table.
    option table[kOptionCount + 1] = {};
    // Codes from 256 up cannot collide with the characters that getopt returns itself: 'h', ':'
    // and '?'.
    for (int i = 0; i < kOptionCount; i++)
        table[i] = {kOptions[i].name, kOptions[i].takesValue ? required_argument : no_argument,
                    nullptr, 256 + i};
    optind = 0; // glibc: start afresh
    opterr = 0; // the messages are ours
    for (;;) {
        // The leading colon makes getopt return ':' for a missing value, apart from '?' for its
        // other errors.
        int c = getopt_long(argc, argv, ":h", table, nullptr);
        if (c == -1) break;
        // Turns the short form into the code of the help row, so both take the same path below.
        if (c == 'h') c = 256 + RowNamed("help");
        if (c == ':') {
            std::fprintf(stderr, "vesdir-pick: %s needs a value\n", argv[optind - 1]);
            return ParseResult::Bad;
        }
        // getopt also answers '?' when an option without a value is given one. For "--typed=x" the
        // equals sign is at 7, so the five characters from 2 on give "typed", a row that takes no
        // value, and the message can say so.
        if (c == '?' || c < 256) {
            std::string arg = argv[optind - 1];
            size_t eq = arg.find('=');
            int row = eq == std::string::npos ? -1 : RowNamed(arg.substr(2, eq - 2).c_str());
            if (row >= 0 && !kOptions[row].takesValue) {
                std::fprintf(stderr, "vesdir-pick: --%s takes no value\n", kOptions[row].name);
                return ParseResult::Bad;
            }
            std::fprintf(stderr, "vesdir-pick: unknown option %s (see --help)\n", argv[optind - 1]);
            return ParseResult::Bad;
        }
        const OptionRow& row = kOptions[c - 256];
        // Applied before answers is looked at, because for --help and --version applying the row
        // is what prints the text.
        if (!row.apply(*out, optarg)) return ParseResult::Bad;
        if (row.answers) return ParseResult::Done;
    }
    // What is left after the last option is no option's value, and the picker takes no plain
    // arguments.
    if (optind < argc) {
        std::fprintf(stderr, "vesdir-pick: unexpected argument %s (see --help)\n", argv[optind]);
        return ParseResult::Bad;
    }
    return Consistent(*out) ? ParseResult::Run : ParseResult::Bad;
}
