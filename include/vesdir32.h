/* VESDIR32 for hosts: the window classes, the browser's messages and notifications, the start
 * record and its object hook, and the exported functions. Plain C; usable from C++. */
#ifndef VESDIR32_H
#define VESDIR32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library's module name for LoadLibraryA. */
#define VESDIR32_MODULE "VESDIR32"

/* Window classes, registered while the library is loaded. */
#define VESDIR32_BROWSER_CLASS "REZOZU32"
#define VESDIR32_TREE_CLASS "ZELKVADAZU32"

/* The browser's tree control, a child of the browser: GetDlgItem(browser, BROWSE_TREE_ID). */
#define BROWSE_TREE_ID 221

/* Browser window styles, besides the usual child-window styles. */
#define BROWSE_STYLE_MULTISELECT 0x0010
#define BROWSE_STYLE_HOMEEND_LEFT 0x0400

/* Messages a host sends to the browser. */
#define AMT_START 1777             /* wParam: start flags, lParam: BrowseStart*; 0 */
#define AMT_SELECTLINE 1778        /* wParam: line; 0 */
#define AMT_SELECTLINE2 1779       /* wParam: line; 0 */
#define AMT_ISFIRSTSELECTED 1780   /* wParam: line; 1 when it is the first selected line */
#define AMT_GETFIRSTSELECTED 1781  /* first selected line, or -1 */
#define AMT_GETLINENAME 1782       /* wParam: line, lParam: char buffer; class, 256, or -1 */
#define AMT_GETLINENAMELENGTH 1783 /* wParam: line; length of the full name, 0 for no line */
#define AMT_GETSELCOUNT 1784       /* number of selected lines */
#define AMT_GETSELLINES 1785       /* lParam: int32_t array; 0, or -1 for a null array */
#define AMT_SETTREENAME 1786       /* lParam: tree name; 0, or 1 when refused */
#define AMT_SETHOOKDATA 1787       /* lParam: third hook argument; 0, or 1 when refused */
#define AMT_GETLEFTOUT                                                                             \
    1788                      /* objects the last listing left out for the line limit,             \
                                 -1 when the directory stopped sending before the end */
#define AMT_SELECTNAME 1789   /* lParam: full name; its line, or a BROWSE_NAME_ code */
#define AMT_GETLINECOUNT 1790 /* lines in the tree, shown or scrolled out of view */
#define AMT_GETLINEINFO 1791  /* wParam: line, lParam: BrowseLineInfo*; 0, or -1 */
#define AMT_OPENLINE 1792     /* wParam: line, lParam: 1 open, 0 close; 0, or -1 */

/* AMT_SELECTNAME takes a full name as AMT_GETLINENAME writes it, opens the containers above it
 * as the user would and selects its line alone; when it fails, no line is selected, for: */
/* Not among the lines of its container: no such object, or the class list or hook left it out. */
#define BROWSE_NAME_NOTSHOWN (-1)
/* Its container's listing left objects out at the line limit (AMT_GETLEFTOUT), this one too. */
#define BROWSE_NAME_LEFTOUT (-2)
/* No name, an empty component, more than 256 characters, or the browser not started. */
#define BROWSE_NAME_BAD (-3)

/* What AMT_GETLINEINFO tells of a line, for hosts that present the tree another way (an
 * accessibility bridge): its shown text, its level (0 for the top), its class (a BROWSE_CLASS_
 * value, also for a disabled line; -1 for none) and the BROWSE_LINE_ flags. */
typedef struct BrowseLineInfo {
    char text[257];
    int32_t level;
    int32_t classId;
    uint32_t flags;
} BrowseLineInfo;
#define BROWSE_LINE_OPENABLE 0x1 /* it has an expand button or children */
#define BROWSE_LINE_OPEN 0x2     /* its children are listed */
#define BROWSE_LINE_SELECTED 0x4
#define BROWSE_LINE_FOCUS 0x8 /* the tree's current line */
#define BROWSE_LINE_DISABLED 0x10
/* AMT_OPENLINE opens or closes a container's line as the user does (a listing, or its lines
 * removed) and makes it the current line; -1 for no such line or one that cannot open. */

/* Start flags (low 16 bits of AMT_START's wParam). */
#define BROWSE_TYPED_NAMES 0x8 /* OU=Sales.O=Acme instead of Sales.Acme */

/* Close reasons: the lParam of the WM_CLOSE the browser posts to itself when a start fails. */
#define BROWSE_CLOSE_FAILED 0xFFFF   /* creation or the "[Root]" node failed */
#define BROWSE_CLOSE_START 0xFFFA    /* no start record, no state, or no context */
#define BROWSE_CLOSE_NOCLIENT 0xFFE6 /* the directory client is not ready */

/* WM_COMMAND codes (high word of wParam) posted to the browser's parent. */
#define BROWSE_CMD_SELCHANGE 1
#define BROWSE_CMD_ACTIVATE 2
#define BROWSE_CMD_LEFTOUT 3 /* a listing left objects out: the tree holds 32767 lines */

