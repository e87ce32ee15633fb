// The picker's command line: what the user asked for, read from one table of options.
#pragma once

#include "apps/vesdir-pick/output.h"

#include <string>
#include <vector>

struct Options {
    // The directory.
    std::string ldif;         // an LDIF file
    std::string ldapUri;      // or an LDAP server
    std::string ldapBase;     // its entry shown as the top of the tree
    std::string bindDn;       // empty: anonymous
    std::string passwordFile; // the bind password
    std::string saslMech;     // a SASL bind instead of a simple one
    std::string tlsCert, tlsKey;
    bool startTls = false;
    std::string referrals; // follow, report or ignore; empty: the client's setting
    // What to show.
    std::vector<std::string> classes; // empty: every object
    bool typed = false;
    bool multiple = false;
    std::string context; // the start container
    std::string tree;    // the tree's name
    std::string title;   // the window's, or empty for the tree's
    bool noRemember = false;
    // Find and output.
    bool finding = false;
    std::string find;
    bool resolving = false;
    std::string resolve; // names separated by ';'
    bool listingMembers = false;
    std::string members; // the group
    bool nested = false; // its groups' members too

    OutputFormat format = OutputFormat::Name;
    std::vector<std::string> attrs; // fetched for --format json
    // Other.
    std::string snapshot; // a PNG to write, headless
    int scale = 0;        // 0: the display's own
    int codePage = 0;     // the ANSI code page; 0 until the options are read
};

enum class ParseResult {
    Run,  // the options are in order
    Done, // --help or --version was answered
    Bad,  // refused, and standard error says why
};

ParseResult ParseOptions(int argc, char** argv, Options* out);