/* AMT_GETLINENAME's result for a disabled object. */
#define BROWSE_DISABLED_CLASS 256

/* AMT_GETLINENAME's class identifiers (the object hook's classId too). */
#define BROWSE_CLASS_TOP 1 /* the [Root] line */
#define BROWSE_CLASS_ORGANIZATION 2
#define BROWSE_CLASS_ORGANIZATIONAL_UNIT 3
#define BROWSE_CLASS_GROUP 4
#define BROWSE_CLASS_USER 5
#define BROWSE_CLASS_COMPUTER 6
#define BROWSE_CLASS_ORGANIZATIONAL_PERSON 7
#define BROWSE_CLASS_ORGANIZATIONAL_ROLE 8
#define BROWSE_CLASS_PERSON 9
#define BROWSE_CLASS_NCP_SERVER 10
#define BROWSE_CLASS_VOLUME 11
#define BROWSE_CLASS_COUNTRY 12
#define BROWSE_CLASS_UNDEFINED 16 /* a class the browser has no picture for */

/* The classes whose objects hold others: their lines get an expand button. */
static inline int BrowseIsContainerClass(int32_t classId) {
    return classId == BROWSE_CLASS_ORGANIZATION || classId == BROWSE_CLASS_ORGANIZATIONAL_UNIT ||
           classId == BROWSE_CLASS_COUNTRY;
}

/* The object hook, called for each listed object: with two arguments while the hook data is 0,
 * with three otherwise. 1 skips the object, 2 shows it disabled, anything else shows it. */
typedef intptr_t (*ObjectHook2)(const char* name, int32_t classId);
typedef intptr_t (*ObjectHook3)(const char* name, int32_t classId, intptr_t hookData);
#define HOOK_SKIP 1
#define HOOK_DISABLE 2

/* The start record: a null-terminated list of object class names (null: every object), and
 * the object hook (ObjectHook2 or ObjectHook3) or null. */
typedef struct BrowseStart {
    const char* const* classNames;
    void* objectHook;
} BrowseStart;

/* Exported functions. */
int32_t LibCompletedNDSInit(void);
int32_t GetNDSTreeName(uint32_t connection, char* buffer, int32_t length);
typedef int32_t (*PFN_LibCompletedNDSInit)(void);
typedef int32_t (*PFN_GetNDSTreeName)(uint32_t connection, char* buffer, int32_t length);

/* Directory client extensions, exported by the client module NETWIN32 beside its NDS entry
 * points (GetProcAddress on LoadLibraryA(VESDIR32_CLIENT_MODULE)). A context is one made by the
 * module's NWDSCreateContext; names are full names in the context's form (typed unless the
 * context has DCV_TYPELESS_NAMES) and code page, as the client hands them out. They return 0 or
 * the client's negative error code (-601: no such object). */
#define VESDIR_CLIENT_MODULE "NETWIN32.DLL"

/* What a handed-out name stands for. Strings are terminated; dn and id are UTF-8. */
typedef struct VesdirObjectIdentity {
    char name[257];      /* the typeless full name (Bob.Sales.Acme) */
    char typedName[257]; /* the typed full name (CN=Bob.OU=Sales.O=Acme) */
    char dn[1024];       /* the directory's name (cn=Bob,ou=Sales,o=Acme) */
    /* A stable identifier: entryUUID (8-4-4-4-12, as the server or the LDIF file gives it), or
     * an Active Directory objectGUID as {8-4-4-4-12} in upper case; empty when there is none. */
    char id[64];
    char baseClass[68]; /* the library's class name (User) */
} VesdirObjectIdentity;

/* The entry a name stands for: the object a listing, a search or a find handed out under it. */
int32_t VesdirGetObjectIdentity(intptr_t context, const char* name, VesdirObjectIdentity* out);
typedef int32_t (*PFN_VesdirGetObjectIdentity)(intptr_t context, const char* name,
                                               VesdirObjectIdentity* out);

/* What the client last wrote to standard error (without its "vesdir client: " lead) while
 * working for context, or for any context of the process when context is 0 (the library's own
 * included, which a host cannot name): the reason and remedy behind an error code such as -669,
 * for a host that shows them in its window. text (null when size is 0) gets the line, UTF-8, cut
 * to size bytes at a whole character. Returns how many lines the client has written for it so
 * far (0, text empty: none yet), so that a host sees when there is a new one; or a negative error
 * code. */
int32_t VesdirGetLastDiagnostic(intptr_t context, char* text, int32_t size);
typedef int32_t (*PFN_VesdirGetLastDiagnostic)(intptr_t context, char* text, int32_t size);

/* Sets one of the client's settings for the contexts created after the call, over the
 * configuration file and the VESDIR_ variables (the environment is neither read for it nor
 * changed). key is a key of the configuration file: ldif, uri, base, binddn, password_file,
 * sasl_mech, starttls, tls_verify, cacert, tls_cert, tls_key, tree, context, timeout, pagesize,
 * codepage or class; value is as the file writes it, and null drops the host's setting of key.
 * An LDIF file and an LDAP address each replace the other. Passwords are read from a file only.
 * The code page counts from the next NWLlocaleconv, so a host sets it before it loads the library.
 * Returns 0, or -699 for an unknown key or a value the setting refuses; reason (null, or
 * reasonSize bytes) then says why, in the words of the configuration file's messages. */
int32_t VesdirSetConfig(const char* key, const char* value, char* reason, int32_t reasonSize);
typedef int32_t (*PFN_VesdirSetConfig)(const char* key, const char* value, char* reason,
                                       int32_t reasonSize);

/* Find flags. */
#define VESDIR_FIND_IDENTITY 0x1 /* bring the stable identifiers with the results */

/* Called for each object found, with its full name and class; a nonzero result stops the find. */
typedef int32_t (*VesdirFoundProc)(const char* name, const char* baseClass, void* data);

/* Objects in the subtree below base ("[Root]" for the whole directory; base itself excluded)
 * whose name contains text, ignoring case: the naming value, or cn, ou, o, uid, displayName or
 * sAMAccountName. classNames (null-terminated, or null for all) filters as the browser's class
 * list does. At most limit objects are reported (0: 500); *more is set to 1 when more matched. */
int32_t VesdirFindObjects(intptr_t context, const char* base, const char* text,
                          const char* const* classNames, uint32_t flags, uint32_t limit,
                          VesdirFoundProc found, void* data, int32_t* more);
typedef int32_t (*PFN_VesdirFindObjects)(intptr_t context, const char* base, const char* text,
                                         const char* const* classNames, uint32_t flags,
                                         uint32_t limit, VesdirFoundProc found, void* data,
                                         int32_t* more);

/* The objects below base (as for VesdirFindObjects) a name a user typed stands for, reported as
 * VesdirFindObjects reports them: the object of that full name (typed or typeless) alone, else
 * every object whose naming value, cn, ou, o, uid, sAMAccountName, userPrincipalName, mail or
 * displayName is text, ignoring case; on Active Directory the server's ambiguous name
 * resolution (anr) instead. None reported is no error: the name stands for nothing. */
int32_t VesdirResolveName(intptr_t context, const char* base, const char* text,
                          const char* const* classNames, uint32_t flags, uint32_t limit,
                          VesdirFoundProc found, void* data, int32_t* more);
typedef int32_t (*PFN_VesdirResolveName)(intptr_t context, const char* base, const char* text,
                                         const char* const* classNames, uint32_t flags,
                                         uint32_t limit, VesdirFoundProc found, void* data,
                                         int32_t* more);

/* Called for each value of an attribute read, with the attribute as it was asked for, the value's
 * bytes (length of them; not terminated) and binary 1 when the attribute's values are bytes
 * rather than UTF-8 text (a syntax of bytes, such as objectGUID, jpegPhoto or a name ending in
 * ;binary, or a value that is not UTF-8 or holds a zero byte); a nonzero result stops. */
typedef int32_t (*VesdirValueProc)(const char* attribute, const char* value, uint32_t length,
                                   int32_t binary, void* data);

/* Every value of each attribute of attributes (null-terminated; names as the directory spells
 * them, in any case) that the object named by name holds, attribute by attribute in the list's
 * order; an attribute it does not hold (or this bind may not read) gives no value. */
int32_t VesdirGetObjectAttributes(intptr_t context, const char* name,
                                  const char* const* attributes, VesdirValueProc value,
                                  void* data);
typedef int32_t (*PFN_VesdirGetObjectAttributes)(intptr_t context, const char* name,
                                                 const char* const* attributes,
                                                 VesdirValueProc value, void* data);

/* Group member flags. */
#define VESDIR_MEMBERS_NESTED 0x1 /* the members of the groups among the members too */

/* The members of the group named by group, each once and without the group itself, reported
 * as VesdirFindObjects reports objects: the objects its member (or uniqueMember) values name,
 * read in ranges where the server sends them so (Active Directory: 1,500 at a time); with
 * VESDIR_MEMBERS_NESTED also the members of the groups among them, however deep and whether or
 * not groups hold each other (on Active Directory the server's in-chain matching rule,
 * 1.2.840.113556.1.4.1941). Members outside the tree are left out. */
int32_t VesdirGetGroupMembers(intptr_t context, const char* group, uint32_t flags,
                              VesdirFoundProc found, void* data);
typedef int32_t (*PFN_VesdirGetGroupMembers)(intptr_t context, const char* group,
                                             uint32_t flags, VesdirFoundProc found, void* data);

#ifdef __cplusplus
}
#endif

#endif
